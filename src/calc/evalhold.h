#pragma once
// Exclusive use of the shared evaluator (MacroEngine) by a run or a report
// build that changes its function set or its variables. A holder takes the
// hold for as long as it works; a second holder of another name is refused
// while it lasts, so a report that swaps the function set and a run never
// use the evaluator at once. Holds of the same name nest.

#include <string>

namespace vyn {

class TVqMacro;

class MacroEngineHold {
public:
    explicit MacroEngineHold(std::string owner);
    ~MacroEngineHold();
    MacroEngineHold(const MacroEngineHold&) = delete;
    MacroEngineHold& operator=(const MacroEngineHold&) = delete;

    // False when another owner holds the evaluator; then Engine() must not
    // be used.
    bool Held() const { return held_; }
    TVqMacro& Engine();

    // The name of the current holder, empty when the evaluator is free.
    static const std::string& Owner();

private:
    bool held_ = false;
};

} // namespace vyn
