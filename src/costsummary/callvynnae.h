#pragma once
// The bill browser's results and rules without widgets. A caller sets the
// source project and a mode (SetCallNaeMode), shows the browser modally and
// reads the module-wide values after it closes, CallNaeDone first: the
// others keep their last values until they are next written.

#include <string>

namespace vyn {

class TProjInfo;
struct AList;

inline constexpr const char* CallNaeModeJibGae = "JIBGAE";
inline constexpr const char* CallNaeModeBudgetAmount = "24EK";
inline constexpr const char* CallNaeModeBudgetCode = "24EK2";
inline constexpr const char* CallNaeModeWorkType = "GongJongSelect";

// The module-wide values.
extern TProjInfo* CallNaeProject;
extern std::string CallNaeMode;
extern bool CallNaeDone;
extern std::string CallNaeKey;
extern double CallNaeMa, CallNaeLa, CallNaeEq;
extern int CallNaeFromSeq, CallNaeToSeq;

// Stores the source project and the mode; always true.
bool SetCallNaeMode(TProjInfo* project, const std::string& mode);

// Captions of a mode: the window, the copy button and its hint; whether the
// work-type fields show.
struct CallNaeCaptions {
    std::string caption, button, hint;
    bool workType = false;
};
CallNaeCaptions CaptionsOfMode(const std::string& mode, const std::string& projectCode);

// The row change: the key and the three amounts of the row; the eight
// texts of the price strip (unit prices total, ma, la, eq — empty for a list
// row — then the amounts), with the decimals of the row's code.
struct CallNaeRowTexts {
    std::string unit[4], amount[4];
};
CallNaeRowTexts SelectCallNaeRow(const AList& row);

// The work-type check of the copy command: the code is trimmed, upper-cased,
// padded and sought exactly in the project's bill list (its record kept);
// the Seq fields both blank give 0..99999, else both must be whole numbers.
enum class WorkTypeCheck { Ok, NoCode, BadSeq };
WorkTypeCheck CheckWorkType(TProjInfo& project, const std::string& code, const std::string& seq1,
                            const std::string& seq2);

inline constexpr const char* CallNaeNoCodeText =
    "선택하신 코드는 존재하지 않습니다.\r\n\r\n정확하게 다시 작성하십시오.";
inline constexpr const char* CallNaeBadSeqText =
    "순번은 숫자로만 작성 되어야 합니다.\r\n\r\n정확하게 다시 작성하십시오.";

} // namespace vyn
