/*
 * Keeps one process-wide set of ports; installing another hands the old one back so the caller can
 * restore it.
 */
#include "boq/naeports.h"

#include <utility>

namespace vyn {
namespace {

NaePorts& Ports() {
    static NaePorts ports;
    return ports;
}

} // namespace

NaePorts SetNaePorts(NaePorts ports) {
    NaePorts old = std::move(Ports());
    Ports() = std::move(ports);
    return old;
}

const NaePorts& CurrentNaePorts() {
    return Ports();
}

} // namespace vyn
