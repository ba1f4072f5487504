// The equipment-cost reports on a small project: the calculation basis
// from its template, the equipment list and resource prices, and the
// equipment-cost details with their item bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "panellayer/statusnotice.h"
#include "platform/msgbox.h"
#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/equipfixture.h"
#include "support/fulldisk.h"

using namespace vyn;
using namespace vyn::rpt;
using vyntest::AddRows;
using vyntest::CaseRows;

namespace fs = std::filesystem;

namespace {

// Registers the six forms for the test that runs them by code and records what their previews
// show. Tests that call a RunRptE function pass options directly; both ways lead to the same
// preview callback.
class EquipReports : public ::testing::Test {
public:
    ~EquipReports() override {
        // The registry outlives the test, and the entries made in the constructor can call back
        // into this object through the captured pointer. Setting each code to nullptr keeps a
        // later lookup from reaching a destroyed fixture, so a newly registered form needs its
        // code in this list too.
        for (const char* code : {"RPTE01", "RPTE02", "RPTE03", "RPTE04", "RPTE05", "RPTE06"})
            RegisterRptEntry(code, nullptr);
    }

protected:
    vyntest::RptProject p;
    ScriptedMessages msgs;
    // Counts opened previews. pages and totalPages keep the values of the last preview, so a run
    // that stops earlier is recognised by this count, not by them.
    int previews = 0;
    std::vector<RecordingCanvas> pages; // every page of the last preview
    int totalPages = 0;
    PriceListOptions options;

    EquipReports() {
        options.preview = [this](TRptRun& run) {
            ++previews;
            totalPages = run.TotalPages();
            pages.clear();
            for (int page = 1; page <= run.TotalPages(); ++page)
                run.DrawPage(pages.emplace_back(), page);
            return true;
        };
        // The options are handed over as a function that reads the member when called, so a change
        // made by a test after construction can still take effect.
        RegisterEquipReports(RegisterRptEntry, [this] { return options; });
    }
    void Catalogue(const std::string& code,
                   const std::vector<std::pair<std::string, std::string>>& keys = {}) {
        p.WriteCatalogue({{code, vyntest::EquipMemo(code, keys)}});
    }
    void Template(const std::string& text) {
        fs::create_directories(vyntest::SyscomFolder());
        vyntest::WriteBytes(fs::path(vyntest::SyscomFolder()) / "Jung.jsg", text);
    }
    std::string ProjectDir() const { return RptProjectFolder(p.project); }
    bool Said(const std::string& part) const {
        for (const std::string& t : msgs.texts())
            if (t.find(part) != std::string::npos) return true;
        return false;
    }
};

// The texts of a page with their blanks taken out.
std::vector<std::string> Squeezed(const RecordingCanvas& c) {
    // Titles may be drawn with blanks between their letters, so comparing without blanks makes a
    // check independent of the spacing. The loop copies each text, and the canvas keeps the
    // original.
    std::vector<std::string> out;
    for (std::string t : c.Texts()) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        out.push_back(t);
    }
    return out;
}

// The basis report's lines: F_MEMO (a memo field), F_TITLE2, F_PAGE.
CaseRows BasisRows(vyntest::RptProject& p, const std::string& file) {
    // The memo texts are read in a second pass and put in place of the first column. The passes
    // are matched by position, so both must deliver the records in the same order; order 0 is the
    // physical one.
    CaseRows rows = p.ReadReport(file, {"F_MEMO", "F_TITLE2", "F_PAGE"});
    TVynTable t;
    if (!t.OpenTable(p.ReportDir(), file + ".DBF", "CDX")) return {};
    t.SetOrder(0);
    size_t i = 0;
    for (t.GoTop(); !t.Eof() && i < rows.size(); t.Skip(), ++i) {
        std::string memo;
        EXPECT_EQ(t.Data().ReadMemo("F_MEMO", memo), xbase::Status::Ok);
        rows[i][0] = memo;
    }
    return rows;
}

// The argument must be written without blanks and match a whole text, not a part of one.
bool HasText(const RecordingCanvas& c, const std::string& squeezed) {
    const auto texts = Squeezed(c);
    return std::find(texts.begin(), texts.end(), squeezed) != texts.end();
}

// ---- calculation basis (RPTE01) ----

