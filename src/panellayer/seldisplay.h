#pragma once
// The list-selection dialog's model: its results, SAVEOPTION.INI [SELECT],
// the switches "전  체", "호  표", "산  근", its rewrite of find expressions
// and the operations that collect codes for the code tables.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vyn {

class TProjInfo;

// Set by the caller before the dialog is shown.
extern TProjInfo* SelProject;
extern std::string SelKind;
extern std::vector<std::string>* SelCodeList; // owned by the caller
// Results.
extern bool SelDone, SelAll, SelHo, SelSan, SelByExpr;

// The dialog's caption for a kind (CP949; "목록선택" for an unknown one).
const char* SelCaption(std::string_view kind);
// HCODE1 and HCODE2 show the 호표 and 산근 boxes.
bool SelShowsHoSan(std::string_view kind);

struct TSelOptions {
    int iPage = 1;
    bool all = true, ho = false, san = false;
    std::string macSel;
};
std::filesystem::path SelOptionPath(); // <work folder>/SAVEOPTION.INI
// A present file is read with the defaults 1, on, on, on, "" for missing
// keys; a missing file gets 1, on, off, off, "" written.
TSelOptions ReadSelOptions();
// Writes the section SELECT; the file's other sections stay.
bool WriteSelOptions(const TSelOptions& options);

// TFM_SelDisplay.ChangeFilter: the find rewrite with the list-selection
// keywords, set and counted on the kind's table of SelProject; FCODE, LADB
// and unknown kinds answer false and touch no table.
bool SelChangeFilter(std::string& expr, std::string_view kind);

// MCodeSelect ... JLMESelect: appends F_CODE of every record the kind's
// table shows (its current order and filter) to SelCodeList and, when
// SelByExpr is set, clears the filter. Nothing for the other kinds.
void CollectSelCodes(std::string_view kind);

// The dialog's switches and its confirm, without widgets.
class TSelDisplayModel {
public:
    // Showing: clears SelDone, reads the options; only where the boxes are
    // shown do they count: the dialog always opens with "전  체" on.
    void Show();
    const TSelOptions& Options() const { return opt_; }
    bool HoSanShown() const { return hoSan_; }

    // The switches exclude each other: "전  체" on switches both boxes off,
    // a box on switches "전  체" off. Boxes that are not shown stay off.
    void SetAll(bool on);
    void SetHo(bool on);
    void SetSan(bool on);
    bool All() const { return opt_.all; }
    bool Ho() const { return opt_.ho; }
    bool San() const { return opt_.san; }

    void SetPage(int page); // 1 or 2; page 2 sets SelByExpr
    int Page() const { return opt_.iPage; }
    void SetExpression(std::string text) { opt_.macSel = std::move(text); }
    const std::string& Expression() const { return opt_.macSel; }

    // "선 택": true when the dialog closes. A failed expression shows the
    // two-line message, clears every result (SelDone too) and keeps it open.
    bool Confirm();
    // Cancel, Esc or the close box.
    void Cancel();

private:
    TSelOptions opt_;
    bool hoSan_ = false;
};

} // namespace vyn
