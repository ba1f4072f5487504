// Project check and repair: each old structure rebuilt with its rows kept,
// a rebuild that fails part-way leaving the table whole, list rows made for
// orphaned detail lines, the reports, and the data versions that are only
// reported or handed to a conversion.

#include "projects/checkrepair.h"

#include <algorithm>
#include <fstream>

#include "core/codescheme.h"
#include "panellayer/statusnotice.h"
#include "projects/projrows.h"
#include "projects_fixture.h"
#include "runfailures.h"
#include "xbase/settings.h"

namespace vyntest {
namespace {

using Fields = std::vector<vyn::xbase::FieldDef>;

// Every test starts with a project P1 and works on the files in its folder, dir. The helpers swap
// a current table for an older one and read a field's width back from the file on disk, so the
// tests see what a check really left there.
class CheckRepairTest : public ProjectsTest {
public:
    fs::path dir;
    void SetUp() override {
        ProjectsTest::SetUp();
        AddProject("P1");
        dir = home.path() / "DATA" / "P1";
    }
    // Replaces a table of the project by one of an older structure.
    void MakeOld(int table, const std::function<void(Fields&)>& reshape) {
        // The pattern takes in every extension of the base name, so no companion file of the
        // current table stays beside the older DBF made below.
        const std::string base = vyn::ProjectTableBaseName(table);
        vyn::DeleteFiles((dir / (base + ".*")).string());
        // Starting from the current definition keeps the old table different only in what reshape
        // changes, so a case tests just that difference.
        Fields fields = vyn::XbaseFieldDefs(vyn::ProjectTableDefinition(table)->fields);
        reshape(fields);
        ASSERT_EQ(vyn::xbase::Table::Create((dir / (base + ".DBF")).string(), fields),
                  vyn::xbase::Status::Ok);
    }
    // Gives -2 when the table cannot be opened and -1 when it has no such field. Both are below
    // zero, so neither can pass as a real width in the checks.
    int Width(int table, const char* field) {
        vyn::xbase::Table t;
        const std::string path =
            vyn::FindFileNoCase(dir.string(), vyn::ProjectTableFileName(table));
        if (!vyn::xbase::Done(t.Open(path))) return -2;
        const int i = t.FieldIndex(field);
        return i < 0 ? -1 : t.Field(i).width;
    }
};

// A name that matches no field removes nothing and raises no error, so a mistyped name would leave
// the table current.
void Drop(Fields& f, const char* name) {
    std::erase_if(f, [&](const vyn::xbase::FieldDef& d) { return d.name == name; });
}
// The width is cut to one byte, so it must stay within 255; the cases use 1 and 12.
void Narrow(Fields& f, const char* name, int width) {
    for (auto& d : f)
        if (d.name == name) d.width = uint8_t(width);
}

TEST_F(CheckRepairTest, OldStructuresAreRebuiltWithTheirRows) {
    struct Case {
        int table;
        std::function<void(Fields&)> reshape;
        // Must begin with F_CODE= because the test cuts the code out of this text by position.
        const char* row;   // the row written into the old table
        const char* field; // a field of the current structure and its width
        // A positive number is the exact width wanted after the rebuild. The cases with -3 dropped
        // the field altogether and only ask that it is back with a width above 0.
        int width;
        const char* message;
    };
    const Case cases[] = {
        {vyn::TblNCode2,
         [](Fields& f) {
             // Two missing fields and a narrow one in the same table must all be put right by one
             // check, and the last message holds a single sentence for them.
             Drop(f, "F_INT2");
             Drop(f, "F_INT3");
             Narrow(f, "F_INT4", 1);
         },
         "F_CODE=A01|F_DES=토공", "F_INT4", 2, "내역서 구조를 알맞게 변경하였습니다.\r"},
        {vyn::TblHCode2, [](Fields& f) { Narrow(f, "F_INT4", 1); }, "F_CODE=H01|F_DES=분석",
         "F_INT4", 2, "일위대가 구조를 알맞게 변경하였습니다.\r"},
        {vyn::TblECode2, [](Fields& f) { Drop(f, "F_INT3"); }, "F_CODE=E01|F_DES=장비", "F_INT3",
         -3, "중기사용료 구조를 알맞게 변경하였습니다.\r"},
        {vyn::TblJCode1, [](Fields& f) { Narrow(f, "F_CODE1", 12); },
         "F_CODE=A|F_SEQ=1|F_CODE1=A01", "F_CODE1", 18,
         "총괄집계장 구조를 알맞게 변경하였습니다.\r"},
        {vyn::TblQCode, [](Fields& f) { Drop(f, "F_QUNIT"); }, "F_CODE=Q01|F_DES=터파기", "F_QUNIT",
         -3, "수량산출 데이타 구조를 알맞게 변경하였습니다.\r"},
    };
    for (const Case& c : cases) {
        Reset();
        AddProject("P1");
        MakeOld(c.table, c.reshape);
        const std::string file = vyn::ProjectTableFileName(c.table);
        PutRow(dir, file, c.row, "메모 줄\r\n");
        // Listed after the row is written and before the check, so that the comparison below shows
        // whether the rebuild kept the rows.
        const std::string before = TableRows(dir, file);
        ASSERT_TRUE(vyn::CheckAndRepairProject("P1"));
        EXPECT_EQ(msgs.texts().back(), c.message) << file;
        EXPECT_EQ(TableRows(dir, file), before);
        // F_CODE= is 7 characters long. In "F_CODE=A01|F_DES=토공" the bar is at 10, so 3 characters
        // from position 7 give A01; in the F_CODE=A row the bar is at 8 and the code is A.
        const std::string code = std::string(c.row).substr(7, std::string(c.row).find('|') - 7);
        EXPECT_EQ(RowMemo(dir, file, code), "메모 줄\r\n") << file;
        if (c.width > 0)
            EXPECT_EQ(Width(c.table, c.field), c.width) << file;
        else
            EXPECT_GT(Width(c.table, c.field), 0) << file;
    }
    // A current table is left alone.
    Reset();
    AddProject("P1");
    ASSERT_TRUE(vyn::CheckAndRepairProject("P1"));
    EXPECT_EQ(msgs.texts().back(), "정상적인 데이타 입니다.");
}

// The callback handed to the check answers false at one stage of one table's rebuild, which breaks
// that rebuild there. The table must then keep its rows, memo and old structure, while another old
// table in the same run is still repaired.
TEST_F(CheckRepairTest, AFailedRebuildLeavesTheTableWhole) {
    struct Case {
        int table;
        std::function<void(Fields&)> reshape;
        vyn::RebuildStage stage;
        const char* error;
    };
    // The wording depends on the stage as well as the table: for TblJCode1 a stop at Replacing is
    // told with (1) and a stop at Built with (2).
    const Case cases[] = {
        {vyn::TblNCode2, [](Fields& f) { Narrow(f, "F_INT4", 1); }, vyn::RebuildStage::Copied,
         "내역서를 체크하는데 다른 곳에서 사용중입니다.\r"},
        {vyn::TblJCode1, [](Fields& f) { Narrow(f, "F_CODE1", 12); }, vyn::RebuildStage::Replacing,
         "총괄집계장을 체크하는데 다른 곳에서 사용중입니다.(1)\r"},
        {vyn::TblJCode1, [](Fields& f) { Narrow(f, "F_CODE1", 12); }, vyn::RebuildStage::Built,
         "총괄집계장을 체크하는데 다른 곳에서 사용중입니다.(2)\r"},
        {vyn::TblQCode, [](Fields& f) { Drop(f, "F_QUNIT"); }, vyn::RebuildStage::Copied,
         "수량산출 데이타를 체크하는데 다른 곳에서 사용중입니다.(2)\r"},
    };
    for (const Case& c : cases) {
        Reset();
        AddProject("P1");
        MakeOld(c.table, c.reshape);
        const std::string file = vyn::ProjectTableFileName(c.table);
        PutRow(dir, file, "F_CODE=A01", "첫 메모\r\n");
        PutRow(dir, file, "F_CODE=A02");
        // The list table HCODE2 is old too and is repaired; both reports show.
        MakeOld(vyn::TblHCode2, [](Fields& f) { Narrow(f, "F_INT4", 1); });
        // The callback is compared by base name, without the extension, while the row helpers take
        // the full file name.
        const std::string base = vyn::ProjectTableBaseName(c.table);
        // The check returns true even though one rebuild fails; the failure is told only through
        // the messages.
        ASSERT_TRUE(vyn::CheckAndRepairProject(
            "P1", [&](const std::string& table, vyn::RebuildStage stage, uint32_t) {
                // False comes back only for the case's own table at its own stage, so the rebuild
                // of HCODE2 runs to its end.
                return !(table == base && stage == c.stage);
            }));
        const auto texts = msgs.texts();
        // Stops here when there are fewer than two messages, since size() - 2 is unsigned and
        // would wrap round to a huge index.
        ASSERT_GE(texts.size(), 2u);
        // The finished repair is reported ahead of the failure, whichever table the case breaks.
        EXPECT_EQ(texts[texts.size() - 2], "일위대가 구조를 알맞게 변경하였습니다.\r");
        EXPECT_EQ(texts.back(), c.error);
        EXPECT_EQ(TableRows(dir, file).substr(0, 3), "A01") << file;
        EXPECT_EQ(RowMemo(dir, file, "A01"), "첫 메모\r\n");
        EXPECT_EQ(Width(vyn::TblHCode2, "F_INT4"), 2);
        // Still the old structure: the next check tries again.
        vyn::xbase::Table t;
        ASSERT_TRUE(vyn::xbase::Done(t.Open(vyn::FindFileNoCase(dir.string(), file))));
        // Narrowing a field keeps the number of fields, so only the TblQCode case, which dropped
        // F_QUNIT, is one short of the definition.
        EXPECT_EQ(t.FieldCount(), int(vyn::ProjectTableDefinition(c.table)->fields.size()) -
                                      (c.table == vyn::TblQCode ? 1 : 0));
    }
}

TEST_F(CheckRepairTest, OrphanedLinesGetAListRowAndBlankCodesGo) {
    // Three lines share one code, so they must lead to one list row and not three.
    for (int seq = 1; seq <= 3; ++seq)
        PutRow(dir, "NCODE1.DBF", "F_CODE=A001|F_SEQ=" + std::to_string(seq));
    PutRow(dir, "NCODE1.DBF", "F_CODE=|F_SEQ=9");
    PutRow(dir, "NCODE2.DBF", "F_CODE=|F_DES=빈 코드");
    PutRow(dir, "NCODE2.DBF", "F_CODE=A002|F_DES=있음");
    // A002 already has its list row, so this line must not add a second one.
    PutRow(dir, "NCODE1.DBF", "F_CODE=A002|F_SEQ=1");
    PutRow(dir, "ECODE1.DBF", "F_CODE=E01|F_SEQ=1|F_CODE1=M01");
    ASSERT_TRUE(vyn::CheckAndRepairProject("P1"));
    EXPECT_EQ(msgs.texts().back(), "목록없는 내역의목록을  만들었습니다.\r");
    // A001 was added, A002 is there once and the row with the blank code is gone.
    EXPECT_EQ(TableRows(dir, "NCODE2.DBF"), "A001 A002");
    EXPECT_EQ(TableRows(dir, "NCODE1.DBF"), "A001/1/ A001/2/ A001/3/ A002/1/");
    EXPECT_EQ(TableRows(dir, "ECODE2.DBF"), "E01");
    vyn::TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.string(), "NCODE2.DBF", "CDX"));
    t.SetOrder(1);
    // The exact seek gets the code padded with blanks, and the order has to be set first. The
    // checks below read the fields of the record it lands on.
    ASSERT_TRUE(t.Engine().SeekExact("A001        "));
    vyn::xbase::Table& d = t.Data();
    // The made row gets a quantity of 1, a unit and its two flags, but no description, as the
    // lines give none.
    EXPECT_EQ(d.GetDouble("F_QQTY"), 1.0);
    EXPECT_EQ(vyn::Trim(d.GetString("F_QUNIT")), "식");
    EXPECT_EQ(vyn::Trim(d.GetString("F_TF")), "T");
    EXPECT_EQ(vyn::Trim(d.GetString("F_AUTO")), "Y");
    EXPECT_EQ(vyn::Trim(d.GetString("F_DES")), "");
}

