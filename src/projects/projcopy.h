#pragma once
// Copying a project into the new, empty tables of another folder, and the
// table-level copy, delete, count and pack helpers the conversions and the
// manager reuse.
//
// The copy takes the chosen kinds of data either as files (fast) or record
// by record (checked: only rows whose code suits the table's class, memos
// byte for byte). A copy of the bill alone may turn every bill line that
// draws on an analysis or a price item into a lump-sum line. Any error stops
// the copy with the file (and the row's code) named; the files written into
// the target are then removed. The target ends packed and reindexed.
//
// Record copies walk the source by record number (deleted rows left out) and
// hold the target table for the run. A source table that does not exist is
// nothing to copy; one that exists but cannot be read is an error.

#include <filesystem>
#include <string>
#include <string_view>

namespace vyn {

namespace xbase {
class Table;
}

struct ProjCopyOptions {
    bool CopyNae = true;    // 내역서 (with other kinds also the cost summary)
    bool CopyIl = true;     // 일위대가
    bool CopyJajae = true;  // 자재
    bool CopyNoim = true;   // 노임
    bool CopyKyung = true;  // 경비
    bool CopySurang = true; // 수량산출
    bool CopyJung = true;   // 중기사용료 with its base data
    bool CopyJisu = true;   // 지수조정데이타
    bool CopyFast = true;   // file copy; false: record copy
    bool CopyNaeOnly = false;
    bool CopyAsIs = false;
    bool CopyLumpSum = false;
};

// At least one of the eight kinds is chosen.
bool AnyCopyKind(const ProjCopyOptions& o);
// 내역서 without 일위대가, 자재, 노임, 경비, 수량산출 and 중기사용료
// (지수조정데이타 does not count).
bool IsBillOnlyChoice(const ProjCopyOptions& o);
// Sets CopyNaeOnly from the kinds; for a bill-only choice CopyAsIs := asIs
// and CopyLumpSum its opposite, otherwise both false.
void SettleProjCopyChoice(ProjCopyOptions& o, bool asIs);

// Copies the chosen kinds from the source project's folder into the target,
// which holds the new project's empty tables. False (the message shown, the
// target's project files removed) on any error.
bool ProjCopy(const std::filesystem::path& source, const std::filesystem::path& target,
              const ProjCopyOptions& options);

// ---- record copies (mode 2 shows progress); false after the message ----

// The detail and list tables of class N, H, E or J (code classes of
// core/codescheme.h), keeping the rows whose code suits the class: bill
// codes for N, "E" for E, analysis codes for H, and analysis codes and the
// cost summary's "A" rows for J. The target tables are emptied first.
bool CopyCodeTables(const std::filesystem::path& source, const std::filesystem::path& target,
                    int codeClass, int mode);
// The detail (list) table of class N, H, E or J row by row, unfiltered,
// appended to what the target holds.
bool CopyDetailRows(const std::filesystem::path& source, const std::filesystem::path& target,
                    int codeClass);
bool CopyListRows(const std::filesystem::path& source, const std::filesystem::path& target,
                  int codeClass);
// QCODE, LCODE, MCODE, GCODE and JLME.DBF, the target emptied first.
bool CopyQCodeRows(const std::filesystem::path& source, const std::filesystem::path& target,
                   int mode);
bool CopyLabourData(const std::filesystem::path& source, const std::filesystem::path& target,
                    int mode);
bool CopyMaterialData(const std::filesystem::path& source, const std::filesystem::path& target,
                      int mode);
bool CopyExpenseData(const std::filesystem::path& source, const std::filesystem::path& target,
                     int mode);
bool CopyJLmeData(const std::filesystem::path& source, const std::filesystem::path& target,
                  int mode);

// With `on`, every NCODE1 line whose child code does not begin with a bill
// code character, a blank or "F" and is not "G" becomes a lump-sum line
// ("G", its material, labour and expense amounts as quantity, labour and
// expense values). False after the message when the table cannot be
// opened or a row cannot be written.
bool LumpSumConvert(const std::filesystem::path& folder, bool on);

// How a failed pack and reindex of a project's tables is told: this text,
// then the file that failed and the reason, one a line.
inline constexpr const char* kPackReindexFailureText = "Pack/ReIndex도중 오류가 발생했습니다.";
// Packs and reindexes the thirteen tables of the folder behind the shared
// progress window ("Pack/ReIndex"); a missing or refused table stops it with
// kPackReindexFailureText (false).
bool PackReindexProject(const std::filesystem::path& folder);

// File copy of a whole project's tables (a missing source file is skipped);
// false at the first file that exists and cannot be copied.
bool CopyProjectFiles(const std::filesystem::path& source, const std::filesystem::path& target);
// Deletes the files of every project table, the side tables and the tables
// of older versions (NCODE1.* ... ECODE.*, ESC_*.*).
void DeleteProjectFiles(const std::filesystem::path& folder);
// The summed record counts of the thirteen tables; a table that cannot be
// opened ends the count with the sum so far.
long CountProjectRecords(const std::filesystem::path& folder);

// The packed 8-byte price-book reference of a version-3 material field:
// page = bytes 7 and 8 (little-endian) as decimal text; book reference =
// bytes 1 and 2, then bytes 3 and 4 (little-endian, each 0 once the stored
// text has ended at a zero byte) right-aligned in 5. False for a field
// narrower than 8 bytes or missing.
bool DecodeOldBookBytes(std::string_view raw, std::string& page, std::string& bookRef);
bool DecodeOldBookRef(xbase::Table& oldTable, std::string_view field, std::string& page,
                      std::string& bookRef);

} // namespace vyn
