#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projinfo.h"
#include "core/vyntable.h"

namespace vyn {

// The classes of the child codes a walk looks up, each looked up in the
// tables once. A look-up answered from memory does not move the list
// table the look-up found the code in; the last such move per table is made
// before anything else reads the tables (Settle), so they stand where the
// look-ups would have left them.
class ChildClasses {
public:
    // A code's class and the record of its list row, by Key.
    struct Found {
        int cls;
        uint32_t rec;
    };
    using Known = std::unordered_map<std::string, Found>;
    // With `shared`, the look-ups start from (and add to) what an earlier
    // walk found; the list tables keep their codes and records meanwhile.
    explicit ChildClasses(TProjInfo& project, Known* shared = nullptr)
        : project_(project), known_(shared ? *shared : own_) {}
    ChildClasses(const ChildClasses&) = delete;
    ChildClasses& operator=(const ChildClasses&) = delete;
    // (The class depends only on the code's key: its first letter leads it.)
    int Of(const std::string& code) {
        const std::string key = Key(code);
        if (const auto it = known_.find(key); it != known_.end()) {
            if (std::string* owed = Owed(it->second.cls)) *owed = key;
            return it->second.cls;
        }
        return LookUp(code, key);
    }
    // Looks the code up in the tables (found, its list stands on its row).
    int LookUp(const std::string& code) { return LookUp(code, Key(code)); }
    // The same, going to a known code's row without a seek.
    int Stand(const std::string& code) {
        const std::string key = Key(code);
        const auto it = known_.find(key);
        if (it == known_.end()) return LookUp(code, key);
        int detail = 0, list = 0;
        TablesOfClass(it->second.cls, detail, list);
        project_.Table(list).Go(it->second.rec);
        Owed(it->second.cls)->clear();
        return it->second.cls;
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
        known_.emplace(Key(code), Found{cls, rec});
    }
    // Hands over what the look-ups found (the walk looks up no more).
    Known TakeKnown() { return std::move(known_); }
    // The code as ClassOfCode seeks it.
    static std::string Key(const std::string& code) {
        std::string key = code.substr(0, CodeWidth);
        key.resize(CodeWidth, ' ');
        return key;
    }

private:
    int LookUp(const std::string& code, const std::string& key) {
        const int cls = ClassOfCode(project_, code);
        // What the look-up moved: the bill list always, else the list it
        // found the code in (a look-up that finds nothing there goes back).
        if (BillCodeLetters.find(key[0]) != std::string_view::npos) owedN_.clear();
        if (std::string* owed = Owed(cls)) {
            owed->clear();
            int detail = 0, list = 0;
            TablesOfClass(cls, detail, list);
            known_.emplace(key, Found{cls, project_.Table(list).RecNo()});
        }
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
    Known own_;
    Known& known_;
    std::string owedN_, owedH_, owedE_; // the keys the lists should stand on
};

} // namespace vyn
