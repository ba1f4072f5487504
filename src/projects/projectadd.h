#pragma once
// The registration dialog as a plain object: the one way into the project
// register. A caller chooses a mode (a mode operation), the dialog fills its
// fields from the register row of the selected code or from the defaults of
// a new project, the user edits them and 확인 (Confirm) checks them in
// order, decides what to do with a folder that already holds data, makes
// the tables, writes the register row and PROJINFO.INI and reports its
// results (ProjAddDone, ProjAddResult, ProjAddNewCode, ChosenDir).
//
// Copying, unpacking, the imports and the conversions of older data are
// runs of their own, reached through TProjectRunPort; a mode whose run is not
// installed says "...: 준비 중인 기능입니다." on 확인 and writes nothing.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "xbase/status.h"

namespace vyn {

enum class ProjAddMode { Insert, Modify, Info, Copy, Extract, Estmate, Sgs, Doro, Jodal, Text };

// "INSERT" ... "TEXT" (trimmed, any case); nothing for another word.
std::optional<ProjAddMode> ProjAddModeFromWord(const std::string& word);
const char* ProjAddModeWord(ProjAddMode mode);
const char* ProjAddCaption(ProjAddMode mode); // the dialog's caption
int ProjAddHelpContext(ProjAddMode mode);
bool IsImportMode(ProjAddMode mode); // ESTMATE, SGS, DORO, JODAL, TEXT

// A project's price-database settings as the register keeps them.
struct ProjDbSettings {
    std::string MaDbName; // F_MADB1
    int MaDbMode = 0;     // F_MADBDB: 1 books within a region, 2 regions within a book
    std::array<std::string, 5> MaNames;
    std::array<int, 7> MaSeq{};
    std::array<int, 5> MaCal1{};
    int MaCal2 = 0;
    std::string LaDb1, LaDb2;
};
// "name,물가지대비" / "name,지역대비"; "" without a name or another mode.
std::string MaterialDbDisplay(const ProjDbSettings& s);
// "name,point"; "" when that is only ",".
std::string LabourDbDisplay(const ProjDbSettings& s);

// The dialog's fields.
struct ProjectFields {
    std::string code, folder, des, company;
    int classIndex = 1;                        // 0 procurement-office delivery, 1 general
    int acostMa = 1, acostLa = 1, acostEq = 1; // 1..3; 0 is stored as 1
    int prcDec = 2, cstDec = 1, mokDec = 0;    // 0..3
    std::string totAdj = "Y", status = "Y";
    std::string memo;
    ProjDbSettings db;
};

// The fields 확인 may send the focus back to.
enum class ProjField { None, Code, Folder };

// The runs behind the modes that are not plain registration. Each answers
// true when it completed; a run that failed has shown its own message.
struct TProjectRunPort {
    // COPY: the source project's folder and code into the new folder.
    std::function<bool(const std::string& sourceCode, const std::filesystem::path& sourceDir,
                       const std::string& code, const std::filesystem::path& folder)>
        copy;
    // EXTRACT: the archive unpacked into the folder.
    std::function<bool(const std::string& archive, const std::filesystem::path& folder)> extract;
    // The imports: the source into the new project's folder.
    std::function<bool(ProjAddMode mode, const std::string& source, const std::string& code,
                       const std::filesystem::path& folder)>
        import;
    // Version "3" or "2" data converted in place.
    std::function<bool(const std::string& version, const std::string& code,
                       const std::filesystem::path& folder)>
        convertOld;
    // Version-4.1 data: 1 convert, 8 convert and add facility codes, 2 stop,
    // other: register unconverted. The folder may change.
    std::function<int()> confirm41;
    std::function<bool(int choice, const std::string& code, std::filesystem::path& folder)>
        convert41;
};
TProjectRunPort SetProjectRunPort(TProjectRunPort port);
const TProjectRunPort& CurrentProjectRunPort();

class TProjectAdd {
public:
    // ---- the mode operations (each answers whether the dialog may show) ----
    bool SetProjMode(const std::string& mode, const std::string& category,
                     const std::string& selCode);
    bool SetExtractMode(const std::string& category, const std::string& archive,
                        const std::string& selCode);
    // The imports: the folder of the chosen source data (the TEXT mode is
    // set by SetTextMode, importrun.h, which reads its archive first).
    bool SetEstmateMode(const std::string& category, const std::string& source,
                        const std::string& selCode);
    bool SetSgsMode(const std::string& category, const std::string& source,
                    const std::string& selCode);
    bool SetDoroMode(const std::string& category, const std::string& source,
                     const std::string& selCode);
    bool SetJodalMode(const std::string& category, const std::string& source,
                      const std::string& selCode);
    // Any import mode by its value (false for another mode).
    bool SetImportMode(ProjAddMode mode, const std::string& category, const std::string& source,
                       const std::string& selCode);

    // The fields from the register row of ProjAddCode, or the defaults of a
    // new project; a new project is offered a free folder.
    void InPutData();
    // While the folder shown is still the one offered, the folder to offer
    // for the code as typed: "<data folder>\<CODE>" when free, else a
    // numbered one. Nothing once the user has chosen a folder.
    std::optional<std::string> FolderForCode(const std::string& code, const std::string& shown);
    // 확인. True when the run completed (the dialog closes); otherwise the
    // message has been shown and `focus` names the field to go back to.
    bool Confirm();

    ProjAddMode Mode() const { return mode_; }
    ProjectFields fields;
    // Fields the mode leaves read-only (EXTRACT: all but code and folder).
    bool DetailsEnabled() const { return mode_ != ProjAddMode::Extract; }
    bool FolderEnabled() const { return mode_ != ProjAddMode::Info; }

    // ---- parameters and results ----
    std::string ProjAddCategory;
    std::string ProjAddSelCode;
    std::string ProjAddCode;
    std::string ProjAddOrigDir;
    bool ProjAddDone = false;
    std::string ProjAddResult; // "ADD", "NOT" or ""
    std::string ProjAddNewCode;
    std::string ChosenDir; // the project folder after 확인 (stored form)
    std::string SourceDir; // the import source folder
    std::string ExtractArchive;
    ProjField focus = ProjField::None;

private:
    bool Stop(int kind, const std::string& text, ProjField f);
    bool PortMissing(const char* what);
    // The register row of the code (trimmed, any case); 0 when none.
    uint32_t CodeRow(const std::string& code) const;
    bool FolderRegistered(const std::string& folder) const;
    // Neither there nor registered.
    bool FolderFree(const std::string& folder) const;
    // "<data folder>\PROJ<n>": the first free one.
    std::string FreeProjectFolder() const;
    // The register row written; the engine's answer when it was refused.
    [[nodiscard]] xbase::Status WriteRow(bool insert);
    // Deletes the folder's files (EXTRACT leaves them to the extraction, which
    // replaces them once the archive came out whole); without an earlier
    // question it asks first, naming the folder and the file count (default No).
    bool EmptyFolder(const std::filesystem::path& folder, bool asked);

    ProjAddMode mode_ = ProjAddMode::Insert;
    std::string shownCode_;  // the code as loaded (trimmed, upper case)
    std::string offered_;    // the folder offered to a new project
    uint32_t loadedRec_ = 0; // the register row loaded (0: none)
    std::vector<std::filesystem::path> created_;
};

// Refusal of a new or changed project code: "" when it may be used.
std::string ProjectCodeFault(const std::string& code);

} // namespace vyn
