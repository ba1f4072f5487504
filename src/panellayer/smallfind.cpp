/*
 * Trims the typed text first, so one of blanks alone is refused before either shared result
 * changes; nothing here resets SmallFindDone.
 */
#include "panellayer/smallfind.h"

#include "core/utils.h"
#include "platform/msgbox.h"

namespace vyn {

bool SmallFindDone = false;
std::string SmallFindWord;

bool SmallFindAccept(std::string_view text) {
    std::string word = Trim(text);
    if (word.empty()) {
        ShowMessage(MsgKind::Warning, "찾을 단어를 입력하십시오.");
        return false;
    }
    SmallFindWord = std::move(word);
    SmallFindDone = true;
    return true;
}

} // namespace vyn
