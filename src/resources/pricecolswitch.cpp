/*
 * Copies one unit-price column onto another, or clears it, for a list of chosen codes.
 * InitPriceSwitch has to come first, because it stores the project, keys and kind that the other
 * methods read. InitialBoxes then gives the dialog its ticks, and Run asks, picks the price fields
 * and rewrites the rows while holding the table. A row that cannot be written is counted and does
 * not stop the rest.
 */
#include "resources/pricecolswitch.h"

#include <vector>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/tablehold.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"

namespace vyn {

bool PriceSwitch::InitPriceSwitch(TProjInfo& project, const KeyList& keys, const std::string& kind,
                                  bool jlme, const std::string& heading) {
    project_ = &project;
    keys_ = keys;
    kind_ = kind;
    jlme_ = jlme;
    heading_ = heading;
    done_ = false;
    return true;
}

int PriceSwitch::TableIndex() const {
    // The base data goes before the kind: with jlme_ set, even kind "MA" works on JLME.
    if (jlme_) return TblJlme;
    if (kind_ == "MA") return TblMCode;
    if (kind_ == "LA") return TblLCode;
    return TblGCode;
}

PriceSwitch::Boxes PriceSwitch::InitialBoxes() const {
    Boxes b;
    if (kind_ == "MA") {
        b.ma = true;
    } else if (kind_ == "LA") {
        b.la = true;
    } else if (jlme_) {
        b.eq = b.eqEnabled = true;
    } else {
        b.ma = b.la = b.eq = true;
        b.maEnabled = b.laEnabled = b.eqEnabled = true;
    }
    return b;
}

PriceSwitch::Result PriceSwitch::Run(int source, int target, bool ma, bool la, bool eq) {
    if (Ask(MsgKind::Information, "진행하시겠습니까?", MsgButtons::OkCancel, MsgButton::Ok,
            "확인") != MsgButton::Ok)
        return Result::Cancelled;
    std::vector<const char*> parts;
    if (kind_ == "MA") {
        parts = {"F_MA"};
    } else if (kind_ == "LA") {
        parts = {"F_LA"};
    } else {
        if (!ma && !la && !eq) {
            ShowMessage(MsgKind::Warning, "자재,노임,경비 중 하나라도 선택해야 합니다.");
            return Result::Refused;
        }
        if (ma) parts.push_back("F_MA");
        if (la) parts.push_back("F_LA");
        if (eq) parts.push_back("F_EQ");
    }
    done_ = true;
    failed_ = 0;
    if (!project_) return Result::Done;
    TVynTable& table = project_->Table(TableIndex());
    if (!table.Active()) return Result::Done;
    TableHold hold({&table});
    if (!hold.Ok()) return Result::Refused;
    hold.WritesNoMemo(); // prices only
    // Columns count from 0 but field names from 1: source 0 and target 2 read F_MA1 and write
    // F_MA3.
    const std::string to = std::to_string(target + 1);
    const std::string from = std::to_string(source + 1);
    for (const std::string& raw : keys_.items) {
        // A key that is not found or whose row is deleted is passed over without counting as
        // failed.
        if (!SeekExact(table, FitBytes(raw, CodeWidth)) || table.Data().Deleted()) continue;
        xbase::Table& t = table.Data();
        bool ok = true;
        for (const char* part : parts) {
            const double value = source == 3 ? 0.0 : t.GetDouble(std::string(part) + from);
            // Once one part fails, the row's remaining parts are not put, and the row is discarded
            // below.
            ok = ok && xbase::Done(t.PutDouble(std::string(part) + to, value));
        }
        if (!ok || !xbase::Done(t.Commit())) {
            t.Discard();
            ++failed_;
        }
    }
    // Written out before the run counts as done (a failure is told).
    return hold.Release() ? Result::Done : Result::Refused;
}

} // namespace vyn
