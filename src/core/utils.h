#pragma once
// The utility library: text and field-value helpers, double-byte-safe width
// fitting, list helpers, file and folder helpers, .MEM variable files and
// the shared key logic of dialog combo boxes. Stateless.
//
// Texts are CP949 bytes: a "character" here is one byte and a Korean
// syllable is two. Positions are 1-based like the formula functions that use
// these helpers. Null and empty variants read as the empty text. "Trimmed"
// means without bytes of 0x20 and below (blanks and control characters) at
// either end.

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/variant.h"

namespace vyn {

// Texts these helpers build from a count (blanks, repeats, widths) stop at
// this length, so a formula asking for billions of blanks cannot exhaust
// memory.
constexpr int kMaxBuiltText = 1 << 20;
// n limited to 0..kMaxBuiltText.
int ClampTextCount(int64_t n);

// ---- variants as text ----

// A date as "yyyy.mm.dd" ("" for the empty date).
std::string DateToDotText(Date d);
// Text of a value: a text as it is; a number in the general form
// (GeneralNumberText), an integer in decimal, a date "yyyy.mm.dd", a
// logical ".T." or ".F."; null and empty give "".
std::string VarToStr(const Variant& v);
std::string VarToTrimStr(const Variant& v);
std::string VarRTrim(const Variant& v);
std::string VarLTrim(const Variant& v);
std::string Trim(std::string_view s);
std::string TrimRight(std::string_view s);
std::string TrimLeft(std::string_view s);
// Without blanks (0x20 only) at either end; other control bytes are kept.
std::string TrimSpaces(std::string_view s);

// Text of the value (not trimmed) cut or blank-padded on the right to n bytes.
std::string PadRight(const Variant& v, int n);
// Trimmed text of the value; longer than n: its first n bytes; shorter:
// blanks in front up to n.
std::string PadLeft(const Variant& v, int n);
inline const Variant& IifVar(bool cond, const Variant& a, const Variant& b) {
    return cond ? a : b;
}
// Ordering of values: null below everything; numbers, integers, logicals and
// dates (as day serials) numerically; texts byte by byte; a text against a
// number numerically when it reads as one, else as texts; empty reads as ""
// against a text and 0 otherwise. Answers -1, 0 or 1.
int CompareVariants(const Variant& a, const Variant& b);
// The larger (smaller) value; a on a tie.
const Variant& MaxVar(const Variant& a, const Variant& b);
const Variant& MinVar(const Variant& a, const Variant& b);

// ---- texts ----

std::string Spaces(int n);
std::string ReplicateChar(char c, int n);
std::string ReplicateStr(std::string_view s, int n);
// An empty part never occurs.
bool ContainsText(std::string_view part, std::string_view whole);
// Left to right, the inserted text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view oldText, std::string_view newText);
std::string RemoveSpaces(std::string_view text);
// Start of the last occurrence (overlaps count), 0 when absent, 1 for "".
int LastPos(std::string_view part, std::string_view text);
// First occurrence at or after `start`, -1 when none.
int PosFrom(std::string_view part, std::string_view text, int start);
bool IsBlank(std::string_view text);
bool IsAsciiLetter(std::string_view text);
bool IsLettersOnly(std::string_view text);
// Leading blanks moved to the end.
std::string LeftJustify(std::string_view text);
// At most n leading "." removed; n <= 0 removes them all.
std::string StripLeadingDots(std::string_view text, int n);
// 1-based index of the first equal entry, 0 when absent.
int IndexOfText(const std::vector<std::string>& list, std::string_view text);
// Appends the pieces between CR LF pairs (a final CR LF adds no empty piece).
void TextToLines(std::string_view text, std::vector<std::string>& list);
// Appends the pieces between delimiters (a final delimiter adds one empty
// piece; "" adds nothing; an empty delimiter adds the whole text).
void SplitToList(std::vector<std::string>& list, std::string_view value,
                 std::string_view delimiter);
// Low n bits (n <= 32) from the highest; grouped puts a blank before every
// bit position (counted from 1 at the lowest) that is a multiple of eight.
std::string IntToBinText(uint32_t value, int n, bool grouped);
// Blanks removed; the last character weighs 1, the one before 2 ... False
// for a character that is not a digit or a text longer than 62 characters.
bool BinTextToInt(std::string_view text, int64_t& out);
inline const char* AsPChar(const std::string& s) {
    return s.c_str();
}

// Exactly `width` bytes without splitting a double-byte character; `next`
// gets the 1-based position where the rest of the text begins.
std::string FitToWidthDbcs(std::string_view text, int width, int& next);
// Trimmed, right- ("R") or centre-aligned ("C"), then fitted to width.
std::string AlignToWidth(std::string_view text, char mode, int width);

// ---- lists and arrays ----

template <class T> void FillIntegers(std::vector<T>& a, T v) {
    a.assign(a.size(), v);
}
inline void FillChars(std::string& a, char c) {
    a.assign(a.size(), c);
}
inline bool FillStrings(std::vector<std::string>& a, const std::string& v) {
    a.assign(a.size(), v);
    return true;
}
struct IntTriple {
    int a = 0, b = 0, c = 0;
};
inline void FillTriples(std::vector<IntTriple>& a, int x, int y, int z) {
    a.assign(a.size(), IntTriple{x, y, z});
}
// Owned items release themselves; these drop the items (and the list).
template <class T> bool FreeListWithItems(std::unique_ptr<std::vector<std::unique_ptr<T>>>& l) {
    l.reset();
    return true;
}
template <class T> void ClearListItems(std::vector<std::unique_ptr<T>>& l) {
    l.clear();
}

// ---- files and folders ----

// "" stays ""; a text ending in "/", "\" or ":" is unchanged; otherwise the
// separator the text already uses ("\" when it has only those, else "/") is
// appended.
std::string AddPathDelim(std::string_view folder);
bool IsDirectory(const std::string& path);
// False when the names are equal, the source is missing or the copy fails;
// the target is written whole (ReplaceFileContents), so neither a failed copy
// nor a crash leaves a half-written target.
bool CopyFileByStream(const std::string& source, const std::string& target);
// Deletes the files matching a wildcard pattern ("dir/*.DBF", "*" and "?",
// letter case ignored): a native folder and a mask in CP949 (a report name
// typed in Korean matches its file on disk). Names beginning with "." and
// folders are skipped.
// False when nothing matches or at the first failure (the walk stops).
bool DeleteFiles(const std::string& pattern);
// Deletes every file below the folder, and with removeFolders the emptied
// folders and the folder itself. Refuses (false, nothing touched) "/", the
// program folder's parent and every folder above it (ProgramDir()), and a path that is or
// passes through a symbolic link; a link met inside the tree is removed as
// a link, never followed. Never changes the current folder.
bool DeleteDirTree(const std::string& folder, bool removeFolders);
// Creates every missing folder of the path ("\" read as "/"); the last one is
// always created: false when it exists already or any creation fails.
bool MakeDirPath(const std::string& path);

// ---- .MEM files ----

// Character values longer than this are refused.
constexpr size_t kMemMaxValue = 1000;
// Value of a variable of an xBase memory-variable file as text ("" when the
// file cannot be read, the variable is missing or its value is refused).
// Date ("D") and logical ("L") values are passed over; the byte 0x1A ends
// the file.
std::string ReadMemFileVar(const std::string& file, std::string_view name);
std::string ReadMemVar(std::istream& in, std::string_view name);

// One variable for WriteMemFile: type 'C' (text) or 'N' (number).
struct MemVar {
    std::string name; // at most 10 bytes
    char type = 'C';
    std::string text;
    double number = 0;
};
// Writes the variables as a memory-variable file: for each a 32-byte header
// (name NUL-terminated in bytes 0-10, type letter with the high bit set in
// byte 11, a text's length with its NUL in bytes 16-17, other bytes zero),
// then the text and a NUL or the number as an 8-byte IEEE double; no end
// marker. Written beside the target and renamed over it. False, the target
// untouched, for a name too long or empty, a text with a NUL or longer than
// kMemMaxValue - 1, or a failed write.
bool WriteMemFile(const std::string& file, const std::vector<MemVar>& vars);

// ---- input method ----

// 1: Hangul input (answers 1); 0: English (answers 0); anything else: 99 and
// nothing changes. Goes through the platform input-mode layer, whose listener
// keeps the Hangul/English indicator in step.
int SetHangulInput(int mode);

// ---- dialog key logic ----

// Key codes as the key logic speaks them (the values of the old virtual
// keys; 27, 34 and 46 also come back as answers).
enum : int {
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyPageDown = 34,
    kKeyUp = 38,
    kKeyDown = 40,
    kKeyDelete = 46,
};

enum class ComboKind { ComboBox, LookupCombo, NumberEdit, Other };
enum class ComboAction { None, OpenList, CloseList, ClearSelection, TakeLookupValue };

struct ComboKeyState {
    ComboKind kind = ComboKind::Other;
    bool listOpen = false;
    int key = 0;
    bool ctrl = false;
};

// Answer codes: 0 key consumed, 1 previous control, 2 next control, 27 cancel
// the dialog, 34 Ctrl+PgDn, 99 PgDn on an open list, else the key itself.
struct ComboKeyResult {
    int code = 0;
    ComboAction action = ComboAction::None;
    bool fireClick = false; // the control's click notification follows the action
};

ComboKeyResult ComboKeyDecide(const ComboKeyState& s);

} // namespace vyn
