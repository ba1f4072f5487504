// Every entry writer (saved work macros, formula, list-item and price entry)
// holds its limits and says when the write fails, leaving no row behind.

#include <functional>

#include "common_fixture.h"
#include "core/codescheme.h"
#include "core/memorefs.h"
#include "core/startup.h"
#include "panellayer/codeentry.h"
#include "panellayer/macrocatalog.h"
#include "support/failingwrites.h"

namespace vyntest {
namespace {

using namespace vyn;

class EntryWriteTest : public CommonFixture {};

TEST_F(EntryWriteTest, WritersRefuseAndReportAlike) {
    TProjInfo& p = AddProject("P1");
    // The four writers are wrapped in one signature, code and text in and success out, so a single
    // loop can run them all. Only this one uses the text.
    auto saveMacro = [](const std::string& code, const std::string& text) {
        return SaveUserMacro(code, "note", "", text) == UserMacroSave::Saved;
    };
    auto enterFormula = [](const std::string& code, const std::string&) {
        if (!InitFormulaInputNew("")) return false;
        CodeEntryForm f = ShowFormulaInput();
        f.code = code;
        f.des = "new";
        const bool done = FormulaInputOk(f).done;
        // Close is called whether or not the entry was accepted, so a failing case leaves no open
        // entry for the next one.
        FormulaInputClose();
        return done;
    };
    auto enterItem = [&p](const std::string& code, const std::string&) {
        if (!InitCodeInput(p, ClassH, "")) return false;
        CodeEntryForm f = ShowCodeInput();
        f.code = code;
        const bool done = CodeInputOk(f).done;
        // Success also requires the new code to be published, trimmed of its padding.
        return done && Trim(CodeInputNewCode) == code;
    };
    auto enterPrice = [&p](const std::string& code, const std::string&) {
        if (!InitPriceInputNew(p, ClassH, "M", "")) return false;
        CodeEntryForm f = ShowPriceInput();
        f.code = code;
        const bool done = PriceInputOk(f).done;
        PriceInputClose();
        return done;
    };
    // One byte above the limit, the smallest text that must be refused.
    const std::string tooLong(MemoMaxLength + 1, 'x');
    // told with the table and why (the commit the index side refused)
    const auto failed = [](TVynTable& t) {
        return "자료를 저장하지 못했습니다.\r" + TableFaultText(t, xbase::Status::LockFailed);
    };
    // The table is held by reference, so the loop counts rows in the same table the writer uses.
    // An empty message list stands for a silent success.
    struct Case {
        const char* what;
        std::function<bool(const std::string&, const std::string&)> write;
        TVynTable& table;
        std::string code, text;
        bool failWrite;
        std::vector<std::string> messages;
    } cases[] = {
        {"macro", saveMacro, FormulaTable, "A1", "LA = 1", false, {"저장되었습니다."}},
        {"macro too long",
         saveMacro,
         FormulaTable,
         "A2",
         tooLong,
         false,
         {"공식 내용이 너무 깁니다. (최대 65,518바이트)"}},
        {"macro failing", saveMacro, FormulaTable, "A3", "LA = 1", true, {failed(FormulaTable)}},
        {"formula", enterFormula, FormulaTable, "F7", "", false, {}},
        {"formula failing", enterFormula, FormulaTable, "F8", "", true, {failed(FormulaTable)}},
        {"item", enterItem, p.Table(TblHCode2), "H7", "", false, {}},
        {"item failing", enterItem, p.Table(TblHCode2), "H8", "", true, {failed(p.Table(TblHCode2))}},
        {"price", enterPrice, p.Table(TblMCode), "M7", "", false, {}},
        {"price failing", enterPrice, p.Table(TblMCode), "M8", "", true, {failed(p.Table(TblMCode))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessages local;
        xbase::Table& t = c.table.Data();
        // Counts the rows not marked deleted, because a failed entry may leave its appended record
        // behind with the mark set. It moves the current record.
        auto live = [&t] {
            uint32_t n = 0;
            for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
                n += xbase::Done(t.Go(r)) && !t.Deleted() ? 1 : 0;
            return n;
        };
        // Taken anew for each case, since rows saved by earlier cases stay in the same tables.
        const uint32_t before = live();
        bool ok = false;
        {
            // the append goes through, the row's write does not
            FailingWrites failing(t, c.failWrite ? std::set<int>{2} : std::set<int>{});
            // The failure is in force only within this block, so the counting afterwards works on
            // a table that writes normally again.
            ok = c.write(c.code, c.text);
        }
        // Success is derived from the expected messages: none at all, or the saved notice first.
        // Any other text means a refusal.
        EXPECT_EQ(ok, c.messages.empty() || c.messages[0] == "저장되었습니다.");
        EXPECT_EQ(local.texts(), c.messages);
        c.table.GoTop(); // any pending change would be stored by now
        EXPECT_EQ(live(), before + (ok ? 1 : 0));
    }
}

} // namespace
} // namespace vyntest
