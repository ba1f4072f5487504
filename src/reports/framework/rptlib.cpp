/*
 * Supports report building from start to end: it names and checks report files, lays out and
 * creates the report table from a layout memo, and writes values into its rows. The layout comes
 * from the memo's F-specs and CFIELD letters, which RptTableFields turns into fields and
 * CreateRptDataFile into a file on disk. Writes then go through the PutRpt and RequireRpt helpers,
 * which throw RptWriteFailure when a value or record is refused. GuardRptWrites or RptWritesTaken
 * catches that at the outer edge, so a build between them needs no status checks of its own. Old
 * files leave through DeleteRptFiles or a FileSweep, which frees their names at once and unlinks
 * them later. The rest are text and number helpers and a few table scans, some of which move the
 * table's current record.
 */
#include "reports/framework/rptlib.h"

#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "calc/blankview.h"
#include "core/codescheme.h"
#include "core/numfmt.h"
#include "core/sysupgrade.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/savetarget.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "xbase/parallel.h"

namespace vyn::rpt {

namespace fs = std::filesystem;

// ---- names and files ----

std::string RptFolder(const std::string& projectDir) {
    return TablePath(projectDir, "Report");
}

// Any orientation other than 'L' gives the "P_" prefix. For example 'L', "RPTB13" and "A" make
// "L_RPTB13_A".
std::string RptFileName(char orientation, std::string_view reportCode, std::string_view name) {
    std::string s = orientation == 'L' ? "L_" : "P_";
    s.append(reportCode).append("_").append(name);
    return s;
}

// The blank test returns early, so a refused name gets one message. The name is then walked by
// character, not by byte, because a trail byte must not be judged as if it were a character of its
// own.
bool CheckRptName(std::string_view name) {
    if (Trim(name).empty()) {
        ShowMessage(MsgKind::Warning, "보고서 이름을 입력해 주십시오.");
        return false;
    }
    bool ok = name.find("..") == std::string_view::npos;
    for (size_t i = 0; ok && i < name.size(); ++i) {
        // Made unsigned before the range test: with a signed char, bytes from 0x80 up would be
        // negative and count as control characters.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsLeadByte(name[i]) && i + 1 < name.size()) {
            ++i; // a double-byte character: its trail byte may be anything
            continue;
        }
        if (c < 0x20 || c == 0x7F ||
            std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
            ok = false;
    }
    if (!ok)
        ShowMessage(MsgKind::Warning,
                    "보고서 이름에는 \\ / : * ? \" < > | 와 .. 및 제어문자를 쓸 수 없습니다.");
    return ok;
}

// Looks up the six possible names one by one, the "~" forms being those FileSweep renames to. A
// missing file is no failure. Without a sweep the files are removed here and now, and one that
// stays does not stop the others from being tried.
bool DeleteRptFiles(const std::string& folder, std::string_view fileName, FileSweep* sweep) {
    std::vector<std::string> found;
    for (const char* ext : {".DBF", ".FPT", ".CDX", ".DBF~", ".FPT~", ".CDX~"})
        if (std::string path = FindFileNoCase(folder, std::string(fileName) + ext); !path.empty())
            found.push_back(std::move(path));
    if (sweep) return sweep->Take(std::move(found));
    bool ok = true;
    for (const std::string& path : found) {
        std::error_code ec;
        if (!fs::remove(path, ec) || ec) ok = false;
    }
    return ok;
}

void ShowWorkTableFault(const std::string& workDir, const std::string& fault) {
    ShowMessage(MsgKind::Error,
                workDir + "에 임시화일을 생성할 수 없습니다." + (fault.empty() ? "" : "\r" + fault),
                "오류");
}

std::string OldFilesFault(const std::string& folder, std::string_view stem) {
    return "기존의 " + PathText(fs::path(folder) / fs::path(stem)) + ".*를 삭제할 수 없습니다.";
}

// Place runs only after the whole set has been copied in. The failure record is filled only when
// the copy fails, so a caller should read it only after false; its reason is worded as a read
// fault or a write fault according to which side failed.
bool CopyRptTableSet(const fs::path& dbf, const fs::path& folder, const std::string& stem,
                     bool lowerSides, TableCopyFailure* failure) {
    TableSetReplacement set(folder, stem);
    const bool ok = set.CopyTableIn(dbf, stem, lowerSides);
    if (ok && set.Place()) return true;
    if (failure) {
        failure->file = set.FailedPath();
        failure->source = set.SourceFailed();
        failure->reason = failure->source ? FileReadReason(set.Error())
                                          : FileWriteReason(set.FailedPath(), set.Error());
    }
    return false;
}

FileSweep::FileSweep() = default;

// Waiting here means that the side jobs have ended before the list that owns them goes.
FileSweep::~FileSweep() {
    Wait();
}

// The directory is read to its end before anything is renamed, so the renames cannot disturb the
// listing. Names on disk are converted to CP949 before the comparison, so `stem` is expected in
// CP949. "X.DBF~" has the stem "X" too, so files left by an earlier run are matched as well.
bool FileSweep::Take(const std::string& folder, std::string_view stem) {
    std::error_code ec;
    const std::string upper = UpperAscii(stem);
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (UpperAscii(Utf8ToCp949(e.path().stem().string()).text) == upper)
            found.push_back(e.path().string());
    return Take(std::move(found));
}

// Works in two stages: the renames happen on the calling thread, so the old names are free on
// return, and a single job then unlinks the whole batch. A file that cannot be renamed keeps its
// name, is left out of the job and makes the answer false, while the others still go.
bool FileSweep::Take(std::vector<std::string> paths) {
    bool ok = true;
    std::vector<std::string> taken;
    for (std::string& path : paths) {
        // A name ending in "~" was taken by a run that ended before it deleted it.
        if (!path.ends_with('~')) {
            std::error_code ec;
            fs::rename(path, path + "~", ec);
            if (ec) {
                ok = false;
                continue;
            }
            path += "~";
        }
        taken.push_back(std::move(path));
    }
    // The job owns its list of paths, so it does not depend on the caller's strings. Errors in the
    // unlink are dropped because the result has already been returned; a file that stays still
    // ends in "~" and is found by the next delete of its stem.
    if (!taken.empty())
        jobs_.push_back(std::make_unique<xbase::SideJob>([taken = std::move(taken)] {
            std::error_code ignored;
            for (const std::string& path : taken)
                fs::remove(path, ignored);
        }));
    return ok;
}

// The list is emptied after the waits, so the sweep can take more files afterwards and a second
// call has nothing to do.
void FileSweep::Wait() {
    for (auto& job : jobs_)
        job->Wait();
    jobs_.clear();
}

// ---- the report table ----

namespace {

// Pairs one letter of the memo's CFIELD text with the fixed field it adds to the report table.
struct CFieldLetter {
    char letter;
    FieldDef field;
};

// Each letter stands here once; RptTableFields relies on that, as it goes on through the table
// after a match and would add a field for a second entry too. A letter not listed adds nothing.
const CFieldLetter kCFields[] = {
    {'1', {"F_CODE1", 'C', CodeWidth, 0}},
    {'2', {"F_CHAR1", 'C', 1, 0}},
    {'B', {"F_BIGO", 'C', 40, 0}},
    {'C', {"F_CODE", 'C', CodeWidth, 0}},
    {'D', {"F_DES2", 'C', DesWidth + 20, 0}},
    {'E', {"F_ESC", 'C', 1, 0}},
    {'F', {"F_TFNO", 'C', 4, 0}},
    {'G', {"F_TFNOS", 'C', 4, 0}},
    {'I', {"F_ITEM", 'C', 22, 0}},
    {'L', {"F_LINE", 'C', 1, 0}},
    {'M', {"F_MEMO", 'M', 10, 0}},
    {'N', {"F_NUM", 'N', 3, 0}},
    {'O', {"F_COST", 'N', 13, 0}},
    {'P', {"F_FLOAT1", 'N', 19, 3}},
    {'Q', {"F_QQTY", 'N', 19, 7}},
    {'S', {"F_SIZE", 'C', DesWidth, 0}},
    {'T', {"F_TF", 'C', 1, 0}},
    {'U', {"F_TUNIT", 'C', 1, 0}},
    {'Y', {"F_TYPE", 'C', 1, 0}},
    {'Z', {"F_SOS", 'C', 1, 0}},
};

// Maps the kind part of an F-spec to an xBase field type: "D" is numeric, "M" memo, and anything
// else, blank included, becomes character.
char FieldType(std::string_view kind) {
    if (kind == "D") return 'N';
    if (kind == "M") return 'M';
    return 'C';
}

bool HasField(const std::vector<FieldDef>& fields, std::string_view name) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const FieldDef& f) { return EqualsNoCase(f.name, name); });
}

} // namespace

