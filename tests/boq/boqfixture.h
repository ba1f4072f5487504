#pragma once
// A fixture project for the bill panel tests and the benchmark: a project
// folder made by CreateProjectTables, filled with list items and detail lines
// of one job while the tables are held alone, then opened in a TProjInfo.

#include "support/made.h"
#include <string>
#include <vector>

#include "core/catalogcreate.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/vyntable.h"

namespace boqtest {

struct Line {
    int seq = 0;
    std::string child; // F_CODE1
    std::string des;
    double ma0 = 0, la0 = 0, ma = 0, la = 0, qty = 0;
    std::string sos, unit;
};

struct Item {
    std::string code;
    std::string des;
    std::vector<Line> lines;
    double ma = 0, la = 0;
    std::string proj; // F_PROJ
};

// "A0001" ... by number.
inline std::string ItemCode(int n, const char* prefix = "A") {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, n);
    return buf;
}

// Writes the items of one job (detail table index, list table index) into the
// project folder, the tables held alone, records committed in order.
inline bool WriteJob(const std::string& folder, int detailIndex, int listIndex,
                     const std::vector<Item>& items) {
    vyn::TVynTable list, detail;
    list.SetExclusive(true);
    detail.SetExclusive(true);
    if (!list.OpenTable(folder, vyn::TableFileName(listIndex) + ".DBF", "CDX")) return false;
    if (!detail.OpenTable(folder, vyn::TableFileName(detailIndex) + ".DBF", "CDX")) return false;
    for (const Item& it : items) {
        auto& t = list.Data();
        MADE(t.Append());
        MADE(t.PutString("F_CODE", it.code));
        MADE(t.PutString("F_DES", it.des.empty() ? "ITEM " + it.code : it.des));
        MADE(t.PutDouble("F_QQTY", 1));
        MADE(t.PutDouble("F_MA", it.ma));
        MADE(t.PutDouble("F_LA", it.la));
        MADE(t.PutString("F_PROJ", it.proj));
        MADE(t.Commit());
        for (const Line& l : it.lines) {
            auto& d = detail.Data();
            MADE(d.Append());
            MADE(d.PutString("F_CODE", it.code));
            MADE(d.PutInteger("F_SEQ", l.seq));
            MADE(d.PutString("F_CODE1", l.child));
            MADE(d.PutString("F_DES", l.des.empty() ? "LINE " + std::to_string(l.seq) : l.des));
            MADE(d.PutDouble("F_MA0", l.ma0));
            MADE(d.PutDouble("F_LA0", l.la0));
            MADE(d.PutDouble("F_MA", l.ma));
            MADE(d.PutDouble("F_LA", l.la));
            MADE(d.PutDouble("F_QQTY", l.qty));
            MADE(d.PutString("F_SOS", l.sos));
            MADE(d.PutString("F_QUNIT", l.unit));
            MADE(d.Commit());
        }
    }
    list.Close();
    detail.Close();
    return true;
}

// A project in `folder` with the bill job filled, opened in `proj`.
inline bool MakeProject(vyn::TProjInfo& proj, const std::string& folder,
                        const std::vector<Item>& bill) {
    if (!vyn::CreateProjectTables(folder, vyn::FoxDriver)) return false;
    if (!WriteJob(folder, vyn::TblNCode1, vyn::TblNCode2, bill)) return false;
    proj.Code = "TEST";
    proj.SetProjPath(folder);
    return proj.Open(true);
}

// `count` items with 0..maxLines lines each, chosen by a simple generator.
inline std::vector<Item> MakeItems(int count, int maxLines, unsigned seed) {
    std::vector<Item> items;
    unsigned x = seed;
    for (int i = 1; i <= count; ++i) {
        Item it;
        it.code = ItemCode(i * 10);
        x = x * 1103515245u + 12345u;
        int lines = maxLines ? int((x >> 16) % unsigned(maxLines + 1)) : 0;
        for (int s = 1; s <= lines; ++s)
            it.lines.push_back({s * 10, "M" + std::to_string(s), "", 0, 0, 0, 0, 0, "", ""});
        items.push_back(std::move(it));
    }
    return items;
}

} // namespace boqtest
