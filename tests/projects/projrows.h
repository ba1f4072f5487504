#pragma once
// Rows of project tables written and read back as short texts, for the
// tests of the whole-project commands.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/utils.h"
#include "core/vyntable.h"
#include "xbase/table.h"

namespace vyntest {

// Appends a row: "F_CODE=A01|F_SEQ=1|F_CODE1=H01" (values written as text),
// with a memo when given.
inline void PutRow(const std::filesystem::path& dir, const std::string& file,
                   const std::string& fields, const std::string& memo = {}) {
    vyn::TVynTable t;
    ASSERT_TRUE(t.OpenTable(dir.string(), file, "CDX")) << file;
    vyn::xbase::Table& d = t.Data();
    ASSERT_TRUE(vyn::xbase::Done(d.Append()));
    size_t at = 0;
    while (at < fields.size()) {
        size_t bar = fields.find('|', at);
        if (bar == std::string::npos) bar = fields.size();
        const std::string part = fields.substr(at, bar - at);
        const size_t eq = part.find('=');
        ASSERT_NE(eq, std::string::npos) << part;
        ASSERT_TRUE(vyn::xbase::Done(d.PutString(part.substr(0, eq), part.substr(eq + 1))))
            << file << " " << part;
        at = bar + 1;
    }
    if (!memo.empty()) ASSERT_TRUE(vyn::xbase::Done(d.WriteMemo("F_MEMO", memo)));
    ASSERT_TRUE(vyn::xbase::Done(d.Commit()));
}

// The live rows in the order of tag CODE: the trimmed F_CODE, for detail
// tables "code/seq/child".
inline std::string TableRows(const std::filesystem::path& dir, const std::string& file) {
    vyn::TVynTable t;
    if (!t.OpenTable(dir.string(), file, "CDX")) return "(missing)";
    t.SetOrder(1);
    std::string out;
    for (t.GoTop(); !t.Eof(); t.Skip(1)) {
        vyn::xbase::Table& d = t.Data();
        if (d.Deleted()) continue;
        std::string r = vyn::Trim(d.GetString("F_CODE"));
        if (d.FieldIndex("F_SEQ") >= 0 && d.FieldIndex("F_CODE1") >= 0)
            r += "/" + std::to_string(d.GetInteger("F_SEQ")) + "/" +
                 vyn::Trim(d.GetString("F_CODE1"));
        out += (out.empty() ? "" : " ") + r;
    }
    return out;
}

// The memo of the first row whose trimmed F_CODE is the code.
inline std::string RowMemo(const std::filesystem::path& dir, const std::string& file,
                           const std::string& code) {
    vyn::TVynTable t;
    if (!t.OpenTable(dir.string(), file, "CDX")) return "(missing)";
    for (t.GoTop(); !t.Eof(); t.Skip(1))
        if (!t.Data().Deleted() && vyn::Trim(t.Data().GetString("F_CODE")) == code) {
            std::string m;
            EXPECT_EQ(t.Data().ReadMemo("F_MEMO", m), vyn::xbase::Status::Ok);
            return m;
        }
    return "(none)";
}

} // namespace vyntest
