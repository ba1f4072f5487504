#pragma once
// Atoms and window properties of the X server, read through a connection
// to it (the toolkit's or one of one's own).

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace vyn {

// The atom named `name` (made when the server has none yet).
uint32_t XAtom(xcb_connection_t* c, const char* name);

// The 32-bit values of the window's property `name` of type `type`, when
// it holds `count` of them.
std::optional<std::vector<uint32_t>> XProperty(xcb_connection_t* c, uint32_t window,
                                               const char* name, uint32_t type, int count);

} // namespace vyn
