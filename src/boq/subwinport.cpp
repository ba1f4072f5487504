/*
 * Forwards the bill panel's calls to the slots of one port shared by the whole program, so that
 * callers need not test a slot themselves. Actions such as addRecord or dbCall report an empty
 * slot through EngineNotReady, while setJobByCode, close and the open test pass over it in
 * silence. The setters swap the whole port and hand back the old one, which lets a caller restore
 * it afterwards.
 */
#include "boq/subwinport.h"

#include <utility>

#include "boq/engineports.h"

namespace vyn {

namespace {

SubWinPort& Port() {
    // Built on first use, so a port can be installed even during static initialisation.
    static SubWinPort port;
    return port;
}

JungLmeAt& Jung() {
    static JungLmeAt open;
    return open;
}

constexpr const char* kSubWinCaption = "보조화면";
constexpr int kReturnKey = 0x01000004; // Qt::Key_Return

// Calls the slot, or says it is not ready.
void Call(const std::function<void()>& f, const char* caption) {
    if (f)
        f();
    else
        EngineNotReady(caption);
}

} // namespace

SubWinPort SetSubWinPort(SubWinPort port) {
    return std::exchange(Port(), std::move(port));
}

SubWinPort& SubWin() {
    return Port();
}

JungLmeAt SetJungLmeAt(JungLmeAt open) {
    return std::exchange(Jung(), std::move(open));
}

bool SubWinAvailable() {
    // Only initSubWin decides: a port with other slots filled but not this one counts as absent.
    return bool(Port().initSubWin);
}

bool SubWinOpen() {
    return Port().isOpen && Port().isOpen();
}

bool InitSubWin(const std::string& project, const std::string& startKey, int codeClass,
                int callerMode, const std::string& callerTag) {
    if (!Port().initSubWin) {
        EngineNotReady(kSubWinCaption);
        return false;
    }
    return Port().initSubWin(project, startKey, codeClass, callerMode, callerTag);
}

void SubWinSetJobByCode(const std::string& code) {
    if (Port().setJobByCode) Port().setJobByCode(code);
}

void SubWinForwardKey(int key, int modifiers) {
    if (Port().forwardKey)
        Port().forwardKey(key, modifiers);
    else
        EngineNotReady(kSubWinCaption);
}

bool SubWinEnter(const std::string& typed) {
    if (Port().enterTyped) return Port().enterTyped(typed);
    SubWinForwardKey(kReturnKey, 0);
    return true;
}

void SubWinDbCall() {
    Call(Port().dbCall, "DB호출");
}
void SubWinClose() {
    // The open test comes first, so a port without isOpen never gets its close called.
    if (SubWinOpen() && Port().close) Port().close();
}
void SubWinAddRecord() {
    Call(Port().addRecord, kSubWinCaption);
}
void SubWinNextProject() {
    Call(Port().nextProject, kSubWinCaption);
}
void SubWinPrevProject() {
    Call(Port().prevProject, kSubWinCaption);
}
void SubWinFindRecord() {
    Call(Port().findRecord, kSubWinCaption);
}
void SubWinChangeJob() {
    Call(Port().changeJob, kSubWinCaption);
}

bool InitJungLmeAt(TProjInfo& project, const std::string& code) {
    if (!Jung()) {
        EngineNotReady("중기기초자료");
        return false;
    }
    return Jung()(project, code);
}

} // namespace vyn