TEST_F(CheckRepairTest, ACheckThatCannotHoldTheTablesSaysSo) {
    PutRow(dir, "NCODE1.DBF", "F_CODE=A001|F_SEQ=1");
    const int savedTimeout = vyn::xbase::EngineSettings().lockTimeoutMs;
    // The engine settings are shared, so the short wait is put back after the check. It keeps the
    // test from waiting the full time on the locked record.
    vyn::xbase::EngineSettings().lockTimeoutMs = 50;
    {
        // Another user has a line of the bill locked.
        vyn::xbase::Table other;
        ASSERT_EQ(other.Open(vyn::FindFileNoCase(dir.string(), "NCODE1.DBF")),
                  vyn::xbase::Status::Ok);
        // The lock lasts as long as this second handle, which goes at the end of the block; that
        // is why the later check can succeed.
        ASSERT_EQ(other.Lock(1), vyn::xbase::Status::Ok);
        ASSERT_TRUE(vyn::CheckAndRepairProject("P1"));
    }
    vyn::xbase::EngineSettings().lockTimeoutMs = savedTimeout;
    const auto texts = msgs.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(),
              "프로젝트의 화일을 다른 곳에서 사용중이어서 목록없는 내역을 검사하지 못했습니다.\r");
    EXPECT_EQ(msgs.shown().back().kind, vyn::MsgKind::Error);
    // All the messages are searched, not just the last, because a check that was held off must not
    // call the data sound at any point.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "정상적인 데이타 입니다."), 0);
    EXPECT_EQ(TableRows(dir, "NCODE2.DBF"), "");
    // Free again, the same check repairs the line.
    ASSERT_TRUE(vyn::CheckAndRepairProject("P1"));
    EXPECT_EQ(msgs.texts().back(), "목록없는 내역의목록을  만들었습니다.\r");
}

