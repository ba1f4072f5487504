/*
 * Turns a Kind number into a grid. A constant table supplies columns, captions, widths and row
 * heights; WorkGridLayout copies them into its slot arrays and writes them to the GridSurface.
 * From then on the arrays, not the table, say where a slot stands. Data flows both ways:
 * ApplyKindLayout pushes the arrays to the grid, and ColumnsChanged reads positions and widths
 * back by recognising header words. SetKind and the column switches turn bColChanged off while
 * they work, so that a half-built grid is not read back. SetKind has to come before the switches,
 * which work on the arrays it fills.
 */
#include "controls/gridlayout.h"

#include <algorithm>

namespace vyn {
namespace {

using CS = CaptionSource;

// kind, cols, fixed, rows, captions, recount, resetFixed, title h, data h, scode pos, read-back
const std::vector<KindLayout>& Layouts() {
    // Built on the first call and not changed afterwards, so pointers into it stay valid. The cols
    // figure of a row counts the columns with every optional slot shown. Column 0 is reserved even
    // in Kind 10, whose 16 slots start at column 1 and give 17 columns.
    static const std::vector<KindLayout> table = {
        {0,
         18,
         1,
         18,
         CS::Fixed,
         true,
         true,
         18,
         0,
         4,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코드/순번", 90},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "하위코드", 90},
          {gcSCode, 4, "시설자재코드", 90},
          {gcName, 5, "명  칭", 140},
          {gcSize, 6, "규  격", 100},
          {gcQty, 7, "수량", 50},
          {gcUnit, 8, "단위", 30},
          {gcTotal, 9, "합  계", 80},
          {gcMa, 10, "재료비", 80},
          {gcLa, 11, "노무비", 80},
          {gcEq, 12, "경  비", 80},
          {gcQCode, 13, "수량산출", 70},
          {gcInc, 14, "할증", 30},
          {gcUnitConv, 15, "단위관련", 80},
          {gcEtc, 16, "기  타", 100},
          {gcBigo, 17, "비고", 70}}},
        {3,
         11,
         1,
         24,
         CS::Fixed,
         true,
         false,
         20,
         0,
         3,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코  드", 90},
          {gcU, 2, "U", 10},
          {gcSCode, 3, "시설자재코드", 90},
          {gcName, 4, "명  칭", 160},
          {gcSize, 5, "규  격", 120},
          {gcUnit, 6, "단위", 40},
          {gcMa1, 7, "단 가1", 80},
          {gcMa2, 8, "단 가2", 80},
          {gcMa3, 9, "단 가3", 80},
          {gcBigo, 10, "비  고", 80}}},
        {4,
         11,
         1,
         24,
         CS::Fixed,
         true,
         false,
         18,
         0,
         3,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코  드", 90},
          {gcU, 2, "U", 10},
          {gcSCode, 3, "시설자재코드", 90},
          {gcName, 4, "명  칭", 160},
          {gcSize, 5, "규  격", 120},
          {gcUnit, 6, "단위", 40},
          {gcLa1, 7, "단 가1", 80},
          {gcLa2, 8, "단 가2", 80},
          {gcLa3, 9, "단 가3", 80},
          {gcBigo, 10, "비  고", 80}}},
        {5,
         16,
         1,
         24,
         CS::Fixed,
         true,
         false,
         18,
         0,
         2,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코  드", 90},
          {gcSCode, 2, "시설자재코드", 90},
          {gcName, 3, "명  칭", 140},
          {gcSize, 4, "규  격", 100},
          {gcUnit, 5, "단위", 40},
          {gcMa1, 6, "재료비1", 80},
          {gcLa1, 7, "노무비1", 80},
          {gcEq1, 8, "경  비1", 80},
          {gcMa2, 9, "재료비2", 80},
          {gcLa2, 10, "노무비2", 80},
          {gcEq2, 11, "경  비2", 80},
          {gcMa3, 12, "재료비3", 80},
          {gcLa3, 13, "노무비3", 80},
          {gcEq3, 14, "경  비3", 80},
          {gcBigo, 15, "비  고", 80}}},
        {6,
         6,
         1,
         18,
         CS::Fixed,
         false,
         true,
         18,
         0,
         -1,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코  드", 100},
          {gcName, 2, "명  칭", 180},
          {gcSize, 3, "규  격", 100},
          {gcQty, 4, "계산된 변수값", 200},
          {gcBigo, 5, "비  고", 100}}},
        {9,
         9,
         1,
         24,
         CS::Fixed,
         false,
         true,
         18,
         20,
         -1,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코드/순번", 90},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "하위코드", 90},
          {gcName, 4, "명  칭", 140},
          {gcSize, 5, "규  격", 100},
          {gcMaRate, 6, "재료비%", 60},
          {gcLaRate, 7, "노무비%", 60},
          {gcEqRate, 8, "경  비%", 60}}},
        {11,
         8,
         1,
         18,
         CS::Fixed,
         false,
         true,
         18,
         0,
         -1,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코드/순번", 90},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "하위코드", 90},
          {gcName, 4, "명  칭", 140},
          {gcSize, 5, "규  격", 100},
          {gcQty, 6, "수량", 50},
          {gcUnit, 7, "단위", 30}}},
        {12,
         13,
         1,
         18,
         CS::Fixed,
         false,
         true,
         18,
         0,
         -1,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "순 번", 50},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "코  드", 82},
          {gcName, 4, "명  칭", 140},
          {gcSize, 5, "규  격", 100},
          {gcQty, 6, "수량", 30},
          {gcUnit, 7, "단위", 30},
          {gcTotal, 8, "합  계", 80},
          {gcMa, 9, "재료비", 80},
          {gcLa, 10, "노무비", 80},
          {gcEq, 11, "경  비", 80},
          {gcBigo, 12, "비  고", 70}}},
        {14,
         10,
         1,
         18,
         CS::Fixed,
         true,
         true,
         18,
         0,
         4,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코드/순번", 90},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "하위코드", 90},
          {gcSCode, 4, "시설자재코드", 90},
          {gcName, 5, "명  칭", 140},
          {gcSize, 6, "규  격", 100},
          {gcQty, 7, "수량", 50},
          {gcUnit, 8, "단위", 30},
          {gcBigo, 9, "비  고", 70}}},
        {15,
         7,
         1,
         18,
         CS::Stored,
         true,
         false,
         18,
         0,
         2,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코 드", 90},
          {gcSCode, 2, "시설자재코드", 90},
          {gcName, 3, "명 칭", 190},
          {gcSize, 4, "규 격", 130},
          {gcUnit, 5, "단 위", 40},
          {gcBigo, 6, "비 고", 80}}},
        {17,
         11,
         1,
         24,
         CS::Stored,
         true,
         false,
         18,
         0,
         3,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코 드", 90},
          {gcU, 2, "U", 10},
          {gcSCode, 3, "시설자재코드", 90},
          {gcName, 4, "명 칭", 140},
          {gcSize, 5, "규 격", 100},
          {gcUnit, 6, "단 위", 40},
          {gcPrice1, 7, "단 가1", 80},
          {gcPrice2, 8, "단 가2", 80},
          {gcPrice3, 9, "단 가3", 80},
          {gcBigo, 10, "비 고", 80}}},
        {7,
         5,
         1,
         18,
         CS::Fixed,
         false,
         true,
         18,
         0,
         -1,
         false,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코  드", 100},
          {gcName, 2, "명  칭", 340},
          {gcSize, 3, "규  격", 200},
          {gcBigo, 4, "비  고", 100}}},
        {8,
         13,
         1,
         18,
         CS::Fixed,
         false,
         true,
         18,
         24,
         -1,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코드/순번", 90},
          {gcMark, 2, "*/S", 10},
          {gcSubCode, 3, "하위코드", 90},
          {gcName, 4, "명  칭", 140},
          {gcSize, 5, "규  격", 100},
          {gcQty, 6, "수량", 50},
          {gcUnit, 7, "단위", 30},
          {gcTotal, 8, "합  계", 80},
          {gcMa, 9, "재료비", 80},
          {gcLa, 10, "노무비", 80},
          {gcEq, 11, "경  비", 80},
          {gcBigo, 12, "비  고", 80}}},
        {10,
         17,
         1,
         18,
         CS::None,
         false,
         false,
         0,
         0,
         -1,
         false,
         {{gcCode, 1, "", 90},
          {gcMark, 2, "", 10},
          {gcSubCode, 3, "", 90},
          {gcName, 4, "", 140},
          {gcSize, 5, "", 100},
          {gcQty, 6, "", 50},
          {gcUnit, 7, "", 30},
          {gcTotal, 8, "", 80},
          {gcMa, 9, "", 80},
          {gcLa, 10, "", 80},
          {gcEq, 11, "", 80},
          {gcQCode, 12, "", 70},
          {gcInc, 13, "", 30},
          {gcUnitConv, 14, "", 80},
          {gcEtc, 15, "", 100},
          {gcBigo, 16, "", 70}}},
        {13,
         8,
         1,
         24,
         CS::Stored,
         true,
         false,
         18,
         0,
         2,
         true,
         {{gcS, 0, "S", 16},
          {gcCode, 1, "코 드", 90},
          {gcSCode, 2, "시설자재코드", 90},
          {gcName, 3, "명 칭", 140},
          {gcSize, 4, "규 격", 100},
          {gcUnit, 5, "단 위", 40},
          {gcPrice, 6, "단 가", 80},
          {gcBigo, 7, "비 고", 80}}},
        {16,
         7,
         0,
         24,
         CS::Stored,
         false,
         false,
         18,
         0,
         -1,
         true,
         {{gcLvl, 0, "Lvl", 30},
          {gcName, 1, "공 종 명", 230},
          {gcSize, 2, "규 격", 190},
          {gcQty, 3, "수 량", 80},
          {gcUnit, 4, "단위", 60},
          {gcPrice, 5, "단 가", 80},
          {gcBigo, 6, "비 고", 80}}},
        {18,
         8,
         0,
         24,
         CS::Stored,
         false,
         false,
         18,
         0,
         -1,
         true,
         {{gcLvl, 0, "Lvl", 30},
          {gcName, 1, "공 종 명", 200},
          {gcSize, 2, "규 격", 100},
          {gcQty, 3, "수 량", 80},
          {gcUnit, 4, "단위", 60},
          {gcPrice, 5, "단 가", 80},
          {gcAmount, 6, "금 액", 120},
          {gcBigo, 7, "비 고", 80}}},
    };
    return table;
}

