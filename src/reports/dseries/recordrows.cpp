#include "reports/dseries/recordrows.h"

#include <algorithm>

#include "core/numfmt.h"
#include "core/vyntable.h"
#include "reports/dseries/comparework.h"

namespace vyn::rpt {

void RecordRows::Add(int page) {
    rows_.push_back({page, {}});
}

void RecordRows::Page(int page) {
    if (!rows_.empty()) rows_.back().page = page;
}

void RecordRows::Set(std::string_view field, Kind kind, std::string text, double number) {
    if (rows_.empty() || field.empty()) return;
    auto& values = rows_.back().values;
    for (Value& v : values)
        if (v.field == field) {
            v = {std::string(field), kind, std::move(text), number};
            return;
        }
    values.push_back({std::string(field), kind, std::move(text), number});
}

void RecordRows::Text(std::string_view field, std::string text) {
    Set(field, Kind::Text, std::move(text), 0);
}

void RecordRows::Number(std::string_view field, double value) {
    Set(field, Kind::Number, {}, value);
}

void RecordRows::Amount(std::string_view field, double value) {
    Set(field, Kind::Amount, GeneralNumberText(value), value);
}

void RecordRows::Drop(int count) {
    rows_.resize(static_cast<size_t>(std::max(Size() - std::max(count, 0), 0)));
}

void FillRestOfPage(CompareRun& run, int& page, int perPage) {
    RecordRows filler;
    while (run.RowInPage % perPage != 0) {
        filler.Add(page);
        ++run.RowInPage;
    }
    filler.Write(run);
    run.RowInPage = 0;
    ++page;
}

int RecordRows::FieldOf(const xbase::Table& t, const std::string& field) {
    if (cachedFor_ != &t) {
        fields_.clear();
        cachedFor_ = &t;
    }
    const auto it = fields_.find(field);
    if (it != fields_.end()) return it->second;
    return fields_[field] = t.FieldIndex(field);
}

void RecordRows::Write(CompareRun& run) {
    xbase::Table& t = run.ReportTable->Data();
    const int pageField = FieldOf(t, "F_PAGE");
    for (const Row& r : rows_) {
        t.Append();
        if (pageField >= 0 && r.page > 0) t.PutInteger(pageField, r.page);
        for (const Value& v : r.values) {
            const int f = FieldOf(t, v.field);
            if (f < 0) continue;
            const char type = t.Field(f).type;
            const bool numeric = type == 'N' || type == 'F';
            if (v.kind == Kind::Text || (v.kind == Kind::Amount && !numeric))
                t.PutString(f, v.text);
            else if (numeric)
                t.PutDouble(f, v.number);
            else
                t.PutString(f, FormatNumMaxDecimals(v.number, 0, 2));
        }
        t.Commit();
    }
    rows_.clear();
}

} // namespace vyn::rpt
