/*
 * Builds a temporary project in its constructor and keeps it open for as long as the object lives.
 * Tables are created, the project is opened, and then small helpers append one committed record at
 * a time. The helpers use gtest's ASSERT macros, which leave only the helper that failed, so the
 * constructor continues after a bad row. Row order matters where a helper works on the current
 * record.
 */
#pragma once
// A small project for the find and list-selection tests: list items and
// detail lines with names, sizes and memos, material, expense, take-off and
// equipment-cost base-data rows, all open in one TProjInfo.

#include "core/catalog.h"
#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "support/testutil.h"

#include <gtest/gtest.h>
#include <string>

namespace vyntest {

class FindProject {
public:
    // ASSERT macros need a function returning void and cannot stand in a constructor, so setup
    // success is kept in created and opened instead.
    FindProject() {
        using namespace vyn;
        created = CreateProjectTables(dir.str(), FoxDriver);
        project.SetProjPath(dir.str());
        // Open is tried only if the tables were created. A test should check opened first, because
        // after a failure the tables hold no rows.
        opened = created && project.Open(true);
        if (!opened) return;
        // Bill list: codes, names, sizes, memos.
        Item(TblNCode2, "A01", "철근 가공", "D10", "", "");
        Item(TblNCode2, "A02", "거푸집", "합판", "", "철근=10");
        Item(TblNCode2, "A03", "콘크리트", "철근 보강", "", "");
        // The word 철근 stands twice in the name and once more in the size, while the memo mentions
        // another item's code.
        Item(TblNCode2, "B01", "철근철근", "철근", "", "A01 참조");
        // Holds the code "a01" in small letters and in the memo only; the name contains 철 but not
        // 철근.
        Item(TblNCode2, "B02", "잡철물", "", "", "memo a01");
        // Bill detail lines.
        Line(TblNCode1, "A01", 10, "M01", "철근", "");
        Line(TblNCode1, "A01", 20, "L01", "철근공", "");
        // Belongs to A02 but names A01 in its memo, so code and memo matches can be told apart.
        Line(TblNCode1, "A02", 10, "M02", "합판", "A01 재사용");
        // Unit-price analysis list with sheet numbers.
        Item(TblHCode2, "H01", "호표 하나", "", "T", "");
        // Numbers are right-aligned in four characters. H01 has 12 in F_TFNO and H02 has 12 in
        // F_TFNOS, so the same number leads to different records depending on the field; H03 has
        // zero in both.
        Numbers(TblHCode2, "  12", "   3");
        Item(TblHCode2, "H02", "산근 하나", "", "F", "");
        Numbers(TblHCode2, "   0", "  12");
        Item(TblHCode2, "H03", "호표 둘", "", "T", "");
        Numbers(TblHCode2, "   0", "   0");
        // Material and expense prices.
        Price(TblMCode, "M01", "철근", "F_MA1", 500);
        // Both the material and the expense prices lie on either side of 1000, with 500 and 800
        // below it.
        Price(TblMCode, "M02", "합판", "F_MA1", 1500);
        Price(TblMCode, "M03", "시멘트", "F_MA1", 2000);
        Price(TblGCode, "G01", "전력", "F_MA1", 1200);
        Price(TblGCode, "G02", "용수", "F_MA1", 800);
        Price(TblGCode, "G03", "유류", "F_MA1", 5000);
        // Take-off and equipment-cost base data.
        Item(TblQCode, "Q01", "터파기", "", "", "");
        // The memo contains the name of Q01, so that word occurs in two records but in different
        // fields.
        Item(TblQCode, "Q02", "되메우기", "", "", "터파기*0.8");
        Price(TblJlme, "L001", "운전사", "F_LA1", 100);
        Price(TblJlme, "M001", "경유", "F_MA1", 100);
        // A stored price of zero, next to L001 with 100 in the same field.
        Price(TblJlme, "L002", "조수", "F_LA1", 0);
    }

    vyn::TVynTable& Table(int index) { return project.Table(index); }

    void Item(int index, const std::string& code, const std::string& des, const std::string& size,
              const std::string& tf, const std::string& memo) {
        vyn::xbase::Table& d = project.Table(index).Data();
        ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", des), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_SIZE", size), vyn::xbase::Status::Ok);
        // Empty kind and memo texts are skipped, leaving those fields as Append made them.
        if (!tf.empty()) ASSERT_EQ(d.PutString("F_TF", tf), vyn::xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
    }
    // Sheet numbers of the last record.
    void Numbers(int index, const std::string& ho, const std::string& san) {
        // Does not append: it changes the current record, so it must directly follow the Item call
        // it completes.
        vyn::xbase::Table& d = project.Table(index).Data();
        ASSERT_EQ(d.PutString("F_TFNO", ho), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_TFNOS", san), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
    }
    void Line(int index, const std::string& code, int seq, const std::string& child,
              const std::string& des, const std::string& memo) {
        vyn::xbase::Table& d = project.Table(index).Data();
        ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutInteger("F_SEQ", seq), vyn::xbase::Status::Ok);
        // The mark depends on the sequence number: 20 gets "S" and others get "*", so among the
        // lines above only L01 has "S".
        ASSERT_EQ(d.PutString("F_SOS", seq == 20 ? "S" : "*"), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE1", child), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", des), vyn::xbase::Status::Ok);
        if (!memo.empty()) ASSERT_EQ(d.WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
    }
    // Writes just the one price field that is named; the other price fields of the new record are
    // not touched.
    void Price(int index, const std::string& code, const std::string& des, const char* field,
               double value) {
        vyn::xbase::Table& d = project.Table(index).Data();
        ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", code), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_DES", des), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutDouble(field, value), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
    }

    // Declared before project, so it is destroyed after it and the directory object outlives the
    // open tables.
    TempDir dir;
    vyn::TProjInfo project;
    bool created = false;
    bool opened = false;
};

} // namespace vyntest
