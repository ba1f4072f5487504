// The report window's headless half: preview rules, titles, the catalogue
// upgrade, the file list, value search, comparison refit, option saving and
// the entry registry.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "core/projinfo.h"
#include "core/vyntable.h"
#include "panellayer/statusnotice.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptfiles.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptpreviewrules.h"
#include "reports/framework/rptregistry.h"
#include "reports/framework/rptsample.h"
#include "reports/framework/rptsearch.h"
#include "support/filerecorder.h"
#include "support/fulldisk.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using namespace vyn;
using namespace vyn::rpt;
using vyntest::TempDir;

// Stepping and permission are asked separately, so a caller needs both answers. The step is ten,
// held at 250 going in and at 50 going out. At 70 zooming out is refused even though the step
// function still answers 60 for it, so the permission can't be derived from whether the step
// changes the value.
TEST(RptPreview, ZoomSteps) {
    struct Case {
        const char* what;
        int zoom, in, out;
        bool canIn, canOut;
    } cases[] = {
        {"start", 100, 110, 90, true, true},     {"out stops at 70", 70, 80, 60, true, false},
        {"60 one more", 60, 70, 50, true, true}, {"50 stays", 50, 60, 50, true, true},
        {"top", 250, 250, 240, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PreviewZoomIn(c.zoom), c.in) << c.what;
        EXPECT_EQ(PreviewZoomOut(c.zoom), c.out) << c.what;
        EXPECT_EQ(PreviewCanZoomIn(c.zoom), c.canIn) << c.what;
        EXPECT_EQ(PreviewCanZoomOut(c.zoom), c.canOut) << c.what;
    }
    EXPECT_EQ(PreviewZoomFit(true), 70);
    EXPECT_EQ(PreviewZoomFit(false), 50);
}

TEST(RptPreview, RangeAndStartNumber) {
    ScriptedMessages msgs;
    PreviewRange r;
    r.SetPages(1, 3);
    r.SetStart(5); // clamped to the last page, the start number follows
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(r.startNumber, 3);
    // The range was one to three pages, so a start of 5 lands on 3 and the end stays at 3. Start
    // and end then name the same single page.
    EXPECT_EQ(r.end, 3);
    r.SetPages(1, 7);
    r.SetStart(2);
    r.SetEnd(4);
    // The start number is only what printing counts from and isn't held inside the range: 7 with
    // pages 2 to 4 still passes the check below.
    r.startNumber = 7;
    EXPECT_TRUE(r.CheckForPrint());
    // The fields are set directly because the setters adjust what they are given. This is how a
    // start behind the end reaches CheckForPrint, which refuses, shows one message and raises the
    // end from 4 to 5, so the range is valid again for the next try.
    r.start = 5;
    r.end = 4;
    EXPECT_FALSE(r.CheckForPrint());
    EXPECT_EQ(r.end, 5);
    ASSERT_EQ(msgs.texts().size(), 1u);
    EXPECT_EQ(msgs.texts()[0], "인쇄시작Page가 인쇄종료Page보다\r작아야만 합니다.");
    // On a single page none of the four buttons is on. On page 7 of 7 only the backward pair is.
    const PreviewNav one = PreviewNavFor(1, 1, 1);
    EXPECT_FALSE(one.first || one.prior || one.next || one.last);
    const PreviewNav last = PreviewNavFor(7, 1, 7);
    EXPECT_TRUE(last.first && last.prior && !last.next && !last.last);
}

// The code is matched without regard to case, and spaces inside a title belong to it. An unknown
// letter, a number that isn't listed and a code without digits give an empty title rather than an
// error, so callers can test for empty.
TEST(RptCatalog, Titles) {
    EXPECT_EQ(GetRptTitle("RPTB13"), "공사원가계산서");
    EXPECT_EQ(GetRptTitle("RptA01"), "노  임  단  가");
    EXPECT_EQ(GetRptTitle("RPTZ01"), "");
    EXPECT_EQ(GetRptTitle("RPTD14"), "");
    EXPECT_EQ(GetRptTitle("RPTAXY"), "");
}

