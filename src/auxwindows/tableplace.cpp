/*
 * Lets an operation borrow shared tables: the constructor records each open table's order, record
 * and filter and switches it to order 1, and the destructor undoes this. SeekStartKey places a
 * list in whatever order is current, so it belongs inside such a scope.
 */
#include "auxwindows/tableplace.h"

#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowwindow.h"
#include "xbase/table.h"

namespace vyn {

namespace {

void SetFilterText(TVynTable& t, const std::string& filter) {
    if (filter.empty())
        t.Data().ClearFilter();
    else // nothing is written; a text that does not compile leaves the filter as it was
        xbase::Ignore(t.Data().SetFilter(filter));
}

} // namespace

SharedTablePlace::SharedTablePlace(std::initializer_list<TVynTable*> tables,
                                   const std::string* filter) {
    for (TVynTable* t : tables) {
        if (!t || !t->Active()) continue;
        Saved s{t, t->IndexOrd(), t->RecNo(), t->Data().FilterText(), false};
        if (s.order != 1) t->SetOrder(1);
        // The saved_.empty() test limits the filter to the first open table.
        if (filter && saved_.empty() && s.filter != *filter) {
            s.refilter = true;
            SetFilterText(*t, *filter);
        }
        saved_.push_back(std::move(s));
    }
}

SharedTablePlace::~SharedTablePlace() {
    for (const Saved& s : saved_) {
        // The record goes last, because changing the filter or order can move the current record.
        if (s.refilter) SetFilterText(*s.table, s.filter);
        if (s.table->IndexOrd() != s.order) s.table->SetOrder(s.order);
        if (s.table->RecNo() != s.recNo) s.table->Go(s.recNo);
    }
}

bool SeekStartKey(TVynTable& list, const std::string& key) {
    const std::string k = Trim(key).substr(0, RowCodeWidth);
    if (!k.empty() && list.Engine().Seek(k, false)) return true;
    list.GoTop();
    return false;
}

} // namespace vyn
