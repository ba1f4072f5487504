#include "core/tablehold.h"

#include <algorithm>
#include <utility>

#include "core/projinfo.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "xbase/table.h"

namespace vyn {

namespace {
TableHoldProbe& Probe() {
    static TableHoldProbe probe;
    return probe;
}
} // namespace

TableHoldProbe SetTableHoldProbe(TableHoldProbe probe) {
    return std::exchange(Probe(), std::move(probe));
}

void ProbeTableHold(const std::vector<TVynTable*>& held) {
    if (Probe() && !held.empty()) Probe()(held);
}

TableHold::TableHold(std::initializer_list<TVynTable*> tables, IfLocked ifLocked) {
    Take(std::vector<TVynTable*>(tables), ifLocked);
}

TableHold::TableHold(std::vector<TVynTable*> tables, IfLocked ifLocked) {
    Take(std::move(tables), ifLocked);
}

TableHold::TableHold(TProjInfo& project, std::vector<TVynTable*> more) {
    for (TVynTable& t : project.Tables)
        more.push_back(&t);
    Take(std::move(more), IfLocked::Fail);
}

TableHold::~TableHold() {
    // A run that acts on the answer releases first; here each table's own
    // release tells its failure (TVynTable::Release says so).
    xbase::Ignore(Release());
}

void TableHold::Take(std::vector<TVynTable*> tables, IfLocked ifLocked) {
    std::erase_if(tables, [](TVynTable* t) { return !t || !t->Active(); });
    std::sort(tables.begin(), tables.end(), [](TVynTable* a, TVynTable* b) {
        const std::string pa = a->Data().Path(), pb = b->Data().Path();
        return pa != pb ? pa < pb : a < b;
    });
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    engineHolds_ = ifLocked == IfLocked::RowByRow;
    for (TVynTable* t : tables) {
        const bool alone = !t->Engine().Held();
        if (engineHolds_) {
            if (t->Engine().Hold() != xbase::Status::Ok) continue;
        } else if (!t->Hold()) {
            xbase::Ignore(Release()); // nothing written yet: the refusal is told
            ok_ = false;
            return;
        }
        held_.push_back(t);
        if (alone) alone_.push_back(t);
    }
    ok_ = true;
    ProbeTableHold(held_);
}

void TableHold::LastPass(std::initializer_list<TVynTable*> tables) {
    for (TVynTable* t : held_)
        if (t->Active() && std::find(tables.begin(), tables.end(), t) != tables.end())
            t->Data().LastPass();
}

void TableHold::ReadAhead() {
    for (TVynTable* t : held_)
        if (t->Active()) t->Data().ReadAhead();
}

void TableHold::WritesNoMemo(std::initializer_list<const TVynTable*> except) {
    for (TVynTable* t : alone_)
        if (t->Active() && std::find(except.begin(), except.end(), t) == except.end())
            t->Data().WritesNoMemo();
}

bool TableHold::Wrote() const {
    return std::any_of(held_.begin(), held_.end(),
                       [](TVynTable* t) { return t->Active() && t->Data().RunWrote(); });
}

bool TableHold::Release() {
    bool ok = true;
    // A failure of any of the tables is told with kRunLeftText when the run
    // wrote any of them.
    const bool wrote = Wrote();
    const std::string left = RunLeftLine(wrote);
    xbase::Status together = xbase::Status::Ok;
    if (!engineHolds_) {
        // The tables the run wrote are written out together first (their
        // syncs overlap); each release below then finds its table synced. A
        // table whose sync failed remembers it (xbase::Table::SyncLost): its
        // release fails too and says which file, never syncing it again into
        // a success.
        std::vector<xbase::Table*> last;
        for (TVynTable* t : held_)
            if (t->Active() && t->HeldOnce()) last.push_back(&t->Data());
        if (last.size() > 1) together = xbase::Table::SyncEach(last);
    }
    bool said = false;
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
        TVynTable& t = **it;
        if (engineHolds_) {
            const xbase::Status s = t.Engine().Release();
            if (s != xbase::Status::Ok) {
                ok = false;
                // Held quietly: its failure is told here.
                if (!said)
                    ShowMessage(MsgKind::Error,
                                TableFaultText(t, s) + (t.Engine().IndexFailed() ? "" : left));
                said = true;
            }
        } else if (t.Release(false, wrote) != Standing::Written) {
            ok = false;
            said = true; // told by the table's release
        }
    }
    if (together != xbase::Status::Ok) {
        ok = false;
        if (!said && !held_.empty())
            ShowMessage(MsgKind::Error, TableFaultText(*held_.front(), together) + left);
    }
    held_.clear();
    alone_.clear();
    return ok;
}

} // namespace vyn
