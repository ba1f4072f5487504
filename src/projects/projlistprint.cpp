/*
 * Builds two prints from the project register: a landscape list of many projects and a portrait
 * sheet of one. Both work in two stages: the register is read into plain texts first, and the
 * returned draw function then paints a page from the copy it owns, so the register may move on
 * before painting. For a list, the codes of a tree node are collected, read into lines and handed
 * over with a title. For a sheet, the lines and rules are laid out into pages beforehand, which is
 * how the page count is known before anything is drawn.
 */
#include "projects/projlistprint.h"

#include <algorithm>

#include "core/catalog.h"
#include "core/numfmt.h"
#include "core/openproject_reg.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "projects/projtree.h"

namespace vyn {

namespace {

using rpt::RptAlign;
using rpt::RptCanvas;
using rpt::RptFont;
using rpt::RptRect;

constexpr int kMargin = 50; // unprintable margin on every side
constexpr int kLandscapeW = 2970, kLandscapeH = 2100;
constexpr int kPortraitW = 2100, kPortraitH = 2970;

// Moves the register to the code's row. Reg and RegNumber read whatever row is current, so they
// may be used only after this has answered true; a blank code is refused without a seek.
bool SeekRegistered(const std::string& code) {
    return !IsBlank(code) && SeekProjectRegister(PadRight(Variant(Trim(code)), CodeWidth));
}
std::string Reg(const char* field) {
    return Trim(RegText(field));
}
std::string RegNumber(const char* field) {
    return std::to_string(RegInt(field));
}

// Shorter wording than the manager's panel. The default differs too: an unknown state prints as
// unusable, not as missing.
const char* FolderStateText(int state) {
    switch (state) {
    case DirMissing:
        return "장소없슴";
    case DirComplete:
        return "사용가능";
    case DirArchived:
        return "압축보관";
    default:
        return "사용불가";
    }
}

// ---- the list ----

struct ListColumn {
    const char* header;
    int share; // per cent of the table width
    RptAlign align;
    RptAlign headerAlign;
};
// The order must match the cells built in DrawListPage, which counts on exactly seven columns. The
// shares add up to 100, which puts the last edge on the table's right end.
const ListColumn kColumns[] = {
    {"코 드 명", 10, RptAlign::Left, RptAlign::Left},
    {"프 로 젝 트 공 사 명", 26, RptAlign::Left, RptAlign::Left},
    {"프 로 젝 트 위 치", 26, RptAlign::Left, RptAlign::Left},
    {"기  준", 11, RptAlign::Centre, RptAlign::Centre},
    {"일위대가", 6, RptAlign::Right, RptAlign::Right},
    {"최종계산", 13, RptAlign::Centre, RptAlign::Centre},
    {"비 고", 8, RptAlign::Left, RptAlign::Left},
};

constexpr int kListLine = 50;    // 5 mm
constexpr int kListIndent = 100; // lines start 10 mm into the printable area
constexpr int kTextInset = 10;

void DrawListPage(RptCanvas& c, const std::string& title, const std::vector<ProjListLine>& lines,
                  int page) {
    const RptFont font{"굴림체", 35, 15};
    const int width = kLandscapeW - 2 * kMargin;
    const int left = kMargin + kListIndent;
    const int tableWidth = width - kListIndent;
    const int right = left + tableWidth;
    int edges[8];
    edges[0] = left;
    int share = 0;
    for (int i = 0; i < 7; ++i) {
        // Edges come from the running share, so rounding does not add up from column to column.
        // With a left of 150 and a width of 2770 the first edges are 150, 427 and 1147, and the
        // last is 2920, equal to right.
        share += kColumns[i].share;
        edges[i + 1] = left + tableWidth * share / 100;
    }
    auto row = [&](int y, const std::string(&cells)[7], bool header) {
        for (int i = 0; i < 7; ++i)
            c.Text({edges[i] + kTextInset, y, edges[i + 1] - kTextInset, y + kListLine}, cells[i],
                   header ? kColumns[i].headerAlign : kColumns[i].align, font);
    };
    int y = kMargin + kListLine;
    // Pages count from 1: page 2 starts at index 25 and ends before index 50 or at the end of the
    // list.
    const size_t first = size_t(page - 1) * ProjListLinesPerPage;
    const size_t last = std::min(lines.size(), first + ProjListLinesPerPage);
    // An empty list has no title or header; its single page carries only the closing rule.
    if (first < last) {
        c.Text({left, y, right, y + kListLine}, title, RptAlign::Centre, font);
        y += kListLine;
        c.Line(left, y, right, y, 3, false);
        std::string head[7];
        for (int i = 0; i < 7; ++i)
            head[i] = kColumns[i].header;
        row(y, head, true);
        y += kListLine;
        c.Line(left, y, right, y, 3, false);
    }
    for (size_t i = first; i < last; ++i) {
        const ProjListLine& l = lines[i];
        const std::string cells[7] = {l.code, l.des, l.loc, l.basis, l.norec, l.lastd, l.remark};
        row(y, cells, false);
        y += kListLine;
        // Counted from the top of the page, so the grouping by five starts afresh on each page.
        if ((i - first + 1) % 5 == 0) c.Line(left, y, right, y, 1, true);
    }
    // Only the last page is closed here. Earlier pages are full, and their 25th line already
    // brings a rule of its own.
    if (last == lines.size()) c.Line(left, y, right, y, 3, false);
}

// ---- the sheet ----

struct SheetOp {
    // A Rule uses y1 alone; Text and Side span y1 to y2.
    enum Kind { Text, Rule, Side } kind;
    int y1, y2;
    std::string text;
};

constexpr int kSheetLine = 80; // 8 mm
constexpr int kRuleStep = 40;

// Places everything from top to bottom with one running y. Only memo lines are checked against the
// page end, so the heading lines must fit on the first page.
std::vector<std::vector<SheetOp>> LayOutSheet(const std::vector<std::string>& head,
                                              const std::vector<int>& rulesBefore,
                                              const std::vector<std::string>& memo,
                                              bool registered) {
    std::vector<std::vector<SheetOp>> pages(1);
    const int top = kMargin + 100;
    const int bottom = kPortraitH - kMargin - 100;
    int y = top;
    auto rule = [&] {
        // The line lies in the middle of its 40 step: with y at 150 it is drawn at 170 and the
        // next item starts at 190.
        pages.back().push_back({SheetOp::Rule, y + kRuleStep / 2, 0, {}});
        y += kRuleStep;
    };
    auto text = [&](const std::string& t) {
        pages.back().push_back({SheetOp::Text, y, y + kSheetLine, t});
        y += kSheetLine;
    };
    rule();
    if (!registered) return pages;
    for (size_t i = 0; i < head.size(); ++i) {
        if (std::find(rulesBefore.begin(), rulesBefore.end(), int(i)) != rulesBefore.end()) rule();
        text(head[i]);
    }
    rule();
    // Steps back to the height of the rule just drawn, so the frame's sides start on that rule.
    int sideTop = y - kRuleStep / 2;
    text("< 메  모 >");
    for (const std::string& line : memo) {
        // Keeps room for this line and the rule that closes the frame. With bottom at 2820 a line
        // may start at 2700 at the latest. The 13 heading lines leave 17 memo lines on page one
        // and 32 on each later page, so 40 lines take two pages.
        if (y + kSheetLine + kRuleStep > bottom) {
            // The memo goes on on a new page, framed there again.
            rule();
            // Must be added before the new page, since pages.back() decides which page the sides
            // belong to.
            pages.back().push_back({SheetOp::Side, sideTop, y - kRuleStep / 2, {}});
            pages.emplace_back();
            y = top;
            rule();
            sideTop = y - kRuleStep / 2;
        }
        text(line);
    }
    rule();
    pages.back().push_back({SheetOp::Side, sideTop, y - kRuleStep / 2, {}});
    return pages;
}

// Text starts 50 to the right of the left rule and its box ends at the right rule, so texts and
// memo frame share the width from 250 to 1750.
void DrawSheetPage(RptCanvas& c, const std::vector<SheetOp>& ops) {
    const RptFont font{"굴림체", 40, 20};
    const int width = kPortraitW - 2 * kMargin;
    const int textLeft = kMargin + 250;
    const int ruleLeft = kMargin + 200;
    const int ruleRight = kMargin + width - 300;
    for (const SheetOp& op : ops) {
        switch (op.kind) {
        case SheetOp::Text:
            c.Text({textLeft, op.y1, ruleRight, op.y2}, op.text, RptAlign::Left, font);
            break;
        case SheetOp::Rule:
            c.Line(ruleLeft, op.y1, ruleRight, op.y1, 3, false);
            break;
        case SheetOp::Side:
            c.Line(ruleLeft, op.y1, ruleLeft, op.y2, 3, false);
            c.Line(ruleRight, op.y1, ruleRight, op.y2, 3, false);
            break;
        }
    }
}

} // namespace

std::vector<std::string> ProjectCodesOfNode(const TProjectTree& tree, int node) {
    std::vector<std::string> codes;
    if (node < 0 || size_t(node) >= tree.Nodes().size()) return codes;
    const TreeNode& n = tree.Node(node);
    // The root is read from the register itself, not from the tree's nodes. The walk changes the
    // register's order and current row.
    if (n.level == LevelRoot) {
        TVynTable& reg = SysProjTable;
        if (!reg.Active() || !reg.SetOrder(1)) return codes;
        for (reg.GoTop(); !reg.Eof(); reg.Skip(1))
            if (!reg.Data().Deleted()) codes.push_back(Trim(reg.Data().GetString("F_CODE")));
        return codes;
    }
    auto projects = [&](const TreeNode& minor) {
        for (int child : minor.children)
            if (tree.Node(child).level == LevelProject)
                codes.push_back(Trim(tree.Node(child).name));
    };
    // A project node matches neither level and gives no codes.
    if (n.level == LevelMajor) {
        for (int child : n.children)
            projects(tree.Node(child));
    } else if (n.level == LevelMinor) {
        projects(n);
    }
    return codes;
}

std::string ProjectListTitle(const TProjectTree& tree, int node) {
    // A node outside the tree gets the title of the root, although ProjectCodesOfNode gives no
    // codes for it.
    if (node < 0 || size_t(node) >= tree.Nodes().size() || tree.Node(node).level == LevelRoot)
        return "PROJECT LIST (전 체)";
    return "PROJECT LIST (" + TProjectTree::Caption(tree.Node(node)) + ")";
}

std::string FormatListDate(const std::string& stored) {
    const std::string d = Trim(stored);
    // The digits are tested as well as the length, so "20240315" becomes "2024.03.15" while
    // "2024-3-1", also 8 long, stays as it is.
    if (d.size() == 8 &&
        std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
    return d;
}

std::vector<ProjListLine> ReadProjListLines(const std::vector<std::string>& codes) {
    std::vector<ProjListLine> lines;
    for (const std::string& code : codes) {
        if (!SeekRegistered(code)) continue;
        ProjListLine l;
        l.code = Reg("F_CODE");
        l.des = Reg("F_DES");
        l.loc = Reg("F_LOC");
        // For example "M1/L2/E1 (Y)": the three unit price choices, then the total adjustment
        // flag.
        l.basis = "M" + RegNumber("F_ACOSTMA") + "/L" + RegNumber("F_ACOSTLA") + "/E" +
                  RegNumber("F_ACOSTEQ") + " (" + Reg("F_TOTADJ") + ")";
        const int norec = RegInt("F_NOREC");
        // A count of zero prints as an empty cell; 1234 prints as "1,234" with a blank after it.
        l.norec = norec == 0 ? "" : AddThousandSeparators(std::to_string(norec), ',', 0) + " ";
        l.lastd = FormatListDate(RegText("F_LASTD"));
        // The folder is looked at now, once for each line, so the remark shows its state at
        // reading time, not at printing time.
        l.remark = FolderStateText(ProjectDirState(NormalizePath(l.loc)));
        lines.push_back(std::move(l));
    }
    return lines;
}

ProjectPrint ProjectListPrint(const std::string& title, std::vector<ProjListLine> lines) {
    ProjectPrint p;
    p.landscape = true;
    // Rounds up: 25 lines make one page and 26 make two. An empty list would give 0 and is raised
    // to 1.
    p.pages =
        std::max<int>(1, int((lines.size() + ProjListLinesPerPage - 1) / ProjListLinesPerPage));
    p.draw = [title, lines = std::move(lines)](RptCanvas& c, int page) {
        DrawListPage(c, title, lines, page);
    };
    return p;
}

ProjectPrint ProjectSheetPrint(const std::string& code) {
    std::vector<std::string> head, memo;
    std::vector<int> rulesBefore;
    const bool registered = SeekRegistered(code);
    if (registered) {
        // Classes 1 and 2 have a text and any other value leaves the kind blank, whereas the info
        // row shows every class but 1 as general.
        const int cls = RegInt("F_CLASS");
        head.push_back("◎ 프로젝트명 : " + Reg("F_DES"));
        head.push_back("◎ 데이타경로 : " + Reg("F_LOC"));
        head.push_back("◎ 회  사  명 : " + Reg("F_COMNAME"));
        head.push_back(std::string("◎ 프로젝트종류 : ") + (cls == 1 ? "조달청 설계서 납품용"
                                                           : cls == 2 ? "일 반"
                                                                      : ""));
        // Holds the index of the next line to be added, here 4, so a rule is drawn between the
        // project's kind and the price databases.
        rulesBefore.push_back(int(head.size()));
        const std::string madb = Reg("F_MADB1");
        const int madbdb = RegInt("F_MADBDB");
        // A name with mode 1 or 2 gets the comparison text after it; with another mode the name
        // stands alone.
        std::string material = madb.empty()  ? std::string("선택되어있지 않음")
                               : madbdb == 1 ? madb + "월DB , 물가지대비"
                               : madbdb == 2 ? madb + "월DB , 지역대비"
                                             : madb;
        head.push_back("◎ 적용 DB (자재) : " + material);
        const std::string la1 = Reg("F_LADB1"), la2 = Reg("F_LADB2");
        head.push_back(la1.empty() && la2.empty()
                           ? std::string("           (노임) : 선택되어있지 않음")
                           : "           (노임) : " + la1 + "," + la2);
        head.push_back("");
        head.push_back("◎ 사용단가 (재료비):" + RegNumber("F_ACOSTMA") + "  (노무비):" +
                       RegNumber("F_ACOSTLA") + "  (경  비):" + RegNumber("F_ACOSTEQ"));
        head.push_back("◎ 계산정도 (단가): 소수이하 " + RegNumber("F_PRCDEC") + "자리 절사");
        // Only an exact "Y" counts as adjusted; a blank flag prints as not adjusted. The status
        // flag below is read the same way.
        head.push_back("            (금액): 소수이하 " + RegNumber("F_CSTDEC") + "자리 절사," +
                       (Reg("F_TOTADJ") == "Y" ? "합계단가조정함" : "합계단가조정안함"));
        head.push_back("            ( 계 ): 소수이하 " + RegNumber("F_USERCNT") + "자리 절사," +
                       (Reg("F_STATUS") == "Y" ? "내역서금액절사함" : "내역서금액절사안함"));
        head.push_back("");
        head.push_back("◎ 일위대가 :  " + RegNumber("F_NOREC") +
                       "건   ◎ 최종계산일자 : " + FormatListDate(RegText("F_LASTD")));
        // Every line of the memo.
        TextToLines(RegMemo("F_MEMO"), memo);
    }
    auto pages = LayOutSheet(head, rulesBefore, memo, registered);
    ProjectPrint p;
    p.pages = int(pages.size());
    p.draw = [pages = std::move(pages)](RptCanvas& c, int page) {
        // A page number outside 1 to the page count draws nothing.
        if (page >= 1 && size_t(page) <= pages.size()) DrawSheetPage(c, pages[size_t(page - 1)]);
    };
    return p;
}

} // namespace vyn