namespace {

// Builds a layout memo in memory. A negative version leaves the version value out completely,
// which is different from storing 0, and the marker goes into the title so a test can tell whose
// layout it reads back.
std::string Versioned(int version, const std::string& marker) {
    std::string m;
    if (version >= 0) SetRptInfoValue(m, kRptVer, std::to_string(version));
    SetRptInfoValue(m, kTitle, marker);
    return m;
}

// A catalogue with an optional RPTVER record and one RPTA01 layout.
void WriteCatalog(const std::string& folder, const std::string& name, int version,
                  const std::string& layoutTitle) {
    fs::create_directories(folder);
    // A failed ASSERT returns from this helper only. The calling test runs on with a half-written
    // catalogue, though the failure is recorded against it.
    ASSERT_TRUE(CreateRptCatalogTable(folder, name));
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(folder, name, "CDX"));
    xbase::Table& d = t.Data();
    // The version lives in a record of its own, found by the code RPTVER, with the number inside
    // its memo. Leaving the whole record out stands for a catalogue that was never given a
    // version.
    if (version >= 0) {
        ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.PutString("F_CODE", "RPTVER"), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.WriteMemo("F_MEMO", Versioned(version, "")), vyn::xbase::Status::Ok);
        ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
    }
    ASSERT_EQ(d.Append(), vyn::xbase::Status::Ok);
    ASSERT_EQ(d.PutString("F_CODE", "RPTA01"), vyn::xbase::Status::Ok);
    // The layout memo holds nothing but a title, which is enough to tell a delivered layout from
    // the user's own.
    std::string memo;
    SetRptInfoValue(memo, kTitle, layoutTitle);
    ASSERT_EQ(d.WriteMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
    ASSERT_EQ(d.Commit(), vyn::xbase::Status::Ok);
}

} // namespace

// The delivered catalogue has version 4 in each case. A working version of 3, or no version at
// all, counts as older: the working file is replaced, the former one stays under the old name and
// the user gets one message. Versions 4 and 5 are left alone without a message.
TEST(RptCatalog, VersionUpgradeKeepsOrReplacesTheUsersLayouts) {
    struct Case {
        const char* what;
        int working; // -1: no RPTVER record
        bool upgraded;
    } cases[] = {{"older", 3, true}, {"newer", 5, false}, {"same", 4, false}, {"none", -1, true}};
    for (const Case& c : cases) {
        TempDir dir;
        const std::string sys = dir.str() + "/SYSCOM", work = dir.str() + "/TEMP";
        WriteCatalog(sys, kRptInitName, 4, "delivered");
        WriteCatalog(work, kRptUseName, c.working, "mine");
        ScriptedMessages msgs;
        ASSERT_TRUE(CheckRptCatalogVersion(sys, work)) << c.what;
        std::string memo;
        // Reading through GetWorkingRptMemo shows what a report would really get after the check:
        // the title comes from whichever catalogue ended up as the working one.
        ASSERT_TRUE(GetWorkingRptMemo(sys, work, "RPTA01", memo)) << c.what;
        EXPECT_EQ(GetRptInfoValue(memo, kTitle), c.upgraded ? "delivered" : "mine") << c.what;
        EXPECT_EQ(fs::exists(fs::path(work) / kRptOldName), c.upgraded) << c.what;
        EXPECT_EQ(msgs.texts().size(), c.upgraded ? 1u : 0u) << c.what;
    }
}

TEST(RptCatalog, FirstUseCopiesTheDeliveredLayoutOnce) {
    TempDir dir;
    const std::string sys = dir.str() + "/SYSCOM", work = dir.str() + "/TEMP";
    WriteCatalog(sys, kRptInitName, 1, "delivered");
    ScriptedMessages msgs;
    std::string memo;
    ASSERT_TRUE(GetWorkingRptMemo(sys, work, "RPTA01", memo)); // RPTUSE created empty
    // The delivered title is still "delivered". If the second read copied the layout again instead
    // of finding the working record, this change would be lost and the comparison below would
    // fail.
    SetRptInfoValue(memo, kTitle, "changed");
    ASSERT_TRUE(WriteWorkingRptMemo(work, "RPTA01", memo));
    std::string again;
    ASSERT_TRUE(GetWorkingRptMemo(sys, work, "RPTA01", again));
    EXPECT_EQ(GetRptInfoValue(again, kTitle), "changed");
    // A layout not written says which file failed and why.
    for (const char* suffix : {"RPTUSE.FPT", "RPTUSE.DBF"}) {
        SCOPED_TRACE(suffix);
        std::string why;
        {
            // The inner block limits the refused write to the one call, so the refusal is over
            // before the reason is examined and before the next file's turn. The memo file and the
            // table are refused in turn, because saving a layout touches both.
            vyntest::FailedWriteFor refuse(suffix, 1);
            ASSERT_FALSE(WriteWorkingRptMemo(work, "RPTA01", memo + "x", &why));
        }
        // The reason is put in capitals before the search, since the file's name may be spelled in
        // either case. The text must end with a carriage return and the status text, which keeps
        // the path and the cause on separate lines.
        EXPECT_NE(UpperAscii(why).find(suffix), std::string::npos) << why;
        EXPECT_TRUE(why.ends_with(std::string("\r") + xbase::StatusText(xbase::Status::IoError)))
            << why;
    }
    std::string why;
    // A folder that doesn't exist fails in the same way, with a reason that names the table, and
    // doesn't need a message box to say so.
    EXPECT_FALSE(WriteWorkingRptMemo(dir.str() + "/none", "RPTA01", memo, &why));
    EXPECT_NE(UpperAscii(why).find("RPTUSE"), std::string::npos) << why;
    // RPTA02 is in neither catalogue, as only RPTA01 was delivered. The read fails and blames the
    // delivered file, not the working one.
    EXPECT_FALSE(GetWorkingRptMemo(sys, work, "RPTA02", again));
    EXPECT_EQ(msgs.texts().back(), "보고서 초기화화일(RptInit.Dbf)이  손상되었습니다.");
    // Without a delivered catalogue nothing runs.
    EXPECT_FALSE(CheckRptCatalogVersion(dir.str() + "/none", work));
}

