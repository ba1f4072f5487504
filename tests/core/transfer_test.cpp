/*
 * Exercises TransferTableRecords, which appends one table's live records to another of a different
 * structure, along with the memo code functions beside it. Tests that copy records build small
 * source and destination tables in a temporary folder with Make and Row, run the transfer, then
 * compare its result counters, error list and progress calls as well as the rows that arrived.
 * Make has to come before Row, since Row appends to the table that Make left open. The expected
 * values fix the conversion between field types and widths, the widening of equipment codes,
 * facility code lookup, and what remains in the destination after a stop or a refused write.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/catalogcreate.h"
#include "core/transfer.h"
#include "core/vyntable.h"
#include "support/fulldisk.h"
#include "support/testutil.h"
#include "xbase/area.h"
#include "xbase/table.h"

using namespace vyn;
namespace fs = std::filesystem;

namespace {

// Makes folder/name.DBF with the fields and the tags and opens it.
void Make(TVynTable& t, const std::string& folder, const std::string& name,
          std::vector<FieldDef> fields, std::vector<TagDef> tags = {}) {
    // A failed ASSERT returns from this helper alone, not from the test that called it; these
    // macros also need a function returning void.
    ASSERT_TRUE(CreateTableFromDef(folder, name, FoxDriver, {"", fields, tags, {}}));
    ASSERT_TRUE(t.OpenTable(folder, name + ".DBF", "CDX"));
    // Order 1 is the first tag given. A table made without tags is left with no order chosen.
    if (!tags.empty()) ASSERT_TRUE(t.SetOrder(1));
}

// Appends a row: field=value pairs, written as text.
void Row(TVynTable& t, std::vector<std::pair<const char*, std::string>> cells) {
    xbase::Table& d = t.Data();
    ASSERT_TRUE(xbase::Done(d.Append()));
    for (auto& [f, v] : cells) {
        // Looking the field up by name lets a row list any subset of the fields in any order;
        // cells not listed keep what Append put there.
        int i = d.FieldIndex(f);
        ASSERT_GE(i, 0) << f;
        // A memo field's own bytes hold just a pointer into the memo file, so its text has to go
        // through WriteMemo.
        if (d.Field(i).type == 'M')
            ASSERT_TRUE(xbase::Done(d.WriteMemo(i, v)));
        else
            ASSERT_TRUE(xbase::Done(d.PutString(i, v))) << f;
    }
    ASSERT_TRUE(xbase::Done(d.Commit()));
}

// Answers the field's stored bytes with their padding, so a test can tell blank from 0 and see how
// a number was aligned. A memo is answered as its text, and an unknown field as a marker instead
// of an invalid index being used.
std::string Get(xbase::Table& d, const char* field) {
    int i = d.FieldIndex(field);
    if (i < 0) return "<none>";
    if (d.Field(i).type == 'M') {
        std::string m;
        EXPECT_EQ(d.ReadMemo(i, m), xbase::Status::Ok);
        return m;
    }
    return std::string(d.Raw(i));
}

// Keeps the progress calls in one list so that their order can be compared, not just their number.
// The text handed to Advance is left out of the record.
struct Recorder : TransferProgress {
    std::vector<std::string> calls;
    void SetStep(int n) override { calls.push_back("step " + std::to_string(n)); }
    void Advance(int n, const std::string& text) override {
        calls.push_back("advance " + std::to_string(n));
    }
    void CompleteStep() override { calls.push_back("complete"); }
};

} // namespace

// One copy that covers the conversions together. The source has four physical records, one of them
// deleted and one with an unreadable memo, so the read, written and error counts can be told
// apart.
TEST(TransferTest, CopiesFieldByFieldAcrossVersions) {
    vyntest::TempDir dir;
    TVynTable src, dst;
    Make(src, dir.str(), "OLD",
         {{"F_CODE", 'C', 10, 0},
          {"F_SEQ", 'N', 5, 0},
          {"F_CODE1", 'C', 10, 0},
          {"F_NUM", 'N', 10, 2},
          {"F_TXT", 'C', 5, 0},
          {"F_NUMC", 'N', 8, 1},
          {"F_TXTN", 'C', 6, 0},
          {"F_DATE", 'D', 8, 0},
          {"F_FLAG", 'L', 1, 0},
          {"F_GONE", 'C', 5, 0},
          {"F_MEMO", 'M', 10, 0}});
    // F_NEW is put in and F_GONE left out, so later fields sit at other positions than in the
    // source: F_NUM moves from index 3 to 4. The copy therefore has to pair fields by name.
    Make(dst, dir.str(), "NEW",
         {{"F_CODE", 'C', 12, 0},
          {"F_SEQ", 'N', 5, 0},
          {"F_CODE1", 'C', 12, 0},
          {"F_NEW", 'C', 4, 0},
          {"F_NUM", 'N', 12, 3},
          {"F_TXT", 'C', 3, 0},
          {"F_NUMC", 'C', 10, 0},
          {"F_TXTN", 'N', 10, 2},
          {"F_DATE", 'D', 8, 0},
          {"F_FLAG", 'L', 1, 0},
          {"F_MEMO", 'M', 10, 0}});
    Row(src, {{"F_CODE", "A001"},
              {"F_SEQ", "1"},
              {"F_CODE1", "E123456789"},
              {"F_NUM", "12.34"},
              {"F_TXT", "ABCDE"},
              {"F_NUMC", "7.5"},
              {"F_TXTN", "12.5"},
              {"F_DATE", "20240229"},
              {"F_FLAG", "T"},
              {"F_GONE", "x"},
              {"F_MEMO", "X = ~E1~ * MA(E123456789)\r\nY = '~E2~' + ~E1.LA~\r\n\"E1\""}});
    Row(src, {{"F_CODE", "DEL"}});
    // Record 2 is deleted so that it takes a number in the source but must not arrive in the
    // destination.
    ASSERT_TRUE(src.Go(2) && xbase::Done(src.Data().Delete()) && xbase::Done(src.Data().Commit()));
    Row(src, {{"F_CODE", "E1"}});
    Row(src, {{"F_CODE", "B002"}, {"F_SEQ", "2"}, {"F_CODE1", "M001"}, {"F_MEMO", "Z = 1"}});
    // The last memo's pointer leads past the end of the memo file.
    ASSERT_TRUE(src.Go(4));
    // Ten characters fill the pointer field exactly. PutRaw changes the pointer without writing
    // any memo text.
    ASSERT_TRUE(xbase::Done(src.Data().PutRaw(src.Data().FieldIndex("F_MEMO"), "    999999")));
    ASSERT_TRUE(xbase::Done(src.Data().Commit()));

    std::vector<std::string> errors;
    Recorder progress;
    TransferOptions options;
    options.errors = &errors;
    options.progress = &progress;
    TransferResult r = TransferTableRecords(dst, src, "T", options);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.read, 3u);
    EXPECT_EQ(r.written, 3u);
    // The unreadable memo is counted and listed, yet the row is still written and the transfer
    // still succeeds.
    EXPECT_EQ(r.memoErrors, 1u);
    // The key of a detail line: code, Seq and child code as stored.
    std::string key = std::string("B002") + std::string(6, ' ') + " " + "    2" + ", " + "M001" +
                      std::string(6, ' ');
    EXPECT_EQ(errors, std::vector<std::string>{"T " + key + " 변환 에러"});
    // The step size equals the four physical records, the deleted one included, while an advance
    // of 1 comes just three times, once per live record.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"step 4", "advance 0", "advance 1",
                                                        "advance 1", "advance 1", "complete"}));

    xbase::Table& d = dst.Data();
    ASSERT_EQ(d.PhysicalCount(), 3u);
    // Record numbers here are the destination's: with the deleted row left out, source record 3
    // becomes 2 and source record 4 becomes 3. In the first memo, E1 is widened between tildes and
    // in double quotes, while the bare argument of MA and the quoted ~E2~ stay as they were.
    struct Case {
        uint32_t rec;
        const char* field;
        std::string want;
    } cases[] = {
        {1, "F_CODE", "A001        "},
        {1, "F_CODE1", "E00123456789"}, // old equipment code widened
        {1, "F_NUM", "      12.340"},
        {1, "F_TXT", "ABC"},         // cut to the new width
        {1, "F_NUMC", "7.5       "}, // a number into a text field
        {1, "F_TXTN", "     12.50"}, // a text into a number field
        {1, "F_DATE", "20240229"},
        {1, "F_FLAG", "T"},
        {1, "F_NEW", "    "}, // not in the source: blank
        {1, "F_MEMO", "X = ~E001~ * MA(E123456789)\r\nY = '~E2~' + ~E001.LA~\r\n\"E001\""},
        {2, "F_CODE", "E001        "},
        {2, "F_NUM", "            "}, // blank stays blank
        {3, "F_CODE", "B002        "},
        {3, "F_MEMO", ""}, // unreadable: left empty
    };
    for (const Case& c : cases) {
        ASSERT_EQ(d.Go(c.rec), xbase::Status::Ok);
        EXPECT_EQ(Get(d, c.field), c.want) << c.rec << " " << c.field;
    }
}

// An empty source counts as success and makes no progress call at all, not even the first step.
TEST(TransferTest, EmptySourceAndStoppedCopy) {
    vyntest::TempDir dir;
    TVynTable src, dst;
    Make(src, dir.str(), "OLD", {{"F_CODE", 'C', 12, 0}});
    Make(dst, dir.str(), "NEW", {{"F_CODE", 'C', 12, 0}});
    Recorder progress;
    TransferOptions options;
    options.progress = &progress;
    TransferResult r = TransferTableRecords(dst, src, "T", options);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(progress.calls.empty());

    for (const char* code : {"E1", "E2", "E3"})
        Row(src, {{"F_CODE", code}});
    // The hook runs after a record is written and gets the running count from 1. It answers false
    // at 2, so E1 and E2 stay in the destination, E3 is not copied, and the result is not ok.
    options.afterRecord = [](uint32_t n) { return n < 2; };
    r = TransferTableRecords(dst, src, "T", options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.written, 2u);
    // A 12-wide source keeps its codes as they are.
    ASSERT_TRUE(dst.Go(1));
    EXPECT_EQ(dst.Data().GetTrimmed(0), "E1");
}

// A number too wide for its new field is never stored as asterisks that
// read 0, nor dropped unseen: the field stays blank and the error list names
// the table, the row and the field; without an error list the transfer fails.
TEST(TransferTest, NumberTooWideForItsNewFieldIsNamed) {
    vyntest::TempDir dir;
    TVynTable src, dst;
    Make(src, dir.str(), "OLD", {{"F_CODE", 'C', 12, 0}, {"F_MA", 'N', 20, 2}});
    // Width 19 with 6 decimals leaves 12 places before the point. 1200000000000 needs 13 digits,
    // and -150000000000 needs 12 and a sign, so both come to 20 characters; 5 fits.
    Make(dst, dir.str(), "NEW", {{"F_CODE", 'C', 12, 0}, {"F_MA", 'N', 19, 6}});
    Row(src, {{"F_CODE", "A01"}, {"F_MA", "1200000000000"}});
    Row(src, {{"F_CODE", "A02"}, {"F_MA", "5"}});
    Row(src, {{"F_CODE", "A03"}, {"F_MA", "-150000000000"}});

    std::vector<std::string> errors;
    TransferOptions options;
    options.errors = &errors;
    TransferResult r = TransferTableRecords(dst, src, "내역서", options);
    EXPECT_TRUE(r.ok);
    // Rows whose number did not fit are still written and counted; they lose that one value.
    EXPECT_EQ(r.written, 3u);
    EXPECT_EQ(r.numberErrors, 2u);
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "내역서 A01          F_MA[1200000000000.00] 숫자가 필드 폭을 넘습니다.",
                  "내역서 A03          F_MA[-150000000000.00] 숫자가 필드 폭을 넘습니다."}));
    xbase::Table& d = dst.Data();
    for (uint32_t rec : {1u, 3u}) {
        ASSERT_EQ(d.Go(rec), xbase::Status::Ok);
        // Compares raw bytes, since a blank field and one filled with asterisks could not be told
        // apart by their numeric value.
        EXPECT_EQ(Get(d, "F_MA"), std::string(19, ' ')) << rec;
    }
    ASSERT_EQ(d.Go(2), xbase::Status::Ok);
    EXPECT_DOUBLE_EQ(d.GetDouble("F_MA"), 5);

    // A fresh destination and no options: the same two numbers are counted, but with no list to
    // name them in, the result is a failure.
    TVynTable again;
    Make(again, dir.str(), "NEW2", {{"F_CODE", 'C', 12, 0}, {"F_MA", 'N', 19, 6}});
    r = TransferTableRecords(again, src, "내역서");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.numberErrors, 2u);
}

// Follows a code through both maps and the saved old tables, first for resource rows and then for
// detail lines.
TEST(TransferTest, FacilityCodesFromTheMaps) {
    vyntest::TempDir dir;
    std::string f = dir.str();
    TVynTable mapping, mappingL, oldM, oldL;
    Make(mapping, f, "MAPPING", {{"F_MPSCODE", 'C', 12, 0}, {"F_SCODE", 'C', 12, 0}},
         {{"MPSCODE", "F_MPSCODE", ""}});
    Make(mappingL, f, "MAPPINGL", {{"F_LCODE", 'C', 12, 0}, {"F_SCODE", 'C', 12, 0}},
         {{"LCODE", "F_LCODE", ""}});
    Row(mapping, {{"F_MPSCODE", "M001"}, {"F_SCODE", "11111"}});
    Row(mapping, {{"F_MPSCODE", "M002"}, {"F_SCODE", "22222"}});
    Row(mappingL, {{"F_LCODE", "L001"}, {"F_SCODE", "33333"}});
    std::vector<FieldDef> resource = {{"F_CODE", 'C', 10, 0}, {"F_CODE2", 'C', 10, 0}};
    Make(oldM, f, "OLDM", resource, {{"CODE", "F_CODE", ""}});
    Make(oldL, f, "OLDL", resource, {{"CODE", "F_CODE", ""}});
    Row(oldM, {{"F_CODE", "M001"}, {"F_CODE2", "M001"}});
    // M002 is in the map, but its F_CODE2 names another code, so 22222 must not turn up in any
    // row.
    Row(oldM, {{"F_CODE", "M002"}, {"F_CODE2", "X"}});
    Row(oldL, {{"F_CODE", "L001"}, {"F_CODE2", "L001"}});

    TransferOptions options;
    options.addFacilityCodes = true;
    // The options hold plain pointers to the engines of these four tables, which must stay open
    // until the last transfer below has run.
    options.mapping = &mapping.Engine();
    options.mappingL = &mappingL.Engine();
    options.oldMCode = &oldM.Engine();
    options.oldLCode = &oldL.Engine();

    // Resource rows: their own code, when F_CODE2 names the same code.
    TVynTable res;
    Make(res, f, "RES",
         {{"F_CODE", 'C', 12, 0},
          {"F_CODE2", 'C', 12, 0},
          {"F_SCODE", 'C', 12, 0},
          {"F_SCODE1", 'C', 12, 0}});
    options.kind = TransferKind::Resource;
    ASSERT_TRUE(TransferTableRecords(res, oldM, "M", options).ok);
    // Appends to the same destination, so the row from the L table follows the two from the M
    // table as record 3.
    ASSERT_TRUE(TransferTableRecords(res, oldL, "L", options).ok);
    // Detail lines: the child code, checked against the saved old table.
    TVynTable lines, det;
    Make(lines, f, "LINES", {{"F_CODE", 'C', 10, 0}, {"F_CODE1", 'C', 10, 0}});
    // G001 is in neither map and must come out with an empty code.
    for (const char* child : {"M001", "M002", "L001", "G001"})
        Row(lines, {{"F_CODE", "H001"}, {"F_CODE1", child}});
    Make(det, f, "DET", {{"F_CODE", 'C', 12, 0}, {"F_CODE1", 'C', 12, 0}, {"F_SCODE", 'C', 12, 0}});
    options.kind = TransferKind::Detail;
    ASSERT_TRUE(TransferTableRecords(det, lines, "D", options).ok);

    // A null scode1 marks rows of DET, which has no F_SCODE1 field to look at. Detail record 2
    // stays empty because the old row of M002 fails the F_CODE2 check, although the line itself
    // names a mapped code.
    struct Case {
        TVynTable* table;
        uint32_t rec;
        const char* scode;
        const char* scode1;
    } cases[] = {
        {&res, 1, "11111", "11111"}, {&res, 2, "", ""},      {&res, 3, "33333", "33333"},
        {&det, 1, "11111", nullptr}, {&det, 2, "", nullptr}, {&det, 3, "33333", nullptr},
        {&det, 4, "", nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.table->Go(c.rec));
        xbase::Table& d = c.table->Data();
        EXPECT_EQ(d.GetTrimmed(d.FieldIndex("F_SCODE")), c.scode) << c.rec;
        if (c.scode1) EXPECT_EQ(d.GetTrimmed(d.FieldIndex("F_SCODE1")), c.scode1) << c.rec;
    }
}

TEST(TransferTest, MemoCodeRules) {
    // Two zeros go in after the E, so E1 becomes E001 and a ten-character code fills twelve.
    // Surrounding blanks are dropped, and codes with another first letter come back unchanged.
    EXPECT_EQ(WidenEquipmentCode("E1"), "E001");
    EXPECT_EQ(WidenEquipmentCode(" E123456789 "), "E00123456789");
    EXPECT_EQ(WidenEquipmentCode("M123"), "M123");

    // The second entry starts from the result of the first. If replaced text were scanned again,
    // ~E1~ would end as ~E00001~ instead of ~E001~.
    const std::vector<std::pair<std::string, std::string>> map = {{"E1", "E001"},
                                                                  {"E001", "E00001"}};
    struct Case {
        const char* memo;
        const char* want;
    } cases[] = {
        {"A = ~E1~", "A = ~E001~"},
        {"A = ~ e1 .LA~", "A = ~ E001 .LA~"}, // found without regard to case
        {"A = ~E12~ + E1", "A = ~E12~ + E1"}, // longer code, bare name: kept
        {"A = \"E1\"\r\nB = ~E001~", "A = \"E001\"\r\nB = ~E00001~"}, // one pass only
        {"A = '[E1]' + [E1]", "A = '[E001]' + [E1]"},
        {"no reference", "no reference"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceMemoCodes(c.memo, map), c.want) << c.memo;

    // The suffix of E1.LA is dropped and e5 is raised to upper case. E3 inside single quotes, M1
    // with its other letter, and E4 on a line without an assignment are not reported.
    EXPECT_EQ(MemoEquipmentRefs("A = ~E1.LA~ + EQ(E2) + '~E3~' + ~M1~\r\n~E4~\r\nB=TOT(e5)"),
              (std::vector<std::string>{"E1", "E2", "E5"}));
    // A call name is only found where a character begins, never in the second
    // byte of a double-byte one.
    EXPECT_EQ(MemoEquipmentRefs("A = \x81MA(E9) + EQ(E2)"), (std::vector<std::string>{"E2"}));
}

// Each write of the destination's index refused in turn (the record's own
// commit among them): the transfer fails naming the index file and the
// reason, and the destination, opened again, holds exactly the records
// written before the refusal (no blank record of the refused one).
TEST(TransferTest, ARefusedWriteIsNamedAndLeavesNoRow) {
    // Lists the first field of the undeleted records in physical order, so a leftover blank row
    // would show up as an extra empty entry.
    const auto live = [](xbase::Table& d) {
        std::vector<std::string> codes;
        for (uint32_t r = 1; r <= d.PhysicalCount(); ++r)
            if (xbase::Done(d.Go(r)) && !d.Deleted()) codes.push_back(d.GetTrimmed(0));
        return codes;
    };
    int writes = 0;
    // Round 0 refuses nothing and counts the index writes; the rounds after it refuse write 1, 2
    // and so on up to that count. The nth == 0 test lets the first round in while writes is still
    // 0.
    for (int nth = 0; nth == 0 || nth <= writes; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth));
        vyntest::TempDir dir;
        TVynTable src, dst;
        Make(src, dir.str(), "OLD", {{"F_CODE", 'C', 12, 0}});
        // The tag is what gives the destination an index file to write to.
        Make(dst, dir.str(), "NEW", {{"F_CODE", 'C', 12, 0}}, {{"CODE", "F_CODE", ""}});
        for (const char* code : {"C1", "C2", "C3"})
            Row(src, {{"F_CODE", code}});
        // Declared outside the inner block so that the result outlives the refusal, which must
        // have ended before the table is opened again.
        TransferResult r;
        {
            vyntest::FailedWriteFor refuse("NEW.CDX", nth);
            r = TransferTableRecords(dst, src, "T");
            if (nth == 0) writes = refuse.Steps();
            // If the refusal did not strike in this round, there is no failure to examine.
            if (nth > 0 && !refuse.Refused()) continue;
        }
        // Closing and opening again makes the check read what reached the files, not what the open
        // table still held in memory.
        dst.Close();
        ASSERT_TRUE(dst.OpenTable(dir.str(), "NEW.DBF", "CDX"));
        const std::vector<std::string> kept = live(dst.Data());
        if (nth == 0) {
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(kept, (std::vector<std::string>{"C1", "C2", "C3"}));
            continue;
        }
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.fault.find("NEW.CDX"), std::string::npos) << r.fault;
        EXPECT_NE(r.fault.find(xbase::StatusText(xbase::Status::IoError)), std::string::npos);
        // The surviving rows must match the reported count and be the first codes in order: with
        // one record written, exactly C1 remains.
        EXPECT_EQ(kept.size(), r.written);
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i], "C" + std::to_string(i + 1));
    }
    // Without a counted write the loop would end after round 0 and no refusal would have been
    // tested.
    EXPECT_GT(writes, 0);
}
