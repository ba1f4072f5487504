/*
 * Keeps the single ManagerCommandPort of the process; setting a new one hands back the old, so it
 * can be restored.
 */
#include "projects/managerport.h"

namespace vyn {

namespace {
ManagerCommandPort& Port() {
    static ManagerCommandPort port;
    return port;
}
} // namespace

ManagerCommandPort SetManagerCommandPort(ManagerCommandPort port) {
    ManagerCommandPort old = std::move(Port());
    Port() = std::move(port);
    return old;
}

const ManagerCommandPort& CurrentManagerCommandPort() {
    return Port();
}

} // namespace vyn