// The working catalogue's upgrade killed at every write, rename and sync:
// the next check finishes it with the user's layouts kept as RPTOLD and
// RPTUSE the delivered catalogue, whole, and nothing left behind.
TEST(RptCatalog, AnUpgradeKilledAnywhereKeepsTheUsersLayouts) {
    // The model folders are written once and never upgraded. Each run works on a fresh copy, so an
    // interrupted upgrade can't influence the next one.
    TempDir model, runs;
    WriteCatalog(model.str() + "/SYSCOM", kRptInitName, 5, "delivered");
    WriteCatalog(model.str() + "/TEMP", kRptUseName, 4, "mine");
    // Reads the title of RPTA01 from one catalogue. If the table won't open or the code isn't
    // found, the memo stays empty and so does the title, so a lost file shows up as a failed
    // comparison. The check inside is an EXPECT because ASSERT can't be used in a function that
    // returns a value.
    const auto title = [](const fs::path& work, const char* name) {
        TVynTable t;
        std::string memo;
        if (t.OpenTable(work.string(), name, "CDX") && FindRptCode(t, "RPTA01"))
            EXPECT_EQ(t.Data().ReadMemo("F_MEMO", memo), vyn::xbase::Status::Ok);
        return GetRptInfoValue(memo, kTitle);
    };
    // For each kind of file operation the fault moves from the first call to the second and so on.
    // The number of calls isn't written down here: if the upgrade gains a write or a rename, the
    // loop covers it by itself.
    for (vyntest::FileCall::Kind kind :
         {vyntest::FileCall::Write, vyntest::FileCall::Rename, vyntest::FileCall::Sync})
        for (int nth = 1;; ++nth) {
            const std::string what = std::to_string(kind) + " #" + std::to_string(nth);
            const fs::path root = runs.path() / "run", work = root / "TEMP";
            fs::remove_all(root);
            fs::copy(model.path(), root, fs::copy_options::recursive);
            const std::string sys = (root / "SYSCOM").string();
            // The result of the interrupted check is not tested, as only the state it leaves on
            // disk matters. It gets a message script of its own, separate from the one for the
            // check that follows.
            const vyntest::FileRecord rec =
                vyntest::RecordFileOps(work,
                                       [&] {
                                           ScriptedMessages msgs;
                                           return CheckRptCatalogVersion(sys, work.string());
                                       },
                                       {vyntest::InjectedFault{kind, nth, 0}});
            // No fault was injected, so the upgrade made fewer than nth calls of this kind and ran
            // to its end. That finishes the kind. Without this exit the inner loop would never
            // stop.
            if (rec.faultsInjected == 0) break;
            ScriptedMessages msgs;
            // The second check runs without a fault on whatever the first left behind, and it has
            // to succeed from any of those states, including one where the old file was already
            // renamed.
            ASSERT_TRUE(CheckRptCatalogVersion(sys, work.string())) << what;
            EXPECT_EQ(title(work, kRptOldName), "mine") << what;
            EXPECT_EQ(title(work, kRptUseName), "delivered") << what;
            // Names that begin with a dot are taken as work files of the upgrade, so none may
            // remain once the second check is done.
            for (const auto& e : fs::directory_iterator(work))
                EXPECT_FALSE(e.path().filename().string().starts_with(".")) << what;
        }
}