// Field order matters here: the F-specs come first, so that they follow the printed positions, and
// the fixed fields are appended behind them.
std::vector<FieldDef> RptTableFields(std::string_view memo, int specCount, int printedCount,
                                     std::span<const int> positions, bool addSize) {
    std::vector<int> specs; // collected F-spec numbers
    // Collects by position, then by spec number. With three specs and positions {2, 0, 1},
    // position 1 finds spec 3 and position 2 finds spec 1, giving {3, 1}; spec 2 has position 0
    // and is left out. The bound on positions.size() covers a span shorter than specCount.
    for (int pos = 1; pos <= specCount; ++pos)
        for (int n = 1; n <= specCount && n <= static_cast<int>(positions.size()); ++n)
            if (positions[n - 1] == pos) specs.push_back(n);
    // The cut comes after the ordering, so the specs with the highest positions are the ones
    // dropped. A negative count is taken as 0, since resize would read it as a huge size.
    if (static_cast<int>(specs.size()) > printedCount) specs.resize(std::max(printedCount, 0));

    std::vector<FieldDef> fields;
    std::array<std::string, kFSpecParts> parts;
    for (int n : specs) {
        // The array is reused for each spec, so it is cleared first and no part of the previous
        // spec can carry over.
        parts.fill({});
        SplitRptFields(GetRptInfoValue(memo, FSpecKey(n)), parts);
        FieldDef f;
        f.name = UpperAscii(Trim(parts[kFField - 1]));
        f.type = FieldType(Trim(parts[kFKind - 1]));
        // A memo field has the fixed width 10 whatever the spec says, and only numeric fields take
        // decimals from it.
        f.width = f.type == 'M' ? 10 : GetRptFieldInt(1, parts[kFFieldWidth - 1] + "|", 0);
        f.decimals = f.type == 'N' ? GetRptFieldInt(1, parts[kFFieldDecimals - 1] + "|", 0) : 0;
        fields.push_back(f);
    }
    // Both flags are taken before the CFIELD letters are added, so they tell of printed F-specs
    // alone. If F_QQTY is printed, the letter Q adds nothing and the width and decimals of the
    // printed spec stand.
    const bool printedQty = HasField(fields, "F_QQTY");
    const bool printedSize = HasField(fields, "F_SIZE");
    for (char letter : GetRptInfoValue(memo, kCField)) {
        for (const CFieldLetter& c : kCFields) {
            if (c.letter != letter) continue;
            if (letter == 'Q' && printedQty) break;
            fields.push_back(c.field);
        }
    }
    if (Trim(GetRptInfoValue(memo, kRptCode)) != "RPTB13") fields.push_back({"F_PAGE", 'N', 5, 0});
    fields.push_back({"F_INIT", 'M', 10, 0});
    if (addSize && !printedSize) fields.push_back({"F_SIZE", 'C', DesWidth, 0});
    return fields;
}

