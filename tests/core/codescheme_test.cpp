#include "core/codescheme.h"

#include "core/catalog.h"
#include "core/vyntable.h"
#include "platform/msgbox.h"
#include "support/testutil.h"
#include "xbase/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vyn {
namespace {

struct PrefixCase {
    const char* code;
    const char* kind;
    bool ok;
    const char* warning; // shown when !ok
};

TEST(CodeScheme, ValidateCodePrefix) {
    const PrefixCase cases[] = {
        {"A001", "A", true, nullptr},
        {" 7x ", "A", true, nullptr},
        {"E1", "A", false, "내역서 코드는 \"ABCD0123456789\"로 시작해야 합니다."},
        {"_H1", "H", true, nullptr},
        {"q10", "H", true, nullptr}, // Q lies between N and Z; upper-cased
        {"K1", "H", true, nullptr},
        {"L1", "H", false, "일위대가 코드는 \"_H~K,N~Z\"로 시작해야 합니다."},
        {"M1", "H", false, "일위대가 코드는 \"_H~K,N~Z\"로 시작해야 합니다."},
        {"", "E", false, "중기사용료 코드는 \"E\"로 시작해야합니다."},
        {"   ", "L", false, "노임 코드는 \"L\"로 시작해야합니다."},
        {"m1", "M", true, nullptr},
        {"X", "G", false, "경비 코드는 \"G\"로 시작해야합니다."},
        {"Q9", "Q", true, nullptr},
        {"G1", "F", false, "공식 코드는 \"F\"로 시작해야합니다."},
        {"A", "Z", false, "메크로 코드는 \"Z\"로 시작해야합니다."},
        {"anything", "J", true, nullptr},
        {"", "J", true, nullptr},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ":" + c.code);
        ScriptedMessages boxes;
        EXPECT_EQ(ValidateCodePrefix(c.code, c.kind, true), c.ok);
        if (c.ok) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.warning);
            EXPECT_EQ(boxes.shown()[0].caption, "경고");
            EXPECT_EQ(ValidateCodePrefix(c.code, c.kind, false), false);
            EXPECT_EQ(boxes.shown().size(), 1u); // no message without the flag
        }
    }
}

TEST(CodeScheme, TablesAndClasses) {
    struct Case {
        int cls;
        bool ok;
        int detail, list;
    };
    const Case cases[] = {
        {ClassN, true, 0, 1},   {ClassH, true, 2, 3},   {ClassE, true, 4, 5},
        {ClassM, true, 6, 6},   {ClassL, true, 7, 7},   {ClassG, false, 0, 1},
        {ClassQ, false, 0, 1},  {ClassJ, true, 10, 11}, {ClassJlme, true, 12, 12},
        {ClassF, true, 13, 13}, {-1, false, 0, 1},      {42, false, 0, 1},
    };
    for (const Case& c : cases) {
        int d = -7, l = -7;
        EXPECT_EQ(TablesOfClass(c.cls, d, l), c.ok) << c.cls;
        EXPECT_EQ(d, c.detail) << c.cls;
        EXPECT_EQ(l, c.list) << c.cls;
    }

    const int classOfTable[] = {ClassN, ClassN, ClassH, ClassH, ClassE, ClassE, ClassM,
                                ClassL, ClassG, ClassQ, ClassJ, ClassJ, ClassH, ClassH};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(ClassOfTable(i), classOfTable[i]) << i;
    EXPECT_EQ(ClassOfTable(100), ClassH);
    EXPECT_EQ(ClassOfTable(-1), ClassH);

    EXPECT_EQ(TableFileName(0), "NCODE1");
    EXPECT_EQ(TableFileName(7), "LCODE");
    EXPECT_EQ(TableFileName(11), "JCODE2");
    EXPECT_EQ(TableFileName(12), "");
    EXPECT_EQ(TableFileName(13), "");
    EXPECT_EQ(TableFileName(-1), "");
}

