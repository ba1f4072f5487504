#pragma once
// The one-word find prompt's results: whether a word was given and the word,
// which stays from one use to the next.

#include <string>
#include <string_view>

namespace vyn {

extern bool SmallFindDone;
extern std::string SmallFindWord;

// Enter in the prompt: a text that is not blank becomes SmallFindWord
// (trimmed) and sets SmallFindDone (true: the prompt closes); a blank one
// shows "찾을 단어를 입력하십시오." and changes nothing.
bool SmallFindAccept(std::string_view text);

} // namespace vyn
