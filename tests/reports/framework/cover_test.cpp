// The cover sheet and the approval sheet: their settings in the layout memo,
// GabJiInfo.INI, and the pages on the recording canvas.
#include <gtest/gtest.h>

#include "reports/framework/rptcanvas.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptcover.h"
#include "reports/framework/rptgabji.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptuse.h"
#include "support/filerecorder.h"
#include "support/testutil.h"

using namespace vyn::rpt;
using Kind = RecordingCanvas::Kind;

namespace {

const RecordingCanvas::Op* First(const RecordingCanvas& c, Kind kind) {
    for (const auto& op : c.ops)
        if (op.kind == kind) return &op;
    return nullptr;
}

TCoverSettings Cover() {
    TCoverSettings s;
    s.projName = "OO지구 도로공사";
    s.reportName = "설계내역서";
    s.subName = "(토목)";
    s.company = "VYN 건설";
    s.border = true;
    return s;
}

} // namespace

// Lines of at most `width` as the recorder measures them (10 a byte): at the
// last blank that fits, else between two characters, never inside one.
TEST(RptCanvasText, WrapsAtBlanksElseBetweenCharacters) {
    RecordingCanvas c;
    RptFont font;
    font.width = 10;
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    } cases[] = {
        {"", 100, {}},
        {"도로공사", 80, {"도로공사"}},
        {"OO지구 도로공사 1공구", 100, {"OO지구", "도로공사", "1공구"}},
        {"OO지구 도로공사 1공구", 150, {"OO지구 도로공사", "1공구"}},
        {"  들여쓴 줄", 100, {"  들여쓴", "줄"}},       // blanks that start it stay
        {"하수관거정비", 50, {"하수", "관거", "정비"}}, // 5 bytes: 2 syllables
        {"a 하수관거정비", 50, {"a", "하수", "관거", "정비"}},
        {"ab   cd", 30, {"ab", "cd"}}, // the blanks at a break go
    };
    for (const Case& k : cases)
        EXPECT_EQ(WrapRptText(c, k.text, font, k.width), k.lines) << k.text << " " << k.width;
}

TEST(RptCover, OffsetsMoveTheGridTwoMillimetresPerStep) {
    // Portrait: f = (left + 2103) div 100 = 21, g = (2871 + top) div 100 = 28;
    // the right side stays 6 mm inside the paper (grid point 100 is its edge).
    struct Case {
        int top, left;
        RptRect border;
    } cases[] = {
        {5, 5, {210, 280, 2040, 2800}},
        {6, 7, {250, 300, 2040, 2820}},
        {4, 5, {210, 260, 2040, 2780}},
    };
    for (const Case& k : cases) {
        TCoverSettings s = Cover();
        s.top = k.top;
        s.left = k.left;
        RecordingCanvas c;
        DrawCoverPage(c, "", s, 0, 0);
        const auto* border = First(c, Kind::Rectangle);
        ASSERT_NE(border, nullptr);
        EXPECT_EQ(border->rect, k.border) << k.top << "/" << k.left;
        EXPECT_EQ(c.FindText(s.reportName)->align, RptAlign::Centre);
    }
    TCoverSettings s = Cover();
    s.border = false;
    RecordingCanvas c;
    DrawCoverPage(c, "", s, 0, 0);
    EXPECT_EQ(First(c, Kind::Rectangle), nullptr);
    EXPECT_NE(c.FindText(s.company), nullptr);
}

TEST(RptCover, ProjectNameStartsWhereTheReportNameStarts) {
    std::string memo;
    SetRptInfoValue(memo, "FONT2", "굴림체|30|100|0|1|"); // 90 high, 45 per byte
    for (const char* name : {"내역서", "설계내역서 및 수량산출서 총괄표"}) {
        TCoverSettings s = Cover();
        s.reportName = name;
        RecordingCanvas c;
        DrawCoverPage(c, memo, s, 0, 0);
        const int wr = static_cast<int>(s.reportName.size()) * 45;
        const auto* report = c.FindText(s.reportName);
        const auto* proj = c.FindText(s.projName);
        ASSERT_TRUE(report && proj);
        EXPECT_EQ(proj->rect.left, 210 + (2040 - 210 - wr) / 2) << name;
        EXPECT_EQ(proj->align, RptAlign::Left);
        // Bottom-aligned half a report line above the report name's band
        // middle; the subtitle top-aligned half a line below it.
        EXPECT_EQ(proj->rect.bottom, 25 * 28 - 45);
        EXPECT_EQ(c.FindText(s.subName)->rect.top, 33 * 28 + 45);
    }
}

