/*
 * Each call here sends a request and waits for the reply; a property read does so twice, first for
 * the atom of its name. A failed request gives a null reply, which turns into XCB_ATOM_NONE or an
 * empty optional.
 */
#include "platform/gui/xprops.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace vyn {

uint32_t XAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
}

std::optional<std::vector<uint32_t>> XProperty(xcb_connection_t* c, uint32_t window,
                                               const char* name, uint32_t type, int count) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XAtom(c, name), type, 0, uint32_t(count)), nullptr);
    std::optional<std::vector<uint32_t>> values;
    // The length is in bytes: 4 values must give 16.
    if (r && r->format == 32 && xcb_get_property_value_length(r) == 4 * count) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
        values.emplace(v, v + count);
    }
    free(r);
    return values;
}

} // namespace vyn
