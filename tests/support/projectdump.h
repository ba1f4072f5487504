#pragma once
// A project's tables as text, record by record: what a run stopped anywhere
// is judged by against the state before it and the state after it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalog.h"
#include "core/projinfo.h"
#include "core/utils.h"
#include "core/vyntable.h"

namespace vyntest {

// Every record of the project's `tables` (every open table when empty),
// field by field with its memos and its deletion mark, and the records in
// the order of each table's first index.
inline std::string DumpProjectTables(vyn::TProjInfo& p, std::vector<int> tables = {}) {
    if (tables.empty())
        for (int i = 0; i < vyn::ProjTableCount; ++i)
            tables.push_back(i);
    std::string out;
    for (const int i : tables) {
        vyn::TVynTable& t = p.Table(i);
        if (!t.Active()) continue;
        out += "== " + vyn::ProjectTableBaseName(i) + "\n";
        vyn::xbase::Table& d = t.Data();
        for (uint32_t r = 1; r <= d.PhysicalCount(); ++r) {
            t.Go(r);
            out += d.Deleted() ? "*" : " ";
            for (int f = 0; f < d.FieldCount(); ++f) {
                std::string text;
                if (d.Field(f).type == 'M')
                    EXPECT_EQ(d.ReadMemo(f, text), vyn::xbase::Status::Ok);
                else
                    text = vyn::TrimRight(d.GetString(f));
                out += text + "|";
            }
            out += "\n";
        }
        out += "order:";
        for (t.SetOrder(1), t.GoTop(); !t.Eof(); t.Skip(1))
            out += " " + std::to_string(t.RecNo());
        out += "\n";
    }
    return out;
}

// The fields of every record of `t` (memos left out), read without moving
// the table's place (a window's grid keeps its row).
inline std::string TableInPlace(vyn::TVynTable& t) {
    std::string all;
    if (!t.Active()) return all;
    vyn::xbase::Table& d = t.Data();
    const uint32_t at = t.RecNo();
    const bool atEnd = t.Eof();
    for (uint32_t r = 1; r <= d.PhysicalCount(); ++r) {
        if (!t.Go(r)) all += "unread ";
        all += d.Deleted() ? "*" : " ";
        for (int f = 0; f < d.FieldCount(); ++f)
            if (d.Field(f).type != 'M') all += d.GetString(f) + '|';
        all += '\n';
    }
    // Back where it stood: on its record, or past the last.
    if (!atEnd && !t.Go(at)) all += "place lost\n";
    if (atEnd && t.GoBottom() && !t.Skip(1) && !t.Eof()) all += "place lost\n";
    return all;
}

// The fields of every record of the project's `tables` (TableInPlace).
inline std::string RecordsInPlace(vyn::TProjInfo& p, const std::vector<int>& tables) {
    std::string all;
    for (const int id : tables)
        all += TableInPlace(p.Table(id));
    return all;
}

// "old", "new", or the first line of `now` that is neither (and what follows).
inline std::string DumpFound(const std::string& now, const std::string& old,
                             const std::string& fresh) {
    if (now == old) return "old";
    if (now == fresh) return "new";
    size_t at = 0;
    while (at < now.size() && at < old.size() && now[at] == old[at])
        ++at;
    const size_t from = now.rfind('\n', at);
    return now.substr(from == std::string::npos ? 0 : from + 1, 160);
}

} // namespace vyntest