TEST(RptCover, LogoIsDrawnAtItsPixelSizeCentredUnderTheTexts) {
    struct Case {
        const char* path;
        const char* kind;
        bool drawn;
    } cases[] = {
        {"/home/kim/로고.bmp", "BMP", true},
        {"/home/kim/logo.Jpg", "JPG", true},
        {"/home/kim/MY.CO.JPG", "CO.JPG", false},
        {"/home/a.b/logo.png", "PNG", false},
        {"/home/kim/logo", "", false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(CoverLogoKind(k.path), k.kind) << k.path;
        TCoverSettings s = Cover();
        s.companyText = false;
        s.logo = k.path;
        RecordingCanvas c;
        DrawCoverPage(c, "", s, 400, 200);
        const auto* pic = First(c, Kind::Picture);
        EXPECT_EQ(pic != nullptr, k.drawn) << k.path;
        EXPECT_EQ(c.FindText(s.company), nullptr);
        // 400 x 200 pixels: 40 mm by 20 mm around grid point (50, 90).
        if (pic) EXPECT_EQ(pic->rect, (RptRect{1050 - 200, 2520 - 100, 1050 + 200, 2520 + 100}));
    }
}

TEST(RptCover, SettingsGoThroughTheMemoIntoTheCatalogue) {
    vyntest::TempDir dir;
    ASSERT_TRUE(CreateRptUse(dir.str()));
    TCoverSettings s = Cover();
    s.top = -12;
    s.left = 50;
    s.portrait = false;
    s.companyText = false;
    s.logo = "/srv/로고.jpg";
    std::string memo;
    SetRptInfoValue(memo, "FONT1", "바탕|24|100|255|1|");
    ASSERT_TRUE(StoreCoverLayout(dir.str(), s, memo));
    std::string stored;
    ASSERT_TRUE(ReadRptUseMemo(dir.str(), "RPTZ01", stored));
    EXPECT_EQ(GetRptInfoValue(stored, "PAGESPACE"), "-12|0|50|0|");
    EXPECT_EQ(GetRptInfoValue(stored, "FONT1"), "바탕|24|100|255|1|");
    const TCoverSettings back = ReadCoverSettings(stored);
    EXPECT_EQ(back.top, -12);
    EXPECT_EQ(back.left, 50);
    EXPECT_FALSE(back.portrait);
    EXPECT_FALSE(back.companyText);
    EXPECT_TRUE(back.border);
    EXPECT_EQ(back.logo, s.logo);
    EXPECT_EQ(back.projName, s.projName);
    EXPECT_EQ(back.reportName, s.reportName);
    EXPECT_EQ(back.subName, s.subName);
    EXPECT_EQ(back.company, s.company);
    // Stored again: one record, the new values.
    s.reportName = "수량산출서";
    ASSERT_TRUE(StoreCoverLayout(dir.str(), s, memo));
    ASSERT_TRUE(ReadRptUseMemo(dir.str(), "RPTZ01", stored));
    EXPECT_EQ(GetRptInfoValue(stored, "REPORTNAME"), "수량산출서");
    // Fonts the memo lacks are filled, stored ones kept.
    FillMissingCoverFonts(stored);
    EXPECT_EQ(GetRptInfoValue(stored, "FONT1"), "바탕|24|100|255|1|");
    EXPECT_EQ(GetRptInfoValue(stored, "FONT2"), "굴림체|36|100|0|1|");
    std::string approval;
    SetRptInfoValue(approval, "FONT3", "돋움|12|90|0|1|R|");
    FillMissingApprovalFonts(approval);
    EXPECT_EQ(GetRptInfoValue(approval, "FONT3"), "돋움|12|90|0|1|R|");
    EXPECT_EQ(GetRptInfoValue(approval, "FONT0"), "굴림체|10|100|0|1|C|");
    // Empty memo: the defaults, no offset.
    const TCoverSettings none = ReadCoverSettings("");
    EXPECT_EQ(none.top, 5);
    EXPECT_TRUE(none.portrait && none.companyText && none.border);
}

// A cover or approval-sheet layout that cannot be stored says which file
// failed and why (the windows show it under their own line).
TEST(RptCover, AFailedStoreNamesTheFileAndTheReason) {
    vyntest::TempDir dir; // no RPTUSE.DBF
    std::string memo, fault;
    EXPECT_FALSE(StoreCoverLayout(dir.str(), Cover(), memo, &fault));
    EXPECT_NE(fault.find("RPTUSE.DBF"), std::string::npos) << fault;
    fault.clear();
    EXPECT_FALSE(StoreApprovalLayout(dir.str(), TApprovalSettings{3, 6, true}, memo, &fault));
    EXPECT_NE(fault.find("RPTUSE.DBF"), std::string::npos) << fault;
}

TEST(RptGabJi, TitlesSpreadOverThreeLabelsByLength) {
    struct Case {
        const char* typed;
        bool taken;
        std::array<std::string, 3> labels;
    } cases[] = {
        {"담 당", true, {"담", "", "당"}},
        {"과", true, {"", "과", ""}},
        {"설계자", true, {"설", "계", "자"}},
        {"", false, {"a", "b", "c"}},
        {"심사담당", false, {"a", "b", "c"}}, // 8 bytes: left as it was
        // Letters beside Hangul: no label ends inside a character.
        {"A담", true, {"A", "", "담"}},
        {"A담당", true, {"A", "담", "당"}},
        {"AB과", true, {"AB", "", "과"}},
        {"A담B", true, {"A", "", "담B"}}, // the bottom label takes the rest: 3 bytes
        {"A담B과", true, {"A", "담", "B과"}},
        {"PM", true, {"", "PM", ""}},
    };
    for (const Case& k : cases) {
        std::array<std::string, 3> labels{"a", "b", "c"};
        EXPECT_EQ(SpreadGabJiTitle(StripGabJiBlanks(k.typed), labels), k.taken) << k.typed;
        EXPECT_EQ(labels, k.labels) << k.typed;
    }
}

TEST(RptGabJi, InfoFileRoundTripKeepsHangulAndLineBreaks) {
    vyntest::TempDir dir;
    const TGabJiInfo none = LoadGabJiInfo(dir.str());
    EXPECT_EQ(none.check, (std::array<bool, 4>{true, true, false, true}));
    EXPECT_EQ(none.cols[0], "");
    TGabJiInfo info;
    info.cols = {"홍길동", "설계자", "김철수", "심사자", "", "담당", "", "과장", "이 영희"};
    info.check = {false, true, true, false};
    info.contents = {"2026년 12월", "OO지구 도로공사", "기타", "연장 L=1.2km"};
    info.text = "첫째 줄\r\n\r\n셋째 줄 끝";
    ASSERT_TRUE(SaveGabJiInfo(dir.str(), info));
    const std::string file = vyntest::ReadBytes(dir.path() / kGabJiInfoName);
    EXPECT_NE(file.find("Text=첫째 줄\t\t셋째 줄 끝"), std::string::npos) << file;
    const TGabJiInfo back = LoadGabJiInfo(dir.str());
    EXPECT_EQ(back.cols, info.cols);
    EXPECT_EQ(back.check, info.check);
    EXPECT_EQ(back.contents, info.contents);
    EXPECT_EQ(back.text, "첫째 줄\n\n셋째 줄 끝");
}

TEST(RptGabJi, ASaveCutAtAnyPointLeavesTheOldTextsOrTheNew) {
    vyntest::TempDir dir, aside;
    TGabJiInfo old;
    old.cols = {"홍길동", "설계자", "", "", "", "", "", "", ""};
    old.contents = {"2025년", "옛 공사", "", ""};
    old.text = "옛 글";
    TGabJiInfo fresh;
    fresh.cols = {"김철수", "검토", "이영희", "심사", "박", "담당", "최", "과장", "정"};
    fresh.check = {false, false, true, false};
    fresh.contents = {"2026년 12월", "OO지구 도로공사", "기타", "연장 L=1.2km"};
    fresh.text = "새 글\r\n둘째 줄";
    ASSERT_TRUE(SaveGabJiInfo(dir.str(), old));
    ASSERT_TRUE(SaveGabJiInfo(aside.str(), old));
    ASSERT_TRUE(SaveGabJiInfo(aside.str(), fresh));
    const std::string before = vyntest::ReadBytes(dir.path() / kGabJiInfoName);
    const std::string after = vyntest::ReadBytes(aside.path() / kGabJiInfoName);
    vyntest::ExpectOldOrNewAfterACut(dir.path(), kGabJiInfoName, {before, after},
                                     [&] { return SaveGabJiInfo(dir.str(), fresh); });
}

TEST(RptGabJi, LinesTakeTheirFontsHundredthsPlusSpacing) {
    // Portrait, top/left 5 (10 mm): W = 2100 - 40 - 100 + 3, H = 2970 - 40 - 100,
    // H' = 2772, u = 28.
    std::string memo;
    SetRptInfoValue(memo, "FONT1", "굴림체|20|100|0|1|C|"); // 3 hundredths
    SetRptInfoValue(memo, "FONT3", "굴림체|10|100|0|1|R|"); // 2 hundredths
    SetRptInfoValue(memo, "FONT5", "굴림체|10|100|0|1|");
    TApprovalPage page;
    page.header = false;
    ClearGabJiHeader(page.cells);
    page.lines = {"2026년 12월", "", "기타 내용", ""};
    page.spacing = {5, 5, 1, 0};
    page.text = {"가", "나"};
    TApprovalSettings s;
    RecordingCanvas c;
    DrawApprovalSheetPage(c, memo, page, s);
    EXPECT_EQ(First(c, Kind::Rectangle)->rect, (RptRect{40, 100, 40 + 1963, 100 + 2772}));
    EXPECT_EQ(First(c, Kind::Line), nullptr); // no approval box
    const auto* date = c.FindText(page.lines[0]);
    const auto* etc = c.FindText(page.lines[2]);
    ASSERT_TRUE(date && etc);
    EXPECT_EQ(date->rect, (RptRect{150, 100 + 3 * 28, 40 + 1963 - 50, 100 + 6 * 28}));
    EXPECT_EQ(date->align, RptAlign::Centre);
    // Spacing 5 adds ten hundredths; the unchecked line takes no room.
    EXPECT_EQ(etc->rect.top, 100 + 16 * 28);
    EXPECT_EQ(etc->align, RptAlign::Right);
    // After the fourth line 5 mm, then the free text indented 30 mm.
    const auto* first = c.FindText("가");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rect.top, 100 + 18 * 28 + 2 * 28 + 50);
    EXPECT_EQ(first->rect.left, 400);
    EXPECT_EQ(c.FindText("나")->rect.top, first->rect.bottom);
}

