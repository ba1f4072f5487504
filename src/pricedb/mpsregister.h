#pragma once
// Registration of material and labour price databases.
//
// A material delivery is MPSyymm.MEM with the volumes MPSyymm.ARJ, .A01 ...
// (installed into a folder the user names), or a folder already holding
// MPSCOST.DBF with XM_INFO.MEM or MPSyymm.MEM (registered in place). A
// registration checks everything first, then extracts and builds every new
// file privately (the database folder's files, XM_INFO.MEM, the shared unit,
// class and supplier tables of SYSCOM) and commits them as one set: the
// MPSINFO row is posted last, and until it stands the old files are kept,
// so any failure, and a crash after RecoverPriceDbRegistrations, leaves
// MPSINFO, SYSCOM and the target folder as they were.
//
// A labour delivery is LDByymm.ARJ or the pair yymmCOST.DBF and
// yymmINFO.DBF; it replaces LdbCost and LdbcInfo in SYSCOM together.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vyn {

// What a registration asks the user.
class TRegisterPort {
public:
    virtual ~TRegisterPort() = default;
    // The folder to install into (stored form, e.g. "C:\MPSDATA\0212");
    // nothing cancels.
    virtual std::optional<std::string> TargetFolder(const std::string& proposed);
    // A volume not found: the folder to look in; nothing cancels.
    virtual std::optional<std::filesystem::path> NextVolume(const std::string& volumeName, int disk,
                                                            const std::filesystem::path& folder);
    // The target folder holds a database not registered: replace it?
    virtual bool ReplaceDatabase(const std::string& folderText);
};

struct TRegisterOptions {
    // Called before each step of the commit (tests stop there as a crash
    // would): steps 0 .. n-1 before the n file moves, n after them, n + 1
    // before the register row is posted and n + 2 after it.
    std::function<bool(int step)> commitHook;
};

// "MPS0212.MEM" style: the upper-cased file name's yymm, else "".
std::string MpsMonthOfFile(const std::string& upperName);
// yymm -> yyyymm ("20" below 91, else "19"); other texts unchanged.
std::string Get2000(const std::string& yymm);

// XM_INFO.MEM as this program writes it.
struct TBidMemValues {
    double adpas = 0;
    std::string based, code;
    double curPrj = 1;
    std::string des, kind, loc;
    double no = 0, noma = 0, nomok = 0;
    std::string userId;
};
bool WriteBidMem(const std::string& file, const TBidMemValues& v);

// Registers the delivery of the chosen file (MPSyymm.MEM or MPSCOST.DBF).
// True when a database was registered; every refusal shows its message.
bool RegisterMaterialDb(const std::filesystem::path& chosen, TRegisterPort& port,
                        const TRegisterOptions& options = {});

// Deletes the register row MPSINFO stands on; with files (mode "DATAINFO")
// also MPSCOST.DBF, MPSCOST.CDX, XM_INFO.MEM and EGAPSPM.FCE, but only from
// a folder that resolves and holds MPSCOST.DBF.
bool DeleteMaterialDbRegistration(bool withFiles);

// Registers a labour delivery (LDByymm.ARJ or yymmCOST.DBF).
bool RegisterLabourDb(const std::filesystem::path& chosen, TRegisterPort& port,
                      const TRegisterOptions& options = {});

// Finishes or undoes what a crash left of registrations; run at start-up
// before the system tables are opened. Returns the sets undone.
int RecoverPriceDbRegistrations();

} // namespace vyn