TEST_F(CheckRepairTest, OtherVersionsAreReportedOrHandedOn) {
    std::vector<std::string> converted;
    vyn::ProjectConversionPort port;
    // Notes the version and code of each project handed over, so the test can tell a conversion
    // that was asked for from one that was refused.
    port.convertOldProject = [&](const std::string& v, const std::string& code,
                                 const std::string&) {
        converted.push_back(v + ":" + code);
        return true;
    };
    // The port is shared by the program, so the earlier one is kept and put back near the end of
    // the test.
    const vyn::ProjectConversionPort saved = vyn::SetProjectConversionPort(port);
    auto folder = [&](const std::string& name, std::initializer_list<const char*> files) {
        // The files hold a single letter and are no real tables, so these folders are told apart
        // without any valid table data.
        const fs::path f = home.path() / "DATA" / name;
        fs::create_directories(f);
        for (const char* file : files)
            std::ofstream(f / file) << "x";
        Register(name, ".\\DATA\\" + name);
    };
    folder("V3", {"File1.DBF", "File2.DBF", "MCode.DBF", "LCode.DBF", "ECode.DBF", "FILE1.FPT",
                  "FILE2.FPT"});
    folder("V4A", {"VYN4.ZIP"});
    folder("V2A", {"VYN-C.LZH"});
    folder("NONE", {"README.TXT"});
    struct Case {
        const char* code;
        // None means that the case queues no answer, as its message only informs; the V3 question
        // needs a Yes or a No.
        vyn::MsgButton answer;
        const char* text;
    };
    const Case cases[] = {
        {"V3", vyn::MsgButton::No, "Vyn 3.xx버전 프로젝트가 존재합니다.변환/등록하시겠습니까?"},
        {"V3", vyn::MsgButton::Yes, "Vyn 3.xx버전 프로젝트가 존재합니다.변환/등록하시겠습니까?"},
        {"V4A", vyn::MsgButton::None, "압축보관된 프로젝트입니다."},
        {"V2A", vyn::MsgButton::None, "2.xx버전 압축된 프로젝트입니다."},
        {"NONE", vyn::MsgButton::None, "사용할수 없는 프로젝트 입니다."},
    };
    for (const Case& c : cases) {
        if (c.answer != vyn::MsgButton::None) msgs.QueueAnswer(c.answer);
        EXPECT_TRUE(vyn::CheckAndRepairProject(c.code));
        EXPECT_EQ(msgs.texts().back(), c.text);
    }
    // V3 was asked about twice, and only the Yes led to a conversion, so there is one entry.
    EXPECT_EQ(converted, std::vector<std::string>{"3:V3"});
    // Without a conversion the status bar says so.
    vyn::SetProjectConversionPort({});
    msgs.QueueAnswer(vyn::MsgButton::Yes);
    EXPECT_TRUE(vyn::CheckAndRepairProject("V3"));
    EXPECT_EQ(vyn::StatusText(vyn::StatusPanelHint), "프로젝트 변환: 준비 중인 기능입니다.");
    vyn::SetProjectConversionPort(saved);

    // A code that is not registered is the one case in this test where the check returns false.
    EXPECT_FALSE(vyn::CheckAndRepairProject("XX"));
    EXPECT_EQ(
        msgs.texts().back(),
        "이 프로젝트는 프로젝트 관리에 등록이 되어 있지 않습니다.\r\rRefresh 작업을 수행십시오.");
}

} // namespace
} // namespace vyntest

