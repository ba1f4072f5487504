#include "controls/dbgridtable.h"

#include <cstdlib>

#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "xbase/value.h"

namespace vyn {

namespace {

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

std::string Trim(std::string s) {
    s = TrimRight(std::move(s));
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? std::string() : s.substr(i);
}

} // namespace

TVynTableSource::TVynTableSource(TVynTable& table) : table_(table) {
    Refresh();
}

int TVynTableSource::FieldCount() const {
    return table_.Active() ? table_.Data().FieldCount() : 0;
}

std::string TVynTableSource::FieldName(int field) const {
    return table_.Data().Field(field).name;
}

void TVynTableSource::Refresh() {
    count_ = 0;
    currentRow_ = -1;
    anchorRow_ = -1;
    if (!table_.Active()) return;
    xbase::Area& area = table_.Engine();
    uint32_t rec = area.RecNo();
    bool atEnd = area.Eof();
    count_ = area.Count();
    if (count_ == 0) return;
    if (atEnd) {
        MoveTo(0);
    } else {
        // A record that cannot be had again (an edit left pending elsewhere
        // that its commit refuses, a record gone) starts the view at the top.
        uint32_t keyNo = xbase::Done(area.Go(rec)) ? area.KeyNo() : 0;
        if (keyNo == 0) {
            MoveTo(0);
        } else {
            anchorRow_ = int64_t(keyNo) - 1;
            anchorRec_ = rec;
        }
    }
    currentRow_ = anchorRow_;
    currentRec_ = anchorRec_;
}

bool TVynTableSource::MoveTo(int64_t row) {
    if (row < 0 || row >= count_ || !table_.Active()) return false;
    xbase::Area& area = table_.Engine();
    // Start from whichever of top, bottom and the last position is nearest.
    int64_t fromTop = row, fromBottom = count_ - 1 - row;
    int64_t fromAnchor = anchorRow_ >= 0 ? std::llabs(row - anchorRow_) : INT64_MAX;
    int64_t delta;
    xbase::Status s;
    if (fromAnchor <= fromTop && fromAnchor <= fromBottom) {
        s = area.Go(anchorRec_);
        delta = row - anchorRow_;
    } else if (fromTop <= fromBottom) {
        s = area.GoTop();
        delta = row;
    } else {
        s = area.GoBottom();
        delta = row - (count_ - 1);
    }
    if (xbase::Done(s) && delta != 0) s = area.Skip(delta);
    // A move refused (a pending edit's commit, a read) leaves no row there.
    if (!xbase::Done(s) || area.Eof() || area.Bof()) {
        anchorRow_ = -1;
        return false;
    }
    anchorRow_ = row;
    anchorRec_ = area.RecNo();
    return true;
}

void TVynTableSource::BackToCurrent() {
    if (currentRow_ >= 0 && table_.Engine().RecNo() != currentRec_ &&
        !xbase::Done(table_.Engine().Go(currentRec_)))
        currentRow_ = -1; // the current record cannot be had again: none is current
}

std::string TVynTableSource::FieldText(int field) const {
    xbase::Table& t = table_.Data();
    const xbase::FieldInfo& f = t.Field(field);
    switch (f.type) {
    case 'C':
        return TrimRight(t.GetString(field));
    case 'D': {
        xbase::Date d = t.GetDate(field);
        if (d == 0) return std::string();
        int y, m, dd;
        xbase::YmdFromDate(d, y, m, dd);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", y, m, dd);
        return buf;
    }
    case 'L':
        return t.GetLogical(field) ? "T" : "F";
    case 'M': {
        // Only whether a memo is there is shown: one that cannot be read
        // counts as there.
        std::string memo;
        return xbase::Done(t.ReadMemo(field, memo)) && memo.empty() ? "(memo)" : "(MEMO)";
    }
    default:
        return Trim(t.GetString(field));
    }
}

bool TVynTableSource::ReadRow(int64_t row, std::vector<std::string>& fields) {
    fields.clear();
    bool ok = MoveTo(row);
    if (ok) {
        int n = FieldCount();
        fields.reserve(size_t(n));
        for (int i = 0; i < n; ++i)
            fields.push_back(FieldText(i));
    }
    BackToCurrent();
    return ok;
}

void TVynTableSource::GoToRow(int64_t row) {
    if (!MoveTo(row)) {
        BackToCurrent();
        return;
    }
    currentRow_ = row;
    currentRec_ = anchorRec_;
}

bool TVynTableSource::WriteField(int64_t row, int field, const std::string& value) {
    if (field < 0 || field >= FieldCount() || !MoveTo(row)) {
        BackToCurrent();
        return false;
    }
    xbase::Table& t = table_.Data();
    xbase::Status s;
    switch (t.Field(field).type) {
    case 'N':
    case 'F': {
        // Typed numbers may carry thousands separators; an empty cell is 0.
        // Anything else that is no number is refused and the value stays.
        std::string plain;
        for (char c : value)
            if (c != ',') plain += c;
        double number = 0;
        if (!IsBlank(plain) && !ParseNumber(plain, number)) {
            BackToCurrent();
            ShowMessage(MsgKind::Warning,
                        "\"" + value + "\"" + "\r" + "숫자가 아니므로 입력할 수 없습니다.");
            return false;
        }
        // One too wide for its field is refused the same way (the field
        // keeps what it held).
        if (t.PutDouble(field, number) == xbase::Status::Overflow) {
            t.Discard();
            BackToCurrent();
            ShowMessage(MsgKind::Warning, "\"" + value + "\"" + "\r" +
                                              xbase::StatusText(xbase::Status::Overflow));
            return false;
        }
        s = xbase::Status::Ok;
    } break;
    case 'D': {
        std::string digits;
        for (char c : value)
            if (c >= '0' && c <= '9') digits += c;
        s = t.PutDate(field, xbase::DateFromDToS(digits));
        break;
    }
    case 'L':
        s = t.PutLogical(field, !value.empty() && (value[0] == 'T' || value[0] == 't' ||
                                                   value[0] == 'Y' || value[0] == 'y'));
        break;
    case 'M':
        s = t.WriteMemo(field, value);
        break;
    default:
        s = t.PutString(field, value);
        break;
    }
    bool ok = xbase::Done(s) && xbase::Done(t.Commit());
    BackToCurrent();
    return ok;
}

} // namespace vyn