bool CreateRptDataFile(std::string_view memo, int specCount, int printedCount,
                       std::span<const int> positions, bool addSize, const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        // The second is_directory test decides, not the error code, so a folder that someone else
        // made in the meantime is accepted.
        fs::create_directories(folder, ec);
        if (!fs::is_directory(folder, ec)) {
            ShowMessage(MsgKind::Error,
                        PathText(folder) +
                            "\r디렉토리를 생성할 수 없어 보고서를 작성할 수 없습니다.");
            return false;
        }
    }
    const std::vector<FieldDef> fields =
        RptTableFields(memo, specCount, printedCount, positions, addSize);
    // The name is CP949 (a typed report name).
    const PathResult native = JoinPath(folder, fs::path(path).filename().string());
    const xbase::Status made =
        !native || fields.empty()
            ? xbase::Status::BadArgument
            : xbase::Table::Create(native.path.string(), XbaseFieldDefs(fields),
                                   {.overwrite = false});
    if (xbase::Done(made)) return true;
    // What a refused write left of it goes: no report of that name stays.
    DeleteRptFiles(folder.string(), fs::path(path).stem().string());
    // The progress display is closed before either message is shown.
    EndRptProgress();
    // A disk that refused the file is told with its reason; anything else
    // is a layout the table cannot be made from.
    if (made == xbase::Status::IoError)
        ShowMessage(MsgKind::Error, std::string(kRptWriteFailureText) + "\r" + PathText(path) +
                                        "\r" + xbase::StatusText(made));
    else
        ShowMessage(MsgKind::Error, "보고서화일 생성 중에 오류가 발생했습니다.\r" + PathText(path) +
                                        "\r[인쇄형식]화면에서 "
                                        "보고서정보를 초기화시켜주십시요.");
    return false;
}