TEST_F(EquipReports, BasisMarkersTakeTheFieldValues) {
    ASSERT_TRUE(CreateJungDbf(ProjectDir()));
    TVynTable jung;
    ASSERT_TRUE(jung.OpenTable(ProjectDir(), JungFileName, "CDX"));
    jung.GoTop();
    // A marker is Q and the rest of a field name between two note signs: QUS2WON stands for
    // F_US2WON. The value is put in as it is stored, so the formula of QEQTY1 appears as text and
    // is not calculated.
    const std::string filled = FillJungTemplate(
        "♬QUS2WON♬/♬QUS2WON♬/♬QUS2WON♬ ♬QDM2WON♬ ♬QXYZ♬ ♬Qus2won♬ [♬QEQTY1♬]", jung.Data());
    // Every occurrence, numbers in short form, text without trailing blanks;
    // a field the table lacks or another letter case stays as written.
    EXPECT_EQ(filled, "1200/1200/1200 724.05 ♬QXYZ♬ ♬Qus2won♬ [(SANG + JUNG + KWAN)*10^-4]");
}

TEST_F(EquipReports, BasisSectionsAndPages) {
    ASSERT_TRUE(CreateJungDbf(ProjectDir()));
    Catalogue("RPTE01", {{kLine, "3|3|1|"}}); // three lines a page
    struct Case {
        const char* name;
        const char* text;
        CaseRows rows; // F_MEMO, F_TITLE2, F_PAGE
        int pages;
    };
    // The marks § close the sections, whose titles follow in fixed order, and a section with lines
    // starts a new page. Text after the last mark is not printed: in a§b§c the c has no row, nor
    // has the tail after three marks. In the case with a mark at a line's end, the second section
    // is a line break and b, hence an empty row and b, while the third is empty and gets neither
    // row nor page.
    const Case cases[] = {
        {"empty lines under their titles",
         "\n§\n§\n§",
         {{"", "경비", "1"}, {"", "노무비", "2"}, {"", "재료비", "3"}},
         3},
        {"a full page, then the next section on the next page",
         "a\nb\nc\n§d\n§e§tail",
         {{"a", "경비", "1"},
          {"b", "경비", "1"},
          {"c", "경비", "1"},
          {"d", "노무비", "2"},
          {"e", "재료비", "3"}},
         3},
        {"two marks print two sections", "a§b§c", {{"a", "경비", "1"}, {"b", "노무비", "2"}}, 2},
        {"a mark at a line's end opens the next with an empty line",
         "a§\nb§§",
         {{"a", "경비", "1"}, {"", "노무비", "2"}, {"b", "노무비", "2"}},
         2},
        {"markers filled", "$=♬QUS2WON♬§§§", {{"$=1200", "경비", "1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template(c.text);
        ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "B", kRptBuild, options));
        EXPECT_EQ(BasisRows(p, "P_RPTE01_B"), c.rows);
        EXPECT_EQ(totalPages, c.pages);
        for (const auto& r : p.ReadReport("P_RPTE01_B", {"F_TITLE1"}))
            EXPECT_EQ(r[0], "중기산출근거 기초자료");
    }
}

TEST_F(EquipReports, BasisPageShowsTitlesAndLines) {
    ASSERT_TRUE(CreateJungDbf(ProjectDir()));
    Catalogue("RPTE01");
    Template("  미화 1 US$ = ♬QUS2WON♬ 원\n§노임\n§재료\n§");
    ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "B", kRptBuild, options));
    ASSERT_EQ(pages.size(), 3u);
    // The heading cells carry the fields of the page's first record.
    EXPECT_TRUE(pages[0].FindText("중기산출근거 기초자료"));
    EXPECT_TRUE(pages[0].FindText("경비"));
    EXPECT_TRUE(pages[1].FindText("노무비"));
    const RecordingCanvas::Op* line = pages[0].FindText("  미화 1 US$ = 1200 원");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(pages[1].FindText("노임"));
    EXPECT_TRUE(pages[2].FindText("재료"));
    // OUTLINE "3": the column rule stops under the heading band.
    int bandRules = 0;
    // Counts vertical rules exactly 80 high. A rule drawn down through the rows would be longer,
    // miss this count and fail the check.
    for (const auto& op : pages[0].ops)
        if (op.kind == RecordingCanvas::Kind::Line && op.rect.left == op.rect.right &&
            op.rect.bottom - op.rect.top == 80)
            ++bandRules;
    EXPECT_EQ(bandRules, 1);
    // Viewing the saved report shows the same pages.
    const std::vector<RecordingCanvas> built = pages;
    // A build takes the short name B and writes P_RPTE01_B; a view takes that whole name. The
    // built pages were copied before, because this run's preview clears them.
    ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "P_RPTE01_B", kRptView, options));
    ASSERT_EQ(pages.size(), built.size());
    EXPECT_EQ(pages[2].Texts(), built[2].Texts());
}

