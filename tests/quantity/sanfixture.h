/*
 * Builds a throwaway project on disk and fills its tables, so the tests run against real table
 * files. The constructor creates and opens the tables, then puts every row in through Add and
 * keeps the record numbers that tests come back to. Add leaves its table on the new row, while
 * StoredMemo and Field return the table to where it stood. Checks in here are EXPECTs, so a failed
 * set-up is reported but does not stop the test.
 */
#pragma once
// A small unit-price analysis project for the memo editor's tests: item
// H001 (memo "MA = 5") with lines Seq 10 (labour L001), 20 (material M001)
// and 30 (material M001); a lump-sum item H009 ("T") with line Seq 10
// (L001); resources with their names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/projinfo.h"
#include "support/testutil.h"

namespace santest {

using namespace vyn;

inline std::string Cp(const char8_t* utf8) {
    return vyntest::Cp949(utf8);
}

struct SanProject {
    // Members are destroyed in reverse order, so the project p goes before the folders its files
    // lie in.
    vyntest::TempHome home;
    vyntest::TempDir dir;
    TProjInfo p;
    uint32_t itemRec = 0, line10 = 0, line20 = 0, line30 = 0, lumpLine = 0;

    SanProject() {
        EXPECT_TRUE(CreateProjectTables(dir.str(), FoxDriver));
        p.SetProjPath(dir.str());
        p.Dir = dir.str();
        EXPECT_TRUE(p.Open(true));
        p.AcostLa = p.AcostMa = p.AcostEq = 1;
        itemRec = Add(TblHCode2,
                      {{"F_CODE", "H001"},
                       {"F_DES", Cp(u8"콘크리트 타설")},
                       {"F_SIZE", "25-240-12"},
                       {"F_QUNIT", "M3"}},
                      "MA = 5");
        line10 = Add(TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "10"}, {"F_CODE1", "L001"}}, "");
        line20 = Add(TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "20"}, {"F_CODE1", "M001"}}, "");
        line30 =
            Add(TblHCode1, {{"F_CODE", "H001"}, {"F_SEQ", "30"}, {"F_CODE1", "M001"}}, "LA = 7");
        Add(TblHCode2, {{"F_CODE", "H009"}, {"F_TF", "T"}}, "");
        lumpLine =
            Add(TblHCode1, {{"F_CODE", "H009"}, {"F_SEQ", "10"}, {"F_CODE1", "L001"}}, "LA = 1");
        Add(TblLCode,
            {{"F_CODE", "L001"}, {"F_DES", Cp(u8"보통인부")}, {"F_QUNIT", "IN"}, {"F_LA1", "1000"}},
            "");
        Add(TblMCode,
            {{"F_CODE", "M001"},
             {"F_DES", Cp(u8"시멘트")},
             {"F_SIZE", "40KG"},
             {"F_QUNIT", "EA"},
             {"F_MA1", "10"}},
            "");
        // The list is shared by the whole process; entries from an earlier test must not count in
        // the next one.
        CalcErrorList.clear();
    }
    // Appends one row and returns its record number. Numeric cells go through std::stod, so an
    // empty or non-numeric string for an N or F field throws. An empty memo is not written at all.
    uint32_t Add(int table, const std::vector<std::pair<const char*, std::string>>& cells,
                 const std::string& memo) {
        xbase::Table& d = p.Table(table).Data();
        EXPECT_EQ(d.Append(), xbase::Status::Ok);
        for (const auto& [f, v] : cells) {
            const char type = d.Field(d.FieldIndex(f)).type;
            if (type == 'N' || type == 'F')
                EXPECT_EQ(d.PutDouble(f, std::stod(v)), xbase::Status::Ok);
            else
                EXPECT_EQ(d.PutString(f, v), xbase::Status::Ok);
        }
        if (!memo.empty()) EXPECT_EQ(d.WriteMemo("F_MEMO", memo), xbase::Status::Ok);
        EXPECT_EQ(d.Commit(), xbase::Status::Ok);
        return d.RecNo();
    }
    std::string StoredMemo(int table, uint32_t rec) {
        TVynTable& t = p.Table(table);
        const uint32_t at = t.RecNo();
        t.Go(rec);
        std::string m;
        EXPECT_EQ(t.Data().ReadMemo("F_MEMO", m), xbase::Status::Ok);
        t.Go(at);
        return m;
    }
    double Field(int table, uint32_t rec, const char* f) {
        TVynTable& t = p.Table(table);
        const uint32_t at = t.RecNo();
        t.Go(rec);
        const double v = t.Data().GetDouble(f);
        t.Go(at);
        return v;
    }
};

} // namespace santest
