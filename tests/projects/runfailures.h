#pragma once
// A project run whose syncs are failed one at a time (EIO or ENOSPC), and
// whose writes of one file are refused one at a time: each failure must fail
// the run, be told naming a file of the project, never be announced as done,
// and leave a state the case accepts (the old one, or one a kill there would
// leave).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "support/fulldisk.h"
#include "support/runstops.h"
#include "xbase/fileio.h"

namespace vyntest {

// The first base of a fixture whose runs sync many times: its temporary
// folders (the program folder among them) are made in memory.
struct InMemoryFolders {
    TempFoldersInMemory inMemory;
};

struct FailedRun {
    const char* name;
    std::function<void()> build;        // the project before the run
    std::function<bool()> run;          // the run; its answer
    std::vector<std::string> doneTexts; // what announces it done
    std::string file;                   // the file whose writes are refused in turn
    int firstWrite;                     // the first of them that writes a byte
    // Empty when the state left is one the run may leave; what is wrong
    // otherwise.
    std::function<std::string()> left;
    // Optional: whether the run's new state stands whole. A refused write
    // step after which the run answers done and this holds took no effect
    // (a store into a mapping, or a truncation, which no full disk refuses)
    // and is no failure.
    std::function<bool()> whole = {};
};

struct FailureTally {
    int failures = 0, saidDone = 0, unnamed = 0, wrongState = 0;
    std::string first;
    void Note(int& count, const std::string& what) {
        if (count++ == 0 && first.empty()) first = what;
    }
};

// Runs `c` once between failOn and failOff and checks what it answered;
// failOff answers whether the failure took place (a run may take another
// path when an earlier step went otherwise).
inline void CheckFailedRun(const FailedRun& c, vyn::ScriptedMessages& msgs, const std::string& what,
                           const std::function<void()>& failOn,
                           const std::function<bool()>& failOff, FailureTally& t,
                           bool writeStep = false) {
    c.build();
    const size_t shown = msgs.shown().size();
    failOn();
    const bool answered = c.run();
    if (!failOff()) return;
    if (writeStep && answered && c.whole && c.whole()) return;
    std::string said;
    for (size_t i = shown; i < msgs.shown().size(); ++i)
        said += msgs.shown()[i].text + "\n";
    ++t.failures;
    bool done = answered;
    for (const std::string& d : c.doneTexts)
        done = done || said.find(d) != std::string::npos;
    if (done) t.Note(t.saidDone, what + " said done: " + said);
    // A file as the program spells it ("SysTree.Dbf") names it too.
    const std::string upper = vyn::UpperAscii(said);
    bool named = false;
    for (const char* ext : {".DBF", ".FPT", ".CDX", ".RJ$", ".RB$"})
        named = named || upper.find(ext) != std::string::npos;
    if (!named) t.Note(t.unnamed, what + " named no file: " + said);
    if (const std::string wrong = c.left(); !wrong.empty())
        t.Note(t.wrongState, what + " left " + wrong);
}

// Every sync of the run failed in turn (EIO or ENOSPC), then every write of
// c.file refused in turn.
inline FailureTally FailEachSyncAndWrite(const FailedRun& c, vyn::ScriptedMessages& msgs) {
    FailureTally t;
    c.build();
    const int syncs = SyncsOf(c.run);
    int writes = 0;
    {
        c.build();
        FailedWriteFor count(c.file, 0);
        EXPECT_TRUE(c.run());
        writes = count.Steps();
    }
    EXPECT_GT(syncs, 0) << c.name;
    EXPECT_GT(writes, 0) << c.name;
    // The two ways a disk fails a sync taken in turn (the program answers
    // both as an I/O error).
    for (int after = 0; after < syncs; ++after) {
        uint64_t from = 0;
        CheckFailedRun(
            c, msgs, "sync " + std::to_string(after + 1) + "/" + std::to_string(syncs),
            [&] {
                from = vyn::xbase::SyncCount();
                vyn::xbase::FailSyncsForTests(1, after, after % 2 ? ENOSPC : EIO);
            },
            [&] {
                vyn::xbase::FailSyncsForTests(0);
                return vyn::xbase::SyncCount() - from > uint64_t(after);
            },
            t);
    }
    for (int nth = c.firstWrite; nth <= writes; ++nth) {
        std::unique_ptr<FailedWriteFor> refuse;
        CheckFailedRun(
            c, msgs, c.file + " write " + std::to_string(nth) + "/" + std::to_string(writes),
            [&] { refuse = std::make_unique<FailedWriteFor>(c.file, nth); },
            [&] {
                const bool refused = refuse->Refused();
                refuse.reset();
                return refused;
            },
            t, true);
    }
    std::printf("[ %s ] %d syncs, %d writes of %s; of %d failures %d said done, %d named no "
                "file, %d left a wrong state\n",
                c.name, syncs, writes, c.file.c_str(), t.failures, t.saidDone, t.unnamed,
                t.wrongState);
    return t;
}

inline void ExpectEveryFailureTold(const FailureTally& t) {
    EXPECT_EQ(t.saidDone, 0) << t.first;
    EXPECT_EQ(t.unnamed, 0) << t.first;
    EXPECT_EQ(t.wrongState, 0) << t.first;
}

} // namespace vyntest
