/*
 * Installs the item engine's GUI callbacks in one call, and through InstallBoqUi the bill panel's
 * dialogs too.
 */
#include "boq/gui/engineguiports.h"

#include <QApplication>

#include "boq/engineports.h"
#include "boq/gui/boquiport.h"
#include "boq/gui/naepanel.h"
#include "panellayer/gui/copyconfirm.h"
#include "panellayer/statusnotice.h"

namespace vyn {

void InstallItemEngineGui(std::function<void()> refresh) {
    // Working on a copy of the current ports preserves the entries not replaced below.
    ItemEnginePorts ports = EnginePorts();
    ports.copyConfirm = [] { return AskCopyConfirm(QApplication::activeWindow()); };
    ports.notReady = [](const std::string& caption) { ShowNotReady(caption); };
    // Only records where the next reload should start; it reloads nothing itself.
    ports.setRestart = [](const std::string& source, uint32_t recNo) {
        ReloadSource = source;
        ReloadRecNo = recNo;
    };
    ports.refresh = std::move(refresh);
    SetItemEnginePorts(std::move(ports));
    InstallBoqUi(); // the code-entry dialogs and the add choice
}

} // namespace vyn