RptWriteFailure::RptWriteFailure(xbase::Status s)
    : std::runtime_error(xbase::StatusText(s)), status(s) {}

RptWriteFailure::RptWriteFailure(xbase::Status s, const std::string& text)
    : std::runtime_error(text), status(s) {}

// The table's own path is used when it reports no failed file, so the message has a file name in
// either case.
void RequireRptWrite(const xbase::Table& t, xbase::Status s) {
    if (xbase::Done(s)) return;
    const std::string& failed = t.FailedFile();
    throw RptWriteFailure(s, PathText(fs::path(failed.empty() ? t.Path() : failed)) + "\r" +
                                 xbase::StatusText(s));
}

// The caller passes only a yes or no, so the failure carries IoError as its status. The leftovers
// are deleted by the stem of `path`, which covers the memo and index files beside the table.
void RequireRptFile(bool made, const std::string& path) {
    if (made) return;
    DeleteRptFiles(fs::path(path).parent_path().string(), fs::path(path).stem().string());
    throw RptWriteFailure(xbase::Status::IoError,
                          PathText(fs::path(path)) + "\r" + xbase::StatusText(xbase::Status::IoError));
}

// Reacts to Overflow alone and lets any other refusal pass. Callers therefore follow it with a
// Done test and RequireRptWrite.
void RequireRptNumber(xbase::Status s, std::string_view code, std::string_view field,
                      double value) {
    if (s != xbase::Status::Overflow) return;
    throw RptWriteFailure(s, NumberTooWideText(code, field, value));
}

// The overflow check comes first because it can name the row and the number, where RequireRptWrite
// would name only the file.
void PutRptNumber(xbase::Table& out, int field, double value, std::string_view code) {
    const xbase::Status s = out.PutDouble(field, value);
    RequireRptNumber(s, code, out.Field(field).name, value);
    if (!xbase::Done(s)) RequireRptWrite(out, s);
}

// The row's code is looked up only after the put was not Ok, so ordinary rows do not pay for it. A
// source without an F_CODE field gives an empty code.
void PutRptNumber(xbase::Table& out, int field, double value, const xbase::Table& source) {
    const xbase::Status s = out.PutDouble(field, value);
    if (s == xbase::Status::Ok) return;
    const int code = source.FieldIndex("F_CODE");
    RequireRptNumber(s, code >= 0 ? source.GetTrimmed(code) : std::string(),
                     out.Field(field).name, value);
    if (!xbase::Done(s)) RequireRptWrite(out, s);
}

