/*
 * Holds the port functions through which the item engine reaches windows it does not link, and the
 * bookkeeping of an engine run. TEngineRun counts row writes and latches the first failure with
 * its key; ProjectRun holds the tables meanwhile, either all or nothing or as an ordinary hold. A
 * caller checks Ok, writes through TEngineRun, then ends with Finish, or with Fail once a write
 * was refused.
 */
#include "boq/engineports.h"

#include <cstdio>

#include "core/progress.h"
#include "core/projinfo.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"

namespace vyn {

namespace {
ItemEnginePorts& Ports() {
    // Built on first use, so ports can be installed at any point of start-up, static
    // initialisation included.
    static ItemEnginePorts ports;
    return ports;
}
} // namespace

ItemEnginePorts SetItemEnginePorts(ItemEnginePorts ports) {
    ItemEnginePorts old = std::move(Ports());
    Ports() = std::move(ports);
    return old;
}

ItemEnginePorts& EnginePorts() {
    return Ports();
}

void EngineRefresh() {
    if (Ports().refresh) Ports().refresh();
}

void EngineSetRestart(const std::string& source, uint32_t recNo) {
    if (Ports().setRestart) Ports().setRestart(source, recNo);
}

void EngineNotReady(const std::string& caption) {
    if (Ports().notReady)
        Ports().notReady(caption);
    else
        ShowMessage(MsgKind::Information, caption + ": 준비 중인 기능입니다.");
}

bool TEngineRun::Write(const std::string& key, const std::function<bool()>& write) {
    // After a failure neither the gate nor the writer is called again, so Written() stays the
    // count of rows stored before StopKey().
    if (failed_) return false;
    bool ok = !Ports().writeGate || Ports().writeGate();
    if (ok) ok = write();
    if (!ok) {
        failed_ = true;
        stopKey_ = key;
        return false;
    }
    ++written_;
    return true;
}

bool TEngineRun::Write(const std::string& key, TVynTable& table,
                       const std::function<xbase::Status()>& write) {
    xbase::Status s = xbase::Status::Ok;
    if (Write(key, [&] { return xbase::Done(s = write()); })) return true;
    // s is still Ok when the gate refused or the run had failed earlier, so no file is blamed for
    // those.
    if (!xbase::Done(s) && fault_.empty()) fault_ = TableFaultText(table, s);
    return false;
}

void TEngineRun::Fail(const std::string& key, std::string fault) {
    if (failed_) return;
    failed_ = true;
    stopKey_ = key;
    fault_ = std::move(fault);
    // An empty fault means the user has been told; ReportFailure then skips its box but still
    // refreshes.
    told_ = fault_.empty();
}

std::string WriteFailureText(int written, const std::string& key, const std::string& fault) {
    std::string text = "[" + key + "]를 기록하지 못해 작업을 멈췄습니다.\n그 전까지 " +
                       std::to_string(written) + "개의 행이 기록되었습니다.";
    if (!fault.empty()) text += "\n" + fault;
    return text;
}

// Exactly one of whole_ and hold_ is filled, which lets Ok and Finish use hold_ unchecked when
// whole_ is empty.
ProjectRun::ProjectRun(TProjInfo& project, bool whole) {
    if (!whole) {
        hold_.emplace(project);
        return;
    }
    std::vector<TVynTable*> tables;
    for (TVynTable& t : project.Tables)
        tables.push_back(&t);
    whole_.emplace(std::move(tables));
}

ProjectRun::ProjectRun(std::vector<TVynTable*> tables, bool whole) {
    if (whole)
        whole_.emplace(std::move(tables));
    else
        hold_.emplace(std::move(tables));
}

bool ProjectRun::Ok() const {
    return whole_ ? whole_->Ok() : hold_->Ok();
}

bool ProjectRun::Fail(TEngineRun& run) {
    if (!whole_) {
        run.ReportFailure();
        return false;
    }
    // Abandoning comes before the message, because the text depends on whether the tables could be
    // put back.
    const bool back = whole_->Abandon();
    // A failure told where it was met is not told again; what became of the
    // run still is.
    std::string text;
    if (!run.told_)
        text = run.Fault().empty() ? "[" + run.StopKey() + "]를 기록하지 못해 작업을 멈췄습니다."
                                   : run.Fault();
    if (!back) text += (text.empty() ? std::string() : std::string("\r")) + kRunNotBackText;
    if (!text.empty()) ShowMessage(MsgKind::Error, text);
    run.told_ = true;
    EngineRefresh();
    return false;
}

bool ProjectRun::Finish() {
    return whole_ ? whole_->Commit() : hold_->Release();
}

bool ProjectRun::IndexFailed() const {
    return whole_ && whole_->IndexFailed();
}

void ProjectRun::WritesNoMemo() {
    if (hold_) hold_->WritesNoMemo();
}

void TEngineRun::ReportFailure() {
    // An ordinary run's (an all-or-nothing one is said by ProjectRun::Fail):
    // the rows it wrote stand.
    if (!told_)
        ShowMessage(MsgKind::Error,
                    WriteFailureText(written_, stopKey_, fault_) + RunLeftLine(written_ > 0));
    told_ = true;
    EngineRefresh();
}

ProgressScope::~ProgressScope() {
    End();
}

void ProgressScope::Start(int steps, const std::string& caption) {
    ProgressStart(steps, caption);
    open_ = true;
}

void ProgressScope::Step(const std::string& caption) {
    if (open_) ProgressStep(1, caption);
}

void ProgressScope::End() {
    if (open_) ProgressEnd();
    // Cleared so that the destructor does nothing after an explicit End.
    open_ = false;
}

std::string SeqText5(int seq) {
    char buf[16];
    // 42 gives three blanks and "42"; a number of six digits is not cut but runs wider.
    std::snprintf(buf, sizeof buf, "%5d", seq);
    return buf;
}

xbase::Status StoreDelete(TVynTable& table) {
    xbase::Table& t = table.Data();
    xbase::Status s = t.Delete();
    if (xbase::Done(s)) s = t.Commit();
    // A refused delete or commit must not leave the mark pending on the row.
    if (!xbase::Done(s)) t.Discard();
    return s;
}

bool DeleteRow(TVynTable& table) {
    return xbase::Done(StoreDelete(table));
}

bool IsBillCode(const std::string& code) {
    return !code.empty() && std::string_view("ABCD0123456789").find(code[0]) != std::string::npos;
}

} // namespace vyn
