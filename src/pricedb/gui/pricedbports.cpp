/*
 * Fills a PriceDbPort with captureless lambdas that adapt its argument lists to the window
 * functions, then hands the finished port to SetPriceDbPort.
 */
#include "pricedb/gui/pricedbports.h"

#include <QApplication>

#include "core/codescheme.h"

#include "pricedb/gui/bulkupdatewin.h"
#include "pricedb/gui/mabookwin.h"
#include "pricedb/gui/madbwin.h"
#include "pricedb/gui/sicodewin.h"
#include "resources/pricedbport.h"

namespace vyn {

void InstallPriceDbWindows() {
    PriceDbPort port;
    // The active window is looked up when the lambda runs, not at installation, so the parent is
    // the window in front at that call; Qt returns null when none is active. A nonzero mode, 1 or
    // -1 alike, arrives as true.
    port.materialDb = [](TProjInfo& p, const KeyList& sel, int mode) {
        return InitMaterialDb(QApplication::activeWindow(), p, sel.items, mode != 0);
    };
    port.labourDb = [](TProjInfo& p, const KeyList& sel, int mode) {
        return InitLabourDb(QApplication::activeWindow(), p, sel.items, mode != 0);
    };
    port.bulkUpdate = [](TProjInfo& p, const KeyList& sel, int tableIndex) {
        return ShowBulkUpdate(QApplication::activeWindow(), p, sel.items, tableIndex);
    };
    // The table index is fixed to TblJlme here, so the caller passes a kind in its place.
    port.bulkUpdateJLme = [](TProjInfo& p, const KeyList& sel, const std::string& kind) {
        return ShowBulkUpdate(QApplication::activeWindow(), p, sel.items, TblJlme, kind);
    };
    port.appliedPriceUpdate = [](TProjInfo& p, const KeyList& sel) {
        return ShowAppliedPriceUpdate(QApplication::activeWindow(), p, sel.items);
    };
    port.facilityCodes = [](TProjInfo& p, const KeyList& sel, int tableIndex) {
        return ShowSICodeCall(QApplication::activeWindow(), p, sel.items, tableIndex);
    };
    port.materialBook = [](TProjInfo& p, uint32_t recNo) {
        return ShowMaterialBook(QApplication::activeWindow(), p, recNo);
    };
    SetPriceDbPort(std::move(port));
}

} // namespace vyn