// The text is turned into a number only for the overflow message; the put itself gets the text as
// it came.
void PutRptText(xbase::Table& out, int field, std::string_view text, std::string_view code) {
    const xbase::Status s = out.PutString(field, text);
    if (s == xbase::Status::Ok) return;
    RequireRptNumber(s, code, out.Field(field).name, StrToFloatDef0(Trim(text)));
    if (!xbase::Done(s)) RequireRptWrite(out, s);
}

void PutRptText(xbase::Table& out, std::string_view field, std::string_view text,
                std::string_view code) {
    // A field the report table does not have is left out.
    if (const int f = out.FieldIndex(field); f >= 0) PutRptText(out, f, text, code);
}

void PutRptInteger(xbase::Table& out, int field, int64_t value, std::string_view code) {
    const xbase::Status s = out.PutInteger(field, value);
    if (s == xbase::Status::Ok) return;
    RequireRptNumber(s, code, out.Field(field).name, static_cast<double>(value));
    if (!xbase::Done(s)) RequireRptWrite(out, s);
}

// Only RptWriteFailure is caught; other exceptions pass through without `undo`. A build that
// returns false by itself is handed on as it is, also without `undo` or a message. On a write
// failure, the progress closes and `undo` runs before the message appears.
bool GuardRptWrites(const std::function<bool()>& build, const std::function<void()>& undo) {
    try {
        return build();
    } catch (const RptWriteFailure& e) {
        EndRptProgress();
        if (undo) undo();
        // An empty text: the failure has been told where it happened.
        if (*e.what() != '\0')
            ShowMessage(MsgKind::Error, std::string(kRptWriteFailureText) + "\r" + e.what());
        return false;
    }
}

// Unlike GuardRptWrites it shows nothing and leaves the progress alone, so the caller can clean up
// or choose its own message.
bool RptWritesTaken(xbase::Table& t, const std::function<void()>& write, std::string* fault) {
    try {
        write();
        return true;
    } catch (const RptWriteFailure& e) {
        t.Discard();
        if (fault) *fault = e.what();
        return false;
    }
}

// ---- decimals ----

namespace {

// Signs, blanks and other non-digits give `def`. The limit of nine digits keeps std::stoi from
// throwing, as 999999999 still fits an int.
int MemoDigits(std::string_view memo, const char* key, int def) {
    const std::string v = Trim(GetRptInfoValue(memo, key));
    if (!IsDigitStr(v) || v.size() > 9) return def;
    return std::stoi(v);
}

} // namespace

// The group key must be exactly one character out of A to D or 0 to 9 to count as a bill item. A
// memo without NCUT reads as not "N", so such an item gets zeros in place of the memo's values.
RptDecimals GetRptDecimals(std::string_view memo, std::string_view itemCode) {
    RptDecimals d;
    d.price = MemoDigits(memo, kPrcDec, 2);
    d.amount = MemoDigits(memo, kCstDec, 1);
    d.list = MemoDigits(memo, kMokDec, 0);
    const std::string group = CodeGroupKey(itemCode);
    const bool billItem = group.size() == 1 && std::string_view("ABCD0123456789").find(group[0]) !=
                                                   std::string_view::npos;
    if (billItem && Trim(GetRptInfoValue(memo, kNCut)) != "N") d = {0, 0, 0};
    return d;
}

std::array<int, 10> GetRptQtyDecimals(std::string_view memo) {
    const char* keys[10] = {kQDecM,   kQDecMa,  kQDecLa,  kQDecEq,  kQDecPMa,
                            kQDecCMa, kQDecPLa, kQDecCLa, kQDecPEq, kQDecCEq};
    std::array<int, 10> out{};
    for (int i = 0; i < 10; ++i)
        out[i] = MemoDigits(memo, keys[i], 0);
    return out;
}

// ---- small routines ----

std::string AddThousandsComma(std::string_view digits) {
    // Groups are counted from the right end, so the text should be plain digits. "1234567" has
    // seven characters: commas fall before index 1 (six left) and index 4 (three left), giving
    // "1,234,567". The test i > 0 keeps "123" from starting with a comma.
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string DeleteComma(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ',') out.push_back(c);
    return out;
}

