#pragma once
// An auxiliary window that answers a fixed pick and records how it was
// called ("start key|tag|mode|class").

#include <string>

#include "quantity/sanmemo.h"

namespace santest {

class FakeSubWin : public vyn::MemoSubWinPort {
public:
    bool IsOpen() const override { return false; }
    bool Run(vyn::TProjInfo&, const std::string& startKey, const std::string& tag, int mode,
             int cls, vyn::SubWinPick& pick) override {
        call = startKey + "|" + tag + "|" + std::to_string(mode) + "|" + std::to_string(cls);
        pick = answer;
        return true;
    }
    std::string call;
    vyn::SubWinPick answer;
};

} // namespace santest