TEST_F(EquipReports, BasisFailuresLeaveNoReport) {
    Catalogue("RPTE01");
    struct Case {
        const char* name;
        const char* tpl; // nullptr: no template
        bool jung;
        const char* said;
    };
    const Case cases[] = {
        {"no template", nullptr, true, "/Syscom/Jung.jsg)가 없습니다."},
        {"no JUNG.DBF", "a§§§", false, "중기기초자료DB가 없습니다."},
        {"no line", "", true, "인쇄범위내에 Data가 없습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first and put back only where the case wants them, so nothing
        // carries over from the case before. Removing a file that does not exist is no error.
        fs::remove(fs::path(vyntest::SyscomFolder()) / "Jung.jsg");
        if (c.tpl) Template(c.tpl);
        fs::remove(fs::path(ProjectDir()) / JungFileName);
        if (c.jung) ASSERT_TRUE(CreateJungDbf(ProjectDir()));
        EXPECT_FALSE(RunRptE01(p.project, p.WorkDir(), "F", kRptBuild, options));
        EXPECT_TRUE(Said(c.said));
        EXPECT_FALSE(p.ReportExists("P_RPTE01_F"));
    }
    EXPECT_EQ(previews, 0);
}

// An old JUNG.DBF (no SDR rate, short formulas) is brought up to date by a
// build only; viewing a saved report leaves project data alone.
TEST_F(EquipReports, BasisViewNeverUpgradesProjectData) {
    Catalogue("RPTE01");
    Template("a§§§");
    // Builds the old state: two fields, no F_SDR2WON, and a single row. It has to be called again
    // after a successful build, since the build adds the missing field.
    auto writeOld = [&] {
        fs::remove(fs::path(ProjectDir()) / JungFileName);
        const std::vector<FieldDef> old = {{"F_US2WON", 'N', 9, 4}, {"F_H1", 'C', 40, 0}};
        ASSERT_TRUE(TVynTable::CreateTableFile((fs::path(ProjectDir()) / JungFileName).string(),
                                               FoxDriver, old));
        TVynTable t;
        ASSERT_TRUE(t.OpenTable(ProjectDir(), JungFileName, "CDX"));
        ASSERT_EQ(t.Data().Append(), xbase::Status::Ok);
        ASSERT_EQ(t.Data().PutDouble("F_US2WON", 1300), xbase::Status::Ok);
        ASSERT_EQ(t.Data().Commit(), xbase::Status::Ok);
    };
    // Tells an updated table by the field the old one lacks.
    auto current = [&] {
        TVynTable t;
        EXPECT_TRUE(t.OpenTable(ProjectDir(), JungFileName, "CDX"));
        return t.Data().FieldIndex("F_SDR2WON") >= 0;
    };
    writeOld();
    ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "U", kRptBuild, options));
    EXPECT_TRUE(current());
    // The build above has already updated the table; without the old one back in place the view
    // would have nothing left to change and the check would prove nothing.
    writeOld();
    ASSERT_TRUE(RunRptE01(p.project, p.WorkDir(), "P_RPTE01_U", kRptView, options));
    EXPECT_FALSE(current());
    EXPECT_EQ(previews, 2);
    // An update the disk refuses is told with the file and the reason; the
    // old table stays and nothing is built.
    {
        // The block limits the simulated failure to this run; afterwards the table is opened
        // normally to see that its fields are still the old ones.
        vyntest::FullDiskFor full("JUNG.DBF");
        EXPECT_FALSE(RunRptE01(p.project, p.WorkDir(), "V", kRptBuild, options));
    }
    ASSERT_FALSE(msgs.texts().empty());
    EXPECT_EQ(msgs.texts().back(),
              "중기사용료산출기초DB(" + PathText(ProjectDir()) + "/Jung.dbf)갱신 중 오류가 발생했습니다.\r" +
                  PathText(fs::path(ProjectDir()) / JungFileName) + "\r" +
                  xbase::StatusText(xbase::Status::IoError));
    EXPECT_FALSE(current());
    EXPECT_FALSE(p.ReportExists("P_RPTE01_V"));
    EXPECT_EQ(previews, 2);
}

