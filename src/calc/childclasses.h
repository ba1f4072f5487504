#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/projinfo.h"

namespace vyn {

// The classes of the child codes a walk looks up, each looked up in the
// tables once. A look-up answered from memory does not move the list
// table the look-up found the code in; the last such move per table is made
// before anything else reads the tables (Settle), so they stand where the
// look-ups would have left them.
class ChildClasses {
public:
    explicit ChildClasses(TProjInfo& project) : project_(project) {}
    // (The class depends only on the code's key: its first letter leads it.)
    int Of(const std::string& code) {
        const std::string key = Key(code);
        if (const auto it = known_.find(key); it != known_.end()) {
            if (std::string* owed = Owed(it->second)) *owed = key;
            return it->second;
        }
        return LookUp(code, key);
    }
    // Looks the code up in the tables (found, its list stands on its row).
    int LookUp(const std::string& code) { return LookUp(code, Key(code)); }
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

    // Hands over the classes found so far, by Key (the walk looks up no more).
    std::unordered_map<std::string, int> TakeKnown() { return std::move(known_); }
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
            known_.emplace(key, cls);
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
    std::unordered_map<std::string, int> known_;
    std::string owedN_, owedH_, owedE_; // the keys the lists should stand on
};

} // namespace vyn
