#pragma once
// What the project manager shows of a registered project: the register row
// as display texts, the folder state and the folder's files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vyn {

class TVynTable;

struct ProjectInfoRow {
    bool registered = false;
    std::string code, path, des, company, kind;
    std::string material, labour;
    std::string acostMa, acostLa, acostEq; // "(n)"
    std::string prcDec, cstDec, mokDec;    // "(n)"
    std::string totAdj, status;            // "(Y)"
    std::string noRec, noJun, noMa, noLa, noEq;
    std::string lastDate;      // "yyyy.mm.dd"
    std::string indexAdjusted; // "Y" when the folder holds EjBIMK.DBF
    std::string memo;
    std::filesystem::path folder; // native; empty when none
    int state = 0;                // ProjectDirState of the folder
};

// The register row of the code (sought padded); an unregistered code gives
// the empty texts the panel shows for it.
ProjectInfoRow ReadProjectInfoRow(TVynTable& projectRegister, const std::string& code);

// Every register row in code order (the list print, large registers).
std::vector<ProjectInfoRow> ReadAllProjectInfoRows(TVynTable& projectRegister);

// The status panel's text for a folder state.
const char* FolderStateText(int state);

struct FolderFile {
    std::string name; // CP949
    uintmax_t size = 0;
    std::string kind;
};
// The kind of a project file ("내역서", "산출근거" ...), "" for others.
std::string HangMokCheck(const std::string& fileName);
// The plain files of the folder, sorted by name.
std::vector<FolderFile> ListFolderFiles(const std::filesystem::path& folder);

} // namespace vyn
