/*
 * Manages the user's own price books, each tied to a numbered column of a price table, and reads
 * the class tree and class names used for browsing materials. A two-digit number links a register
 * row to its prices: the book holding "03" in F_DBFLD keeps its prices in F_CS03. Adding a book
 * takes the lowest free number, and deleting one clears that column. The functions keep no state
 * of their own but move the cursor of the tables passed in, so a caller that needs its row must
 * note it first.
 */
#include "pricedb/userbooks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/badinput.h"
#include "core/rowwrite.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/rowcommit.h"
#include "platform/msgbox.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

// Pads to two digits, 3 to "03" and 10 to "10", the form in which the number ends a field name.
std::string Two(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

} // namespace

bool StoreUserBookPrice(TVynTable& prices, const std::string& column, const std::string& text) {
    if (!prices.Active() || prices.Eof()) return false;
    const std::string plain = ReplaceAll(Trim(text), ",", "");
    char* end = nullptr;
    const double v = std::strtod(plain.c_str(), &end);
    // The empty test is needed because strtod stops at once on "" and would let it through as 0.
    // "1,250" arrives here as 1250, "12a" is refused at the "a", and "inf" or an overflowing
    // number is caught by isfinite.
    if (plain.empty() || *end != '\0' || !std::isfinite(v)) {
        ShowMessage(MsgKind::Warning, "단가란은 숫지만 입력가능합니다.");
        return false;
    }
    xbase::Table& u = prices.Data();
    const xbase::Status s = u.PutDouble("F_CS" + column, v);
    if (s == xbase::Status::Overflow) {
        // Drops the pending edit before the message, so the row no longer carries the refused
        // price.
        u.Discard();
        ShowBadInput(Trim(text), true);
        return false;
    }
    // A put refused (the row locked elsewhere, unreadable) is answered by
    // the commit: told with the file and the reason.
    const xbase::Status c = xbase::Done(s) ? u.Commit() : s;
    if (xbase::Done(c)) return true;
    u.Discard();
    ShowMessage(MsgKind::Error, "자료를 저장하지 못했습니다.\r" + TableFaultText(prices, c));
    return false;
}

std::string NextFreeBookColumn(TVynTable& books) {
    // Indexed by the book number itself; slot 0 stays unused.
    bool used[kMaxUserBooks + 1] = {};
    if (books.Active()) {
        xbase::Table& t = books.Data();
        for (uint32_t r = 1; r <= t.PhysicalCount(); ++r) {
            if (t.Go(r) != xbase::Status::Ok || t.Deleted()) continue;
            // Blank or non-numeric text gives 0, which the range test drops; the same test keeps a
            // stray number from writing outside the array.
            int n = int(std::atoi(Trim(t.GetString("F_DBFLD")).c_str()));
            if (n >= 1 && n <= kMaxUserBooks) used[n] = true;
        }
    }
    // With 1, 2 and 4 taken the answer is "03": a gap left by a deleted book is filled before
    // higher numbers are used.
    for (int n = 1; n <= kMaxUserBooks; ++n)
        if (!used[n]) return Two(n);
    return "";
}

bool AddUserBook(TVynTable& books) {
    std::string column = NextFreeBookColumn(books);
    if (column.empty()) {
        ShowMessage(MsgKind::Warning, "사용자 DB는 10개까지 사용하실수 있습니다.");
        return false;
    }
    // Only the column is written, so the new row has no F_DBNAME yet. Until it gets a name
    // LoadUserBooks leaves it out, and deletes it when called with `dropBlank`.
    xbase::Table& t = books.Data();
    xbase::Status s = t.Append();
    const bool appended = xbase::Done(s);
    if (appended) {
        xbase::Ignore(t.PutString("F_DBFLD", column)); // answered at the Commit
        s = t.Commit();
    }
    if (xbase::Done(s)) return true;
    // `appended` tells the clean-up whether a row was added at all or the append itself was
    // refused.
    DropFailedRow(t, appended);
    ShowMessage(MsgKind::Error, TableFaultText(books, s));
    return false;
}

bool DeleteUserBook(TVynTable& books, TVynTable& prices, bool material) {
    if (!books.Active() || books.Eof() || books.Data().Count() == 0) return false;
    // The book goes with its column or not at all.
    TableHold hold({&books, &prices});
    if (!hold.Ok()) return false;
    hold.WritesNoMemo(); // a row deleted, a price column cleared
    // Read before the delete, while the cursor still stands on the book's row; the number is
    // needed afterwards to name the price fields.
    std::string column = Trim(books.Data().GetString("F_DBFLD"));
    if (!DeleteRowOrTell(books)) return false;
    if (column.empty() || !prices.Active()) return true;
    xbase::Table& p = prices.Data();
    // The loop moves the cursor through the whole price table, so the current record is noted for
    // the return.
    uint32_t at = p.RecNo();
    for (uint32_t r = 1; r <= p.PhysicalCount(); ++r) {
        // Goes by physical record number; deleted rows are passed over and keep their old values.
        if (p.Go(r) != xbase::Status::Ok || p.Deleted()) continue;
        // The puts are answered at the Commit.
        xbase::Ignore(p.PutDouble("F_CS" + column, 0));
        // Labour books have just the price field to clear. NextFreeBookColumn can give this number
        // to a later book, which would otherwise start with the old book's contents.
        if (material) {
            xbase::Ignore(p.PutString("F_CO" + column, ""));
            xbase::Ignore(p.PutString("F_UN" + column, ""));
        }
        if (!CommitRowOrTell(prices)) return false;
    }
    xbase::Ignore(p.Go(at)); // back where the window stood: nothing written
    // Written out before the book is said gone; a failure is told there.
    return hold.Release();
}