std::string FormatSignificantZero(double value, int style, int decimals) {
    // Canonical text rounded at `decimals`, then trailing zeros dropped.
    std::string s = FormatNumMaxDecimals(RoundDecimals(value, std::max(decimals, 0)), 0, style);
    return s == " " ? "0" : s;
}

std::string TruncateDbcs(std::string_view text, int n) {
    // Without this test a negative n would become a huge size_t and nothing would be cut.
    if (n <= 0) return {};
    return CutBytes(text, static_cast<size_t>(n));
}

std::string ConvertLevelMark(std::string_view description) {
    std::string room;
    // The view may point into the local `room`, so it is copied into a string before `room` goes.
    return std::string(ConvertLevelMark(description, room));
}

// The result may point into `room` or into `description`, so both must live and stay unchanged
// while it is used. "..Pipe" becomes two blanks and "Pipe", keeping its length; ">>Pipe" becomes
// "Pipe", and a text of ">" alone becomes empty. Text with neither mark comes back with its outer
// blanks still on.
std::string_view ConvertLevelMark(std::string_view description, std::string& room) {
    const std::string_view t = TrimmedView(description);
    if (!t.empty() && t[0] == '.') {
        const size_t run = t.find_first_not_of('.');
        const size_t len = run == std::string_view::npos ? t.size() : run;
        room.assign(len, ' ');
        room.append(t.substr(len));
        return room;
    }
    if (!t.empty() && t[0] == '>') {
        const size_t run = t.find_first_not_of('>');
        return run == std::string_view::npos ? std::string_view() : t.substr(run);
    }
    return description;
}

// A text of zeros alone becomes empty, not "0"; "007" becomes "7".
std::string StripLeadingZeros(std::string_view text) {
    const size_t p = text.find_first_not_of('0');
    return p == std::string_view::npos ? std::string() : std::string(text.substr(p));
}

bool IsDigitStr(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A lone "-" is refused because IsDigitStr does not accept what is left, an empty text. A leading
// "+" is refused too.
bool IsSignedIntStr(std::string_view text) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return IsDigitStr(text);
}

bool IsSignedDecimalStr(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return IsSignedIntStr(text);
    return IsSignedIntStr(text.substr(0, dot)) && IsSignedIntStr(text.substr(dot + 1));
}

int CountSubstr(std::string_view part, std::string_view text) {
    // An empty part would be found at the same place for ever, and the loop below would not end.
    if (part.empty()) return 0;
    // Matches do not overlap, as the search resumes behind the last one: "aa" is counted twice in
    // "aaaa" and once in "aaa".
    int n = 0;
    for (size_t p = text.find(part); p != std::string_view::npos;
         p = text.find(part, p + part.size()))
        ++n;
    return n;
}

// The trim after removing "B" lets the mark stand apart from the number: "12 B" gives the mark "B"
// and 12. Without a "B" the mark is cleared, so no old value stays in it.
void ParseFontStyle(std::string_view text, std::string& boldMark, int& number) {
    std::string t = Trim(text);
    boldMark.clear();
    if (t.find('B') != std::string::npos) {
        boldMark = "B";
        std::erase(t, 'B');
    }
    number = static_cast<int>(StrToIntDef0(Trim(t)));
}

std::string AddBackslash(std::string_view path) {
    std::string s(path);
    // An empty path or one of a single character is left as it is; "C:" becomes "C:\".
    if (s.size() > 1 && s.back() != '\\') s.push_back('\\');
    return s;
}

// Stops at the smallest of n and the two sizes, so short spans are not overrun. Flags are only
// cleared, never set, and the result is true in every case.
bool ClearMaskedChars(std::span<const int> mask, std::span<char> flags, int n) {
    for (int k = 0;
         k < n && k < static_cast<int>(mask.size()) && k < static_cast<int>(flags.size()); ++k)
        if (mask[k] == 0) flags[k] = 0;
    return true;
}

