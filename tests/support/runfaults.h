#pragma once
// A run that writes tables met by every failure the disk can give it, one
// at a time: each of its syncs failed in turn (EIO, then ENOSPC) and each
// write step of each of its files refused in turn (FailedWriteFor). Before
// each try `restart` lays the state before the run (opened); after it the
// test's `found` judges what the next open finds ("old", "new", "kill" for a
// state a kill of the run would leave where the run is not all or nothing,
// or what it found instead). A try is counted as a fault when the run answers done,
// says done (`doneText` among the boxes shown), names no file that failed
// (in the boxes or in `told`), or leaves neither the old state nor the new.
// An index file alone that fails after the tables were written leaves the
// new state, said so (kIndexAgainText): the run then answers done, and such
// a line with any other state is a fault; so is a run all or nothing
// (`whole`) that answers failed with the new state standing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/errlist.h"
#include "core/projinfo.h"
#include "core/wholerun.h"
#include "platform/msgbox.h"
#include "support/fulldisk.h"
#include "support/runstops.h"
#include "xbase/fileio.h"

namespace vyntest {

struct RunFaults {
    std::function<void()> restart;
    std::function<bool()> run;
    std::function<std::string()> found;
    // Files (name endings) whose write steps are refused in turn.
    std::vector<std::string> files;
    std::string doneText;
    // What the run told besides its boxes (an error list), optional.
    std::function<std::string()> told;
    // The run's first syncs that are of files it makes for itself and throws
    // away (a side table): not failed.
    int throwaway = 0;
    // All or nothing: the new state after a failure only where it stands
    // (kIndexAgainText said).
    bool whole = false;
};

struct RunFaultTally {
    int tries = 0, answeredDone = 0, saidDone = 0, unnamed = 0, neither = 0;
    // Said to stand (kIndexAgainText) and not the new state or answered
    // failed, or (all or nothing) answered failed with the new state.
    int misTold = 0;
    // Index files alone failed, the run standing as said.
    int stood = 0;
    int Faults() const { return answeredDone + saidDone + unnamed + neither + misTold; }
    void Print(const char* what) const {
        std::printf("[ %s ] %d failed runs: %d answered done, %d said done, %d named no file, "
                    "%d left neither state, %d told otherwise than they stand (%d stood "
                    "after an index file failed)\n",
                    what, tries, answeredDone, saidDone, unnamed, neither, misTold, stood);
    }
};

// Whether `text` names a file of the project (a table, an index, a memo file,
// a journal, a sheet) where the user finds it: never in the private folder a
// run makes its new files in (".<stem>.upgrade-XXXXXX").
inline bool NamesAFile(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (text.find(".UPGRADE-") != std::string::npos) return false;
    for (const char* ext : {".DBF", ".CDX", ".FPT", ".RJ$", ".RB$", ".JIB"})
        if (text.find(ext) != std::string::npos) return true;
    return false;
}

// Each write step of the file whose name ends in `file` refused in turn
// (FailedWriteFor), from the first until a run takes no more: `check` gets
// each refused run's answer and what it told (`told`, when given, then the
// boxes shown meanwhile). A store into a mapped page, which nothing refuses
// (a scratch table is never synced, a synced one fails at its sync), is
// passed over. Answers how many steps were refused.
inline int RefuseEachWrite(const std::string& file, vyn::ScriptedMessages& msgs,
                           const std::function<bool()>& run,
                           const std::function<void(bool, const std::string&)>& check,
                           const std::function<std::string()>& told = {}) {
    int refused = 0;
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(file + " write " + std::to_string(nth));
        const size_t shown = msgs.shown().size();
        FailedWriteFor refuse(file, nth);
        const bool answer = run();
        if (!refuse.Refused()) return refused;
        if (refuse.RefusedAStore()) continue;
        ++refused;
        std::string text = told ? told() : std::string();
        for (size_t i = shown; i < msgs.shown().size(); ++i)
            text += msgs.shown()[i].text + "\n";
        check(answer, text);
    }
}