// Empty lines after the last written one (the Enter that ends the text)
// are neither printed nor counted: a text the frame holds gives no warning,
// and the warning's numbers count only written lines.
TEST(RptGabJi, FreeTextFitIgnoresTheEmptyLinesAtItsEnd) {
    std::string memo;
    SetRptInfoValue(memo, "FONT5", "굴림체|10|100|0|1|");
    auto fit = [&](const std::vector<std::string>& text) {
        TApprovalPage page;
        page.header = false;
        ClearGabJiHeader(page.cells);
        page.text = text;
        RecordingCanvas c;
        return DrawApprovalSheetPage(c, memo, page, TApprovalSettings{});
    };
    auto lines = [](int n, std::vector<std::string> tail) {
        std::vector<std::string> text;
        for (int i = 1; i <= n; ++i)
            text.push_back("줄" + std::to_string(i));
        text.insert(text.end(), tail.begin(), tail.end());
        return text;
    };
    const int held = fit(lines(80, {})).printed; // what the frame holds
    ASSERT_GT(held, 10);
    ASSERT_LT(held, 80);
    struct Case {
        std::vector<std::string> text;
        int typed, printed;
    } cases[] = {
        {lines(held, {""}), held, held},
        {lines(held, {"", "  ", ""}), held, held},
        {lines(held + 1, {""}), held + 1, held},
        {{"가", "", "나", ""}, 3, 3}, // an empty line between written ones counts
        {{"", ""}, 0, 0},
    };
    for (const Case& k : cases) {
        const ApprovalTextFit f = fit(k.text);
        EXPECT_EQ(f.typed, k.typed) << k.text.size();
        EXPECT_EQ(f.printed, k.printed) << k.text.size();
    }
    const std::string warning = ApprovalTextFitWarning(fit(lines(held + 1, {""})));
    const std::string n = std::to_string(held + 1);
    EXPECT_NE(warning.find(n + "줄 중 " + n + "번째 줄부터"), std::string::npos) << warning;
    EXPECT_TRUE(ApprovalTextFitWarning(fit(lines(held, {""}))).empty());
}

