/*
 * Describes table structures, index tags and seed rows as plain data, without touching a file.
 * Small builders each return one definition, AllDefinitions gathers them once in a static vector,
 * and the lookups pick from it by TableId or by project table index. Both numberings are positions
 * in that vector, so the enum, the order of the push_back calls and ProjTableCount have to change
 * together. Field order matters as well, since a new file gets its fields in the order listed.
 */
#include "core/catalog.h"

#include <array>
#include <strings.h>

namespace vyn {

namespace {

// The decimal count stays 0 for character fields except F_TF in ListTable, which passes 6.
FieldDef C(const char* name, int width, int decimals = 0) {
    return {name, 'C', width, decimals};
}
FieldDef N(const char* name, int width, int decimals) {
    return {name, 'N', width, decimals};
}
FieldDef M(const char* name) {
    return {name, 'M', 10, 0};
}

// Constructed during static initialisation, so definitions may be asked for only after that:
// initialisers in other source files have no fixed order against this one.
const std::string kCodeTag = "CODE";

// NCODE1, HCODE1, ECODE1, JCODE1: one record per detail line of a list item.
TableDef DetailTable(const char* name, int code1Width) {
    // The key joins the 12 bytes of F_CODE with F_SEQ as five right-aligned characters, 17 in all.
    // Lines of one item thus sort by number: 20 becomes "   20" and comes before "  100", which
    // plain text would put first. Only the width of F_CODE1 differs between the detail tables.
    return {name,
            {C("F_CODE", CodeWidth),
             N("F_SEQ", SeqWidth, 0),
             C("F_SOS", 1),
             C("F_SCODE", CodeWidth - 1),
             C("F_CODE1", code1Width),
             C("F_QCODE", 2 * CodeWidth),
             C("F_DES", DesWidth),
             C("F_SIZE", DesWidth),
             C("F_QUNIT", 6),
             N("F_QMOD", 19, 6),
             N("F_QQTY", 19, 7),
             N("F_QINC", 19, 6),
             C("F_TUNIT", 1),
             N("F_TMOD", 19, 6),
             N("F_TQTY", 19, 6),
             C("F_FORM", 6),
             N("F_QVAL", 19, 6),
             C("F_INT1", 1),
             N("F_LA0", 19, 6),
             N("F_MA0", 19, 6),
             N("F_EQ0", 19, 6),
             N("F_LA", 19, 6),
             N("F_MA", 19, 6),
             N("F_EQ", 19, 6),
             M("F_MEMO"),
             C("F_BIGO", DesWidth)},
            {{kCodeTag, "F_CODE+str(F_SEQ,5)", ""}},
            {}};
}

// NCODE2, HCODE2, ECODE2, JCODE2: one record per list item.
TableDef ListTable(const char* name) {
    // The key is the bare F_CODE, which is also the first 12 bytes of the DetailTable key, so an
    // item's code is a prefix of the keys of its detail lines.
    return {name,
            {C("F_CODE", CodeWidth),
             C("F_SCODE", CodeWidth - 1),
             C("F_DES", DesWidth),
             C("F_SIZE", DesWidth),
             N("F_QQTY", 19, 7),
             C("F_QUNIT", 6),
             C("F_TF", 1, 6), // created with decimal count 6, kept for the files' sake
             C("F_TFNO", 4),
             C("F_TFNOS", 4),
             N("F_LA", 19, 6),
             N("F_MA", 19, 6),
             N("F_EQ", 19, 6),
             C("F_AUTO", 1),
             C("F_CALC", 1),
             C("F_PROJ", 1),
             C("F_INT1", 4),
             C("F_INT2", 2),
             C("F_INT3", 2),
             C("F_INT4", 2),
             M("F_MEMO"),
             C("F_BIGO", DesWidth)},
            {{kCodeTag, "F_CODE", ""}},
            {}};
}

TableDef MCodeTable() {
    // Fixed fields and numbered runs are appended in record order. Moving a loop would move its
    // fields in every table created afterwards.
    std::vector<FieldDef> f = {
        C("F_CODE", CodeWidth), C("F_SCODE", CodeWidth - 1), C("F_SCODE1", CodeWidth - 1),
        C("F_DES", DesWidth),   C("F_SIZE", DesWidth),       C("F_QUNIT", 6),
        N("F_MA1", 16, 3),      N("F_MA2", 16, 3),           N("F_MA3", 16, 3),
        C("F_INT1", 2),         C("F_CODE1", CodeWidth),     C("F_CODE2", CodeWidth)};
    for (const char* n : {"F_PG01", "F_PG02", "F_PG03", "F_PG04", "F_PG05"})
        f.push_back(C(n, CodeWidth));
    f.push_back(C("F_PGJY", 14));
    // MCodeIsCurrent in catalogcreate.cpp recognises the present structure by the 3 decimals of
    // F_CS01, so a change here needs one there.
    for (const char* n : {"F_CS01", "F_CS02", "F_CS03", "F_CS04", "F_CS05"})
        f.push_back(N(n, 12, 3));
    for (const char* n : {"F_ID01", "F_ID02", "F_ID03", "F_ID04", "F_ID05"})
        f.push_back(C(n, CodeWidth));
    f.push_back(N("F_CSJY", 12, 3));
    for (const char* n : {"F_INT2", "F_INT3", "F_INT4"})
        f.push_back(C(n, 4));
    f.push_back(C("F_BIGO", DesWidth));
    return {"MCODE", std::move(f), {{kCodeTag, "F_CODE", ""}}, {}};
}

TableDef LCodeTable() {
    // F_CODE1 and F_CODE2 stand before the numeric fields here but after them in MCODE, so code
    // serving both tables must find fields by name, not by position.
    return {"LCODE",
            {C("F_CODE", CodeWidth), C("F_SCODE", CodeWidth - 1), C("F_SCODE1", CodeWidth - 1),
             C("F_DES", DesWidth), C("F_SIZE", DesWidth), C("F_QUNIT", 6), C("F_CODE1", CodeWidth),
             C("F_CODE2", CodeWidth), N("F_LA1", 16, 3), N("F_LA2", 16, 3), N("F_LA3", 16, 3),
             C("F_INT1", 2), C("F_BIGO", DesWidth)},
            {{kCodeTag, "F_CODE", ""}},
            {}};
}

TableDef GCodeTable() {
    std::vector<FieldDef> f = {C("F_CODE", CodeWidth),       C("F_SCODE", CodeWidth - 1),
                               C("F_SCODE1", CodeWidth - 1), C("F_DES", DesWidth),
                               C("F_SIZE", DesWidth),        C("F_QUNIT", 6),
                               C("F_CODE1", CodeWidth),      C("F_CODE2", CodeWidth)};
    // These nine run by digit: the LA, MA and EQ of 1, then of 2, then of 3. JlmeTable has the
    // same names grouped by letters instead, so the two records do not line up position by
    // position.
    for (const char* n :
         {"F_LA1", "F_MA1", "F_EQ1", "F_LA2", "F_MA2", "F_EQ2", "F_LA3", "F_MA3", "F_EQ3"})
        f.push_back(N(n, 16, 3));
    for (const char* n : {"F_INT1", "F_INT2", "F_INT3"})
        f.push_back(C(n, 2));
    f.push_back(C("F_BIGO", DesWidth));
    return {"GCODE", std::move(f), {{kCodeTag, "F_CODE", ""}}, {}};
}

TableDef QCodeTable() {
    // The only definition with two memo fields. F_QTY has the 19,7 format of F_QQTY in the detail
    // and list tables, so a quantity carried between them keeps its seven decimals.
    return {"QCODE",
            {C("F_CODE", CodeWidth), C("F_SCODE", CodeWidth - 1), C("F_DES", DesWidth),
             C("F_SIZE", DesWidth), N("F_QTY", 19, 7), C("F_QUNIT", 6), M("F_MEMO"), M("F_QTYMEMO"),
             C("F_BIGO", DesWidth)},
            {{kCodeTag, "F_CODE", ""}},
            {}};
}

TableDef JlmeTable() {
    std::vector<FieldDef> f = {C("F_CODE", CodeWidth),       C("F_CODE1", CodeWidth),
                               C("F_CODE2", CodeWidth),      C("F_SCODE", CodeWidth - 1),
                               C("F_SCODE1", CodeWidth - 1), C("F_DES", DesWidth),
                               C("F_SIZE", DesWidth),        C("F_QUNIT", 6)};
    // Grouped by letters, MA1 to MA3 first, unlike the same fields in GCodeTable.
    for (const char* n :
         {"F_MA1", "F_MA2", "F_MA3", "F_LA1", "F_LA2", "F_LA3", "F_EQ1", "F_EQ2", "F_EQ3"})
        f.push_back(N(n, 16, 3));
    for (const char* n : {"F_INT1", "F_INT2", "F_INT3"})
        f.push_back(C(n, 2));
    f.push_back(C("F_BIGO", DesWidth));
    return {"JLME", std::move(f), {{kCodeTag, "F_CODE", ""}}, {}};
}

// The num and text helpers add a field and its default together, so structure and seed row cannot
// drift apart. The formulas are stored as text; nothing here evaluates them.
TableDef JungTable() {
    const char* kEqty = "(SANG + JUNG + KWAN)*10^-4";
    // Worked by ordinary arithmetic this is 1.25 * 1.3333 / 8, about 0.2083.
    const char* kH = "25/20 * 16/12 * 1/8";
    TableDef t{"JUNG", {}, {}, {}};
    SeedRow row;
    // With seeded false the field is created but gets no cell, and AppendSeedRows leaves a field
    // without a cell untouched.
    auto num = [&](const char* name, int w, int d, double def, bool seeded = true) {
        t.fields.push_back(N(name, w, d));
        if (seeded) row.push_back({name, "", def});
    };
    // JungIsCurrent tests F_H1 for this width of 60; with another width here, newly created tables
    // would count as outdated.
    auto text = [&](const char* name, const char* def) {
        t.fields.push_back(C(name, 60));
        row.push_back({name, def, 0});
    };
    // Nine places with four decimals leave four digits before the point: 1200 is stored as
    // 1200.0000 and fills the field, and 9999.9999 is the largest value.
    num("F_US2WON", 9, 4, 1200);
    num("F_US2WON1", 9, 4, 1200);
    num("F_YEN2WON", 9, 4, 1000);
    num("F_DM2WON", 9, 4, 724.05);
    num("F_SDR2WON", 9, 4, 0, false); // left blank in a new table
    text("F_Eqty1", kEqty);
    text("F_Eqty2", kEqty);
    text("F_Eqty3", "(SANG + JUNG + int(KWAN/3))*10^-4");
    // Six places with four decimals leave one digit before the point, so these factors must stay
    // below 10.
    num("F_EInc2", 6, 4, 1.25);
    num("F_EInc3", 6, 4, 1.071);
    num("F_DecPEQ", 1, 0, 0);
    num("F_DecCEQ", 1, 0, 0);
    num("F_DecEQ", 1, 0, 0);
    for (const char* n : {"F_H1", "F_H2", "F_H21", "F_H31", "F_H32", "F_H33"})
        text(n, kH);
    num("F_Linc1", 6, 4, 1.0);
    num("F_Linc2", 6, 4, 1.5);
    num("F_Linc3", 6, 4, 1.16);
    num("F_LincA", 6, 4, 1.6);
    num("F_LincB", 6, 4, 1.6);
    num("F_LincC", 6, 4, 1.6);
    num("F_LincD", 6, 4, 1.94);
    num("F_LincE", 6, 4, 1.94);
    num("F_LincF", 6, 4, 1.94);
    num("F_LincX", 6, 4, 1.0);
    num("F_LincY", 6, 4, 1.0);
    num("F_LincZ", 6, 4, 1.0);
    num("F_DecPLA", 1, 0, 0);
    num("F_DecCLA", 1, 0, 0);
    num("F_DecLA", 1, 0, 0);
    num("F_Minc2", 6, 4, 1.11);
    num("F_Minc3", 6, 4, 1.12);
    num("F_DecPMA", 1, 0, 2);
    num("F_DecCMA", 1, 0, 2);
    num("F_DecMA", 1, 0, 2);
    // All defaults form a single row, so a newly created table starts with exactly one record.
    t.seeds.push_back(std::move(row));
    return t;
}

TableDef SysProjTable() {
    std::vector<FieldDef> f = {
        C("F_CODE", ProjCodeWidth), C("F_TCODE", ProjCodeWidth), C("F_DES", 50), C("F_LOC", 60),
        C("F_COMNAME", 40),         N("F_Class", 1, 0)};
    for (const char* n : {"F_ACOSTLA", "F_ACOSTMA", "F_ACOSTEQ"})
        f.push_back(N(n, 1, 0));
    for (const char* n : {"F_NOREC", "F_NOJUN", "F_NOLA", "F_NOMA", "F_NOEQ"})
        f.push_back(N(n, 5, 0));
    f.push_back(N("F_PRCDEC", 1, 0));
    f.push_back(N("F_CSTDEC", 1, 0));
    f.push_back(C("F_TOTADJ", 1));
    // SysProjIsCurrent takes a register for current when F_LASTD is 8 wide, so the width must
    // change in both places.
    f.push_back(C("F_LASTD", 8));
    f.push_back(C("F_MADB1", 10));
    f.push_back(N("F_MADBDB", 1, 0));
    for (const char* n : {"F_MANAME1", "F_MANAME2", "F_MANAME3", "F_MANAME4", "F_MANAME5"})
        f.push_back(C(n, 12));
    for (const char* n :
         {"F_MASEQ1", "F_MASEQ2", "F_MASEQ3", "F_MASEQ4", "F_MASEQ5", "F_MASEQ6", "F_MASEQ7"})
        f.push_back(N(n, 2, 0));
    for (const char* n : {"F_MACAL11", "F_MACAL12", "F_MACAL13", "F_MACAL14", "F_MACAL15"})
        f.push_back(N(n, 2, 0));
    f.push_back(N("F_MACAL2", 2, 0));
    f.push_back(C("F_LADB1", 12));
    f.push_back(C("F_LADB2", 30));
    f.push_back(C("F_EQDB1", 12));
    f.push_back(C("F_AUTOCALC", 1));
    f.push_back(N("F_USERCNT", 3, 0));
    f.push_back(C("F_STATUS", 1));
    f.push_back(C("F_INT1", 10));
    f.push_back(M("F_MEMO"));
    f.push_back(C("F_BIGO", 40));
    // Two separate tags, so the register can be ordered or searched by F_CODE and by F_TCODE
    // alike.
    return {"SYSPROJ", std::move(f), {{"CODE", "F_CODE", ""}, {"TCODE", "F_TCODE", ""}}, {}};
}

TableDef SysTreeTable() {
    // F_CODE holds the parent and F_CODE1 the child. The key, 10 bytes of parent and 5 of F_SEQ,
    // keeps the children of one parent together in their numbered order.
    return {"SYSTREE",
            {C("F_CODE", ProjCodeWidth), N("F_SEQ", SeqWidth, 0), C("F_CODE1", ProjCodeWidth),
             C("F_BIGO", 40)},
            {{"CODE", "F_CODE+Str(F_Seq,5)", ""}},
            {}};
}

TableDef MpsInfoTable() {
    // Neither tag covers F_CODE, so finding a row by its code cannot use an index defined here.
    return {"MpsInfo",
            {C("F_CODE", 12), C("F_DES", 50), C("F_LOC", 60), N("F_NOMOK", 5, 0), N("F_NOMA", 5, 0),
             C("F_BASED", 6)},
            {{"BASED", "F_BASED", ""}, {"LOC", "F_LOC", ""}},
            {}};
}

TableDef LdbcInfoTable() {
    return {"LdbcInfo",
            {C("F_DBFLD", 2), C("F_DBNAME", 12), C("F_DBDES", 30)},
            {{"DBNAME", "F_DBNAME", ""}},
            {}};
}

TableDef SanVarTable() {
    return {"SANVAR",
            {C("F_VAR", 10), N("F_FVALUE", 16, 6), C("F_SVALUE", 40), C("F_VARSTA", 40),
             C("F_TYPE", 1)},
            {{"VAR", "F_VAR", ""}},
            {}};
}

TableDef MacroRefTable() {
    // With neither tags nor seeds, CreateTableFromDef is finished once the empty file is written.
    return {"MacroRef", {C("F_Des", 60), C("F_Macro", 100)}, {}, {}};
}

TableDef BimokTable() {
    // Each name is 14 bytes; the inner blanks space it out in the reports.
    const char* rows[][3] = {
        {"A", "노    무    비", "노"}, {"B", "기  계  경  비", "경"}, {"C", "광    산    품", "재"},
        {"D", "공    산    품", "재"}, {"E", "전력수도/ 가스", "재"}, {"F", "농 림 수 산 품", "재"},
        {"G", "산 재 보 험 료", "경"}, {"H", "안 전 관 리 비", "경"}, {"Z", "기          타", "경"},
    };
    // F_BMDEF is 2 wide because each default is one Hangul syllable, two bytes in CP949.
    TableDef t{"EjBIMK",
               {C("F_BIMOK", 2), C("F_BMNAME", 20), C("F_BMDEF", 2)},
               {{"F_BIMOK", "F_BIMOK", ""}},
               {}};
    for (const auto& r : rows)
        t.seeds.push_back({{"F_BIMOK", r[0], 0}, {"F_BMNAME", r[1], 0}, {"F_BMDEF", r[2], 0}});
    return t;
}

TableDef SpecialCodeTable() {
    // Having seeds but no tags, this table is still opened after creation to write its three rows.
    // The letters D, A and Z put in F_INT1 also occur as F_BIMOK values in the rows of BimokTable.
    TableDef t{"EjSpcl", {C("F_CODE", CodeWidth), C("F_DES", DesWidth), C("F_INT1", 2)}, {}, {}};
    const char* rows[][2] = {{"G.MA", "D"}, {"G.LA", "A"}, {"G.EQ", "Z"}};
    for (const auto& r : rows)
        t.seeds.push_back({{"F_CODE", r[0], 0}, {"F_DES", "LumpSum 비목", 0}, {"F_INT1", r[1], 0}});
    return t;
}

TableDef CodeListTable() {
    // The name is empty because the file name is passed to CreateTableFromDef separately; nothing
    // can be looked up by this one.
    return {"", {C("F_CODE", CodeWidth), C("F_ETC", 1)}, {}, {}};
}

// The aggregation results: one row per item (BM_CODE) and resource key
// (PROJBOR, code + kind + "=" + part) or work-item key (PROJBOW, code +
// part).
TableDef AggregateResultTable(const char* name, int keyWidth) {
    // The key joins both codes, so one item's rows lie together, sorted by the second code. For
    // PROJBOR it is 12 + 15 = 27 bytes, for PROJBOW 12 + 13 = 25.
    return {name,
            {C("BM_CODE", CodeWidth), C("BM_CODE1", keyWidth), N("BM_QTY", 19, 7)},
            {{"CODE", "BM_CODE+BM_CODE1", ""}},
            {}};
}

TableDef BorFreeTable() {
    // The tag covers BFR_CODE alone, so rows sharing a code have equal keys; BFR_CODE1 must be
    // compared to tell them apart.
    return {"BORFREE",
            {C("BFR_CODE", CodeWidth), C("BFR_CODE1", 80), C("BFR_BIMOK", 1), N("BFR_QTY", 19, 7)},
            {{"CODE", "BFR_CODE", ""}},
            {}};
}

const std::vector<TableDef>& AllDefinitions() {
    // Built on the first call, which the language makes safe between threads, and unchanged
    // afterwards, so references to its elements stay good. Each position must equal its TableId:
    // JungTable is the fourteenth push and TableId::Jung is 13. An entry inserted in only one of
    // the two lists would shift every later lookup.
    static const std::vector<TableDef> defs = [] {
        std::vector<TableDef> d;
        d.push_back(DetailTable("NCODE1", CodeWidth));
        d.push_back(ListTable("NCODE2"));
        d.push_back(DetailTable("HCODE1", CodeWidth));
        d.push_back(ListTable("HCODE2"));
        d.push_back(DetailTable("ECODE1", CodeWidth));
        d.push_back(ListTable("ECODE2"));
        d.push_back(MCodeTable());
        d.push_back(LCodeTable());
        d.push_back(GCodeTable());
        d.push_back(QCodeTable());
        // F_CODE1 is 18 wide here instead of 12, which is why CreateCodeDetailTable singles out
        // the name JCODE1.
        d.push_back(DetailTable("JCODE1", CodeWidth + 6));
        d.push_back(ListTable("JCODE2"));
        d.push_back(JlmeTable());
        d.push_back(JungTable());
        d.push_back(SysProjTable());
        d.push_back(SysTreeTable());
        d.push_back(MpsInfoTable());
        d.push_back(LdbcInfoTable());
        d.push_back(SanVarTable());
        d.push_back(MacroRefTable());
        d.push_back(BimokTable());
        d.push_back(SpecialCodeTable());
        d.push_back(CodeListTable());
        // The three extra bytes hold the kind, the "=" and the part; PROJBOW below needs one, for
        // the part.
        d.push_back(AggregateResultTable("PROJBOR", CodeWidth + 3));
        d.push_back(AggregateResultTable("PROJBOW", CodeWidth + 1));
        d.push_back(BorFreeTable());
        return d;
    }();
    return defs;
}

} // namespace

const TableDef& TableDefinition(TableId id) {
    // The position is not range-checked, so id must be one of the enumerators.
    return AllDefinitions()[static_cast<size_t>(id)];
}

const TableDef* ProjectTableDefinition(int index) {
    // Stops at the thirteen code tables: index 13 answers nullptr although the vector holds JUNG
    // there.
    if (index < 0 || index >= ProjTableCount) return nullptr;
    return &AllDefinitions()[static_cast<size_t>(index)];
}

std::string ProjectTableBaseName(int index) {
    const TableDef* def = ProjectTableDefinition(index);
    return def ? def->name : std::string();
}

std::string ProjectTableFileName(int index) {
    const TableDef* def = ProjectTableDefinition(index);
    // Index 6 gives "MCODE.DBF". A bad index gives an empty string, not a bare ".DBF".
    return def ? def->name + ".DBF" : std::string();
}

const std::vector<SeedRow>& SysTreeSeedRows() {
    // Each row links a parent in F_CODE to a child in F_CODE1: "\" leads to "전체\", which holds
    // "대분류" (10) and "토목" (20), and "대분류" holds "소분류". A child's name must match its own rows'
    // F_CODE exactly, trailing backslash included.
    static const std::vector<SeedRow> rows = {
        {{"F_CODE", "\\", 0}, {"F_SEQ", "", 10}, {"F_CODE1", "전체\\", 0}},
        {{"F_CODE", "전체\\", 0}, {"F_SEQ", "", 10}, {"F_CODE1", "대분류", 0}},
        {{"F_CODE", "전체\\", 0}, {"F_SEQ", "", 20}, {"F_CODE1", "토목", 0}},
        {{"F_CODE", "대분류", 0}, {"F_SEQ", "", 10}, {"F_CODE1", "소분류", 0}},
    };
    return rows;
}

const FieldDef* FindField(const TableDef& def, const std::string& name) {
    // The answer points into def.fields, so it is good only while def lives and its field list is
    // unchanged; do not pass a temporary definition.
    for (const FieldDef& f : def.fields)
        if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
}

} // namespace vyn