// The delivered template: every marker names a field of JUNG.DBF as the
// table reports it, and the three sections close in order.
TEST_F(EquipReports, DeliveredTemplate) {
    ASSERT_TRUE(InstallJungTemplate(vyntest::SyscomFolder()));
    const std::string text =
        vyntest::ReadBytes(fs::path(vyntest::SyscomFolder()) / kJungTemplateName);
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(CreateJungDbf(ProjectDir()));
    TVynTable jung;
    ASSERT_TRUE(jung.OpenTable(ProjectDir(), JungFileName, "CDX"));
    std::vector<std::string> names;
    for (int f = 0; f < jung.Data().FieldCount(); ++f)
        names.push_back(jung.Data().Field(f).name);
    const std::string mark = "♬";
    int markers = 0;
    // Finds an opening mark by the Q that follows it and reads up to the closing mark. From the
    // marker QUS2WON the Q is dropped and F_ put in front, which gives F_US2WON.
    for (size_t at = text.find(mark + "Q"); at != std::string::npos;
         at = text.find(mark + "Q", at + 1)) {
        const size_t end = text.find(mark, at + mark.size());
        ASSERT_NE(end, std::string::npos);
        const std::string name =
            "F_" + text.substr(at + mark.size() + 1, end - at - mark.size() - 1);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        ++markers;
        // The search goes on behind the start of the closing mark; otherwise a Q following that
        // mark would pass for a new marker.
        at = end;
    }
    EXPECT_GE(markers, 39);
    std::vector<size_t> sections;
    for (size_t at = text.find("§"); at != std::string::npos; at = text.find("§", at + 1))
        sections.push_back(at);
    // Three marks, because a section is printed only if a mark closes it; with two the material
    // section would be missing.
    ASSERT_EQ(sections.size(), 3u);
    // One known marker is checked for each section: US2WON before the first mark, QH1 between the
    // first and the second, MINC2 after the second. find gives the first place, so QH1 cannot have
    // an earlier one in the expense section.
    EXPECT_LT(text.find("US2WON"), sections[0]);
    EXPECT_GT(text.find("QH1"), sections[0]);
    EXPECT_LT(text.find("QH1"), sections[1]);
    EXPECT_GT(text.find("MINC2"), sections[1]);
    EXPECT_EQ(text.find("\r\n") != std::string::npos, true);
    // A template the user changed is kept.
    vyntest::WriteBytes(fs::path(vyntest::SyscomFolder()) / kJungTemplateName, "own§§§");
    ASSERT_TRUE(InstallJungTemplate(vyntest::SyscomFolder()));
    EXPECT_EQ(vyntest::ReadBytes(fs::path(vyntest::SyscomFolder()) / kJungTemplateName), "own§§§");
}

// ---- equipment list (RPTE02) and resource prices (RPTE05) ----

TEST_F(EquipReports, ListOrdersAndFields) {
    vyntest::AddEquipment(p);
    struct Case {
        const char* name;
        const char* sort;
        bool facility;
        CaseRows rows; // F_CODE, F_DES, F_TOT, F_TYPE, F_TFNO, F_PAGE
    };
    // The number in kSort picks the order, 1 by code and 2 by F_TFNO. F_TOT is the sum of the
    // item's three amounts, 105 + 200 + 300 = 605 for E001. With facility codes F_CODE shows
    // F_SCODE, which is empty for E003. Two rows a page put the third item on page 2.
    const Case cases[] = {
        {"code order",
         "C,N|1|",
         false,
         {{"E001", "굴삭기", "605", "M", "2", "1"},
          {"E002", "덤프트럭", "20", "M", "1", "1"},
          {"E003", "로더", "0", "M", "3", "2"}}},
        {"number order, facility codes",
         "C,N|2|",
         true,
         {{"S-02", "덤프트럭", "20", "M", "1", "1"},
          {"S-01", "굴삭기", "605", "M", "2", "1"},
          {"", "로더", "0", "M", "3", "2"}}},
    };
    TVynTable& list = p.Table(TblECode2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue("RPTE02", {{kSort, c.sort}, {kLine, "2|2|1|"}});
        // Parks the list on E002 under index 1, a place the build has to leave to read all items,
        // so the checks after the run show that order and record are put back.
        list.SetOrder(1);
        ASSERT_TRUE(list.Engine().SeekExact("E002"));
        const uint32_t rec = list.RecNo();
        options.facilityCodes = c.facility;
        ASSERT_TRUE(RunRptE02(p.project, p.WorkDir(), "L", kRptBuild, options));
        EXPECT_EQ(
            p.ReadReport("P_RPTE02_L", {"F_CODE", "F_DES", "F_TOT", "F_TYPE", "F_TFNO", "F_PAGE"}),
            c.rows);
        EXPECT_EQ(list.IndexOrd(), 1);
        EXPECT_EQ(list.RecNo(), rec);
        // Nothing of the build is left beside the report.
        for (const auto& e : fs::directory_iterator(p.ReportDir()))
            EXPECT_EQ(e.path().stem().string(), "P_RPTE02_L") << e.path();
    }
}

