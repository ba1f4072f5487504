#pragma once
// Fixture projects for the item engine tests: up to three projects in the
// first slots, the work folder of a fresh program folder, scripted messages
// and the engine's ports answered by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "boq/boqfixture.h"
#include "boq/engineports.h"
#include "boq/naerows.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "panellayer/rowwindow.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "support/testutil.h"
#include "xbase/settings.h"

namespace enginetest {

using namespace vyn;

struct Field {
    std::string name;
    std::string text;
    double number = 0;
    bool isNumber = false;
};
inline Field S(std::string n, std::string t) {
    return {std::move(n), std::move(t), 0, false};
}
inline Field N(std::string n, double v) {
    return {std::move(n), "", v, true};
}

// Appends one row to an open table of the project.
inline void AddRow(TProjInfo& p, int table, const std::vector<Field>& fields) {
    xbase::Table& t = p.Table(table).Data();
    ASSERT_TRUE(xbase::Done(t.Append()));
    for (const Field& f : fields) {
        if (f.name == "F_MEMO")
            ASSERT_EQ(t.WriteMemo(f.name, f.text), vyn::xbase::Status::Ok);
        else if (f.isNumber)
            ASSERT_EQ(t.PutDouble(f.name, f.number), vyn::xbase::Status::Ok);
        else
            ASSERT_EQ(t.PutString(f.name, f.text), vyn::xbase::Status::Ok);
    }
    ASSERT_TRUE(xbase::Done(t.Commit()));
}

// A detail line (table: a detail table index).
inline void AddLine(TProjInfo& p, int table, const std::string& code, int seq,
                    const std::string& child, const std::string& memo = {},
                    std::vector<Field> more = {}) {
    more.push_back(S("F_CODE", code));
    more.push_back(N("F_SEQ", seq));
    more.push_back(S("F_CODE1", child));
    bool named = false;
    for (const Field& f : more)
        named = named || f.name == "F_DES";
    if (!named) more.push_back(S("F_DES", "LINE " + std::to_string(seq)));
    if (!memo.empty()) more.push_back(S("F_MEMO", memo));
    AddRow(p, table, more);
}

// Items with a code and nothing else.
inline std::vector<boqtest::Item> Codes(std::initializer_list<const char*> codes) {
    std::vector<boqtest::Item> v;
    for (const char* c : codes) {
        boqtest::Item it;
        it.code = c;
        v.push_back(it);
    }
    return v;
}

inline std::string T(const std::string& s) {
    return Trim(s);
}

// "seq des" of every line of the item, in index order.
inline std::vector<std::string> Lines(TProjInfo& p, int table, const std::string& code) {
    std::vector<std::string> v;
    TVynTable& d = p.Table(table);
    const std::string key = PadCode(code);
    SeekSoft(d, key);
    for (; !d.Eof() && d.Data().GetString("F_CODE") == key; d.Skip(1))
        v.push_back(std::to_string(d.Data().GetInteger("F_SEQ")) + " " +
                    T(d.Data().GetString("F_DES")));
    return v;
}

// A field of the row found under `key` (a memo read whole, other fields
// trimmed); "<none>" when no row has the key.
inline std::string FieldText(TProjInfo& p, int table, const std::string& key,
                             const std::string& field) {
    if (!p.SeekExact(table, key)) return "<none>";
    xbase::Table& t = p.Table(table).Data();
    std::string text;
    if (t.FieldIndex(field) >= 0 && t.Field(t.FieldIndex(field)).type == 'M')
        EXPECT_EQ(t.ReadMemo(field, text), vyn::xbase::Status::Ok);
    else
        text = Trim(t.GetString(field));
    return text;
}

inline bool Has(TProjInfo& p, int table, const std::string& key) {
    return SeekExact(p.Table(table), key);
}

// The bytes of every file of a folder.
inline std::map<std::string, std::string> FolderBytes(const std::string& folder) {
    std::map<std::string, std::string> m;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        m[e.path().filename().string()] = vyntest::ReadBytes(e.path());
    return m;
}

class EngineTest : public ::testing::Test {
protected:
    vyntest::TempHome home;
    std::vector<std::unique_ptr<vyntest::TempDir>> dirs;
    std::unique_ptr<ScriptedMessages> msgs;
    std::string restartSource;
    uint32_t restartRec = 99;
    int refreshed = 0;
    int confirmAnswer = 1;
    std::vector<std::string> notReady;
    ItemEnginePorts saved;

    void SetUp() override {
        xbase::EngineSettings().deleted = true;
        std::filesystem::create_directories(WorkDir());
        ASSERT_TRUE(CreateProjectSlots());
        msgs = std::make_unique<ScriptedMessages>();
        refreshed = 0;
        confirmAnswer = 1;
        notReady.clear();
        restartSource.clear();
        restartRec = 99;
        ItemEnginePorts ports;
        ports.setRestart = [this](const std::string& s, uint32_t r) {
            restartSource = s;
            restartRec = r;
        };
        ports.refresh = [this] { ++refreshed; };
        ports.copyConfirm = [this] { return confirmAnswer; };
        ports.notReady = [this](const std::string& c) { notReady.push_back(c); };
        saved = SetItemEnginePorts(ports);
    }
    void TearDown() override {
        SetItemEnginePorts(saved);
        msgs.reset();
        FreeProjectSlots();
        OpenProjectCount = 0;
    }

    // A fresh start inside one test (a case of a table).
    void Fresh() {
        TearDown();
        SetUp();
    }
    // Project in slot n (1..3) with its bill job; code "P<n>".
    TProjInfo& Project(int n, const std::vector<boqtest::Item>& bill = {}) {
        dirs.push_back(std::make_unique<vyntest::TempDir>());
        TProjInfo& p = *ProjSlot(n);
        EXPECT_TRUE(boqtest::MakeProject(p, dirs.back()->str(), bill));
        p.Code = "P" + std::to_string(n);
        OpenProjectCount = std::max(OpenProjectCount, n);
        return p;
    }
    // Fails the k-th row write from now on (1-based); 0: never.
    void FailWriteAt(int k) {
        auto count = std::make_shared<int>(0);
        EnginePorts().writeGate = [count, k] { return k == 0 || ++*count != k; };
    }
    std::vector<std::string> Texts() const { return msgs->texts(); }
};

// A row of a panel's buffer: row 1 holds the row given.
inline std::vector<AList> Buffer(std::vector<AList> rows, size_t size = 20) {
    std::vector<AList> v(size);
    for (size_t i = 0; i < rows.size(); ++i)
        v[i + 1] = rows[i];
    return v;
}
inline AList ListRow(const std::string& code, uint32_t rec = 1) {
    AList a;
    a.Code = PadCode(code);
    a.Source = "FILE2";
    a.RecNo = rec;
    return a;
}
inline AList LineRow(const std::string& code, int seq, uint32_t rec = 1) {
    AList a;
    a.Code = PadCode(code);
    a.Seq = std::to_string(seq);
    a.Source = "FILE1";
    a.RecNo = rec;
    return a;
}

} // namespace enginetest