// A report table is recognised by one letter, an underscore and a report code, with the extension
// in either case, and its description is the title for that code. PXRPTA01 fails for want of the
// underscore, and a memo file is not listed beside its table. A spreadsheet is listed whatever its
// name, without a description.
TEST(RptFiles, ListFilter) {
    struct Case {
        const char* name;
        bool listed;
        const char* type;
        const char* description;
    } cases[] = {
        {"P_RPTA01_first.dbf", true, "DBF", "노  임  단  가"},
        {"L_RPTB13_cost.DBF", true, "DBF", "공사원가계산서"},
        {"NCODE1.DBF", false, "", ""},
        {"PXRPTA01_x.dbf", false, "", ""},
        {"P_RPTA01_first.fpt", false, "", ""},
        {"sheet.xls", true, "Excel", ""},
        {"notes.txt", false, "", ""},
    };
    TempDir dir;
    for (const Case& c : cases)
        std::ofstream(dir.path() / c.name) << "x";
    // The name fits the pattern for a report table, but it is a folder. It must stay out of the
    // list, which the count of three further down confirms.
    fs::create_directories(dir.path() / "X_RPTA01_dir.dbf");
    const std::vector<RptFileEntry> files = ListRptFiles(dir.str());
    for (const Case& c : cases) {
        auto it = std::find_if(files.begin(), files.end(),
                               [&](const RptFileEntry& f) { return f.name == c.name; });
        // This has to be an ASSERT: the lines below read through the iterator, which would be the
        // end of the list if a wanted file were missing.
        ASSERT_EQ(it != files.end(), c.listed) << c.name;
        if (!c.listed) continue;
        EXPECT_EQ(it->type, c.type) << c.name;
        EXPECT_EQ(it->description, c.description) << c.name;
    }
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.back().name, "sheet.xls"); // spreadsheets after the report tables
}

TEST(RptFiles, ImportAndDelete) {
    TempDir dir;
    const std::string from = dir.str() + "/in", report = dir.str() + "/Report";
    fs::create_directories(from);
    ASSERT_TRUE(vyntest::WriteSampleReport(from, "P_RPTB01_x", 3));
    ScriptedMessages msgs;
    // The Report folder doesn't exist yet, so the import has to create it. Only the table is
    // named, and the memo file must come along.
    ASSERT_TRUE(ImportRptFile(from + "/P_RPTB01_x.DBF", report));
    EXPECT_TRUE(fs::exists(report + "/P_RPTB01_x.fpt"));
    msgs.QueueAnswer(MsgButton::No); // over an existing file: asked first
    EXPECT_FALSE(ImportRptFile(from + "/P_RPTB01_x.DBF", report));
    // Source and target are the same file here. The import refuses with its own message, and no
    // answer is queued for it.
    EXPECT_FALSE(ImportRptFile(report + "/P_RPTB01_x.DBF", report)); // onto itself
    EXPECT_EQ(msgs.texts().back(), "대상화일과 원본화일이 같습니다. 복사할 수 없습니다.");
    // This file shares the report code with the one to be deleted. Deletion must go by the full
    // name and take the table and its memo, not everything that starts alike.
    std::ofstream(report + "/P_RPTB01_keep.dbf") << "x";
    ASSERT_TRUE(DeleteListedRptFile(report, "P_RPTB01_x.DBF"));
    EXPECT_FALSE(fs::exists(report + "/P_RPTB01_x.DBF"));
    EXPECT_FALSE(fs::exists(report + "/P_RPTB01_x.fpt"));
    EXPECT_TRUE(fs::exists(report + "/P_RPTB01_keep.dbf"));
}

// A report named in Korean, in and out of Hangul folders: the table goes
// with its memo file, under the same name.
TEST(RptFiles, AHangulReportIsCopiedInAndOutWithItsMemo) {
    TempDir dir;
    const fs::path from = dir.path() / u8"받은 보고서", report = dir.path() / "Report",
                   out = dir.path() / u8"내보내기";
    fs::create_directories(from);
    fs::create_directories(out);
    // The report functions take the file name as CP949 bytes, while the paths in this test are
    // built from UTF-8 text. Checking the results through those paths proves that the name came
    // through the conversion unchanged, on the way in and on the way out.
    const std::string name = vyntest::Cp949(u8"P_RPTB01_조경집계");
    ASSERT_TRUE(vyntest::WriteSampleReport(from.string(), name, 3));
    ScriptedMessages msgs;
    ASSERT_TRUE(ImportRptFile((from / u8"P_RPTB01_조경집계.DBF").string(), report.string()));
    ASSERT_TRUE(ExportRptFile(report.string(), name + ".DBF", out.string()));
    for (const fs::path& folder : {report, out}) {
        EXPECT_TRUE(fs::exists(folder / u8"P_RPTB01_조경집계.DBF")) << folder;
        EXPECT_TRUE(fs::exists(folder / u8"P_RPTB01_조경집계.fpt")) << folder;
    }
    // Taking the first text is harmless when there is none, because the part after << is evaluated
    // only if the expectation fails.
    EXPECT_TRUE(msgs.shown().empty()) << msgs.texts().front();

    // A copy that cannot be written names the path and the reason, and says
    // so to the caller (which offers the chooser again).
    const fs::path blocked = dir.path() / u8"막힌 곳";
    // A folder standing under the table's name makes the copy impossible even after the user
    // agrees to replace it, so the failure doesn't depend on file permissions.
    fs::create_directories(blocked / u8"P_RPTB01_조경집계.DBF");
    msgs.QueueAnswer(MsgButton::Yes); // replace what stands there
    bool failed = false;
    EXPECT_FALSE(ExportRptFile(report.string(), name + ".DBF", blocked.string(), &failed));
    EXPECT_TRUE(failed);
    EXPECT_EQ(msgs.texts().back(), " " + PathText(blocked / u8"P_RPTB01_조경집계.DBF") +
                                       "를 복사할 수 없습니다.\r같은 이름의 폴더가 있습니다.");
}