TEST_F(EquipReports, PricesByKindInTheAppliedColumns) {
    vyntest::AddEquipment(p);
    p.project.AcostLa = 3;
    p.project.AcostMa = 1;
    p.project.AcostEq = 2;
    struct Case {
        const char* opt2;
        CaseRows rows; // F_TFNO, F_TYPE, F_CODE, F_LA, F_MA, F_EQ, F_TOT, F_PAGE
    };
    // Kinds come in the order labour, material, equipment, which is not the order of the codes. 1
    // in kOpt2 takes all three, 4 only equipment, and the running number starts at 1 in each
    // report. X001 belongs to no kind and appears in neither list. G001 takes labour column 3,
    // material column 1 and equipment column 2: 22 + 10 + 2000 = 2032.
    const Case cases[] = {
        {"PT,P1,P2,P3|1|",
         {{"   1", "L", "L001", "300", "0", "0", "300", "1"},
          {"   2", "L", "L002", "95", "0", "0", "95", "1"},
          {"   3", "G", "M001", "0", "1500", "0", "1500", "1"},
          {"   4", "E", "G001", "22", "10", "2000", "2032", "2"},
          {"   5", "E", "G002", "2", "1", "300", "303", "2"}}},
        {"PT,P1,P2,P3|4|",
         {{"   1", "E", "G001", "22", "10", "2000", "2032", "1"},
          {"   2", "E", "G002", "2", "1", "300", "303", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opt2);
        Catalogue("RPTE05", {{kOpt2, c.opt2}, {kLine, "3|3|1|"}});
        ASSERT_TRUE(RunRptE05(p.project, p.WorkDir(), "R", kRptBuild, options));
        EXPECT_EQ(p.ReadReport("P_RPTE05_R", {"F_TFNO", "F_TYPE", "F_CODE", "F_LA", "F_MA", "F_EQ",
                                              "F_TOT", "F_PAGE"}),
                  c.rows);
    }
    // Without the project's JLME.DBF nothing is built.
    p.Table(TblJlme).Close();
    // The table was closed first, since an open file may refuse deletion. Matching the stem alone
    // also removes files of the same name with another extension, such as an index.
    for (const auto& e : fs::directory_iterator(ProjectDir()))
        if (e.path().stem().string() == "JLME" || e.path().stem().string() == "jlme")
            fs::remove(e.path());
    EXPECT_FALSE(RunRptE05(p.project, p.WorkDir(), "N", kRptBuild, options));
    EXPECT_TRUE(Said("중기 재/노/경DB(JLME.DBF)가 없습니다."));
    EXPECT_FALSE(p.ReportExists("P_RPTE05_N"));
}

TEST_F(EquipReports, ListPageRulesAndSubCell) {
    vyntest::AddEquipment(p);
    struct Case {
        const char* name;
        const char* code;
        std::vector<std::pair<std::string, std::string>> keys;
        bool solid;
        const char* head; // "" none
        const char* key;  // the first row's sub-cell text
    };
    // For the list, 2 in kOpt1 puts the number into the sub-cell and 3 makes the rules solid; for
    // the prices kOpt1 picks the sub-cell and kBigo the kind of rule. In number order the list's
    // first item is E002, whose F_TFNO is the 1 looked for.
    const Case cases[] = {
        {"code sub-cell, dotted rules", "RPTE02", {}, false, "코드", "E001"},
        {"number sub-cell",
         "RPTE02",
         {{kSort, "C,N|2|"}, {kOpt1, "CD,ND,SL|2|"}},
         false,
         "번호",
         "1"},
        {"solid rules", "RPTE02", {{kOpt1, "CD,ND,SL|3|"}}, true, "코드", "E001"},
        {"too narrow for a sub-cell",
         "RPTE02",
         {{"F1", "1|1|1|1|24|100|S|F_DES|품명|품명|품명|0|N|L||40|0|1|"}},
         false,
         "",
         ""},
        {"prices, BIGO solid", "RPTE05", {{kBigo, "Y,Z|1|"}}, true, "코드", "L001"},
        {"prices, dotted", "RPTE05", {{kBigo, "Y,Z|2|"}, {kOpt1, "CD,ND|2|"}}, false, "번호", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue(c.code, c.keys);
        const bool built = std::string(c.code) == "RPTE02"
                               ? RunRptE02(p.project, p.WorkDir(), "S", kRptBuild, options)
                               : RunRptE05(p.project, p.WorkDir(), "S", kRptBuild, options);
        ASSERT_TRUE(built);
        ASSERT_FALSE(pages.empty());
        const RecordingCanvas& page = pages[0];
        int rules = 0;
        for (const auto& op : page.ops) {
            EXPECT_NE(op.kind, RecordingCanvas::Kind::Rectangle);
            if (op.kind != RecordingCanvas::Kind::Line) continue;
            EXPECT_EQ(op.penWidth, 2);
            EXPECT_EQ(op.dotted, !c.solid);
            ++rules;
        }
        EXPECT_EQ(rules, 3);
        // An empty head means the sub-cell must be missing, so neither of its two headings may be
        // on the page. The first character of head decides, being the end mark in an empty string.
        EXPECT_EQ(HasText(page, "코드") || HasText(page, "번호"), *c.head != 0);
        if (*c.head) {
            EXPECT_TRUE(HasText(page, c.head));
            EXPECT_TRUE(page.FindText(c.key));
        }
    }
}

TEST(EquipRowDecimals, ByRowTypeAndNumberKind) {
    std::string memo;
    const char* keys[] = {kQDecM,   kQDecMa,  kQDecLa,  kQDecEq,  kQDecPMa,
                          kQDecCMa, kQDecPLa, kQDecCLa, kQDecPEq, kQDecCEq};
    // Key number i gets the value i % 7, so neighbouring keys differ: kQDecPMa at place 4 holds 4,
    // kQDecPLa at 6 holds 6, and kQDecCLa at 7 starts again with 0.
    for (int i = 0; i < 10; ++i)
        SetRptInfoValue(memo, keys[i], std::to_string(i % 7));
    struct Case {
        const char* type;
        int price, amount;
    };
    // Rows G, L and E have separate keys for price and amount; the subtotals A, B and C use one
    // key for both. For G the price key holds 4 and the amount key 5; for C both answers are the 3
    // of kQDecEq. The type H, which has no key, gets 0.
    const Case cases[] = {{"M", 0, 0}, {"S", 0, 0}, {"", 0, 0},  {"G", 4, 5}, {"L", 6, 0},
                          {"E", 1, 2}, {"A", 1, 1}, {"B", 2, 2}, {"C", 3, 3}, {"H", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(GetRptRowDecimals(memo, c.type, 'D'), c.price);
        EXPECT_EQ(GetRptRowDecimals(memo, c.type, 'G'), c.amount);
    }
    // A value that is not a number counts as 0; the same row type gave 6 before.
    SetRptInfoValue(memo, kQDecPLa, "x");
    EXPECT_EQ(GetRptRowDecimals(memo, "L", 'D'), 0);
}

TEST(EquipPriceComment, ByKindAndLanguage) {
    // The delivered layout asks for all kinds; 3 in kOpt2 narrows the text to labour. The memo is
    // changed step by step, so the English case still has the labour kind set.
    std::string memo = vyntest::EquipMemo("RPTE05");
    EXPECT_EQ(EquipPriceListComment(memo), "중기 노임/자재/경비 단가");
    SetRptInfoValue(memo, kOpt2, "PT,P1,P2,P3|3|");
    EXPECT_EQ(EquipPriceListComment(memo), "중기 노임 단가");
    SetRptInfoValue(memo, kRptType, "E");
    EXPECT_EQ(EquipPriceListComment(memo), "heavy equipment : a labor price");
}

// ---- equipment-cost details (RPTE03) ----

const CaseRows kDetailRows = {
    // F_TYPE, F_CODE, F_DES, F_TOT, F_PRC, F_PAGE
    {"", "E001", "굴삭기   0.7M3", "605", "0", "1"},
    {"E", "E001", "경    비  손료", "50", "100", "1"},
    {"E", "E001", "          잡품", "250", "250", "1"},
    {"C", "E001", "       *  소   계", "300", "0", "1"},
    {"G", "E001", "재 료 비  주연료/경유", "40", "10", "1"},
    {"G", "E001", "          잡재료", "65", "5", "1"},
    {"A", "E001", "       *  소   계", "105", "0", "1"},
    {"L", "E001", "노 무 비  운전사", "200", "2000", "1"},
    {"B", "E001", "       *  소   계", "200", "0", "1"},
    {"S", "E001", "      **  총   계", "605", "0", "1"},
    {"", "E002", "덤프트럭   15TON", "20", "0", "1"},
    {"", "E002", "경    비", "0", "0", "1"},
    {"C", "E002", "       *  소   계", "0", "0", "1"},
    {"", "E002", "재 료 비", "0", "0", "1"},
    {"A", "E002", "       *  소   계", "0", "0", "1"},
    {"L", "E002", "노 무 비  운전사", "20", "2000", "1"},
    {"B", "E002", "       *  소   계", "20", "0", "1"},
    {"S", "E002", "      **  총   계", "20", "0", "1"},
    {"", "E003", "로더", "0", "0", "2"},
    {"", "E003", "경    비", "0", "0", "2"},
    {"C", "E003", "       *  소   계", "0", "0", "2"},
    {"", "E003", "재 료 비", "0", "0", "2"},
    {"A", "E003", "       *  소   계", "0", "0", "2"},
    {"", "E003", "노 무 비", "0", "0", "2"},
    {"B", "E003", "       *  소   계", "0", "0", "2"},
    {"S", "E003", "      **  총   계", "0", "0", "2"},
};

// Items follow the code, their groups expense, material, labour. A group's label stands on its
// first line; an empty group keeps a row with the label alone and an empty type. The E001 line
// without F_CODE1 has no row, and its 5 is not in the material subtotal, 40 + 65 = 105.
TEST_F(EquipReports, DetailItemsGroupsAndTotals) {
    vyntest::AddEquipment(p);
    Catalogue("RPTE03");
    ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "D", kRptBuild, options));
    EXPECT_EQ(p.ReadReport("P_RPTE03_D", {"F_TYPE", "F_CODE", "F_DES", "F_TOT", "F_PRC", "F_PAGE"}),
              kDetailRows);
    const CaseRows prices = p.ReadReport("P_RPTE03_D", {"F_DES2"});
    EXPECT_EQ(prices[0][0], "          1,030 HR"); // G001 at column 1: 20 + 10 + 1000
    EXPECT_EQ(prices[10][0], "");                  // no "G" line
    EXPECT_EQ(totalPages, 2);

    // With facility codes every line but the header carries the item's.
    options.facilityCodes = true;
    ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "D", kRptBuild, options));
    const CaseRows codes = p.ReadReport("P_RPTE03_D", {"F_CODE"});
    // Rows 0 and 10 are the item headings, which keep F_CODE; rows 1 to 9 and 11 to 17 carry the
    // F_SCODE of their item.
    EXPECT_EQ(codes[0][0], "E001");
    EXPECT_EQ(codes[1][0], "S-01");
    EXPECT_EQ(codes[9][0], "S-01");
    EXPECT_EQ(codes[10][0], "E002");
    EXPECT_EQ(codes[17][0], "S-02");
}