// Read-back words of the slots, with the Kinds that use another word.
const std::array<const char*, GridSlotCount> kDefaultWords = {
    "S",        "코드/순번", "*/S",   "하위코드", "",        "명칭",        "규격",    "수량",
    "단위",     "할증",      "비고",  "합계",     "재료비",  "노무비",      "경비",    "수량산출",
    "단위관련", "기타",      "U",     "재료비1",  "재료비2", "재료비3",     "노무비1", "노무비2",
    "노무비3",  "경비1",     "경비2", "경비3",    "재료비%", "노무비%",     "경비%",   "단가",
    "금액",     "단가1",     "단가2", "단가3",    "Lvl",     "시설자재코드"};

// An exception to kDefaultWords: in the listed kinds the slot is recognised by this word instead.
// It has to be the caption without its blanks, because it is compared with a header that went
// through StripBlanks.
struct WordOverride {
    std::vector<int> kinds;
    GridSlot slot;
    const char* word;
};
const std::vector<WordOverride>& Overrides() {
    // The first entry that fits both slot and kind wins; no pair appears twice. A changed caption
    // in the table above needs a matching word here or in kDefaultWords, or the read-back no
    // longer finds its column.
    static const std::vector<WordOverride> table = {
        {{12}, gcCode, "순번"},    {{3, 4, 5, 6, 13, 15, 17}, gcCode, "코드"},
        {{12}, gcSubCode, "코드"}, {{6}, gcQty, "계산된변수값"},
        {{3}, gcMa1, "단가1"},     {{3}, gcMa2, "단가2"},
        {{3}, gcMa3, "단가3"},     {{4}, gcLa1, "단가1"},
        {{4}, gcLa2, "단가2"},     {{4}, gcLa3, "단가3"},
    };
    return table;
}

