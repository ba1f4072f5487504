/*
 * Keeps the one table of price-database callbacks and sends the panels' commands through it.
 * SetPriceDbPort installs a table; each command hands its entry and caption to the shared Run
 * helper, which calls the entry or, when it is empty, shows the notice and returns false. Until a
 * table is installed the entries are empty, so the commands end in that notice.
 */
#include "resources/pricedbport.h"

#include <utility>

#include "panellayer/statusnotice.h"

namespace vyn {

namespace {

PriceDbPort& Port() {
    // A local static is built on first use, so entries can be installed even during another file's
    // static initialisation.
    static PriceDbPort port;
    return port;
}

template <class F, class... A> bool Run(const F& entry, const char* caption, A&&... args) {
    if (!entry) {
        ShowNotReady(caption);
        return false;
    }
    return entry(std::forward<A>(args)...);
}

} // namespace

const PriceDbPort& ResPriceDbPort() {
    return Port();
}

PriceDbPort SetPriceDbPort(PriceDbPort port) {
    // After the swap the parameter holds the replaced table, which goes back to the caller.
    std::swap(Port(), port);
    return port;
}

bool RunMaterialDb(TProjInfo& project, const KeyList& selection, int mode) {
    return Run(Port().materialDb, CaptionMaterialDb, project, selection, mode);
}
bool RunLabourDb(TProjInfo& project, const KeyList& selection, int mode) {
    return Run(Port().labourDb, CaptionLabourDb, project, selection, mode);
}
bool RunBulkUpdate(TProjInfo& project, const KeyList& selection, int tableIndex) {
    return Run(Port().bulkUpdate, CaptionBulkUpdate, project, selection, tableIndex);
}
bool RunBulkUpdateJLme(TProjInfo& project, const KeyList& selection, const std::string& jlmeKind) {
    return Run(Port().bulkUpdateJLme, CaptionBulkUpdate, project, selection, jlmeKind);
}
bool RunAppliedPriceUpdate(TProjInfo& project, const KeyList& selection) {
    return Run(Port().appliedPriceUpdate, CaptionAppliedPriceUpdate, project, selection);
}
bool RunFacilityCodes(TProjInfo& project, const KeyList& selection, int tableIndex) {
    return Run(Port().facilityCodes, CaptionFacilityCodes, project, selection, tableIndex);
}
bool RunMaterialBook(TProjInfo& project, uint32_t recNo) {
    return Run(Port().materialBook, CaptionMaterialBook, project, recNo);
}

} // namespace vyn