TEST(CodeScheme, TextClassifiers) {
    struct GroupCase {
        const char* code;
        const char* group;
        bool composite;
    };
    const GroupCase groups[] = {
        {"G", "$", false},    {"G1", "G", false}, {"F1", "F/", false}, {"f", "F", false},
        {" a01 ", "A", true}, {"", "", false},    {"   ", "", false},  {"m12", "M", false},
        {"l1", "L", false},   {"_H1", "_", true}, {"E01", "E", true},  {"Q1", "Q", true},
    };
    for (const GroupCase& c : groups) {
        EXPECT_EQ(CodeGroupKey(c.code), c.group) << c.code;
        EXPECT_EQ(IsCompositeCode(c.code), c.composite) << c.code;
    }

    struct KindCase {
        const char* code;
        const char* type;
        const char* letter;
    };
    const KindCase kinds[] = {
        {"H1", "H", "J"}, {"H1", "D", "J"}, {"H1", "M", "J"}, {"H1", "J", "J"}, {"A1", "A", "A"},
        {"F1", "F", "F"}, {"A1", "", "T"},  {"A1", "X", "T"}, {"E1", "A", "J"}, {"E1", "", "J"},
    };
    for (const KindCase& c : kinds)
        EXPECT_EQ(CodeKindLetter(c.code, c.type), c.letter) << c.code << "/" << c.type;

    EXPECT_EQ(StripUnderscore("_H01"), "H01");
    EXPECT_EQ(StripUnderscore("H_01"), "H_01");
    EXPECT_EQ(StripUnderscore("__"), "_");
    EXPECT_EQ(StripUnderscore(""), "");

    const std::pair<const char*, bool> jung[] = {
        {"qh31", true}, {" QEQTY1 ", true}, {"QDECMA", true},   {"QH21", false},
        {"QH", false},  {"", false},        {"QH1/QH2", false}, {"/", false},
    };
    for (auto [name, ok] : jung)
        EXPECT_EQ(IsJungVariable(name), ok) << name;
}

TEST(CodeScheme, GetCodeDecimals) {
    struct Case {
        const char* status;
        const char* code;
        int prc, cst, mok;
    };
    const Case cases[] = {
        {"Y", "A01", 0, 0, 0},                        // bill items in whole numbers
        {"", "101", 0, 0, 0},  {"N", "A01", 2, 3, 1}, // status N: the project's settings
        {"Y", "H01", 2, 3, 1}, {"Y", "G", 2, 3, 1},   {"Y", "", 2, 3, 1},
    };
    for (const Case& c : cases) {
        CodeDecimalSettings project{c.status, 2, 3, 1};
        int p = -1, a = -1, l = -1;
        EXPECT_TRUE(GetCodeDecimals(project, c.code, p, a, l));
        EXPECT_EQ(p, c.prc) << c.status << c.code;
        EXPECT_EQ(a, c.cst) << c.status << c.code;
        EXPECT_EQ(l, c.mok) << c.status << c.code;
    }
}

// List tables as sorted key sets; a seek stands on the found key or, when
// missing, at the end (record 0), as an exact seek does.
class FakeLists : public CodeLookup {
public:
    std::map<int, std::vector<std::string>> keys; // table -> keys in record order
    std::map<int, uint32_t> pos;
    int seeks = 0;

    bool SeekExact(int table, const std::string& key) override {
        ++seeks;
        const auto& k = keys[table];
        for (size_t i = 0; i < k.size(); ++i) {
            if (k[i] == key) {
                pos[table] = uint32_t(i + 1);
                return true;
            }
        }
        pos[table] = 0; // end of file
        return false;
    }
    uint32_t RecNo(int table) override { return pos[table]; }
    void Go(int table, uint32_t recno) override { pos[table] = recno; }
};

std::string Key(const char* code) {
    std::string s(code);
    s.resize(12, ' ');
    return s;
}

