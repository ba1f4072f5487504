#include "core/codescheme.h"

#include "core/catalog.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/settings.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace vyn {

namespace {

struct PrefixRule {
    std::string_view kind;
    std::string_view letters; // allowed first characters
    const char* warning;
};

// Warnings of the first-letter rule, by kind letter.
const PrefixRule kPrefixRules[] = {
    {"A", BillCodeLetters, "내역서 코드는 \"ABCD0123456789\"로 시작해야 합니다."},
    {"H", "_HIJKNOPQRSTUVWXYZ", "일위대가 코드는 \"_H~K,N~Z\"로 시작해야 합니다."},
    {"E", "E", "중기사용료 코드는 \"E\"로 시작해야합니다."},
    {"L", "L", "노임 코드는 \"L\"로 시작해야합니다."},
    {"M", "M", "자재 코드는 \"M\"로 시작해야합니다."},
    {"G", "G", "경비 코드는 \"G\"로 시작해야합니다."},
    {"Q", "Q", "수량산출 코드는 \"Q\"로 시작해야합니다."},
    {"F", "F", "공식 코드는 \"F\"로 시작해야합니다."},
    {"Z", "Z", "메크로 코드는 \"Z\"로 시작해야합니다."},
};

constexpr std::string_view kJungVariables =
    "/QEQTY1/QEQTY2/QEQTY3/QUS2WON/QUS2WON1/QYEN2WON/QDM2WON/QEINC2/QEINC3/QDECPEQ/QDECCEQ/"
    "QDECEQ/QH1/QH2/QH31/QH32/QH33/QLINC2/QLINC3/QDECPLA/QDECCLA/QDECLA/QMINC2/QMINC3/"
    "QDECPMA/QDECCMA/QDECMA/";

std::string NormalCode(std::string_view code) {
    return UpperAscii(Trim(code));
}

bool IsBillLetter(char c) {
    return BillCodeLetters.find(c) != std::string_view::npos;
}

// Exact seek of the padded code: the record found (0: none). The table's
// record is put back unless the code was found and keepFound is set.
uint32_t SeekRestoring(CodeLookup& project, int table, const std::string& key, bool keepFound) {
    const uint32_t before = project.RecNo(table);
    if (!project.SeekExact(table, key)) {
        project.Go(table, before);
        return 0;
    }
    const uint32_t found = project.RecNo(table);
    if (!keepFound) project.Go(table, before);
    return found;
}

// The list table of class N, H or E.
int ListOfClass(int cls) {
    return cls == ClassN ? TblNCode2 : cls == ClassE ? TblECode2 : TblHCode2;
}

// The seeks of ClassOfCode for a code that is not a bill code.
CodePlace SeekComposite(CodeLookup& project, const std::string& key, bool keepFound) {
    if (key[0] == 'E')
        if (const uint32_t r = SeekRestoring(project, TblECode2, key, keepFound))
            return {ClassE, r};
    if (const uint32_t r = SeekRestoring(project, TblHCode2, key, keepFound)) return {ClassH, r};
    return {};
}

} // namespace

std::string CodeClassKey(std::string_view code) {
    std::string key(code.substr(0, CodeWidth));
    key.resize(CodeWidth, ' ');
    return key;
}

CodeBytes::CodeBytes(std::string_view code) {
    const size_t n = std::min<size_t>(code.size(), CodeWidth);
    if (n != 0) std::memcpy(bytes, code.data(), n);
    std::memset(bytes + n, ' ', CodeWidth - n);
}

