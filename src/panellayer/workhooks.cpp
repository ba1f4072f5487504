/*
 * Keeps one WorkHooks table for the whole program, built on first use; SetWorkHooks replaces it
 * whole, never entry by entry.
 */
#include "panellayer/workhooks.h"

namespace vyn {

namespace {

WorkHooks& Hooks() {
    static WorkHooks hooks;
    return hooks;
}

} // namespace

WorkHooks SetWorkHooks(WorkHooks hooks) {
    WorkHooks previous = std::move(Hooks());
    Hooks() = std::move(hooks);
    return previous;
}

const WorkHooks& CurrentWorkHooks() {
    return Hooks();
}

} // namespace vyn
