#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/vyntable.h"

namespace vyn {

// The classes of the child codes a walk looks up, each looked up in the
// tables once: the open CodeClassScope remembers what the look-ups find (the
// walk opens one when none is open). A look-up answered from memory does not
// move the list table the look-up found the code in; the last such move per
// table is made before anything else reads the tables (Settle), so they
// stand where the look-ups would have left them.
class ChildClasses {
public:
    explicit ChildClasses(TProjInfo& project) : project_(project), scope_(project) {}
    ChildClasses(const ChildClasses&) = delete;
    ChildClasses& operator=(const ChildClasses&) = delete;
    // (The class depends only on the code's key: its first letter leads it.)
    int Of(const std::string& code) {
        const std::string key = CodeClassKey(code);
        if (const CodePlace* known = CodeClassScope::Recall(project_, key)) {
            if (std::string* owed = Owed(known->cls)) *owed = key;
            return known->cls;
        }
        return LookUp(code, key);
    }
    // Of() for a code of class cls (found) with the key `key` whose answer
    // the caller kept from an earlier look-up.
    void Again(int cls, const std::string& key) {
        if (std::string* owed = Owed(cls)) *owed = key;
    }
    // Looks the code up in the tables (found, its list stands on its row).
    int LookUp(const std::string& code) { return LookUp(code, CodeClassKey(code)); }
    // The same, going to a known code's row without a seek.
    int Stand(const std::string& code) {
        const std::string key = CodeClassKey(code);
        const CodePlace* known = CodeClassScope::Recall(project_, key);
        if (known == nullptr) return LookUp(code, key);
        std::string* owed = Owed(known->cls);
        if (owed == nullptr) return known->cls;
        int detail = 0, list = 0;
        TablesOfClass(known->cls, detail, list);
        project_.Table(list).Go(known->recno);
        owed->clear();
        return known->cls;
    }
    void Settle() {
        for (const int cls : {ClassN, ClassH, ClassE}) {
            std::string& key = *Owed(cls);
            if (key.empty()) continue;
            int detail = 0, list = 0;
            TablesOfClass(cls, detail, list);
            project_.SeekExact(list, key);
            key.clear();
        }
    }

    // Takes a code's class and row as a look-up would find them (the first
    // row known for a code stays).
    void Know(const std::string& code, int cls, uint32_t rec) {
        CodeClassScope::Remember(project_, CodeClassKey(code), CodePlace{cls, rec});
    }

private:
    int LookUp(const std::string& code, const std::string& key) {
        // The look-up remembers what it finds in the scope.
        const int cls = ClassOfCode(project_, code);
        // What the look-up moved: the bill list always, else the list it
        // found the code in (a look-up that finds nothing there goes back).
        if (BillCodeLetters.find(key[0]) != std::string_view::npos) owedN_.clear();
        if (std::string* owed = Owed(cls)) owed->clear();
        return cls;
    }
    // The key the list of class cls is owed (nullptr: no list of ours).
    std::string* Owed(int cls) {
        return cls == ClassN   ? &owedN_
               : cls == ClassH ? &owedH_
               : cls == ClassE ? &owedE_
                               : nullptr;
    }
    TProjInfo& project_;
    CodeClassScope scope_;              // nested in an open one: adds nothing
    std::string owedN_, owedH_, owedE_; // the keys the lists should stand on
};

} // namespace vyn
