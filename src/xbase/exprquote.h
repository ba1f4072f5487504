#pragma once
// Putting a text typed by a user into an xBase expression as a literal.
//
// The compiler reads a literal from its opening delimiter to the next closing
// one ("...", '...' or [...]) and has no escape, so a text is quoted with a
// delimiter it does not contain; a text that contains all three closing
// delimiters (" ' ]) becomes quoted pieces joined with "+". The result is
// always exactly one text value equal to the input: it can never end the
// literal early and add operators, fields or functions of its own.

#include <string>
#include <string_view>

namespace vyn::xbase {

// The text as an expression of one text value ("" for an empty text).
std::string QuoteLiteral(std::string_view text);

} // namespace vyn::xbase