// The picture gives only widths; its characters are not looked at. With "9999.99" the integer
// width is 4 and there are 2 decimals, so 12.5 becomes two blanks and "12.50". Decimals beyond the
// picture are cut, not rounded, and an integer part wider than the picture is kept whole.
std::string FormatNumberTrim(std::string_view picture, double value) {
    const size_t dot = picture.find('.');
    const size_t intWidth = dot == std::string_view::npos ? picture.size() : dot;
    const int decimals =
        dot == std::string_view::npos ? 0 : static_cast<int>(picture.size() - dot - 1);
    std::string s = FormatNumMaxDecimals(value, 0, 3); // up to seven decimals, plain
    const size_t p = s.find('.');
    std::string whole = p == std::string::npos ? s : s.substr(0, p);
    std::string frac = p == std::string::npos ? std::string() : s.substr(p + 1);
    if (whole.size() < intWidth) whole.insert(0, intWidth - whole.size(), ' ');
    if (decimals == 0) return whole;
    frac.resize(static_cast<size_t>(decimals), '0');
    return whole + "." + frac;
}

// ---- table routines ----

bool ReadRptMemo(TVynTable& table, std::string_view field, std::string& memo) {
    const xbase::Status s = table.Data().ReadMemo(field, memo);
    if (xbase::Done(s)) return true;
    ShowMessage(MsgKind::Error, TableFaultText(table, s));
    return false;
}

// Keeps a reference, so the table must outlive the keeper. A table that is not active is noted as
// order 0 and record 0.
RptTablePlace::RptTablePlace(TVynTable& t)
    : t_(t), order_(t.Active() ? t.IndexOrd() : 0), recNo_(t.Active() ? t.RecNo() : 0) {}

// May be called early, but the destructor calls it again, so any move made in between is undone as
// well. The order is set before the record, and a record number of 0 is not gone to.
void RptTablePlace::Restore() {
    if (!t_.Active()) return;
    t_.SetOrder(order_);
    if (recNo_ > 0) t_.Go(recNo_);
}

// Relies on order 1 listing the records by code: those before "H" are skipped, and the first one
// past the H codes ends the scan. F_TFNO texts that are not all digits, or have ten or more, are
// passed over, which keeps std::stoi in range. The result is 0 when no number is found.
int GetMaxTfNo(TVynTable& listTable) {
    const int order = listTable.IndexOrd();
    const uint32_t rec = listTable.RecNo();
    int best = 0;
    listTable.SetOrder(1);
    for (listTable.GoTop(); !listTable.Eof(); listTable.Skip()) {
        const std::string code = listTable.Data().GetString("F_CODE");
        if (!code.empty() && code[0] < 'H') continue; // codes ordered before the H codes
        if (code.empty() || code[0] != 'H') break;
        const std::string no = Trim(listTable.Data().GetString("F_TFNO"));
        if (IsDigitStr(no) && no.size() < 10) best = std::max(best, std::stoi(no));
    }
    listTable.SetOrder(order);
    listTable.Go(rec);
    return best;
}

// Searches in the table's current order and leaves it on the record found, or at the end; a caller
// that needs its place must keep it. A first "T" on page 5 gives 4, and one on page 1 gives 0, the
// same as no "T" at all.
int GetPageBeforeFirstTfT(TVynTable& reportTable) {
    for (reportTable.GoTop(); !reportTable.Eof(); reportTable.Skip())
        if (reportTable.Data().GetString("F_TF") == "T")
            return static_cast<int>(reportTable.Data().GetInteger("F_PAGE")) - 1;
    return 0;
}

// "7" with length 3 is stored as "007". Each record is committed before the move to the next, so
// when a write throws, the records before it are already changed. The table is left at its end.
void ZeroPadField(TVynTable& table, std::string_view field, int length) {
    for (table.GoTop(); !table.Eof(); table.Skip()) {
        xbase::Table& t = table.Data();
        const std::string v = Trim(t.GetString(field));
        RequireRptWrite(t, t.PutString(field, PadBytesLeft(v, static_cast<size_t>(length), '0')));
        RequireRptWrite(t, t.Commit());
    }
}

} // namespace vyn::rpt