TEST_F(EquipReports, DetailTwoItemsAPageWithTheirBands) {
    vyntest::AddEquipment(p);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        bool facility;
        bool dotted;
        const char* item;  // first band, row 1
        const char* klass; // first band, right of row 2
    };
    // The delivered layout draws Korean labels and solid rules. 2 in kOpt1 changes the rules, E in
    // kRptType the labels, and facilityCodes puts F_SCODE in place of the code on the right.
    const Case cases[] = {
        {"Korean, solid", {}, false, false, "중 기 명 : 굴삭기   0.7M3", "분류코드 : E001"},
        {"dotted",
         {{kOpt1, "SL,DL|2|"}},
         false,
         true,
         "중 기 명 : 굴삭기   0.7M3",
         "분류코드 : E001"},
        {"English, facility codes",
         {{kRptType, "E"}},
         true,
         false,
         "the name of heavy equipment : 굴삭기   0.7M3",
         "classification : S-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Catalogue("RPTE03", c.keys);
        options.facilityCodes = c.facility;
        ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "T", kRptBuild, options));
        ASSERT_EQ(pages.size(), 2u);
        const RecordingCanvas::Op* first = pages[0].FindText(c.item);
        ASSERT_NE(first, nullptr);
        const RecordingCanvas::Op* klass = pages[0].FindText(c.klass);
        ASSERT_NE(klass, nullptr) << ::testing::PrintToString(pages[0].Texts());
        EXPECT_EQ(klass->align, RptAlign::Right);
        // The full text is compared because FindText also accepts one with more in it; the blank
        // at the end keeps the code off the right edge.
        EXPECT_EQ(klass->text, std::string(c.klass) + " ");
        // The second item's band starts at half the paper height.
        int bands = 0, secondTop = 0;
        // Bands are recognised by their label at the start, in either language. secondTop is
        // overwritten each time and ends as the top of the band drawn last.
        for (const auto& op : pages[0].ops)
            if (op.kind == RecordingCanvas::Kind::Text &&
                op.text.find(" : ") != std::string::npos &&
                (op.text.rfind("중 기 명", 0) == 0 || op.text.rfind("the name", 0) == 0)) {
                ++bands;
                secondTop = op.rect.top;
            }
        EXPECT_EQ(bands, 2);
        EXPECT_EQ(secondTop, 2970 / 2);
        int pageTwoBands = 0;
        for (const auto& op : pages[1].ops)
            if (op.kind == RecordingCanvas::Kind::Text && op.rect.left == first->rect.left &&
                op.text.find("로더") != std::string::npos)
                ++pageTwoBands;
        EXPECT_EQ(pageTwoBands, 1);
        for (const auto& page : pages)
            for (const auto& op : page.ops) {
                EXPECT_NE(op.kind, RecordingCanvas::Kind::Rectangle);
                if (op.kind == RecordingCanvas::Kind::Line) EXPECT_EQ(op.dotted, c.dotted);
            }
        // Rows: a label only on a group's first line, then the amounts.
        EXPECT_TRUE(pages[0].FindText("경    비  손료"));
        EXPECT_TRUE(pages[0].FindText("          잡품"));
        EXPECT_TRUE(pages[0].FindText("605"));
    }
}