std::vector<TUserBook> LoadUserBooks(TVynTable& books, bool dropBlank) {
    std::vector<TUserBook> out;
    if (!books.Active()) return out;
    for (bool ok = books.GoTop(); ok && !books.Eof(); ok = books.Skip(1)) {
        xbase::Table& t = books.Data();
        std::string name = TrimRight(t.GetString("F_DBNAME"));
        std::string column = Trim(t.GetString("F_DBFLD"));
        if (name.empty() || column.empty()) {
            // A row lacking either its name or its column is dropped here. It stays out of the
            // result even when the deletion is refused.
            if (dropBlank) DeleteRowOrTell(books);
            continue;
        }
        out.push_back({name, column});
    }
    return out;
}

std::vector<TMpsClass> ReadMpsClassTree(TVynTable& classes) {
    std::vector<TMpsClass> top;
    if (!classes.Active()) return top;
    std::vector<TMpsClass> all;
    for (bool ok = classes.GoTop(); ok && !classes.Eof(); ok = classes.Skip(1)) {
        xbase::Table& t = classes.Data();
        // F_FCODE and F_TCODE are optional in the table and become empty text when absent.
        all.push_back({Trim(t.GetString("F_CODE")),
                       TrimRight(t.GetString("F_DES")),
                       t.FieldIndex("F_FCODE") >= 0 ? Trim(t.GetString("F_FCODE")) : "",
                       t.FieldIndex("F_TCODE") >= 0 ? Trim(t.GetString("F_TCODE")) : "",
                       {}});
    }
    // One sort serves both levels, since the top classes and their children are picked by walking
    // `all` in order.
    std::sort(all.begin(), all.end(),
              [](const TMpsClass& a, const TMpsClass& b) { return a.code < b.code; });
    for (const TMpsClass& c : all) {
        if (c.code.rfind("..", 0) != 0) continue;
        TMpsClass node = c;
        // The prefix keeps one of the two dots: "..A1" gives ".A1", which takes in ".A10" and
        // ".A15". A code shorter than four characters uses all that follows its first dot.
        std::string prefix = c.code.size() >= 4 ? c.code.substr(1, 3) : c.code.substr(1);
        for (const TMpsClass& child : all)
            if (child.code.rfind("..", 0) != 0 && child.code.rfind(prefix, 0) == 0)
                node.children.push_back(child);
        top.push_back(node);
    }
    return top;
}

std::vector<TMpsClassName> ReadClassNames(TVynTable& names, const TMpsClass& second) {
    std::vector<TMpsClassName> out;
    if (!names.Active()) return out;
    // Drops the leading character and keeps up to five more, so "M10100" becomes "10100" and can
    // be compared with F_CODE.
    std::string from = second.fcode.size() > 1 ? second.fcode.substr(1, 5) : second.fcode;
    std::string to = second.tcode.size() > 1 ? second.tcode.substr(1, 5) : second.tcode;
    for (bool ok = names.GoTop(); ok && !names.Eof(); ok = names.Skip(1)) {
        std::string code = Trim(names.Data().GetString("F_CODE"));
        // Compared as text with both ends included: "10100" to "10199" takes "10150", but also
        // refuses "101995", which sorts after the upper end.
        if (code >= from && code <= to)
            out.push_back({code, TrimRight(names.Data().GetString("F_DES"))});
    }
    std::sort(out.begin(), out.end(),
              [](const TMpsClassName& a, const TMpsClassName& b) { return a.code < b.code; });
    return out;
}

std::string MaterialPrefixOfClass(const std::string& cdmkCode) {
    // Trimmed first so that leading blanks don't use up the five places; a shorter code gives a
    // shorter prefix.
    std::string digits = Trim(cdmkCode).substr(0, 5);
    return "M" + digits;
}

std::string ContainsFilter(const std::string& word, const std::vector<std::string>& fields) {
    // Quoted once, ahead of the loop, so that the word's own characters can't end the text value
    // early. For fields F_DES and F_STD and quoted word W the result is
    // (at(W,F_DES)>0).or.(at(W,F_STD)>0); no fields give an empty filter.
    const std::string literal = xbase::QuoteLiteral(word);
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i)
        out += (i ? ".or." : "") + std::string("(at(") + literal + "," + fields[i] + ")>0)";
    return out;
}

} // namespace vyn