bool Contains(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

} // namespace

const KindLayout* FindKindLayout(int kind) {
    // Searched by value because the table is not sorted: 7, 8 and 10 stand after 17.
    for (const KindLayout& l : Layouts())
        if (l.kind == kind) return &l;
    return nullptr;
}

std::vector<int> LayoutKinds() {
    std::vector<int> kinds;
    for (const KindLayout& l : Layouts())
        kinds.push_back(l.kind);
    return kinds;
}

std::string ReadBackWord(int kind, GridSlot slot) {
    // Checked first because the slot indexes kDefaultWords below.
    if (slot < 0 || slot >= GridSlotCount) return {};
    // Exceptions go before the defaults: gcCode in Kind 12 yields 순번, while in Kind 0 it falls
    // through to 코드/순번.
    for (const WordOverride& o : Overrides())
        if (o.slot == slot && Contains(o.kinds, kind)) return o.word;
    return kDefaultWords[slot];
}

std::string StripBlanks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte splits no character: the second byte of a CP949 character is never 0x20.
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}

void WorkGridLayout::SetKind(GridSurface& g, int kind) {
    // Resizing the grid may make it call ColumnsChanged. With the flag off that call returns at
    // once instead of reading half-set headers into the arrays.
    bColChanged = false;
    Kind = kind;
    // Build fills the slot arrays that Apply then reads, so the order matters. For a kind without
    // a layout both return early: grid and arrays keep their earlier state although Kind already
    // holds the new number.
    BuildKindLayout(g, kind);
    ApplyKindLayout(g, Kind);
    bColChanged = true;
}

