#pragma once
// The message of a typed value that cannot be stored, shared by every grid
// and window that takes numbers, and the test of a number against the width
// of its field.

#include <string>

namespace vyn {

// "입력[" text "]이 잘못되어 습니다." under "오류"; for a number too wide
// for its field (`tooWide`) followed by the reason on its own line
// ("숫자가 필드 폭을 넘습니다."), and `detail` (a line naming what did not
// fit) after it when given.
void ShowBadInput(const std::string& text, bool tooWide = false, const std::string& detail = {});

// Whether `value` stored in a number field of `width` and `decimals` is
// written whole (the engine answers Overflow, keeping the field, otherwise).
bool NumberFitsField(double value, int width, int decimals);

} // namespace vyn
