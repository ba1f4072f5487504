#pragma once
// Another user of a project's tables during a run: a second handle with its
// own file description and locks, as another program has. A run that holds
// the table it writes refuses that user's record write (LockFailed after the
// lock timeout) for the run's length; the write goes through after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/tablehold.h"
#include "core/vyntable.h"
#include "xbase/area.h"

namespace vyntest {

// The other user's try: rewrites record 1 of the table at `path` with what
// it holds, committed or let go.
inline vyn::xbase::Status PeerWrite(const std::string& path, bool commit) {
    using vyn::xbase::Status;
    vyn::xbase::Area peer;
    Status s = peer.Open(path, vyn::xbase::OpenMode{false, false});
    if (s != Status::Ok) return s;
    if ((s = peer.table().Go(1)) != Status::Ok) return s;
    s = peer.table().PutString(0, peer.table().GetString(0));
    if (s == Status::Ok && commit) return peer.table().Commit();
    peer.table().Discard();
    return s;
}

// A run of one family: what it needs, the run, what it must have done.
struct HeldRun {
    const char* name;
    // Fills the tables; answers the table the other user tries (full path),
    // which must hold a record.
    std::function<std::string()> arrange;
    std::function<bool()> run; // true: the run went through
    std::function<void()> check;
};

// Runs `r` while the other user tries a write on the table `arrange`
// answered the first time a hold naming it is taken; expects that try
// refused, the run through, its check passing and the write free again
// after the run.
inline void ExpectRunHoldsTable(const HeldRun& r) {
    SCOPED_TRACE(r.name);
    const std::string path = r.arrange();
    ASSERT_FALSE(path.empty());
    int tries = 0;
    vyn::xbase::Status peer = vyn::xbase::Status::Ok;
    vyn::TableHoldProbe old = vyn::SetTableHoldProbe([&](const std::vector<vyn::TVynTable*>& held) {
        for (vyn::TVynTable* h : held)
            if (tries == 0 && std::filesystem::equivalent(h->Data().Path(), path)) {
                ++tries;
                peer = PeerWrite(path, false);
            }
    });
    EXPECT_TRUE(r.run());
    vyn::SetTableHoldProbe(std::move(old));
    EXPECT_EQ(tries, 1) << "the run took no hold on " << path;
    EXPECT_EQ(peer, vyn::xbase::Status::LockFailed);
    r.check();
    EXPECT_EQ(PeerWrite(path, true), vyn::xbase::Status::Ok);
}

} // namespace vyntest
