/*
 * Keeps supplier records and their links to material classes in two tables the caller passes in.
 * ReadSupplierLinks is the base of the link functions: it collects a class's links with their
 * record numbers, and the others work from that list. AddSupplierLink takes the number of a
 * further link from NextUserLinkSeq. CurrentSupplier and the change branch of SaveSupplier use the
 * row the info table stands on, so the caller has to position it first.
 */
#include "pricedb/suppliers.h"

#include <algorithm>

#include "core/utils.h"
#include "core/vyntable.h"

namespace vyn {

namespace {

std::string Pad12(const std::string& s) {
    std::string out = s.substr(0, std::min<size_t>(s.size(), 12));
    out.resize(12, ' ');
    return out;
}

std::string Key(TVynTable& rela) {
    return rela.Data().GetString("F_CODE").substr(0, 12);
}

} // namespace

std::string SupplierClassKey(const std::string& standardCode) {
    return Pad12(standardCode.substr(0, std::min<size_t>(standardCode.size(), 6)));
}

// Leaves rela past the class's last link, so callers go back by recno before they write.
std::vector<TSupplierLink> ReadSupplierLinks(TVynTable& rela, const std::string& classKey) {
    std::vector<TSupplierLink> out;
    if (!rela.Active()) return out;
    rela.SetOrder(1);
    rela.Engine().SeekSoft(classKey);
    // When the class has no links the soft seek lands on a later key or the end, and the loop
    // stops at once. Padding both sides lets keys of different length compare equal.
    for (; !rela.Eof() && Pad12(Key(rela)) == Pad12(classKey); rela.Skip(1))
        out.push_back({Trim(rela.Data().GetString("F_COCODE")),
                       int(rela.Data().GetInteger("F_SEQ")), rela.RecNo()});
    return out;
}

// With links 0, 100 and 110, selecting 100 gives 105 and selecting 110 gives 120. With only 0 and
// 5 the result is 100.
int NextUserLinkSeq(const std::vector<TSupplierLink>& links, const std::string& selectedCode) {
    auto used = [&](int seq) {
        return std::any_of(links.begin(), links.end(),
                           [&](const TSupplierLink& l) { return l.seq == seq; });
    };
    std::vector<int> seqs;
    for (const auto& l : links)
        seqs.push_back(l.seq);
    std::sort(seqs.begin(), seqs.end());
    int after = 99;
    auto sel = std::find_if(links.begin(), links.end(),
                            [&](const TSupplierLink& l) { return l.coCode == Trim(selectedCode); });
    // A selected link numbered 99 or less is no position for a user link, so the new one goes to
    // the end of the class.
    if (sel != links.end() && sel->seq > 99 && !Trim(selectedCode).empty())
        after = sel->seq;
    else if (!seqs.empty())
        after = std::max(99, seqs.back());
    // Directly after `after`: halfway to the next link when there is room.
    auto next = std::upper_bound(seqs.begin(), seqs.end(), after);
    int seq = after < 100 ? 100 : after + 10;
    if (next != seqs.end() && *next <= seq) seq = after + (*next - after) / 2;
    // Between direct neighbours halving yields no new number: for 100 and 101 it gives 100 again,
    // and the search climbs to 102 or the next free one.
    while (seq <= after || used(seq))
        ++seq;
    return seq;
}

LinkResult AddSupplierLink(TVynTable& rela, const std::string& classKey,
                           const std::string& chosenCode, const std::string& selectedCode) {
    if (Trim(chosenCode).empty()) return LinkResult::NoCode;
    std::vector<TSupplierLink> links = ReadSupplierLinks(rela, classKey);
    xbase::Table& t = rela.Data();
    // A blank first link is filled in place, so no second record appears beside the placeholder.
    if (!links.empty() && links.front().coCode.empty()) {
        if (t.Go(links.front().recno) != xbase::Status::Ok) return LinkResult::Failed;
        // The puts are answered at the Commit.
        xbase::Ignore(t.PutDouble("F_SEQ", 0));
        xbase::Ignore(t.PutString("F_COCODE", Trim(chosenCode)));
        return xbase::Done(t.Commit()) ? LinkResult::Added : LinkResult::Failed;
    }
    for (const auto& l : links)
        if (l.coCode == Trim(chosenCode)) return LinkResult::AlreadyLinked;
    int seq = links.empty() ? 0 : NextUserLinkSeq(links, selectedCode);
    if (t.Append() != xbase::Status::Ok) return LinkResult::Failed;
    // The puts are answered at the Commit.
    xbase::Ignore(t.PutString("F_CODE", classKey));
    xbase::Ignore(t.PutDouble("F_SEQ", seq));
    xbase::Ignore(t.PutString("F_COCODE", Trim(chosenCode)));
    return xbase::Done(t.Commit()) ? LinkResult::Added : LinkResult::Failed;
}

// Deletes the first match only; false means either that no such link exists or that the table
// refused a step.
bool DeleteSupplierLink(TVynTable& rela, const std::string& classKey, const std::string& coCode) {
    for (const auto& l : ReadSupplierLinks(rela, classKey))
        if (l.coCode == Trim(coCode)) {
            xbase::Table& t = rela.Data();
            return t.Go(l.recno) == xbase::Status::Ok && t.Delete() == xbase::Status::Ok &&
                   xbase::Done(t.Commit());
        }
    return false;
}

// With links present, the result has one row for each: three links with one supplier missing give
// two filled rows and a blank one. A blank code or an inactive info table counts as missing too.
std::vector<TSupplierRow> RelatedSuppliers(TVynTable& rela, TVynTable& info,
                                           const std::string& classKey) {
    std::vector<TSupplierRow> rows;
    std::vector<TSupplierLink> links = ReadSupplierLinks(rela, classKey);
    if (links.empty()) return {TSupplierRow{}};
    int missing = 0;
    if (info.Active()) info.SetOrder(1);
    for (const auto& l : links) {
        if (!info.Active() || l.coCode.empty() || !info.Engine().SeekExact(Pad12(l.coCode))) {
            ++missing;
            continue;
        }
        xbase::Table& t = info.Data();
        // Values reach TSupplierRow by position and nearly all are strings, so reordering its
        // members would still compile but mix up the columns. TSupplier has a different order.
        rows.push_back({Trim(t.GetString("F_CODE")), TrimRight(t.GetString("F_CONAME")),
                        TrimRight(t.GetString("F_TEL")), TrimRight(t.GetString("F_ADDR")),
                        TrimRight(t.GetString("F_ZIP")), TrimRight(t.GetString("F_FAX")),
                        TrimRight(t.GetString("F_OWNER")), TrimRight(t.GetString("F_BIGO")),
                        info.RecNo()});
    }
    rows.resize(rows.size() + size_t(missing));
    return rows;
}

// Does not move the cursor; an inactive table or one at its end gives a supplier with empty
// fields.
TSupplier CurrentSupplier(TVynTable& info) {
    TSupplier s;
    if (!info.Active() || info.Eof()) return s;
    xbase::Table& t = info.Data();
    s = {TrimRight(t.GetString("F_CODE")),  TrimRight(t.GetString("F_CONAME")),
         TrimRight(t.GetString("F_OWNER")), TrimRight(t.GetString("F_ADDR")),
         TrimRight(t.GetString("F_ZIP")),   TrimRight(t.GetString("F_TEL")),
         TrimRight(t.GetString("F_FAX")),   TrimRight(t.GetString("F_BIGO"))};
    return s;
}

bool SaveSupplier(TVynTable& info, const TSupplier& s, bool add, std::string* message) {
    if (!info.Active()) return false;
    xbase::Table& t = info.Data();
    if (add) {
        info.SetOrder(1);
        // Checked before Append, so a refused code leaves no new record behind.
        if (info.Engine().SeekExact(Pad12(s.code))) {
            if (message) *message = "동일한 코드가 존재합니다.";
            return false;
        }
        if (t.Append() != xbase::Status::Ok) return false;
        xbase::Ignore(t.PutString("F_CODE", s.code)); // answered at the Commit
    } else if (info.Eof()) {
        // A change needs a current row. It does not write F_CODE, so a different s.code has no
        // effect here.
        return false;
    }
    // The puts are answered at the Commit.
    xbase::Ignore(t.PutString("F_CONAME", s.name));
    xbase::Ignore(t.PutString("F_OWNER", s.owner));
    xbase::Ignore(t.PutString("F_ADDR", s.addr));
    xbase::Ignore(t.PutString("F_ZIP", s.zip));
    xbase::Ignore(t.PutString("F_TEL", s.tel));
    xbase::Ignore(t.PutString("F_FAX", s.fax));
    xbase::Ignore(t.PutString("F_BIGO", s.bigo));
    return xbase::Done(t.Commit());
}

} // namespace vyn