void WorkGridLayout::BuildKindLayout(GridSurface& g, int kind) {
    const KindLayout* l = FindKindLayout(kind);
    if (!l) return;
    g.SetColCount(l->cols);
    g.SetFixedCols(l->fixedCols);
    g.SetRowCount(l->rows);
    // Only slots named in this layout are written. The others keep what an earlier kind left
    // there, which is why the loops in this class run over the layout's columns and not over all
    // slots.
    for (const KindColumn& c : l->columns) {
        // Every slot of the layout starts out shown; the optional ones are switched off
        // afterwards.
        ColShown[c.slot] = true;
        ColIndex[c.slot] = c.col;
        ColWidth[c.slot] = c.width;
        // Fixed layouts take their captions straight from the table on apply, so no copy is made
        // for them.
        if (l->captions == CaptionSource::Stored) ColCaption[c.slot] = c.caption;
    }
}

void WorkGridLayout::ApplyKindLayout(GridSurface& g, int kind) {
    const KindLayout* l = FindKindLayout(kind);
    // Kind 10 has no captions and stops here, with just the counts that BuildKindLayout gave it.
    if (!l || l->captions == CaptionSource::None) return;
    if (l->resetFixedCols) g.SetFixedCols(1);
    if (l->titleHeight > 0) g.SetRowHeightAt(0, l->titleHeight);
    // Row 0 is the title row with a height of its own, so the data rows start at 1.
    if (l->dataRowHeight > 0)
        for (int r = 1; r < g.RowCount(); ++r)
            g.SetRowHeightAt(r, l->dataRowHeight);
    // Kinds 16 and 18 have no fixed column and show gcLvl in column 0, which must not be
    // overwritten here.
    if (l->fixedCols > 0) {
        g.SetHeaderText(0, "S");
        g.SetColWidthAt(0, 16);
    }
    // The 1 stands for column 0, whose gcS slot is left out of the count. Kind 0 gives 1 + 17 = 18
    // with everything shown and 1 + 12 = 13 with five slots off. This has to precede the loop
    // below, which tests each column against the new count.
    if (l->recount) {
        int shown = 0;
        for (const KindColumn& c : l->columns)
            if (c.slot != gcS && ColShown[c.slot]) ++shown;
        g.SetColCount(1 + shown);
    }
    for (const KindColumn& c : l->columns) {
        if (!ColShown[c.slot]) continue;
        // This is the live position, which the switches or ColumnsChanged may have moved away from
        // the table's col.
        const int col = ColIndex[c.slot];
        if (col < 0 || col >= g.ColCount()) continue;
        g.SetHeaderText(col, l->captions == CaptionSource::Stored ? ColCaption[c.slot]
                                                                  : std::string(c.caption));
        g.SetColWidthAt(col, ColWidth[c.slot]);
    }
}

void WorkGridLayout::ColumnsChanged(GridSurface& g) {
    if (!bColChanged) return;
    const KindLayout* l = FindKindLayout(Kind);
    if (!l || !l->readBack) return;
    const int n = g.ColCount();
    // Slots are found by header text, wherever their column now stands. If two headers read the
    // same, the rightmost wins; a slot whose word appears nowhere keeps its old index.
    for (int i = 0; i < n; ++i) {
        const std::string word = StripBlanks(g.HeaderText(i));
        for (const KindColumn& c : l->columns) {
            if (ReadBackWord(Kind, c.slot) != word) continue;
            ColIndex[c.slot] = i;
            // gcSubCode2 is in no layout and has an empty word, so it can only follow gcSubCode.
            if (c.slot == gcSubCode) ColIndex[gcSubCode2] = i;
        }
    }
    // Runs once all indexes are settled, so that each width is read at the slot's new column. A
    // slot that is off has index 100, beyond the last column, and therefore takes the grid's
    // default width.
    for (const KindColumn& c : l->columns)
        ColWidth[c.slot] = g.ColWidthAt(ColIndex[c.slot]);
}

