#include "reports/dseries/recordrows.h"

#include <algorithm>
#include <cstdint>

#include "core/numfmt.h"
#include "core/vyntable.h"
#include "reports/dseries/comparework.h"
#include "xbase/dbfformat.h"

namespace vyn::rpt {

void PageStamp::Put(xbase::Table& t, int field, int page) {
    if (table_ != &t || field_ != field || page_ != page) {
        table_ = &t;
        field_ = field;
        page_ = page;
        const xbase::FieldInfo& f = t.Field(field);
        raw_ = f.type == 'N' || f.type == 'F';
        if (raw_) {
            bytes_.assign(f.width, ' ');
            xbase::dbf::FormatInteger(page, f.width, f.decimals, bytes_.data()); // asterisks too
        }
    }
    if (raw_)
        t.PutRaw(field, bytes_);
    else
        t.PutInteger(field, page);
}

void RecordRows::Add(int page) {
    if (used_ < rows_.size()) {
        rows_[used_].page = page;
        rows_[used_].count = 0;
    } else {
        rows_.push_back({page, 0, {}});
    }
    ++used_;
}

void RecordRows::Page(int page) {
    if (used_ > 0) rows_[used_ - 1].page = page;
}

int RecordRows::NameOf(std::string_view field) {
    auto& hint = hints_[(reinterpret_cast<uintptr_t>(field.data()) >> 3) % hints_.size()];
    if (hint.first == field.data() && names_[static_cast<size_t>(hint.second)].text == field)
        return hint.second;
    int name = 0;
    while (name < static_cast<int>(names_.size()) &&
           names_[static_cast<size_t>(name)].text != field)
        ++name;
    if (name == static_cast<int>(names_.size())) names_.push_back({std::string(field)});
    hint = {field.data(), name};
    return name;
}

void RecordRows::Set(std::string_view field, Kind kind, std::string text, double number) {
    if (used_ == 0 || field.empty()) return;
    Set(NameOf(field), kind, std::move(text), number);
}

int RecordRows::NameId(std::string_view field) {
    return field.empty() ? -1 : NameOf(field);
}

void RecordRows::Text(int name, std::string text) {
    Set(name, Kind::Text, std::move(text), 0);
}

void RecordRows::Number(int name, double value) {
    Set(name, Kind::Number, {}, value);
}

void RecordRows::Set(int name, Kind kind, std::string text, double number) {
    if (used_ == 0 || name < 0) return;
    Row& row = rows_[used_ - 1];
    size_t i = 0;
    while (i < row.count && row.values[i].name != name)
        ++i;
    if (i == row.values.size()) row.values.emplace_back();
    Value& v = row.values[i];
    v.name = name;
    v.kind = kind;
    v.text = std::move(text);
    v.number = number;
    if (i == row.count) ++row.count;
}

void RecordRows::Text(std::string_view field, std::string text) {
    Set(field, Kind::Text, std::move(text), 0);
}

void RecordRows::Number(std::string_view field, double value) {
    Set(field, Kind::Number, {}, value);
}

void RecordRows::Amount(std::string_view field, double value) {
    Set(field, Kind::Amount, {}, value);
}

void RecordRows::Drop(int count) {
    used_ = static_cast<size_t>(std::max(Size() - std::max(count, 0), 0));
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

const RecordRows::Name& RecordRows::Resolved(const xbase::Table& t, int name) {
    if (cachedFor_ != &t) {
        for (Name& n : names_)
            n.field = -2;
        cachedFor_ = &t;
    }
    Name& n = names_[static_cast<size_t>(name)];
    if (n.field == -2) {
        n.field = t.FieldIndex(n.text);
        const char type = n.field >= 0 ? t.Field(n.field).type : ' ';
        n.numeric = type == 'N' || type == 'F';
    }
    return n;
}

void RecordRows::Write(CompareRun& run) {
    xbase::Table& t = run.ReportTable->Data();
    if (pageName_ < 0) pageName_ = NameOf("F_PAGE");
    const int pageField = Resolved(t, pageName_).field;
    for (size_t k = 0; k < used_; ++k) {
        const Row& r = rows_[k];
        t.Append();
        run.PageStarts.Note(r.page, t.RecNo());
        if (pageField >= 0 && r.page > 0) page_.Put(t, pageField, r.page);
        for (size_t i = 0; i < r.count; ++i) {
            const Value& v = r.values[i];
            const Name& n = Resolved(t, v.name);
            if (n.field < 0) continue;
            if (v.kind == Kind::Text)
                t.PutString(n.field, v.text);
            else if (v.kind == Kind::Amount && !n.numeric)
                t.PutString(n.field, GeneralNumberText(v.number));
            else if (n.numeric)
                t.PutDouble(n.field, v.number);
            else
                t.PutString(n.field, FormatNumMaxDecimals(v.number, 0, 2));
        }
        t.Commit();
    }
    used_ = 0;
}

} // namespace vyn::rpt
