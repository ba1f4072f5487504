#pragma once
// Rows of fixture projects written in a line: T("F_CODE", "H001"),
// N("F_LA", 100) ...

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/paths.h"
#include "support/testutil.h"

namespace vyntest {

struct Cell {
    const char* field;
    std::string text;
    double number = 0;
    bool isText = true;
};
inline Cell T(const char* f, std::string t) {
    return {f, std::move(t), 0, true};
}
inline Cell N(const char* f, double v) {
    return {f, "", v, false};
}

// Appends a row to a project table and commits it.
inline void AddRow(vyn::TProjInfo& p, int table, const std::vector<Cell>& cells) {
    vyn::xbase::Table& d = p.Table(table).Data();
    ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
    for (const Cell& c : cells) {
        if (c.isText)
            ASSERT_EQ(d.PutString(c.field, c.text), vyn::xbase::Status::Ok);
        else
            ASSERT_EQ(d.PutDouble(c.field, c.number), vyn::xbase::Status::Ok);
    }
    ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
}

// The rows of the work table a run left in the work folder, through each of
// the orders (0: record order), each "<record><CC_D>CC_I>CC_J " (CC_D where
// the table has it).
inline std::vector<std::string> LeftWorkRows(std::initializer_list<int> orders) {
    std::vector<std::string> out;
    vyn::TVynTable w;
    EXPECT_TRUE(w.OpenTable(vyn::WorkDir().string(), "CCIJ.DBF", "CDX"));
    const bool withD = w.Data().FieldIndex("CC_D") >= 0;
    for (int order : orders) {
        std::string rows;
        w.SetOrder(order);
        for (w.GoTop(); !w.Eof(); w.Skip(1))
            rows += std::to_string(w.RecNo()) + (withD ? w.Data().GetString("CC_D") : "") +
                    vyn::Trim(w.Data().GetString("CC_I")) + ">" +
                    vyn::Trim(w.Data().GetString("CC_J")) + " ";
        out.push_back(rows);
    }
    w.Close();
    return out;
}

// UTF-8 test text as CP949.
inline std::string Cp(const char8_t* utf8) {
    return Cp949(utf8);
}

// A project of empty tables in a temp folder, open in `p`.
class ProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vyn::CreateProjectTables(dir.str(), vyn::FoxDriver));
        p.SetProjPath(dir.str());
        p.Dir = dir.str();
        ASSERT_TRUE(p.Open(true));
    }
    void Add(int table, const std::vector<Cell>& cells) { AddRow(p, table, cells); }

    TempDir dir;
    vyn::TProjInfo p;
};

} // namespace vyntest