uint64_t CodeBytes::Hash() const {
    static_assert(CodeWidth == 12, "a key is read as 8 + 4 bytes");
    uint64_t head;
    uint32_t tail;
    std::memcpy(&head, bytes, 8);
    std::memcpy(&tail, bytes + 8, 4);
    return (head ^ (uint64_t{tail} * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
}

// What the classifiers found inside a CodeClassScope, by the code's key: the
// entries (key and place) in blocks that never move, found through an
// open-addressing table (linear probing, at most half full) whose slots
// hold an entry's number and its key's hash, so a look-up reads the entry
// of its key only. A place handed out stays valid while the scope lives.
struct CodeClassMemory {
    bool deleted = false; // the engine setting the places were found under

    const CodePlace* Find(std::string_view code) const {
        if (slots_.empty()) return nullptr;
        const CodeBytes key(code);
        const uint64_t hash = key.Hash();
        for (size_t i = hash >> shift_;; i = (i + 1) & (slots_.size() - 1)) {
            const Slot s = slots_[i];
            if (s.entry == 0) return nullptr;
            if (s.hash != uint32_t(hash)) continue;
            const Entry& e = At(s.entry - 1);
            if (e.key == key) return &e.place;
        }
    }
    // The first place given for a key stays.
    void Add(std::string_view code, CodePlace place) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const CodeBytes key(code);
        const uint64_t hash = key.Hash();
        size_t i = hash >> shift_;
        for (; slots_[i].entry != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].hash == uint32_t(hash) && At(slots_[i].entry - 1).key == key) return;
        if (count_ % kBlock == 0) blocks_.push_back(std::make_unique<Entry[]>(kBlock));
        At(count_) = {key, place};
        slots_[i] = {uint32_t(++count_), uint32_t(hash)};
    }

private:
    struct Entry {
        CodeBytes key;
        CodePlace place;
    };
    struct Slot {
        uint32_t entry = 0; // the entry's number from 1 (0: free)
        uint32_t hash = 0;  // the low half of its key's hash
    };
    static constexpr size_t kBlock = 1024; // entries per block

    // The slot is the hash's top bits (their count, 64 less shift_).
    Entry& At(size_t n) const { return blocks_[n / kBlock][n % kBlock]; }
    void Grow() {
        slots_.assign(slots_.empty() ? 1024 : 2 * slots_.size(), Slot{});
        shift_ = 64 - std::countr_zero(slots_.size());
        for (size_t n = 0; n < count_; ++n) {
            const uint64_t hash = At(n).key.Hash();
            size_t i = hash >> shift_;
            while (slots_[i].entry != 0)
                i = (i + 1) & (slots_.size() - 1);
            slots_[i] = {uint32_t(n + 1), uint32_t(hash)};
        }
    }

    std::vector<Slot> slots_; // a power of two of them
    int shift_ = 64;
    size_t count_ = 0; // entries
    std::vector<std::unique_ptr<Entry[]>> blocks_;
};

namespace {

// The memory of an open scope, unless the deleted setting changed since.
CodeClassMemory* MemoryInUse(CodeClassMemory* memory) {
    return memory && memory->deleted == xbase::EngineSettings().deleted ? memory : nullptr;
}

} // namespace

CodeClassScope::CodeClassScope(CodeLookup& project) : project_(project) {
    if (project_.classes_) return;
    own_ = std::make_unique<CodeClassMemory>();
    own_->deleted = xbase::EngineSettings().deleted;
    project_.classes_ = own_.get();
}

CodeClassScope::~CodeClassScope() {
    if (own_) project_.classes_ = nullptr;
}

const CodePlace* CodeClassScope::Recall(CodeLookup& project, std::string_view code) {
    const CodeClassMemory* memory = MemoryInUse(project.classes_);
    return memory ? memory->Find(code) : nullptr;
}

void CodeClassScope::Remember(CodeLookup& project, std::string_view code, CodePlace place) {
    if (CodeClassMemory* memory = MemoryInUse(project.classes_)) memory->Add(code, place);
}

bool ValidateCodePrefix(std::string_view code, std::string_view kind, bool showMessage) {
    for (const PrefixRule& rule : kPrefixRules) {
        if (rule.kind != kind) continue;
        const std::string c = NormalCode(code);
        if (!c.empty() && rule.letters.find(c[0]) != std::string_view::npos) return true;
        if (showMessage) ShowMessage(MsgKind::Warning, rule.warning);
        return false;
    }
    return true;
}

bool TablesOfClass(int codeClass, int& detailIndex, int& listIndex) {
    switch (codeClass) {
    case ClassN:
        detailIndex = TblNCode1, listIndex = TblNCode2;
        return true;
    case ClassH:
        detailIndex = TblHCode1, listIndex = TblHCode2;
        return true;
    case ClassE:
        detailIndex = TblECode1, listIndex = TblECode2;
        return true;
    case ClassJ:
        detailIndex = TblJCode1, listIndex = TblJCode2;
        return true;
    case ClassM:
        detailIndex = listIndex = TblMCode;
        return true;
    case ClassL:
        detailIndex = listIndex = TblLCode;
        return true;
    case ClassJlme:
        detailIndex = listIndex = TblJlme;
        return true;
    case ClassF:
        detailIndex = listIndex = TblFormula;
        return true;
    default:
        detailIndex = TblNCode1, listIndex = TblNCode2;
        return false;
    }
}

std::string TableFileName(int tableIndex) {
    if (tableIndex < TblNCode1 || tableIndex > TblJCode2) return {};
    return ProjectTableBaseName(tableIndex);
}