// An item taller than its half page starts a page of its own; one taller
// than a page goes on over the next with its band again.
TEST_F(EquipReports, DetailTallItemsNeverOverprint) {
    vyntest::AddEquipment(p);
    // Eight rows a page: three below the first band, two below the second,
    // seven on a page of one item; every item here has seven or nine.
    Catalogue("RPTE03", {{kLine, "7|7|1|"}});
    ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "H", kRptBuild, options));
    const CaseRows rows = p.ReadReport("P_RPTE03_H", {"F_TYPE", "F_CODE", "F_DES", "F_PAGE"});
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"", "E001", "굴삭기   0.7M3", "1"}));
    EXPECT_EQ(rows[7][3], "1");
    // The band again on top of page 2, then E001's last two rows.
    EXPECT_EQ(rows[8], (std::vector<std::string>{"", "E001", "굴삭기   0.7M3", "2"}));
    EXPECT_EQ(rows[10], (std::vector<std::string>{"S", "E001", "      **  총   계", "2"}));
    EXPECT_EQ(rows[11][3], "3"); // E002 does not fit below a band
    EXPECT_EQ(rows[19][3], "4"); // nor does E003 below E002
    EXPECT_EQ(totalPages, 4);
    // Each page shows one band, and no row runs past the table.
    for (const auto& page : pages) {
        int bands = 0;
        for (const auto& op : page.ops)
            if (op.kind == RecordingCanvas::Kind::Text && op.text.rfind("중 기 명 : ", 0) == 0)
                ++bands;
        EXPECT_EQ(bands, 1);
    }
}

