#pragma once
// The rows of the open dependency work table (core/ccij.h) as the order
// walks read and write them: pair rows CC_I = code, CC_J = a code it waits
// for; ready rows CC_I = code, CC_J = its order number right-aligned in 12
// (tag CC_J puts them before every pair). In the variant with the done
// column a finished row is marked "D", otherwise it is deleted.

#include <functional>
#include <string>

#include "core/vyntable.h"
#include "xbase/settings.h"

namespace vyn {

// A code padded to the code width, and an order number as a ready row's
// CC_J.
std::string CalcWorkKey(const std::string& code);
std::string CalcWorkNumber(int n);

struct CalcWorkRows {
    TVynTable& t;
    xbase::Table& d;
    std::string prefix; // a blank done mark when the table has CC_D
    bool hasD() const { return !prefix.empty(); }

    explicit CalcWorkRows(TVynTable& table);
    bool Seek(int order, const std::string& key);
    bool HasPair(const std::string& parent, const std::string& child);
    bool HasRow(const std::string& code);
    // Appends the row i, j: false when the table refuses it, listed as an
    // error of class codeClass (the file and why).
    [[nodiscard]] bool Append(const std::string& i, const std::string& j, int codeClass);
    // Marks the current row done or deletes it: the engine's answer.
    [[nodiscard]] xbase::Status Finish();
    // The highest order number of the ready rows.
    int HighestNumber();
    // After code was computed: a parent whose last pending pair this was
    // becomes ready with the next number; its other pairs on the code are
    // finished. step runs once per pair; `parentOf` hears each parent
    // released (its CC_I). Stops at the first row that cannot be written
    // (its answer).
    [[nodiscard]] xbase::Status
    ReleaseParents(const std::string& code, int& highest, const std::function<void()>& step = {},
                   const std::function<void(const std::string&)>& parentOf = {});
};

// Keeps deleted rows hidden while a walk that deletes its rows runs (the
// program hides them from start-up on; a library caller may not).
class HideDeletedRows {
public:
    HideDeletedRows() : was_(xbase::EngineSettings().deleted) {
        xbase::EngineSettings().deleted = true;
    }
    ~HideDeletedRows() { xbase::EngineSettings().deleted = was_; }
    HideDeletedRows(const HideDeletedRows&) = delete;
    HideDeletedRows& operator=(const HideDeletedRows&) = delete;

private:
    bool was_;
};

} // namespace vyn
