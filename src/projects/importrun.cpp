/*
 * Runs the import of foreign project data into a project folder and the export of a project as
 * text, with the messages that go with them. For a text import, SetTextMode comes first: it
 * unpacks the archive in the work folder, parses the standard text into the dialog's fields and
 * keeps the archive's name for RunImport. RunImport and RunExport look up the project's register
 * row, fill an argument record and hand it to the current converter through Call, which turns an
 * exception into a failed answer. A failed import also deletes the project's files in the new
 * folder.
 */
#include "projects/importrun.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>

#include "core/rowwrite.h"
#include "core/startup.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/archive.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "projects/converters.h"
#include "projects/projcopy.h"
#include "projects/stdtext.h"
#include "xbase/table.h"

namespace vyn {

namespace fs = std::filesystem;

// Name and extension only, no folder. SetTextMode stores it and the Text case of RunImport passes
// it on, so it has to survive between the two calls.
std::string TextArchiveName;

namespace {

const char* const kCancelled = "데이타 변환이 취소되었습니다.";

// Puts the register on the row of the code (trimmed, any case).
bool SeekRegisterRow(const std::string& code) {
    TVynTable& reg = SysProjTable;
    if (!reg.Active() || Trim(code).empty()) return false;
    xbase::Table& t = reg.Data();
    const std::string key = UpperAscii(Trim(code));
    // Walks the physical rows from 1, passing over deleted ones. With both sides trimmed and
    // upper-cased, the code "ab01 " finds a row holding "AB01". On success the table stays on the
    // found row, and callers read their fields from there.
    for (uint32_t r = 1; r <= t.PhysicalCount(); ++r)
        if (xbase::Done(t.Go(r)) && !t.Deleted() && UpperAscii(Trim(t.GetString("F_CODE"))) == key)
            return true;
    return false;
}

// The row of a project not made after all; a row that cannot go is told,
// naming the file.
void DeleteRegisterRow(const std::string& code) {
    if (!SeekRegisterRow(code)) return;
    // An empty text from DeleteRowOf means the row went; any other text is the message to show.
    if (const std::string fault = DeleteRowOf(SysProjTable); !fault.empty())
        ShowMessage(MsgKind::Error, fault);
}

// Reads the row the register stands on, so a successful SeekRegisterRow must come before it.
int RegInteger(const char* field) {
    return int(SysProjTable.Data().GetInteger(field));
}

// Removes one match at a time and searches again, because a case-sensitive file system can hold
// both "KSC.TXT" and "ksc.txt". The break on a failed removal matters: without it a file that
// cannot be deleted would be found again forever.
void DeleteWorkTexts(const fs::path& work) {
    std::error_code ec;
    for (const char* name : {"KSC.TXT", "KSC41.TXT"})
        for (std::string f = FindFileNoCase(work.string(), name); !f.empty();
             f = FindFileNoCase(work.string(), name))
            if (!fs::remove(f, ec)) break;
}

const char* const kRaised = "데이타를 변환하는데 오류가 발생했습니다.";

// The file and the reason of the failure being handled, raised inside a
// converter working on `folder`: a file-system failure names its own file.
std::string RaisedFault(const fs::path& folder) {
    // Only codes of the generic or system category are passed on as error numbers; a code of any
    // other category becomes 0. ENOENT takes the wording for reading, every other value the
    // wording for writing.
    const auto withCode = [](const fs::path& file, const std::error_code& code) {
        const int error = code.category() == std::generic_category() ||
                                  code.category() == std::system_category()
                              ? code.value()
                              : 0;
        return PathText(file) + "\r" +
               (error == ENOENT ? FileReadReason(error) : FileWriteReason(file, error));
    };
    try {
        // Rethrows the exception in flight to sort it by type, so this may only run inside a catch
        // block; with no active exception the program would terminate. The handlers go from
        // derived to base: filesystem_error is a system_error, and both, like bad_alloc, are
        // std::exception.
        throw;
    } catch (const fs::filesystem_error& e) {
        return withCode(e.path1().empty() ? folder : e.path1(), e.code());
    } catch (const std::system_error& e) {
        return withCode(folder, e.code());
    } catch (const std::bad_alloc&) {
        return PathText(folder) + "\r메모리가 부족합니다.";
    } catch (const std::exception& e) {
        return PathText(folder) + "\r" + e.what();
    } catch (...) {
        return PathText(folder) + "\r원인을 알 수 없는 오류가 발생했습니다.";
    }
}

// Calls an entry working on `folder`; a failure raised inside it counts as a
// False answer whose message names the file and the reason.
template <typename F> ConverterAnswer Call(F&& f, const fs::path& folder, bool& raised) {
    // Lets the caller tell a converter that threw from one that answered False itself, since both
    // come back with ok false.
    raised = false;
    try {
        return f();
    } catch (...) {
        raised = true;
        return {false, std::string(kRaised) + "\r" + RaisedFault(folder)};
    }
}

void ShowFailure(const ConverterAnswer& a) {
    // An answer without a message shows nothing, so callers can pass an empty one.
    if (!a.message.empty()) ShowMessage(MsgKind::Error, a.message, "오류");
}

std::string Native(const fs::path& p) {
    return p.string();
}

bool ReadWhole(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

// Every id is followed by a slash, the last one too, and a blank id becomes a single space to keep
// its place: {"A1", ""} gives "A1/ /". An empty list gives an empty string.
std::string BoqListText(const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids)
        out += (Trim(id).empty() ? std::string(" ") : id) + "/";
    return out;
}

bool SetTextMode(TProjectAdd& dialog, const std::string& category, const fs::path& chosenFile,
                 const std::string& selCode) {
    const fs::path sourceDir = chosenFile.parent_path();
    dialog.SetImportMode(ProjAddMode::Text, category, sourceDir.string(), selCode);
    TextArchiveName = chosenFile.filename().string();
    const fs::path work = WorkDir();
    std::error_code ec;
    fs::create_directories(work, ec);
    // Texts left in the work folder by an earlier import would otherwise be taken for the content
    // of this archive.
    DeleteWorkTexts(work);

    const std::string name = UpperAscii(TextArchiveName);
    // Everything before the first dot, so "ksc41.zip" gives "KSC41"; a name without a dot is taken
    // whole.
    const std::string stem = name.substr(0, name.find('.'));
    const bool lzh = name.size() >= 3 && name.ends_with("LZH");
    const bool zip = name.size() >= 3 && name.ends_with("ZIP");
    std::string archive;
    if (lzh)
        archive = FindFileNoCase(sourceDir.string(), "KSC.LZH");
    else if (zip && stem == "KSC")
        archive = FindFileNoCase(sourceDir.string(), "KSC.ZIP");
    else if (zip && stem == "KSC41")
        archive = FindFileNoCase(sourceDir.string(), "KSC41.ZIP");
    if (!archive.empty()) {
        const ArchiveResult r = ExtractArchiveTo(archive, work);
        // A failed extraction is reported but does not end the call; whether a text arrived in the
        // work folder decides below.
        if (!r)
            ShowMessage(MsgKind::Error,
                        "프로젝트를 해제하는데 오류가 발생했습니다.\n"
                        "화일이 사용중이거나 디스켓에 오류가 발생했습니다.\n" +
                            r.message,
                        "오류");
    }
    const std::string ksc = FindFileNoCase(work.string(), "KSC.TXT");
    const std::string ksc41 = FindFileNoCase(work.string(), "KSC41.TXT");
    if (ksc.empty() && ksc41.empty()) {
        ShowMessage(MsgKind::Error, "KSC 형식의 자료가 아닙니다. 처리하지 못합니다.", "오류");
        return false;
    }
    std::string text;
    // Only an archive named KSC41 with a ZIP ending reads KSC41.TXT; the others read KSC.TXT. If
    // the wanted file is absent or unreadable, the parser gets an empty text and its answer
    // decides.
    const std::string file = zip && stem == "KSC41" ? ksc41 : ksc;
    if (!file.empty() && !ReadWhole(file, text)) text.clear();
    const StandardTextParse parsed = ParseStandardText(text);
    DeleteWorkTexts(work);
    if (!parsed.ok) {
        ShowMessage(MsgKind::Error, parsed.error, "오류");
        return false;
    }
    // InPutData runs before the parsed values are applied, so the values from the text are the
    // last ones written to the fields.
    dialog.InPutData();
    ApplyStandardText(parsed.values, dialog.fields);
    return true;
}

bool RunImport(ProjAddMode mode, const std::string& sourceDir, const std::string& code,
               const fs::path& folder, const ImportHooks& hooks) {
    TConverters& conv = CurrentConverters();
    auto removeHalfMade = [&]() { DeleteProjectFiles(folder); };
    // Common end of a failed import: the converter's message if there is one, then removal of the
    // project files, then the cancellation notice when asked for. It returns false so that a case
    // can return it directly.
    auto fail = [&](const ConverterAnswer& a, bool cancelledMessage) {
        ShowFailure(a);
        removeHalfMade();
        if (cancelledMessage) ShowMessage(MsgKind::Information, kCancelled, "알림");
        return false;
    };
    auto done = [](const char* text) {
        ShowMessage(MsgKind::Information, text, "알림");
        return true;
    };
    const std::string program = ProgramDir().string();
    const std::string padded = PadBytes(Trim(code), 12);
    bool raised = false;
    switch (mode) {
    case ProjAddMode::Estmate: {
        if (hooks.hideDialog) hooks.hideDialog();
        std::optional<std::vector<std::string>> boq;
        if (hooks.chooseBoq) boq = hooks.chooseBoq(sourceDir);
        // A missing chooser counts as a cancelled choice, and here the register row goes along
        // with the files. A choice made with no ids is not a cancel: the conversion runs with an
        // empty list.
        if (!boq) {
            DeleteRegisterRow(code);
            removeHalfMade();
            return false;
        }
        // The empty answer carries no message, so only the cancellation notice appears.
        if (!SeekRegisterRow(code)) return fail({}, true);
        St2VynArgs a;
        a.sourceDir = sourceDir;
        a.projectDir = Native(folder);
        a.code = padded;
        a.boqList = BoqListText(*boq);
        a.programDir = program;
        a.loc = Trim(SysProjTable.Data().GetString("F_LOC"));
        a.acostMa = RegInteger("F_ACOSTMA");
        a.acostLa = RegInteger("F_ACOSTLA");
        a.acostEq = RegInteger("F_ACOSTEQ");
        const ConverterAnswer r = Call([&] { return conv.ST2VYN(a); }, folder, raised);
        // The cancellation notice follows only when the converter threw; a False answer shows just
        // its own message.
        if (!r.ok) return fail(r, raised);
        return done("STMATE데이타의 VYN로의 전환이 정상적으로 완료되었습니다.");
    }
    case ProjAddMode::Sgs: {
        if (hooks.hideDialog) hooks.hideDialog();
        Sgs2VynArgs a;
        // Unlike the Estmate case, a missing row does not stop the import; the category and the
        // three F_ACOST values then keep the defaults of the argument record.
        if (SeekRegisterRow(code)) {
            a.category = Trim(SysProjTable.Data().GetString("F_TCODE"));
            a.acostMa = RegInteger("F_ACOSTMA");
            a.acostLa = RegInteger("F_ACOSTLA");
            a.acostEq = RegInteger("F_ACOSTEQ");
        }
        a.code = a.code2 = padded;
        a.sourceDir = sourceDir;
        a.programDir = program;
        a.projectDir = Native(folder);
        const ConverterAnswer r = Call([&] { return conv.SGS2Vyn(a); }, folder, raised);
        if (!r.ok) return fail(r, true);
        return done("SGS데이타의 VYN로의 전환이 정상적으로 완료되었습니다.");
    }
    case ProjAddMode::Doro: {
        if (hooks.hideDialog) hooks.hideDialog();
        Do2VynArgs a{sourceDir, Native(folder), padded, program};
        const ConverterAnswer r = Call([&] { return conv.DO2VYN(a); }, folder, raised);
        if (!r.ok) return fail(r, true);
        const std::string q = "도로공사데이타의 VYN로의 전환이 정상적으로 완료되었습니다.\n"
                              "관련 없는 데이타를 삭제 하기위해서  무관자료삭제를  실행해야 "
                              "합니다.\n\n무관자료삭제를 실행하시겠습니까?";
        // The project is already converted at this point, so the import succeeds whatever the
        // answer is. The purge runs only on Yes and when the hook is set, and gets the trimmed
        // code rather than the padded one.
        if (Ask(MsgKind::Question, q, MsgButtons::YesNo, MsgButton::None, "확인") ==
                MsgButton::Yes &&
            hooks.purge)
            hooks.purge(Trim(code));
        return true;
    }
    case ProjAddMode::Jodal: {
        Jod2VynArgs a;
        a.sourceDir = sourceDir;
        a.projectDir = Native(folder);
        if (SeekRegisterRow(code)) {
            a.acostMa = RegInteger("F_ACOSTMA");
            a.acostLa = RegInteger("F_ACOSTLA");
            a.acostEq = RegInteger("F_ACOSTEQ");
        }
        const ConverterAnswer r = Call([&] { return conv.JOD2VYN(a); }, folder, raised);
        if (!r.ok) return fail(r, true);
        return done("조달청데이타의 VYN로의 전환이 정상적으로 완료되었습니다.");
    }
    case ProjAddMode::Text: {
        // Needs the name stored by SetTextMode. Success is silent here, and a failure shows no
        // cancellation notice.
        Text2VynArgs a{sourceDir, Native(folder), TextArchiveName};
        const ConverterAnswer r = Call([&] { return conv.TEXT2VYN(a); }, folder, raised);
        if (!r.ok) return fail(r, false);
        return true;
    }
    default:
        return false;
    }
}

bool RunExport(int kind, const std::string& code, std::string& chosenDir) {
    if (!SeekRegisterRow(code)) {
        ShowMessage(MsgKind::Warning, "선택된 프로젝트가 없습니다.", "경고");
        return false;
    }
    xbase::Table& row = SysProjTable.Data();
    const std::string loc = row.GetString("F_LOC");
    const std::string regCode = row.GetString("F_CODE");
    const std::string des = CutBytes(TrimRight(row.GetString("F_DES")), 40);
    std::string fCode, fTf;
    // The formula values come from the first row of the table; with the table closed or empty both
    // stay empty strings.
    if (FormulaTable.Active() && FormulaTable.GoTop() && !FormulaTable.Eof()) {
        fCode = FormulaTable.Data().GetString("F_CODE");
        fTf = FormulaTable.Data().GetString("F_TF");
    }
    TConverters& conv = CurrentConverters();
    bool raised = false;
    ConverterAnswer r;
    // Where the text goes: the folder a failure raised in the converter names.
    const fs::path out = chosenDir.empty() ? ProgramDir() : fs::path(chosenDir);
    if (kind == 0) {
        Vyn2JodTxtArgs a{loc, fCode, fTf, Trim(code), des, regCode, chosenDir};
        r = Call([&] { return conv.VYN2JODTXT(a); }, out, raised);
        // The converter may change the folder in its arguments; it is handed back to the caller
        // even when the export failed.
        chosenDir = a.chosenDir;
    } else {
        Vyn2TextArgs a{ProgramDir().string(), Trim(code), fCode, fTf, chosenDir};
        r = Call([&] { return conv.VYN2TEXT(a); }, out, raised);
        chosenDir = a.chosenDir;
    }
    // An exception shows only its error, while a False answer is also followed by the cancellation
    // notice.
    if (raised) {
        ShowFailure(r);
        return false;
    }
    if (!r.ok) {
        ShowFailure(r);
        ShowMessage(MsgKind::Information, kCancelled, "알림");
        return false;
    }
    return true;
}

} // namespace vyn