TEST(CodeScheme, ClassOfCode) {
    FakeLists p;
    p.keys[TblNCode2] = {Key("A01")};
    p.keys[TblECode2] = {Key("E01"), Key("E02")};
    p.keys[TblHCode2] = {Key("H01"), Key("E09"), Key("_X")};
    const auto reset = [&] {
        p.pos[TblNCode2] = 1;
        p.pos[TblECode2] = 1;
        p.pos[TblHCode2] = 2;
    };

    struct Case {
        const char* code;
        int cls, clsEx;
        uint32_t n, e, h; // positions after ClassOfCode
    };
    const Case cases[] = {
        {"A01", ClassN, ClassN, 1, 1, 2},
        {"B99", -1, ClassN, 0, 1, 2}, // NCODE2 left at its end
        {"E02", ClassE, ClassE, 1, 2, 2},
        {"E09", ClassH, ClassH, 1, 1, 2}, // E code registered as unit-price analysis
        {"E77", -1, ClassE, 1, 1, 2},
        {"H01", ClassH, ClassH, 1, 1, 1},
        {"H77", -1, ClassH, 1, 1, 2}, // HCODE2 position unchanged
        {"_X", ClassH, ClassH, 1, 1, 3},
    };
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.code);
        reset();
        EXPECT_EQ(ClassOfCode(p, c.code), c.cls);
        EXPECT_EQ(p.pos[TblNCode2], c.n);
        EXPECT_EQ(p.pos[TblECode2], c.e);
        EXPECT_EQ(p.pos[TblHCode2], c.h);
        reset();
        EXPECT_EQ(ClassOfCodeEx(p, c.code), c.clsEx);
        EXPECT_EQ(p.pos[TblECode2], 1u); // restored whether found or not
        EXPECT_EQ(p.pos[TblHCode2], 2u);
        EXPECT_EQ(p.pos[TblNCode2], 1u);
    };
    for (const Case& c : cases)
        check(c);
    // Inside a class scope a code met before (by either classifier) is
    // answered from memory, the tables left as the seeks leave them; a bill
    // code NCODE2 lacks is sought again.
    for (const bool exFirst : {false, true}) {
        CodeClassScope scope(p);
        for (const Case& c : cases) {
            reset();
            if (exFirst)
                ClassOfCodeEx(p, c.code);
            else
                ClassOfCode(p, c.code);
            p.seeks = 0;
            check(c);
            // (ClassOfCodeEx never seeks a bill code, so remembers none.)
            const bool sought = c.clsEx == ClassN && (exFirst || c.cls < 0);
            EXPECT_EQ(p.seeks, sought ? 1 : 0) << c.code;
        }
    }
    {
        // A scope inside another keeps to the outer one's memory.
        CodeClassScope outer(p);
        ClassOfCode(p, "H01");
        { CodeClassScope inner(p); }
        p.seeks = 0;
        ClassOfCode(p, "H01");
        EXPECT_EQ(p.seeks, 0);
    }
    // The scope ends with its memory: codes are sought again.
    p.seeks = 0;
    ClassOfCode(p, "H01");
    EXPECT_EQ(p.seeks, 1);
    p.seeks = 0;
    EXPECT_EQ(ClassOfCodeEx(p, "7"), ClassN);
    EXPECT_EQ(p.seeks, 0); // bill codes are not looked up
    {
        // A place given to the scope answers the classifier without a seek
        // and stands its list there; the first place given stays; what the
        // classifier finds is recalled by the padded key.
        CodeClassScope scope(p);
        CodeClassScope::Remember(p, CodeClassKey("E02"), {ClassE, 2});
        CodeClassScope::Remember(p, CodeClassKey("E02"), {ClassE, 1});
        reset();
        p.seeks = 0;
        EXPECT_EQ(ClassOfCode(p, "E02"), ClassE);
        EXPECT_EQ(p.seeks, 0);
        EXPECT_EQ(p.pos[TblECode2], 2u);
        ClassOfCode(p, "H77");
        const CodePlace* found = CodeClassScope::Recall(p, Key("H01"));
        EXPECT_EQ(found, nullptr);
        ClassOfCode(p, "H01");
        found = CodeClassScope::Recall(p, Key("H01"));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->cls, ClassH);
        EXPECT_EQ(found->recno, 1u);
        found = CodeClassScope::Recall(p, Key("H77"));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->cls, -1); // a miss outside the bill list is remembered
    }
    // Without a scope nothing is given or recalled.
    CodeClassScope::Remember(p, Key("H01"), {ClassH, 1});
    EXPECT_EQ(CodeClassScope::Recall(p, Key("H01")), nullptr);
}

// The scope's memory over many codes: every place recalled by the code or
// its key (the first CodeWidth bytes, blank-padded), a place handed out
// stays valid and unchanged as the memory grows, the first place given
// stays, and codes differing only in a late byte stay apart.
TEST(CodeScheme, ClassScopeMemory) {
    FakeLists p;
    CodeClassScope scope(p);
    // (Full-width codes share their first 8 bytes by the thousand.)
    const auto code = [](int i) {
        return i % 2 ? "H" + std::to_string(i)
                     : "H" + std::string(11 - std::to_string(i).size(), '0') + std::to_string(i);
    };
    CodeClassScope::Remember(p, "E1", {ClassE, 7});
    const CodePlace* held = CodeClassScope::Recall(p, "E1");
    ASSERT_NE(held, nullptr);
    constexpr int kCodes = 20000;
    for (int i = 0; i < kCodes; ++i)
        CodeClassScope::Remember(p, code(i), {ClassH, uint32_t(i + 1)});
    EXPECT_EQ(held->cls, ClassE);
    EXPECT_EQ(held->recno, 7u);
    for (int i = 0; i < kCodes; ++i) {
        const CodePlace* found = CodeClassScope::Recall(p, Key(code(i).c_str()));
        ASSERT_NE(found, nullptr) << i;
        ASSERT_EQ(found->recno, uint32_t(i + 1)) << i;
        ASSERT_EQ(found, CodeClassScope::Recall(p, code(i))) << i;
    }
    CodeClassScope::Remember(p, Key("H5"), {ClassH, 99});
    EXPECT_EQ(CodeClassScope::Recall(p, "H5")->recno, 6u);
    EXPECT_EQ(CodeClassScope::Recall(p, "H00000000005"), nullptr);

    struct Case {
        const char* given;
        const char* asked;
        bool same;
    };
    const Case cases[] = {
        {"ABCDEFGHIJK1", "ABCDEFGHIJK2", false},         // the last byte of the key
        {"ABCDEFGH1", "ABCDEFGH2", false},               // the first byte past 8
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLZ", true},        // past the key: the same code
        {"\xB0\xA1\xB0\xA2", "\xB0\xA1\xB0\xA3", false}, // CP949 bytes
        {"", "  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CodeClassScope::Remember(p, c.given, {ClassN, 4242});
        const CodePlace* found = CodeClassScope::Recall(p, c.asked);
        EXPECT_EQ(found != nullptr && found->recno == 4242u, c.same);
    }
}

} // namespace
} // namespace vyn

