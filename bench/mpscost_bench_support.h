#pragma once
// Synthetic MPSCOST rows for the price-database benchmarks.

#include <string>
#include <string_view>

#include "core/vyntable.h"
#include "support/made.h"
#include "xbase/table.h"

namespace vynbench {

// Fills the price entries 1..entries of the record in edit: a packed Page
// (book, region, page, ...) and a price, both drawn from gen.
template <class Gen> void PutRandomPriceEntries(vyn::xbase::Table& t, Gen& gen, int entries) {
    for (int e = 1; e <= entries; ++e) {
        const char raw[8] = {char('A' + gen() % 5),
                             char('a' + gen() % 7),
                             char(gen() % 200 + 1),
                             1,
                             0,
                             0,
                             char(gen() % 200 + 1),
                             0};
        MADE(t.PutRaw(t.FieldIndex("F_PG" + std::to_string(e)), std::string_view(raw, 8)));
        MADE(t.PutDouble(t.FieldIndex("F_CS" + std::to_string(e)), double(gen() % 1000000)));
    }
}

// The user price book "MYBOOK" (price field set 03) and its supplier "C1".
inline void AddUserBookAndSupplier(vyn::TVynTable& info, vyn::TVynTable& suppliers) {
    MADE(info.Data().Append());
    MADE(info.Data().PutString("F_DBNAME", "MYBOOK"));
    MADE(info.Data().PutString("F_DBFLD", "03"));
    MADE(info.Data().Commit());
    MADE(suppliers.Data().Append());
    MADE(suppliers.Data().PutString("F_CODE", "C1"));
    MADE(suppliers.Data().PutString("F_CONAME", "SUPPLIER"));
    MADE(suppliers.Data().Commit());
}

} // namespace vynbench