namespace vyntest {
namespace {

// The orphan repair, each of its syncs failed and each write of the bill's
// list refused: the check fails, names the file, never says the lists were
// made or the data is sound, and leaves the lines with none, some or all of
// their list rows (as a kill there would).
class CheckRepairFailures : public InMemoryFolders, public CheckRepairTest {};

TEST_F(CheckRepairFailures, AFailedSyncOrWriteOfTheRepairIsToldAndNotDone) {
    const FailedRun run{
        "check and repair",
        [&] {
            Reset();
            for (int seq = 1; seq <= 2; ++seq)
                PutRow(dir, "NCODE1.DBF", "F_CODE=A001|F_SEQ=" + std::to_string(seq));
            PutRow(dir, "NCODE1.DBF", "F_CODE=|F_SEQ=9");
            PutRow(dir, "NCODE1.DBF", "F_CODE=A003|F_SEQ=1");
            PutRow(dir, "NCODE2.DBF", "F_CODE=A002|F_DES=있음");
            PutRow(dir, "ECODE1.DBF", "F_CODE=E01|F_SEQ=1|F_CODE1=M01");
        },
        [] { return vyn::CheckAndRepairProject("P1"); },
        {"목록없는 내역의목록을  만들었습니다.", "정상적인 데이타 입니다."},
        "NCODE2.DBF",
        1,
        [&]() -> std::string {
            const std::string lists = TableRows(dir, "NCODE2.DBF");
            const std::string lines = TableRows(dir, "NCODE1.DBF");
            const std::string equip = TableRows(dir, "ECODE2.DBF");
            // List rows may appear only in code order: A002 alone, then with A001, then with A003
            // too. A003 without A001 would fail.
            const bool ok =
                (lists == "A002" || lists == "A001 A002" || lists == "A001 A002 A003") &&
                lines.ends_with("A001/1/ A001/2/ A003/1/") && (equip.empty() || equip == "E01");
            // An empty text means the state is acceptable; otherwise the three listings are
            // returned to show what was found.
            return ok ? "" : lists + " | " + lines + " | " + equip;
        }};
    ExpectEveryFailureTold(FailEachSyncAndWrite(run, msgs));
}

} // namespace
} // namespace vyntest