TEST(RptSearch, ItemsAndMatches) {
    TempDir dir;
    ASSERT_TRUE(
        vyntest::WriteSampleReport(dir.str(), "P_RPTB01_s", 70, vyntest::SampleRptMemo(), 10));
    const std::vector<RptSearchItem> items = RptSearchItems(vyntest::SampleRptMemo());
    ASSERT_EQ(items.size(), 7u);
    // What the dialog shows and what is searched are separate: the text is for the user, the field
    // name goes to the search.
    EXPECT_EQ(items[4].text, "단가_단가");
    EXPECT_EQ(items[4].field, "F_MPRICE");
    TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.str(), "P_RPTB01_s.DBF", "CDX"));
    struct Case {
        const char* what;
        const char* field;
        const char* text;
        int fromPage; // -1: from the top
        int page;     // 0: not found
    } cases[] = {
        {"text, case-blind", "F_CODE", "a00005", -1, 1},
        {"text from page 3 on", "F_DES", "레미콘", 3, 4},
        {"number", "F_MAMT", "1234600", -1, 4},
        {"missing", "F_DES", "없는것", -1, 0},
    };
    for (const Case& c : cases) {
        ScriptedMessages msgs;
        const char kind = RptSearchKind(t, c.field);
        // The table must be positioned before the search, since FindRptValue is told only whether
        // a start page was given, not which one. Page 0 stands for the top.
        PositionRptSearch(t, c.fromPage < 0 ? 0 : c.fromPage);
        const bool found = FindRptValue(t, c.field, kind, c.text, c.fromPage >= 0);
        EXPECT_EQ(found, c.page != 0) << c.what;
        // After a hit the table stands on the found record, which is why its page can be read
        // directly. A miss tells the user so.
        if (found)
            EXPECT_EQ(t.Data().GetInteger("F_PAGE"), c.page) << c.what;
        else
            EXPECT_EQ(msgs.texts().back(), "찾는 내용이 없습니다.") << c.what;
    }
    ScriptedMessages msgs;
    EXPECT_EQ(RptSearchKind(t, "F_MAMT"), 'N');
    // Text for a number field may have a decimal point but no thousands separator, and a
    // whole-number field refuses the point as well. A character field takes the same "1,000" as it
    // is.
    EXPECT_FALSE(CheckRptSearchText('N', "1,000"));
    EXPECT_FALSE(CheckRptSearchText('I', "1.5"));
    EXPECT_TRUE(CheckRptSearchText('N', "1000.5"));
    EXPECT_TRUE(CheckRptSearchText('C', "1,000"));
}

TEST(RptOption, ComparisonRefit) {
    std::string memo;
    // The sixth value is the number of projects compared, here 3, and the refit below must raise
    // it to 4. The project list has six slots, each closed by a bar, with unused ones left empty.
    SetRptInfoValue(memo, kProj, "1|0|0|2|6|3|");
    SetRptInfoValue(memo, kProjList, "A|B|C||||");
    EXPECT_TRUE(RptLayoutFitsProjects(memo, "RPTD01", {"A", "B", "C"}));
    EXPECT_FALSE(RptLayoutFitsProjects(memo, "RPTD01", {"A", "B", "C", "D"}));
    // The same projects in another order don't fit, because the columns are tied to the slots.
    EXPECT_FALSE(RptLayoutFitsProjects(memo, "RPTD01", {"B", "A", "C"}));
    RefitRptProjects(memo, "RPTD01", {"A", "B", "C", "D"});
    EXPECT_EQ(GetRptInfoValue(memo, kProjList), "A|B|C|D|||");
    EXPECT_EQ(GetRptField(6, GetRptInfoValue(memo, kProj), ""), "4");
    // The yearly report lists slots 1..6 in the order 1, 3, 5, 2, 4, 6.
    RefitRptProjects(memo, "RPTD07", {"S1", "S2", "S3", "S4", "S5", "S6"});
    EXPECT_EQ(GetRptInfoValue(memo, kProjList), "S1|S3|S5|S2|S4|S6|");
    // The caller passes the projects in their natural order although the list is stored
    // rearranged, so the fit check has to apply the same order as the refit. Otherwise a yearly
    // layout would look out of date each time it is opened.
    EXPECT_TRUE(RptLayoutFitsProjects(memo, "RPTD07", {"S1", "S2", "S3", "S4", "S5", "S6"}));
}