TEST_F(EquipReports, EveryFormIsRegistered) {
    std::vector<std::string> registered;
    // A collecting function takes the place of the registry, and the options function is left
    // empty since no form is run.
    RegisterEquipReports(
        [&](std::string_view code, PriceListEntry) { registered.emplace_back(code); }, {});
    EXPECT_EQ(registered, (std::vector<std::string>{"RPTE01", "RPTE02", "RPTE03", "RPTE04",
                                                    "RPTE05", "RPTE06"}));
}

// A cancel ends the build; what was written is the report and is shown.
TEST_F(EquipReports, ACancelKeepsWhatWasWritten) {
    vyntest::AddEquipment(p);
    ASSERT_TRUE(CreateJungDbf(ProjectDir()));
    Template("a\nb§c§d§");
    struct Case {
        const char* code;
        int at;
        size_t rows;
    };
    // The step that cancels still returns; the next one ends the build.
    const Case cases[] = {{"RPTE01", 1, 3},  {"RPTE02", 1, 2},  {"RPTE05", 2, 3},
                          {"RPTE03", 1, 18}, {"RPTE04", 1, 18}, {"RPTE06", 1, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Catalogue(c.code);
        vyntest::CancelAtStep backend(c.at, msgs);
        // The former backend is put back right after the run, before the checks, since the one set
        // here is a local object of this loop pass.
        RptProgressBackend* old = SetRptProgressBackend(&backend);
        previews = 0;
        // Runs through the registry, so the entries made in the constructor are covered too. A
        // cancelled build still counts as built.
        const bool built = RunRptEntry(c.code, p.project, p.WorkDir(), "C", kRptBuild);
        SetRptProgressBackend(old);
        EXPECT_TRUE(built);
        EXPECT_EQ(p.ReadReport("P_" + std::string(c.code) + "_C", {"F_PAGE"}).size(), c.rows);
        EXPECT_EQ(previews, 1);
    }
}

// A report whose page index cannot be made shows the engine's message and
// opens no preview.
TEST_F(EquipReports, PageIndexFailureOpensNoPreview) {
    vyntest::AddEquipment(p);
    Catalogue("RPTE03");
    ASSERT_TRUE(RunRptE03(p.project, p.WorkDir(), "I", kRptBuild, options));
    const fs::path blocker = fs::path(p.ReportDir()) / "P_RPTE03_I.CDX";
    // A folder bearing the index file's name stands in its way; the folder inside it keeps a plain
    // delete from removing it.
    fs::create_directories(blocker / "held");
    previews = 0;
    EXPECT_FALSE(RunRptE03(p.project, p.WorkDir(), "P_RPTE03_I", kRptView, options));
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(Said("보고서화일이 사용중이거나 사용할 수 없는 보고서입니다."));
}

} // namespace