inline RunFaultTally FailEverySyncAndWrite(const RunFaults& r, vyn::ScriptedMessages& msgs) {
    RunFaultTally tally;
    // One try: the run's answer, whether it said done, what it told.
    auto tryOnce = [&](const std::string& what, const std::function<bool()>& fault) {
        SCOPED_TRACE(what);
        r.restart();
        const size_t from = msgs.shown().size();
        const bool answer = fault();
        std::string told;
        bool said = false;
        for (size_t i = from; i < msgs.shown().size(); ++i) {
            told += msgs.shown()[i].text + "\n";
            said = said || msgs.shown()[i].text == r.doneText;
        }
        if (r.told) told += r.told();
        return std::tuple{answer, said, told};
    };
    // `superseded`: a refused write the run did over or made moot is no
    // failure when the run leaves exactly the new state (a failed sync is:
    // what the next open in this process finds is no proof of the disk).
    auto judge = [&](const std::string& what, bool answer, bool said, const std::string& told,
                     bool superseded = false) {
        const std::string state = r.found();
        const bool stood = told.find(vyn::kIndexAgainText) != std::string::npos;
        if (superseded && answer && state == "new" && !stood) return;
        ++tally.tries;
        if (stood) ++tally.stood;
        if (answer && !stood) ++tally.answeredDone;
        if (said) ++tally.saidDone;
        if (!NamesAFile(told)) ++tally.unnamed;
        const bool known = state == "old" || state == "new" || state == "kill";
        if (!known) ++tally.neither;
        const bool misTold = stood ? state != "new" || !answer
                                   : r.whole && state == "new" && !answer;
        if (misTold) ++tally.misTold;
        EXPECT_FALSE(answer && !stood) << what << ": a failed run answered done\n" << told;
        EXPECT_FALSE(said) << what << ": a failed run said done\n" << told;
        EXPECT_FALSE(misTold) << what << ": " << state << (answer ? ", answered done" : ", answered failed")
                              << "\n" << told;
        EXPECT_TRUE(NamesAFile(told)) << what << ": the failed file is not named\n" << told;
        EXPECT_TRUE(known) << what << ": " << state << "\n" << told;
    };
    r.restart();
    const int syncs = SyncsOf(r.run);
    EXPECT_EQ(r.found(), "new");
    for (const int error : {EIO, ENOSPC})
        for (int k = r.throwaway; k < syncs; ++k) {
            const std::string what =
                "sync " + std::to_string(k + 1) + (error == EIO ? " EIO" : " ENOSPC");
            uint64_t made = 0; // the run's own syncs (not the restart's)
            auto [answer, said, told] = tryOnce(what, [&] {
                const uint64_t before = vyn::xbase::SyncCount();
                vyn::xbase::FailSyncsForTests(1, k, error);
                const bool a = r.run();
                vyn::xbase::FailSyncsForTests(0);
                made = vyn::xbase::SyncCount() - before;
                return a;
            });
            // Fewer syncs than counted (a sync the counted run owed from
            // before it, made once): the failure did not come.
            if (made > uint64_t(k)) judge(what, answer, said, told);
        }
    for (const std::string& file : r.files) {
        int steps = 0;
        tryOnce("count " + file, [&] {
            FailedWriteFor counting(file, 0);
            const bool a = r.run();
            steps = counting.Steps();
            return a;
        });
        for (int k = 1; k <= steps; ++k) {
            const std::string what = "write " + std::to_string(k) + " of " + file;
            bool refused = false;
            auto [answer, said, told] = tryOnce(what, [&] {
                FailedWriteFor failing(file, k);
                const bool a = r.run();
                refused = failing.Refused();
                return a;
            });
            if (refused) judge(what, answer, said, told, true);
        }
    }
    return tally;
}

// The state before (kept by `keepBefore`), one clean run, the state after
// (`keepAfter`), then every failure as above; the tally printed as `what`.
inline RunFaultTally CheckEveryFailure(const RunFaults& r, vyn::ScriptedMessages& msgs,
                                       const char* what, const std::function<void()>& keepBefore,
                                       const std::function<void()>& keepAfter) {
    r.restart();
    keepBefore();
    EXPECT_TRUE(r.run());
    keepAfter();
    const RunFaultTally tally = FailEverySyncAndWrite(r, msgs);
    tally.Print(what);
    EXPECT_GT(tally.tries, 0);
    return tally;
}

// A project's folder laid back before each try: closed, its files as
// `start` held them, opened again.
inline std::function<void()> ProjectRestart(vyn::TProjInfo& p, const std::filesystem::path& dir,
                                            const Files& start) {
    return [&p, dir, start] {
        p.Open(false);
        PutFolder(dir, start);
        ASSERT_TRUE(p.Open(true));
    };
}

// `open` as the next open after a stop: one that refuses fails the test
// with the message it showed.
inline std::function<bool()> OpenTellingWhy(vyn::ScriptedMessages& msgs,
                                            std::function<bool()> open) {
    return [&msgs, open = std::move(open)] {
        const size_t shown = msgs.shown().size();
        const bool opened = open();
        if (!opened && msgs.shown().size() > shown) ADD_FAILURE() << msgs.shown().back().text;
        return opened;
    };
}

// The calculation's error list as text: what a run told there.
inline std::string CalcErrorsText() {
    std::string text;
    for (const auto& e : vyn::CalcErrorList)
        text += e.Text + "\n";
    return text;
}

// The project as its next open finds it.
inline void ReopenProject(vyn::TProjInfo& p) {
    p.Open(false);
    EXPECT_TRUE(p.Open(true));
}

// Rows `now` as the run found them ("old"), as it leaves them ("new"), or
// deleted and written one by one ("kill": each row one of either, or a
// blank row a kill right after an append leaves).
inline std::string RowsFound(const std::vector<std::string>& now,
                             const std::vector<std::string>& before,
                             const std::vector<std::string>& after,
                             const std::vector<std::string>& blank) {
    if (now == before) return "old";
    if (now == after) return "new";
    const auto has = [](const std::vector<std::string>& rows, const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    for (const std::string& row : now)
        if (!has(blank, row) && !has(before, row) && !has(after, row))
            return "a row of neither state: " + row;
    return "kill";
}

} // namespace vyntest