TEST(RptOption, StageGroupsOfSpecsNumberedByKind) {
    // Quantities F2, F3 and amounts F5, F6, grouped by stage through their
    // column numbers; the size (F4) prints second.
    std::string memo;
    SetRptInfoValue(memo, kFieldCount, "6|0|4|");
    // In a column spec the first value is the print position, the second the column number and the
    // fourth the line. F2 and F5 share column number 2, so both belong to the first stage although
    // F4 lies between them.
    SetRptInfoValue(memo, kProj, "1|0|0|2|2|0|");
    SetRptInfoValue(memo, "F1", "1|1|1|1|20|100|S|F_DES|품명||품명|");
    SetRptInfoValue(memo, "F2", "3|2|2|2|10|50|D|F_QQTY1|1단계|수량|1단계||||P|");
    SetRptInfoValue(memo, "F3", "4|3|2|2|10|50|D|F_QQTY2|2단계|수량|2단계||||P|");
    SetRptInfoValue(memo, "F4", "2|4|1|1|20|100|S|F_SIZE|규격||규격|");
    SetRptInfoValue(memo, "F5", "3|2|2|2|10|50|D|F_TOT1|1단계|금액|1단계||||P|");
    SetRptInfoValue(memo, "F6", "4|3|2|2|10|50|D|F_TOT2|2단계|금액|2단계||||P|");
    RefitRptProjects(memo, "RPTD06", {"PA", "PB"});
    // Each stage's code over its own quantity and amount, both at the
    // stage group's position; the size keeps its place before the stages.
    const std::pair<const char*, const char*> want[] = {{"1", "품명"}, {"3", "PA"}, {"4", "PB"},
                                                        {"2", "규격"}, {"3", "PA"}, {"4", "PB"}};
    for (int n = 1; n <= 6; ++n) {
        const std::string spec = GetRptInfoValue(memo, FSpecKey(n));
        const auto [position, title] = want[n - 1];
        EXPECT_EQ(GetRptField(kFPosition, spec, ""), position) << n;
        EXPECT_EQ(GetRptField(kFColumnTitle, spec, ""), title) << n;
        EXPECT_EQ(GetRptField(kFLine, spec, ""), "1") << n;
    }
}

// The sort choice decides which half of the scope is filled. By number, the last two values are
// used: empty input becomes 1 and 999999999, and 1234567890 is cut to its first nine digits. By
// code, the second and third values are used, in capitals. The other half stays empty.
TEST(RptOption, SavedChoicesAndProjectKeys) {
    TProjInfo project;
    project.ComName = "(주)시험";
    project.PrcDec = 2;
    project.Status = "N";
    struct Case {
        const char* what;
        const char* sort;
        const char* start;
        const char* end;
        const char* scope;
    } cases[] = {
        {"numbers empty", "N,C|1|", "", "", "Y|||1|999999999|"},
        {"ten digits cut", "N,C|1|", "1234567890", "5", "Y|||123456789|5|"},
        {"by code", "N,C|2|", "a01", "b02", "Y|A01|B02|||"},
    };
    for (const Case& c : cases) {
        RptOptionState s;
        s.code = "RPTA01";
        SetRptInfoValue(s.memo, kRptCode, "RPTA01");
        SetRptInfoValue(s.memo, kRptName, "P_RPTA01_old");
        SetRptInfoValue(s.memo, kSort, c.sort);
        SetRptInfoValue(s.memo, kPrintScope, "Y|||||");
        SetRptInfoValue(s.memo, kOpt1, "P|1|");
        RptOptionInput in;
        // Only the last part of the report name is typed by the user. The prefix with the report
        // code is kept, so P_RPTA01_old becomes P_RPTA01_new.
        in.name = "new";
        in.printStart = c.start;
        in.printEnd = c.end;
        in.options = {3, -1, -1, -1};
        ApplyRptOption(s, in, project);
        EXPECT_EQ(GetRptInfoValue(s.memo, kPrintScope), c.scope) << c.what;
        EXPECT_EQ(GetRptInfoValue(s.memo, kRptName), "P_RPTA01_new") << c.what;
        EXPECT_EQ(GetRptInfoValue(s.memo, kOpt1), "P|1|") << c.what; // a single code stays
        EXPECT_EQ(GetRptInfoValue(s.memo, kComName), "(주)시험");
        EXPECT_EQ(GetRptInfoValue(s.memo, kPrcDec), "2");
        EXPECT_EQ(GetRptInfoValue(s.memo, kNCut), "N");
    }
}

