#pragma once
// What the list builders of listreports.h share: the record writer of the
// report table and the chosen code of a choice list.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"

namespace vyn::rpt {

// The table's records as its current order walks them, stably sorted by
// key(record) (a key of one value keeps that order): an order made in
// memory, so no index is written beside the report or into the source.
template <typename Key> std::vector<uint32_t> RecordsByKey(TVynTable& t, Key key) {
    std::vector<std::pair<decltype(key(t.Data())), uint32_t>> keyed;
    for (t.GoTop(); !t.Eof(); t.Skip())
        keyed.emplace_back(key(t.Data()), t.RecNo());
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> records;
    records.reserve(keyed.size());
    for (const auto& k : keyed)
        records.push_back(k.second);
    return records;
}

inline bool IsNumericField(const xbase::Table& t, int field) {
    const char type = t.Field(field).type;
    return type == 'N' || type == 'F' || type == 'I' || type == 'B' || type == 'Y';
}

// Appends the report table's records one at a time: F_PAGE, fields copied
// by name from a source record, texts and memo lines.
class ListWriter {
public:
    explicit ListWriter(TVynTable& report) : out_(report.Data()) {
        page_ = out_.FieldIndex("F_PAGE");
    }

    bool Begin(int page) {
        RequireRptWrite(out_, out_.Append());
        if (page_ >= 0) PutRptInteger(out_, page_, page);
        ++written_;
        return true;
    }
    // A row the disk cannot take (its memo among it) stops the build
    // (RptWriteFailure): no report goes on without it.
    bool End() {
        RequireRptWrite(out_, out_.Commit());
        return true;
    }
    int Written() const { return written_; }

    // The source's field of the same name, as a number into a number field
    // and as text otherwise; nothing when either side lacks the field.
    void Copy(const xbase::Table& src, std::string_view field) {
        const int from = src.FieldIndex(field), to = out_.FieldIndex(field);
        if (from < 0 || to < 0 || src.Field(from).type == 'M') return;
        const bool numberFrom = IsNumericField(src, from);
        if (IsNumericField(out_, to))
            PutRptNumber(out_, to,
                         numberFrom ? src.GetDouble(from)
                                    : StrToFloatDef0(Trim(src.GetString(from))),
                         src);
        else
            PutRptText(out_, to, numberFrom ? GeneralNumberText(src.GetDouble(from))
                                          : TrimRight(src.GetString(from)));
    }
    // A text into a text or memo field.
    void Text(std::string_view field, const std::string& text) {
        const int to = out_.FieldIndex(field);
        if (to < 0) return;
        if (out_.Field(to).type == 'M')
            RequireRptWrite(out_, out_.WriteMemo(to, text));
        else
            PutRptText(out_, to, text);
    }

private:
    xbase::Table& out_;
    int page_ = -1;
    int written_ = 0;
};

} // namespace vyn::rpt
