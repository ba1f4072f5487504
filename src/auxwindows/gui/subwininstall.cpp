#include "auxwindows/gui/subwininstall.h"

#include <QApplication>
#include <QPointer>

#include "auxwindows/gui/sublmepanel.h"
#include "auxwindows/gui/subvynpanel.h"
#include "auxwindows/gui/subwin.h"
#include "auxwindows/subcopy.h"
#include "auxwindows/subwinrules.h"
#include "boq/subwinport.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "panellayer/mainglobals.h"
#include "platform/gui/typeahead.h"
#include "quantity/sanmemo.h"

namespace vyn {

namespace {

// Callbacks given before the window exists, for the next one.
struct PendingCaller {
    std::function<void()> refocus;
    std::function<void(const std::string&)> picked;
};
PendingCaller& Pending() {
    static PendingCaller p;
    return p;
}

// Creates and binds the window; nullptr when the project is in no slot.
TFM_SubWin* Prepare(const std::string& project, const std::string& startKey, int codeClass,
                    int mode, const std::string& tag) {
    if (SubWinExists) return nullptr;
    auto* w = new TFM_SubWin(QApplication::activeWindow());
    if (!w->InitSubWin(project, startKey, tag, mode, codeClass)) {
        delete w;
        return nullptr;
    }
    w->Refocus = std::move(Pending().refocus);
    w->KeyReceiver = std::move(Pending().picked);
    Pending() = {};
    return w;
}

bool Open(const std::string& project, const std::string& startKey, int codeClass, int mode,
          const std::string& tag) {
    TFM_SubWin* w = Prepare(project, startKey, codeClass, mode, tag);
    if (!w) return false;
    if (TraitsOfMode(mode).modal) {
        w->exec();
        delete w;
        return true;
    }
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // A window beside a cell editor (shown without activating) leaves the
    // keyboard where the code is being typed.
    if (!TraitsOfMode(mode).stayOnTop) GiveKeyboardTo(*w);
    return true;
}

template <class F> void WithWindow(F f) {
    if (TFM_SubWin* w = CurrentSubWin()) f(*w);
}

template <class F> void WithContainer(F f) {
    if (TFM_SubWin* w = CurrentSubWin())
        if (TSubVynPanel* c = w->Container()) f(*c);
}

class MemoPort : public MemoSubWinPort {
public:
    bool IsOpen() const override { return SubWinExists; }
    bool Run(TProjInfo& project, const std::string& startKey, const std::string& tag, int mode,
             int codeClass, SubWinPick& pick) override {
        pick = SubWinPick{};
        TFM_SubWin* w = Prepare(project.Code, startKey, codeClass, mode, tag);
        if (!w) return false;
        w->exec();
        delete w;
        const SubWinState& s = SubState();
        pick.picked = s.SubPicked;
        pick.text = s.SubPickedKey;
        if (s.SubPicked) pick.selectedKeys = SubSelectOrder;
        return true;
    }
};

} // namespace

void InstallAuxWindows() {
    SubWinPort port;
    port.isOpen = [] { return SubWinExists; };
    port.initSubWin = Open;
    port.setJobByCode = [](const std::string& code) {
        WithWindow([&](TFM_SubWin& w) { w.SetJobByCode(code); });
    };
    port.forwardKey = [](int key, int mods) {
        WithWindow([&](TFM_SubWin& w) { w.ForwardKey(key, Qt::KeyboardModifiers(mods)); });
    };
    port.enterTyped = [](const std::string& typed) {
        TFM_SubWin* w = CurrentSubWin();
        return w ? w->EnterFromCaller(typed) : false;
    };
    port.dbCall = [] { WithWindow([](TFM_SubWin& w) { w.DbCall(); }); };
    port.close = [] { WithWindow([](TFM_SubWin& w) { w.CloseWindow(); }); };
    port.addRecord = [] { WithContainer([](TSubVynPanel& c) { c.AddRecord(); }); };
    port.nextProject = [] { WithContainer([](TSubVynPanel& c) { c.NextProject(); }); };
    port.prevProject = [] { WithContainer([](TSubVynPanel& c) { c.PrevProject(); }); };
    port.findRecord = [] { WithContainer([](TSubVynPanel& c) { c.FindRecord(); }); };
    port.changeJob = [] { WithContainer([](TSubVynPanel& c) { c.ChangeJob(); }); };
    port.setCaller = [](std::function<void()> refocus,
                        std::function<void(const std::string&)> picked) {
        if (TFM_SubWin* w = CurrentSubWin()) {
            w->Refocus = std::move(refocus);
            w->KeyReceiver = std::move(picked);
        } else {
            Pending() = {std::move(refocus), std::move(picked)};
        }
    };
    SetSubWinPort(std::move(port));
    InstallSubLmePanel();
    // 후삽입 and 복사하기 copy into the project of the main window's slot.
    SetSubCopyCommand([](bool insertAfter) {
        TProjInfo* caller = ProjSlot(CurrentSlot);
        if (!caller) return;
        const bool done = insertAfter ? RunInsertAfter(*caller, CurrentSlot, SubState())
                                      : RunCopyToProject(*caller, CurrentSlot, SubState());
        if (done) WithWindow([](TFM_SubWin& w) { w.CloseWindow(); });
    });
    static MemoPort memo;
    SetMemoSubWinPort(&memo);
}

} // namespace vyn