// A choice is stored either as a count, a selection and the codes, or as codes joined by commas
// and then the selection. The stored selection counts from 1, the dialog's from 0: "3|2|hp|PP|BF|"
// means PP, at index 1. With a selection past the list no option counts as chosen, while the
// dialog falls back to the last item.
TEST(RptOption, ChoiceListsInBothForms) {
    struct Case {
        const char* value;
        std::vector<std::string> codes;
        const char* chosen;
        size_t items; // items the dialog offers (unknown codes dropped)
        int selected;
    } cases[] = {
        {"2|1|NP|IP|", {"NP", "IP"}, "NP", 2, 0},
        {"3|2|hp|PP|BF|", {"HP", "PP", "BF"}, "PP", 3, 1},
        {"HP,PP,BF|3|", {"HP", "PP", "BF"}, "BF", 3, 2},
        {"P,C|2|P|C|", {"P", "C"}, "C", 2, 1},
        {"2|5|NP|IP|", {"NP", "IP"}, "", 2, 1}, // a selection past the list
        {"NP", {"NP"}, "NP", 1, 0},             // a bare code counts as it stands
        {"", {}, "", 0, 0},
    };
    for (const Case& c : cases) {
        std::string memo;
        SetRptInfoValue(memo, kOpt1, c.value);
        EXPECT_EQ(RptChoiceCodes(c.value), c.codes) << c.value;
        EXPECT_EQ(ChosenRptOption(memo, kOpt1), c.chosen) << c.value;
        const RptChoice choice = ReadRptChoice(memo, kOpt1, "RPTD01");
        EXPECT_EQ(choice.codes.size(), c.items) << c.value;
        EXPECT_EQ(choice.selected, c.selected) << c.value;
    }
}

// The material list's price-book pairs take the project's publications; a
// pair without one is named "[물가지없음]" and left out, and the printed
// columns are numbered again from 1, the left-out ones after them.
TEST(RptOption, PriceBookColumnsFollowThePublications) {
    std::string memo;
    auto spec = [](int position, int group, int line, const std::string& name) {
        return std::to_string(position) + "|" + std::to_string(group) + "|1|" +
               std::to_string(line) + "|5|100|S|F_X|" + name + "|" + name + "|" + name +
               "|0|N|L||10|0|1|";
    };
    for (int n = 1; n <= 4; ++n)
        SetRptInfoValue(memo, FSpecKey(n), spec(n, n, 1, "앞"));
    for (int k = 1; k <= 5; ++k) {
        const bool shown = k <= 3;
        const int position = shown ? 3 + 2 * k : 11 + 2 * k;
        const std::string book = "물가지" + std::to_string(k);
        SetRptInfoValue(memo, FSpecKey(3 + 2 * k), spec(position, 4 + k, shown ? 1 : 11, book));
        SetRptInfoValue(memo, FSpecKey(4 + 2 * k), spec(position + 1, 4 + k, shown ? 1 : 11, book));
    }
    SetRptInfoValue(memo, "F15", spec(11, 15, 1, "적용단가"));
    SetRptInfoValue(memo, "F16", spec(12, 16, 1, "비고"));
    FitPriceBookColumns(memo, {"물가정보", "", "거래가격", "", ""});
    struct Want {
        int spec;
        const char* name;
        int line, position;
    } want[] = {{4, "앞", 1, 4},
                {5, "물가정보", 1, 5},
                {6, "물가정보", 1, 6},
                {7, "[물가지없음]", 11, 11},
                {8, "[물가지없음]", 11, 12},
                {9, "거래가격", 1, 7},
                {10, "거래가격", 1, 8},
                {11, "[물가지없음]", 11, 13},
                {14, "[물가지없음]", 11, 16},
                {15, "적용단가", 1, 9},
                {16, "비고", 1, 10}};
    for (const Want& w : want) {
        const std::string f = GetRptInfoValue(memo, FSpecKey(w.spec));
        EXPECT_EQ(GetRptField(kFItemName, f, ""), w.name) << w.spec;
        EXPECT_EQ(GetRptField(kFColumnTitle, f, ""), w.name) << w.spec;
        EXPECT_EQ(GetRptFieldInt(kFLine, f, 0), w.line) << w.spec;
        EXPECT_EQ(GetRptFieldInt(kFPosition, f, 0), w.position) << w.spec;
    }
}

