/*
 * Builds the message for a typed value that cannot be stored and tests a number by formatting it
 * as its field would.
 */
#include "core/badinput.h"

#include "platform/msgbox.h"
#include "xbase/dbfformat.h"
#include "xbase/status.h"

namespace vyn {

void ShowBadInput(const std::string& text, bool tooWide, const std::string& detail) {
    std::string message = "입력[" + text + "]이 잘못되어 습니다.";
    if (tooWide) message.append("\r").append(xbase::StatusText(xbase::Status::Overflow));
    if (!detail.empty()) message.append("\r").append(detail);
    ShowMessage(MsgKind::Error, message);
}

bool NumberFitsField(double value, int width, int decimals) {
    char text[256];
    // A width of 256 still fits the buffer; 257 or 0 answers false before anything is formatted.
    if (width <= 0 || size_t(width) > sizeof text) return false;
    return xbase::dbf::FormatNumber(value, width, decimals, text);
}

} // namespace vyn
