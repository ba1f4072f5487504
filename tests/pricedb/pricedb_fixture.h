#pragma once
// Price databases made in the test: MPSCOST.DBF records with packed entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/tablehold.h"
#include "core/vyntable.h"

namespace vyntest {

// A packed price entry: book and region letters, entry code and page, each
// number low byte first.
inline std::string MpsEntryBytes(char book, char region, uint16_t code, uint16_t page) {
    std::string e(8, '\0');
    e[0] = book;
    e[1] = region;
    e[2] = char(code & 0xFF);
    e[3] = char(code >> 8);
    e[6] = char(page & 0xFF);
    e[7] = char(page >> 8);
    return e;
}

struct MpsCostRow {
    std::string code, des, size, qunit, eunit;
    double tmod = 0;
    std::vector<std::pair<std::string, double>> entries; // F_PGn, F_CSn
    int count = -1;                                      // F_CNT; -1: entries.size()
};

// Appends a row to an open table: numbers by their field's type, text else.
inline void AddRow(vyn::TVynTable& table,
                   const std::vector<std::pair<const char*, std::string>>& values) {
    vyn::xbase::Table& t = table.Data();
    ASSERT_EQ(t.Append(), vyn::xbase::Status::Ok);
    for (auto& [f, v] : values) {
        if (t.Field(t.FieldIndex(f)).type == 'N')
            ASSERT_EQ(t.PutDouble(f, std::atof(v.c_str())), vyn::xbase::Status::Ok);
        else
            ASSERT_EQ(t.PutString(f, v), vyn::xbase::Status::Ok);
    }
    ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
}

// folder/MPSCOST.DBF with `slotCount` entry fields (F_PGn 8 wide, or `shortLast`
// wide for the last one) and tag CODE.
inline bool MakeMpsCost(const std::string& folder, const std::vector<MpsCostRow>& rows,
                        int slotCount = 12, int shortLast = 8) {
    using vyn::FieldDef;
    std::vector<FieldDef> f = {{"F_CODE", 'C', 12, 0},  {"F_DES", 'C', 40, 0},
                               {"F_SIZE", 'C', 40, 0},  {"F_QUNIT", 'C', 6, 0},
                               {"F_EUNIT", 'C', 6, 0},  {"F_TMOD", 'N', 10, 3},
                               {"F_CODE1", 'C', 10, 0}, {"F_CNT", 'N', 3, 0}};
    for (int n = 1; n <= slotCount; ++n) {
        f.push_back({"F_PG" + std::to_string(n), 'C', n == slotCount ? shortLast : 8, 0});
        f.push_back({"F_CS" + std::to_string(n), 'N', 14, 2});
    }
    std::string path = vyn::TablePath(folder, "MPSCOST.DBF");
    if (!vyn::TVynTable::CreateTableFile(path, vyn::FoxDriver, f)) return false;
    vyn::TVynTable t;
    if (!t.OpenTable(folder, "MPSCOST.DBF", "CDX")) return false;
    vyn::TableHold hold({&t}); // the rows written in one held run
    if (!hold.Ok()) return false;
    auto& d = t.Data();
    for (const auto& r : rows) {
        EXPECT_EQ(d.Append(), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutString("F_CODE", r.code), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutString("F_DES", r.des), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutString("F_SIZE", r.size), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutString("F_QUNIT", r.qunit), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutString("F_EUNIT", r.eunit), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutDouble("F_TMOD", r.tmod), vyn::xbase::Status::Ok);
        EXPECT_EQ(d.PutInteger("F_CNT", r.count < 0 ? int64_t(r.entries.size()) : r.count),
                  vyn::xbase::Status::Ok);
        for (size_t i = 0; i < r.entries.size(); ++i) {
            EXPECT_TRUE(vyn::xbase::Done( // a long slot text is cut to its field
                d.PutRaw(d.FieldIndex("F_PG" + std::to_string(i + 1)), r.entries[i].first)));
            EXPECT_EQ(d.PutDouble("F_CS" + std::to_string(i + 1), r.entries[i].second),
                      vyn::xbase::Status::Ok);
        }
        if (d.Commit() != vyn::xbase::Status::Ok) return false;
    }
    return hold.Release() && vyn::CreateIndexTag(t, "CODE", "F_CODE") > 0;
}

} // namespace vyntest