namespace vyn {
namespace {

// The classifiers over real list tables of the engine.
TEST(CodeScheme, ClassOfCodeOverTables) {
    vyntest::TempDir dir;
    std::map<int, std::unique_ptr<TVynTable>> tables;
    const std::map<int, std::vector<const char*>> rows = {
        {TblNCode2, {"A01", "A02"}}, {TblHCode2, {"H01", "H02", "E09"}}, {TblECode2, {"E01"}}};
    for (const auto& [index, codes] : rows) {
        const std::string file = "T" + std::to_string(index) + ".DBF";
        const FieldDef fields[] = {{"F_CODE", 'C', CodeWidth, 0}};
        ASSERT_TRUE(TVynTable::CreateTableFile(dir.str() + "/" + file, FoxDriver, fields));
        auto t = std::make_unique<TVynTable>();
        ASSERT_TRUE(t->OpenTable(dir.str(), file, "CDX"));
        for (const char* code : codes) {
            ASSERT_EQ(t->Data().Append(), xbase::Status::Ok);
            ASSERT_EQ(t->Data().PutString("F_CODE", code), xbase::Status::Ok);
            ASSERT_EQ(t->Data().Commit(), xbase::Status::Ok);
        }
        ASSERT_GT(CreateIndexTag(*t, "CODE", "F_CODE"), 0);
        tables[index] = std::move(t);
    }
    TableCodeLookup project([&](int index) -> TVynTable* {
        auto it = tables.find(index);
        return it == tables.end() ? nullptr : it->second.get();
    });
    TVynTable& n = *tables[TblNCode2];
    TVynTable& h = *tables[TblHCode2];
    TVynTable& e = *tables[TblECode2];

    ASSERT_TRUE(n.Go(1));
    EXPECT_EQ(ClassOfCode(project, "A02"), ClassN);
    EXPECT_EQ(n.RecNo(), 2u);
    EXPECT_EQ(ClassOfCode(project, "B99"), -1);
    EXPECT_TRUE(n.Eof()); // left where the seek put it

    ASSERT_TRUE(h.Go(2));
    EXPECT_EQ(ClassOfCode(project, "H77"), -1);
    EXPECT_EQ(h.RecNo(), 2u);
    EXPECT_FALSE(h.Eof());
    EXPECT_EQ(ClassOfCode(project, "E09"), ClassH);
    EXPECT_EQ(h.RecNo(), 3u);
    EXPECT_EQ(ClassOfCode(project, "E01"), ClassE);
    EXPECT_EQ(e.RecNo(), 1u);

    ASSERT_TRUE(h.Go(1));
    EXPECT_EQ(ClassOfCodeEx(project, "E77"), ClassE);
    EXPECT_EQ(ClassOfCodeEx(project, "H02"), ClassH);
    EXPECT_EQ(h.RecNo(), 1u); // restored although found
    EXPECT_EQ(ClassOfCodeEx(project, "Z1"), ClassH);

    {
        // Remembered: the list stands on the record a seek would find.
        CodeClassScope scope(project);
        EXPECT_EQ(ClassOfCode(project, "E09"), ClassH);
        ASSERT_TRUE(h.Go(1));
        EXPECT_EQ(ClassOfCode(project, "E09"), ClassH);
        EXPECT_EQ(h.RecNo(), 3u);
        EXPECT_EQ(h.Data().GetString("F_CODE"), Key("E09"));
        // A row deleted before the scope, found while deleted rows show, is
        // sought again once they are hidden.
        ASSERT_TRUE(h.Go(2));
        ASSERT_EQ(h.Data().Delete(), xbase::Status::Ok);
        ASSERT_EQ(h.Data().Commit(), xbase::Status::Ok);
    }
    {
        CodeClassScope scope(project);
        EXPECT_EQ(ClassOfCode(project, "H02"), ClassH);
        xbase::EngineSettings().deleted = true;
        EXPECT_EQ(ClassOfCode(project, "H02"), -1);
        xbase::EngineSettings().deleted = false;
    }

    tables[TblHCode2]->Close(); // a closed table finds nothing
    EXPECT_EQ(ClassOfCode(project, "H01"), -1);
}

} // namespace
} // namespace vyn
