/*
 * Routes requests for the code-entry and add-choice dialogs through one replaceable port, turning
 * an unset slot into a not-ready message and the answer that makes the caller store or add
 * nothing.
 */
#include "boq/uiport.h"

#include <utility>

#include "boq/engineports.h"

namespace vyn {

namespace {

BoqUiPort& Port() {
    static BoqUiPort port;
    return port;
}

} // namespace

BoqUiPort SetBoqUiPort(BoqUiPort port) {
    return std::exchange(Port(), std::move(port));
}

BoqUiPort& UiPort() {
    return Port();
}

EntryResult RunCodeEntry(const CodeEntryRequest& request) {
    if (!Port().codeEntry) {
        EngineNotReady("코드등록");
        return EntryResult::NotStored;
    }
    return Port().codeEntry(request);
}

int RunAddChoice() {
    if (!Port().addChoice) {
        EngineNotReady("입력선택");
        return 0;
    }
    return Port().addChoice();
}

} // namespace vyn