void WorkGridLayout::ShowBillSlot(GridSurface& g, GridSlot s, bool show) {
    // A slot already in the wanted state is left alone, so a repeated call does not add or remove
    // a second column.
    if (Kind != 0 || ColShown[s] == show) return;
    const KindLayout* l = FindKindLayout(0);
    if (show) {
        // Set before ApplyKindLayout, whose recount would otherwise drop the new column again.
        ColShown[s] = true;
        bColChanged = false;
        g.SetColCount(g.ColCount() + 1);
        // A slot that comes back goes to the right end, not to its place in the table: with 17
        // columns present it gets index 17.
        ColIndex[s] = g.ColCount() - 1;
        ApplyKindLayout(g, 0);
        bColChanged = true;
        return;
    }
    ColShown[s] = false;
    bColChanged = false;
    const int at = ColIndex[s];
    // The cells right of the slot move left, the indexes follow, and the recount in
    // ApplyKindLayout cuts off the surplus last column. With everything shown, hiding gcInc at 14
    // moves gcUnitConv to 14, gcEtc to 15 and gcBigo to 16, and the count falls from 18 to 17.
    g.ShiftCellsLeftAfter(at);
    for (const KindColumn& c : l->columns)
        if (c.slot != gcS && c.slot != s && ColShown[c.slot] && ColIndex[c.slot] > at)
            --ColIndex[c.slot];
    ApplyKindLayout(g, 0);
    bColChanged = true;
    // The old index now belongs to the right-hand neighbour, if there was one, so this slot must
    // not keep it.
    ColIndex[s] = SlotOffIndex;
}

void WorkGridLayout::ShowSCodeColumn(GridSurface& g, bool show) {
    const KindLayout* l = FindKindLayout(Kind);
    // A scodePos of -1 marks a layout without this slot.
    if (!l || l->scodePos < 0 || ColShown[gcSCode] == show) return;
    if (show) {
        ColShown[gcSCode] = true;
        bColChanged = false;
        g.SetColCount(g.ColCount() + 1);
        // Unlike the bill slots, this one returns to the place the table gives it. In Kind 15 that
        // is column 2: gcName moves from 2 to 3, and gcSize, gcUnit and gcBigo each one further,
        // taking their widths along.
        const int pos = l->scodePos;
        ColIndex[gcSCode] = pos;
        for (const KindColumn& c : l->columns) {
            if (c.slot == gcSCode || !ColShown[c.slot] || ColIndex[c.slot] < pos) continue;
            ++ColIndex[c.slot];
            g.SetColWidthAt(ColIndex[c.slot], ColWidth[c.slot]);
        }
        ApplyKindLayout(g, Kind);
        bColChanged = true;
        return;
    }
    ColShown[gcSCode] = false;
    bColChanged = false;
    const int at = ColIndex[gcSCode];
    g.ShiftCellsLeftAfter(at);
    for (const KindColumn& c : l->columns) {
        // The reverse of the step above: slots right of the removed column step back by one, and
        // those left of it stay.
        if (c.slot == gcSCode || !ColShown[c.slot] || ColIndex[c.slot] <= at) continue;
        --ColIndex[c.slot];
        g.SetColWidthAt(ColIndex[c.slot], ColWidth[c.slot]);
    }
    ApplyKindLayout(g, Kind);
    // The flag is still off here, so a ColumnsChanged run from inside this call returns at once
    // and the indexes set above stand.
    g.ReportColWidthsChanged();
    bColChanged = true;
    ColIndex[gcSCode] = SlotOffIndex;
}

int WorkGridLayout::ApplyColumnSettings(GridSurface& g, const WorkGridColumnSettings& s,
                                        bool projectClass1, bool billJob) {
    int rowHeight = 0;
    if (Kind == 0) {
        // Slots being switched on are appended one after another, so the order of these calls is
        // also their order at the right end. Straight after SetKind all of them are shown and the
        // calls can only remove: the default settings take gcBigo from 17 to 13, then to 12 once
        // the gcSCode column goes, which leaves 13 columns.
        ShowIncColumn(g, s.DspInc && !projectClass1);
        ShowBigoColumn(g, s.DspBigo);
        ShowQtyCodeColumn(g, s.DspQCode && billJob);
        ShowUnitConvColumn(g, s.DspUnitK);
        ShowEtcColumn(g, s.DspGita);
        // Only handed back to the caller; no row height is set here.
        rowHeight = s.DspPrice ? 24 : 20;
    }
    // Kind 13 also has a scodePos but is not switched from here, so it keeps the column as built.
    if (Kind == 0 || Kind == 3 || Kind == 4 || Kind == 5 || Kind == 14 || Kind == 15 || Kind == 17)
        ShowSCodeColumn(g, s.SCode);
    return rowHeight;
}

} // namespace vyn