TEST(RptGabJi, ApprovalBoxCellsFollowTheirWidths) {
    std::string memo;
    SetRptInfoValue(memo, "FONT0", "굴림체|10|100|0|1|C|");
    TApprovalPage page;
    for (int i = 0; i < 9; ++i) {
        page.cells[i].Width = i % 2 ? 20 : 80; // 5 x 16 % + 4 x 4 % = 96 %
        page.cells[i].LineCount = i % 2 ? 3 : 1;
        page.cells[i].Text1 = i % 2 ? "담" : "이름";
        page.cells[i].Text3 = i % 2 ? "당" : "";
    }
    page.lines = {"공사", "", "", ""};
    RecordingCanvas c;
    DrawApprovalSheetPage(c, memo, page, TApprovalSettings{});
    const int W = 2100 - 40 - 100 + 3; // paper less right and left margins
    EXPECT_EQ(First(c, Kind::Rectangle)->rect.right, 40 + W * 96 / 100);
    int lines = 0;
    for (const auto& op : c.ops)
        if (op.kind == Kind::Line) ++lines;
    EXPECT_EQ(lines, 9); // the box's bottom and eight cell edges
    const auto* name = c.FindText("이름");
    const auto* title = c.FindText("담");
    ASSERT_TRUE(name && title);
    EXPECT_EQ(name->rect, (RptRect{100, 100, 40 + 314, 100 + 280})); // round(W x 16 %)
    EXPECT_EQ(title->rect.bottom - title->rect.top, 280 / 3);
    EXPECT_EQ(c.FindText("당")->rect.bottom, 100 + 280);
    EXPECT_EQ(c.FindText("공사")->rect.top, 100 + 13 * 28);
}
