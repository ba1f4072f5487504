#pragma once
// An error-list window host that records the captions it was opened with,
// installed for the life of the object.

#include <string>
#include <vector>

#include "core/errlist.h"

namespace vyntest {

class RecordingErrorListHost : public vyn::ErrorListHost {
public:
    RecordingErrorListHost() : previous_(vyn::SetErrorListHost(this)) {}
    ~RecordingErrorListHost() override { vyn::SetErrorListHost(previous_); }
    RecordingErrorListHost(const RecordingErrorListHost&) = delete;
    RecordingErrorListHost& operator=(const RecordingErrorListHost&) = delete;

    void Open(const std::string& caption, const vyn::ErrorJump&) override {
        opened.push_back(caption);
    }
    void Raise() override {}
    void Close() override {}

    std::vector<std::string> opened;

private:
    vyn::ErrorListHost* previous_;
};

} // namespace vyntest
