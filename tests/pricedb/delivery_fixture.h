#pragma once
// Deliveries made in the test: price tables, shared tables and the archives
// the arj archiver makes of them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/syscom.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "pricedb_fixture.h"
#include "support/testutil.h"
#include "xbase/table.h"

namespace vyntest {

namespace fs = std::filesystem;
using vyn::SyscomTable;

inline void Arj(const fs::path& dir, const std::string& args) {
    std::string cmd = "cd '" + dir.string() + "' && arj " + args + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Rows of a table made by its SYSCOM definition in `folder`.
inline void AddRows(const fs::path& folder, SyscomTable id,
                    const std::vector<std::map<std::string, std::string>>& rows) {
    ASSERT_TRUE(vyn::CreateSyscomTable(folder.string(), id));
    vyn::xbase::Table t;
    ASSERT_EQ(
        t.Open(vyn::FindFileNoCase(folder.string(), vyn::SyscomEntryOf(id).baseName + ".DBF")),
        vyn::xbase::Status::Ok);
    for (const auto& row : rows) {
        ASSERT_EQ(t.Append(), vyn::xbase::Status::Ok);
        for (const auto& [f, v] : row) {
            if (t.Field(t.FieldIndex(f)).type == 'N')
                ASSERT_EQ(t.PutDouble(f, std::atof(v.c_str())), vyn::xbase::Status::Ok);
            else
                ASSERT_EQ(t.PutString(f, v), vyn::xbase::Status::Ok);
        }
        ASSERT_TRUE(vyn::xbase::Done(t.Commit()));
    }
}

// A delivery of December 2002 on two "diskettes": MPS0212.MEM and
// MPS0212.ARJ on the first, the following volumes on the second.
// A delivery of December 2002 on two "diskettes": MPS0212.MEM and
// MPS0212.ARJ on the first, MPS0212.A01 on the second.
inline void MakeMaterialDelivery(const fs::path& work, const fs::path& disk,
                                 const fs::path& disk2) {
    fs::create_directories(work);
    fs::create_directories(disk);
    fs::create_directories(disk2);
    std::vector<vyntest::MpsCostRow> rows;
    for (int i = 0; i < 3000; ++i)
        rows.push_back({std::to_string(100000 + i),
                        vyntest::Cp949(u8"철근") + std::to_string(i),
                        "D10",
                        "TON",
                        "KG",
                        1000,
                        {{vyntest::MpsEntryBytes('A', 'b', uint16_t(i), 10), 500000.0 + i}}});
    ASSERT_TRUE(vyntest::MakeMpsCost(work.string(), rows, 4));
    AddRows(work, SyscomTable::MpsClas, {{{"F_CODE", "..A"}, {"F_DES", "class A"}}});
    AddRows(work, SyscomTable::CmpyRela,
            {{{"F_CODE", "100001"}, {"F_SEQ", "10"}, {"F_COCODE", "C1"}},
             {{"F_CODE", "100002"}, {"F_SEQ", "10"}, {"F_COCODE", "C2"}}});
    AddRows(work, SyscomTable::CmpyInfo,
            {{{"F_CODE", "C1"}, {"F_CONAME", "new name"}, {"F_TEL", "02"}},
             {{"F_CODE", "C2"}, {"F_CONAME", "second"}}});
    // EGAPSPM.FCE belongs to the database; README.TXT is no file of it.
    vyntest::WriteBytes(work / "EGAPSPM.FCE", "FCE");
    vyntest::WriteBytes(work / "README.TXT", "read me");
    Arj(work, "a -y -m1 -v20000 MPS0212.ARJ MPSCOST.DBF MpsClas.DBF CmpyRela.DBF CmpyInfo.DBF "
              "EGAPSPM.FCE README.TXT");
    ASSERT_TRUE(fs::exists(work / "MPS0212.A01"));
    fs::rename(work / "MPS0212.ARJ", disk / "MPS0212.ARJ");
    for (auto& e : fs::directory_iterator(work))
        if (e.path().extension().string().rfind(".A", 0) == 0)
            fs::rename(e.path(), disk2 / ("mps0212.a" + e.path().extension().string().substr(2)));
    ASSERT_TRUE(vyn::WriteMemFile((disk / "MPS0212.MEM").string(),
                                  {{"XM_ADPAS", 'N', "", 3},
                                   {"XM_BASED", 'C', "0212", 0},
                                   {"XM_CODE", 'C', "MPS0212", 0},
                                   {"XM_DES", 'C', vyntest::Cp949(u8"2002년 12월"), 0},
                                   {"XM_KIND", 'C', "M", 0},
                                   {"XM_N0", 'N', "", 7},
                                   {"XM_NOMA", 'N', "", 3000},
                                   {"XM_NOMOK", 'N', "", 12},
                                   {"XM_USERID", 'C', "KPA", 0}}));
}

} // namespace vyntest