TEST(RptRegistry, EntriesByCode) {
    TProjInfo project;
    int calls = 0;
    // The entry is registered and run under different spellings, so the code is matched without
    // regard to case. The entry's own result is what RunRptEntry returns.
    RegisterRptEntry("RptA01",
                     [&](TProjInfo&, const std::string&, const std::string& name, int mode) {
                         ++calls;
                         return name == "x" && mode == kRptBuild;
                     });
    EXPECT_TRUE(RunRptEntry("RPTA01", project, "", "x", kRptBuild));
    EXPECT_EQ(calls, 1);
    // Registering null takes the entry away. It also matters for the test itself: the registered
    // function refers to a local counter, which must not be reachable through the registry once
    // the test ends.
    RegisterRptEntry("RPTA01", nullptr);
    EXPECT_FALSE(RunRptEntry("RPTA01", project, "", "x", kRptBuild));
    // A report without an entry isn't an error box. The status panel shows its title with a short
    // notice, and the caller gets false.
    EXPECT_EQ(StatusText(StatusPanelHint), "노  임  단  가: 준비 중인 기능입니다.");
}

// A typed Korean report name is written, listed and deleted by the same name.
TEST(RptFiles, KoreanReportNames) {
    TempDir dir;
    ScriptedMessages msgs;
    ASSERT_TRUE(vyntest::WriteSampleReport(dir.str(), "P_RPTB01_첫보고", 3));
    const std::vector<RptFileEntry> files = ListRptFiles(dir.str());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "P_RPTB01_첫보고.DBF");
    EXPECT_EQ(files[0].description, "총 괄 집 계 장");
    ASSERT_TRUE(DeleteListedRptFile(dir.str(), files[0].name));
    // An empty folder means the memo file went too, although only the table was listed and named.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(msgs.texts().empty());
}

TEST(RptOption, StagesFollowTheOpenProjects) {
    // Column groups: a code column, three stage groups of two, a remark.
    std::string memo;
    SetRptInfoValue(memo, kFieldCount, "8|0|5|");
    SetRptInfoValue(memo, kProj, "1|0|0|2|3|0|");
    SetRptInfoValue(memo, "F1", "1|1|1|1|10|100|S|F_CODE|코드||코드|");
    for (int g = 0; g < 3; ++g)
        for (int m = 0; m < 2; ++m)
            SetRptInfoValue(memo, FSpecKey(2 + g * 2 + m),
                            "0|" + std::to_string(2 + g) + "|2|1|10|50|D|F_A" +
                                std::to_string(g * 2 + m) + "|금액||단계||||P|");
    SetRptInfoValue(memo, "F8", "9|5|1|1|10|100|S|F_BIGO|비고||비고|");
    RefitRptProjects(memo, "RPTD01", {"PA", "PB"});
    struct Case {
        int spec;
        const char* position;
        const char* line;
        const char* title;
    } cases[] = {
        {1, "1", "1", "코드"}, {2, "2", "1", "PA"},    {3, "2", "1", "PA"},   {4, "3", "1", "PB"},
        {5, "3", "1", "PB"},   {6, "1", "11", "단계"}, {8, "4", "1", "비고"},
    };
    for (const Case& c : cases) {
        const std::string spec = GetRptInfoValue(memo, FSpecKey(c.spec));
        EXPECT_EQ(GetRptField(kFPosition, spec, ""), c.position) << c.spec;
        EXPECT_EQ(GetRptField(kFLine, spec, ""), c.line) << c.spec;
        EXPECT_EQ(GetRptField(kFColumnTitle, spec, ""), c.title) << c.spec;
    }
    // Record lines: stages beyond the open projects are hidden.
    std::string lines;
    SetRptInfoValue(lines, kFieldCount, "1|3|1|");
    SetRptInfoValue(lines, kProj, "1|0|1|2|3|0|");
    for (int v = 1; v <= 3; ++v)
        SetRptInfoValue(lines, VSpecKey(v), "0|1|단계|단계|P|");
    RefitRptProjects(lines, "RPTD04", {"PA", "PB"});
    EXPECT_EQ(GetRptInfoValue(lines, VSpecKey(1)), "1|1|단계|PA|P|");
    EXPECT_EQ(GetRptInfoValue(lines, VSpecKey(2)), "2|1|단계|PB|P|");
    EXPECT_EQ(GetRptInfoValue(lines, VSpecKey(3)), "1|11|단계|단계|P|");
}
