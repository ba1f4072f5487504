/*
 * Counts nested holds of one owner name in plain globals; a refused hold changes neither, so its
 * destructor must not count down, and the last release clears the name.
 */
#include "calc/evalhold.h"

#include "calc/vqmacro.h"

namespace vyn {

namespace {

std::string g_owner;
int g_depth = 0;

} // namespace

MacroEngineHold::MacroEngineHold(std::string owner) {
    if (g_depth > 0 && g_owner != owner) return;
    g_owner = std::move(owner);
    ++g_depth;
    held_ = true;
}

MacroEngineHold::~MacroEngineHold() {
    if (!held_) return;
    if (--g_depth == 0) g_owner.clear();
}

TVqMacro& MacroEngineHold::Engine() {
    return MacroEngine();
}

const std::string& MacroEngineHold::Owner() {
    return g_owner;
}

} // namespace vyn