int ClassOfTable(int tableIndex) {
    switch (tableIndex) {
    case TblNCode1:
    case TblNCode2:
        return ClassN;
    case TblECode1:
    case TblECode2:
        return ClassE;
    case TblMCode:
        return ClassM;
    case TblLCode:
        return ClassL;
    case TblGCode:
        return ClassG;
    case TblQCode:
        return ClassQ;
    case TblJCode1:
    case TblJCode2:
        return ClassJ;
    default:
        return ClassH;
    }
}

TVynTable* TableCodeLookup::Open(int tableIndex) const {
    TVynTable* t = table_ ? table_(tableIndex) : nullptr;
    return t && t->Active() ? t : nullptr;
}

bool TableCodeLookup::SeekExact(int tableIndex, const std::string& key) {
    TVynTable* t = Open(tableIndex);
    return t && t->Engine().SeekExact(key);
}

uint32_t TableCodeLookup::RecNo(int tableIndex) {
    TVynTable* t = Open(tableIndex);
    return t ? t->RecNo() : 0;
}

void TableCodeLookup::Go(int tableIndex, uint32_t recno) {
    if (TVynTable* t = Open(tableIndex)) t->Go(recno);
}

int ClassOfCode(CodeLookup& project, std::string_view code) {
    CodeClassMemory* memory = MemoryInUse(project.classes_);
    if (memory) {
        if (const CodePlace* known = memory->Find(code)) {
            // The list stands where the seek would put it (and the seek
            // leaves soft seeking off): a found code on its record.
            if (known->cls >= 0) {
                xbase::EngineSettings().softSeek = false;
                project.Go(ListOfClass(known->cls), known->recno);
            }
            return known->cls;
        }
    }
    const std::string key = CodeClassKey(code);
    CodePlace place;
    if (IsBillLetter(key[0])) {
        // A miss leaves NCODE2 where the seek put it: not remembered.
        if (!project.SeekExact(TblNCode2, key)) return -1;
        place = {ClassN, project.RecNo(TblNCode2)};
    } else {
        place = SeekComposite(project, key, true);
    }
    if (memory) memory->Add(key, place);
    return place.cls;
}

int ClassOfCodeEx(CodeLookup& project, std::string_view code) {
    const char first = code.empty() ? ' ' : code[0];
    if (IsBillLetter(first)) return ClassN;
    CodeClassMemory* memory = MemoryInUse(project.classes_);
    const CodePlace* known = memory ? memory->Find(code) : nullptr;
    const CodePlace place = known ? *known : SeekComposite(project, CodeClassKey(code), false);
    if (memory && !known) memory->Add(code, place);
    if (place.cls >= 0) return place.cls;
    return first == 'E' ? ClassE : ClassH;
}

bool IsCompositeCode(std::string_view code) {
    const std::string c = NormalCode(code);
    if (c.empty()) return false;
    return std::string_view("LMFG").find(c[0]) == std::string_view::npos;
}

bool GetCodeDecimals(const CodeDecimalSettings& project, std::string_view code, int& priceDecimals,
                     int& amountDecimals, int& listDecimals) {
    const std::string group = CodeGroupKey(code);
    if (group.size() == 1 && IsBillLetter(group[0]) && project.status != "N") {
        priceDecimals = amountDecimals = listDecimals = 0;
    } else {
        priceDecimals = project.prcDec;
        amountDecimals = project.cstDec;
        listDecimals = project.mokDec;
    }
    return true;
}

std::string CodeGroupKey(std::string_view code) {
    const std::string c = NormalCode(code);
    if (c.empty()) return {};
    if (c == "G") return "$";
    if (c[0] == 'F' && c.size() > 1) return "F/";
    return c.substr(0, 1);
}

std::string CodeKindLetter(std::string_view code, std::string_view typeLetter) {
    const std::string c = NormalCode(code);
    if (!c.empty() && c[0] == 'E') return "J";
    const std::string t = Trim(typeLetter);
    if (t == "H" || t == "D" || t == "M" || t == "J") return "J";
    if (t == "A") return "A";
    if (t == "F") return "F";
    return "T";
}

std::string StripUnderscore(std::string_view code) {
    return std::string(StrippedOfUnderscore(code));
}

bool IsJungVariable(std::string_view name) {
    const std::string n = NormalCode(name);
    // A name holding the separator could match across two entries.
    if (n.empty() || n.find('/') != std::string::npos) return false;
    return kJungVariables.find("/" + n + "/") != std::string_view::npos;
}

} // namespace vyn
