#pragma once
// What the bill panel's headless rules need of windows: the code-entry
// dialogs that register an unknown child code, and the add-choice dialog.
// The program fills the port at start-up (boq/gui/boquiport.h); tests install
// a fake. An unset port says the feature is not ready and answers as if the
// user had cancelled.

#include <functional>
#include <string>

namespace vyn {

class TProjInfo;

// The three code-entry dialogs.
enum class EntryDialog {
    ListItem, // bill items, unit-price and equipment-cost analyses
    Price,    // materials, labour, expenses (the equipment base data in class E)
    Formula,  // the system formula library
};

struct CodeEntryRequest {
    EntryDialog dialog = EntryDialog::ListItem;
    TProjInfo* project = nullptr;
    int codeClass = 0;    // the panel's class; -1 for an item code of any class
    std::string kind;     // "M", "L" or "G" for prices
    std::string code;     // trimmed
    bool prefill = false; // the fields below go into the dialog
    std::string fillCode; // the code put in (empty: `code`)
    std::string scode, des, size, unit, tunit;
};

enum class EntryResult {
    Stored,      // the dialog wrote the record
    NotStored,   // cancelled or closed
    NotPrepared, // the dialog could not be prepared (closed unseen)
};

struct BoqUiPort {
    // Prepares the dialog, shows it modally, reports what it did.
    std::function<EntryResult(const CodeEntryRequest&)> codeEntry;
    // The add choice "입력선택": 0 nothing, 1 a list item, 2 a detail line.
    std::function<int()> addChoice;
};

// Installs the port and returns the one replaced.
BoqUiPort SetBoqUiPort(BoqUiPort port);
BoqUiPort& UiPort();

EntryResult RunCodeEntry(const CodeEntryRequest& request);
int RunAddChoice();

} // namespace vyn
