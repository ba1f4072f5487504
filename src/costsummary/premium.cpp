#include "costsummary/premium.h"

#include <cmath>
#include <optional>
#include <system_error>
#include <tuple>
#include <vector>

#include "calc/calcbuildup.h"
#include "calc/calcerror.h"
#include "calc/calcitem.h"
#include "calc/calcorder.h"
#include "calc/calcprogress.h"
#include "calc/calcstate.h"
#include "core/catalogcreate.h"
#include "core/ccij.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/rowwrite.h"
#include "core/sysupgrade.h"
#include "core/tablehold.h"
#include "core/transfer.h"
#include "core/utils.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/savetarget.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"

namespace vyn {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBuildCaption = "할증내역서기초자료를 작성중입니다.";

void DeleteNamed(const fs::path& folder, const std::string& stem) {
    std::error_code ec;
    for (const char* ext : {".DBF", ".CDX", ".FPT"}) {
        const std::string f = FindFileNoCase(folder.string(), stem + ext);
        if (!f.empty()) fs::remove(f, ec);
    }
}

bool OpenOn(TVynTable& t, const fs::path& folder, const std::string& file) {
    const std::string path = FindFileNoCase(folder.string(), file);
    if (path.empty()) return false;
    if (!t.OpenTable(folder.string(), fs::path(path).filename().string(), "CDX")) return false;
    t.SetOrder(1);
    return true;
}

int Dots(const std::string& name) {
    const std::string t = TrimLeft(name);
    int n = 0;
    while (size_t(n) < t.size() && t[size_t(n)] == '.')
        ++n;
    return n;
}

char First(const std::string& s) {
    return s.empty() ? ' ' : s[0];
}

// The register values of the project (decimals, price columns, status).
void CopyRegister(TProjInfo& to, const TProjInfo& p) {
    to.Code = p.Code;
    to.Des = p.Des;
    to.Dir = p.Dir;
    to.ComName = p.ComName;
    to.ClassNo = p.ClassNo;
    to.AcostLa = p.AcostLa, to.AcostMa = p.AcostMa, to.AcostEq = p.AcostEq;
    to.NoJun = p.NoJun, to.NoRec = p.NoRec, to.NoLa = p.NoLa, to.NoMa = p.NoMa, to.NoEq = p.NoEq;
    to.PrcDec = p.PrcDec, to.CstDec = p.CstDec, to.MokDec = p.MokDec;
    to.DecPEq = p.DecPEq, to.DecCEq = p.DecCEq, to.DecEq = p.DecEq;
    to.DecPLa = p.DecPLa, to.DecCLa = p.DecCLa, to.DecLa = p.DecLa;
    to.DecPMa = p.DecPMa, to.DecCMa = p.DecCMa, to.DecMa = p.DecMa;
    to.DecPMax = p.DecPMax, to.DecCMax = p.DecCMax, to.DecMax = p.DecMax;
    to.TotAdj = p.TotAdj, to.LastD = p.LastD, to.AutoCalc = p.AutoCalc, to.Status = p.Status;
    to.MaDb1 = p.MaDb1, to.MaDbDb = p.MaDbDb;
    to.MaName1 = p.MaName1, to.MaName2 = p.MaName2, to.MaName3 = p.MaName3;
    to.MaName4 = p.MaName4, to.MaName5 = p.MaName5;
    to.MaSeq1 = p.MaSeq1, to.MaSeq2 = p.MaSeq2, to.MaSeq3 = p.MaSeq3, to.MaSeq4 = p.MaSeq4;
    to.MaSeq5 = p.MaSeq5, to.MaSeq6 = p.MaSeq6, to.MaSeq7 = p.MaSeq7;
    to.MaCal11 = p.MaCal11, to.MaCal12 = p.MaCal12, to.MaCal13 = p.MaCal13;
    to.MaCal14 = p.MaCal14, to.MaCal15 = p.MaCal15, to.MaCal2 = p.MaCal2;
    to.LaDb1 = p.LaDb1, to.LaDb2 = p.LaDb2;
    to.ProjPath = p.ProjPath;
}

// The calculation flags of a run, put back when it ends.
struct CalcFlagsKeeper {
    bool bill = CalcBill, unit = CalcUnitPrice, equip = CalcEquipment, qty = QtyAutoUpdate;
    ~CalcFlagsKeeper() {
        CalcBill = bill;
        CalcUnitPrice = unit;
        CalcEquipment = equip;
        QtyAutoUpdate = qty;
    }
};

} // namespace

TableDef RateLinesDefinition() {
    return {"RBOQINF1",
            {{"F_CODE", 'C', CodeWidth, 0},
             {"F_SEQ", 'N', SeqWidth, 0},
             {"F_SOS", 'C', 1, 0},
             {"F_CODE1", 'C', CodeWidth, 0},
             {"F_DES", 'C', DesWidth, 0},
             {"F_SIZE", 'C', DesWidth, 0},
             {"F_LA", 'N', 19, 6},
             {"F_MA", 'N', 19, 6},
             {"F_EQ", 'N', 19, 6}},
            {{"CODE", "F_CODE+str(F_SEQ,5)", ""}},
            {}};
}

namespace {

// A set of rate tables that could not be put in place: the file and why.
bool SetNotPlaced(const TableSetReplacement& set) {
    ShowMessage(MsgKind::Error, FileAndWriteReason(set.FailedPath(), set.Error()), "오류");
    return false;
}

// The rate lines of the bill's lines, every percentage 100, written into
// the empty table RBOQINF1 in `folder`, which is closed; empty when written,
// otherwise the file that failed and why.
std::string FillRateLines(TProjInfo& project, const std::string& folder) {
    TVynTable t;
    t.SetExclusive(true);
    if (!t.OpenTable(folder, "RBOQINF1.DBF", "CDX")) return TableFaultText(t, t.OpenRefusal());
    TVynTable& src = project.Table(TblNCode1);
    const uint32_t keep = src.Active() ? src.RecNo() : 0;
    xbase::Table& d = t.Data();
    xbase::Status failed = xbase::Status::Ok;
    for (bool more = src.Active() && src.GoTop(); more && !src.Eof(); more = src.Skip(1)) {
        xbase::Table& s = src.Data();
        failed = d.Append();
        if (!xbase::Done(failed)) break;
        // Answered at the Commit below (see xbase::Table::PutString).
        for (const char* f : {"F_CODE", "F_SOS", "F_CODE1", "F_DES", "F_SIZE"})
            xbase::Ignore(d.PutString(f, s.GetString(f)));
        xbase::Ignore(d.PutDouble("F_SEQ", s.GetDouble("F_SEQ")));
        for (const char* f : {"F_LA", "F_MA", "F_EQ"})
            xbase::Ignore(d.PutDouble(f, 100));
        failed = d.Commit();
        if (!xbase::Done(failed)) break;
    }
    if (keep) src.Go(keep);
    if (!xbase::Done(failed)) d.Discard();
    // The close writes out and syncs what the table and its index hold.
    if (const xbase::Status closed = t.Engine().Close(); xbase::Done(failed)) failed = closed;
    if (xbase::Done(failed)) return {};
    return TableFaultText(t, failed);
}

} // namespace

bool BuildRateLines(TProjInfo& project, const fs::path& folder) {
    // Built aside and put in place of the old rate lines whole: a failure or
    // a cut leaves the old lines or the new. A failure names the file where
    // it was to stand.
    TableSetReplacement set(folder, "RBOQINF1");
    if (set.Staging().empty()) return SetNotPlaced(set);
    std::string why;
    if (!CreateTableFromDef(set.Staging().string(), "RBOQINF1", FoxDriver, RateLinesDefinition(),
                            true, &why)) {
        ShowMessage(MsgKind::Error, set.AsPlaced(why), "오류");
        return false;
    }
    if (std::string fault = FillRateLines(project, set.Staging().string()); !fault.empty()) {
        ShowMessage(MsgKind::Error, set.AsPlaced(fault), "오류");
        return false;
    }
    return set.Place() || SetNotPlaced(set);
}

bool BuildRateItems(TProjInfo& project, const fs::path& folder) {
    TVynTable& list = project.Table(TblNCode2);
    const fs::path from =
        list.DatabaseName().empty() ? fs::path(project.ProjPath) : fs::path(list.DatabaseName());
    const std::string base = fs::path(ProjectTableFileName(TblNCode2)).stem().string();
    const std::string src = FindFileNoCase(from.string(), base + ".DBF");
    if (src.empty()) {
        // No bill list: the items go, and the caller makes them empty.
        DeleteNamed(folder, "RBOQINF2");
        return true;
    }
    // The list's files as they stand on the disk, copied as one set in place
    // of the old items: a failure or a cut leaves the old items or the new.
    const bool wasOpen = list.Active();
    list.Close();
    rpt::TableCopyFailure failure;
    bool ok = rpt::CopyRptTableSet(src, folder, "RBOQINF2", false, &failure);
    if (!ok)
        ShowMessage(MsgKind::Error,
                    failure.source ? "원본 화일 " + PathText(failure.file) +
                                         "를 읽을 수 없습니다.\r" + failure.reason
                                   : PathText(failure.file) + "\r" + failure.reason,
                    "오류");
    if (wasOpen || !list.TableName().empty()) {
        if (list.OpenTable(from.string(), list.TableName(), "CDX")) {
            list.SetOrder(1);
        } else {
            ShowMessage(MsgKind::Error, TableFaultText(list, list.OpenRefusal()), "오류");
            ok = false;
        }
    }
    return ok;
}

bool CreatePremiumWorkTables(const fs::path& workFolder) {
    DeleteNamed(workFolder, "BOQNAE");
    DeleteNamed(workFolder, "BOQMOK");
    return CreateCodeDetailTable(workFolder.string(), "BOQNAE", FoxDriver) &&
           CreateCodeHeaderTable(workFolder.string(), "BOQMOK", FoxDriver);
}

void ConvertPremiumLine(xbase::Table& line, const std::string& sourceChild) {
    const std::string child = line.GetString("F_CODE1");
    // Every put is answered at the copy's commit of the line (a line not
    // written fails the copy, see TransferTableRecords).
    if (std::string_view("ABCD0123456789 F").find(First(child)) == std::string_view::npos) {
        xbase::Ignore(line.PutString("F_CODE1", PadRight(Variant(std::string("G")), CodeWidth)));
        xbase::Ignore(line.PutDouble("F_QINC", 100));
        if (First(child) != 'G') {
            // A line no rate row governs keeps its own unit prices.
            for (const auto& [to, from] :
                 {std::pair{"F_TMOD", "F_LA0"}, std::pair{"F_TQTY", "F_MA0"},
                  std::pair{"F_QVAL", "F_EQ0"}})
                xbase::Ignore(line.PutDouble(to, line.GetDouble(from)));
        }
    }
    const std::string unit = Trim(line.GetString("F_TUNIT"));
    if (First(TrimLeft(sourceChild)) != 'M' && (unit == "1" || unit == "2" || unit == "3"))
        xbase::Ignore(line.PutString("F_TUNIT", ""));
}

const char* RatePartField(RatePart part) {
    return part == RatePart::Ma ? "F_MA" : part == RatePart::La ? "F_LA" : "F_EQ";
}

namespace {
// Deletes the current row of `t`; a refusal is said with the file and the
// reason (false).
bool DeleteRow(TVynTable& t) {
    const std::string fault = DeleteRowOf(t);
    if (!fault.empty()) ShowMessage(MsgKind::Error, fault, "오류");
    return fault.empty();
}
} // namespace

bool CommitRate(TVynTable& lines, TVynTable& items, uint32_t rec, RatePart part,
                const std::string& text) {
    if (!lines.Active() || !lines.Go(rec)) return false;
    std::string t = Trim(text);
    if (t.empty()) t = "0";
    if (!IsNumber(t)) {
        ShowMessage(MsgKind::Error, "입력[" + text + "]이 잘못되어 습니다.", "오류");
        return false;
    }
    xbase::Table& d = lines.Data();
    const double rate = std::strtod(t.c_str(), nullptr);
    const xbase::Status put = d.PutDouble(RatePartField(part), rate);
    if (put == xbase::Status::Overflow) {
        // A rate its field cannot hold: said, and the line keeps its rate.
        d.Discard();
        ShowMessage(
            MsgKind::Error,
            std::string(xbase::StatusText(put)) + "\r코드 : " + Trim(d.GetString("F_CODE")) + " " +
                Trim(d.GetString("F_SEQ")) + "  필드 : " + RatePartField(part) + "  율 : " + t,
            "오류");
        return false;
    }
    if (const xbase::Status st = xbase::Done(put) ? d.Commit() : put; !xbase::Done(st)) {
        d.Discard();
        ShowMessage(MsgKind::Error, TableFaultText(lines, st), "오류");
        return false;
    }
    if (d.GetDouble("F_LA") == 100 && d.GetDouble("F_MA") == 100 && d.GetDouble("F_EQ") == 100)
        return true;
    const std::string code = d.GetString("F_CODE");
    const std::string child = Trim(d.GetString("F_CODE1"));
    const int dots = Dots(d.GetString("F_DES"));
    if (!child.empty() && ValidateCodePrefix(child, "A", false)) {
        // The sub-item is priced whole with this line's percentages.
        const std::string key = PadRight(Variant(child), CodeWidth);
        if (items.Active() && items.Engine().Seek(key, false) && !DeleteRow(items)) return false;
        std::vector<uint32_t> gone;
        for (bool ok = lines.Engine().Seek(key, true);
             ok && !lines.Eof() && d.GetString("F_CODE") == key; ok = lines.Skip(1))
            gone.push_back(lines.RecNo());
        for (uint32_t r : gone)
            if (lines.Go(r) && !DeleteRow(lines)) return false;
    } else {
        // The nested levels under it, inside its own item only.
        std::vector<uint32_t> gone;
        lines.Go(rec);
        for (bool ok = lines.Skip(1); ok && !lines.Eof(); ok = lines.Skip(1)) {
            if (d.Deleted()) continue;
            if (d.GetString("F_CODE") != code || Dots(d.GetString("F_DES")) <= dots) break;
            gone.push_back(lines.RecNo());
        }
        for (uint32_t r : gone)
            if (lines.Go(r) && !DeleteRow(lines)) return false;
    }
    lines.Go(rec);
    return true;
}

// ---- the window's tables ----

TPremium::~TPremium() {
    Close();
}

void TPremium::Close() {
    for (TVynTable* t : {&RateLines, &RateItems, &WorkLines, &WorkItems})
        t->Close();
}

bool TPremium::OpenTables() {
    return OpenOn(RateLines, folder_, "RBOQINF1.DBF") &&
           OpenOn(RateItems, folder_, "RBOQINF2.DBF") && OpenOn(WorkLines, work_, "BOQNAE.DBF") &&
           OpenOn(WorkItems, work_, "BOQMOK.DBF");
}

bool TPremium::Open(TProjInfo& project, const fs::path& projectFolder, const fs::path& workFolder) {
    project_ = &project;
    folder_ = projectFolder;
    work_ = workFolder;
    Close();
    const std::string dir = folder_.string();
    if (FindFileNoCase(dir, "RBOQINF1.DBF").empty() || !IndexFileStands(dir, "RBOQINF1.CDX"))
        if (!BuildRateLines(project, folder_)) return false;
    if (FindFileNoCase(dir, "RBOQINF2.DBF").empty() || !IndexFileStands(dir, "RBOQINF2.CDX"))
        if (!BuildRateItems(project, folder_)) return false;
    if (!CreatePremiumWorkTables(work_)) return false;
    // Rate items of a project without a bill list: an empty list table.
    if (FindFileNoCase(dir, "RBOQINF2.DBF").empty() &&
        !CreateCodeHeaderTable(dir, "RBOQINF2", FoxDriver))
        return false;
    return OpenTables();
}

bool TPremium::Reinitialise() {
    if (!project_) return false;
    Close();
    const bool built = BuildRateLines(*project_, folder_); // a refused row is said there
    bool items = BuildRateItems(*project_, folder_);       // a failure is said there
    if (items && FindFileNoCase(folder_.string(), "RBOQINF2.DBF").empty())
        items = CreateCodeHeaderTable(folder_.string(), "RBOQINF2", FoxDriver);
    const bool work = CreatePremiumWorkTables(work_);
    return OpenTables() && built && items && work;
}

bool TPremium::Pack() {
    ProgressStart(5, "할증내역서관련 화일을 Pack/Reindex하고 있습니다.");
    bool ok = true;
    for (TVynTable* t : {&RateLines, &RateItems, &WorkLines, &WorkItems}) {
        if (!t->Pack()) {
            ok = false;
            ShowMessage(MsgKind::Error, TableFaultText(*t, xbase::Status::IoError), "오류");
        }
        ProgressStep(1, "할증내역서관련 화일을 Pack/Reindex하고 있습니다.");
    }
    ProgressEnd();
    return ok;
}

bool TPremium::FillWorkTables() {
    if (!project_ || !WorkLines.Active() || !WorkItems.Active()) return false;
    TVynTable& lines = project_->Table(TblNCode1);
    TVynTable& items = project_->Table(TblNCode2);
    if (!lines.Active() || !items.Active()) return false;
    rpt::StartRptProgress(100, kBuildCaption);
    const double total = double(lines.Data().Count() + items.Data().Count());
    int shown = 0;
    uint32_t done = 0;
    TransferOptions o;
    o.beforeWrite = [](xbase::Table& dest, xbase::Table& source) {
        ConvertPremiumLine(dest, source.GetString("F_CODE1"));
    };
    o.afterRecord = [&](uint32_t) {
        ++done;
        const int now = total > 0 ? int(std::lround(done / total * 100)) : 100;
        if (now > shown) {
            rpt::StepRptProgress(now - shown, 0, kBuildCaption);
            shown = now;
        }
        return true;
    };
    const uint32_t keepLines = lines.RecNo(), keepItems = items.RecNo();
    // Each work table emptied and filled in one held run; a failure is said
    // with the file (a refused hold or release says itself) and ends the fill.
    const auto fill = [&](TVynTable& work, TVynTable& from, const TransferOptions& options) {
        if (!work.Zap()) {
            ShowMessage(MsgKind::Error, TableFaultText(work, xbase::Status::IoError), "오류");
            return false;
        }
        if (!work.Hold()) return false;
        if (!TransferTableRecords(work.Data(), from.Data(), "", options).ok) {
            ShowMessage(MsgKind::Error, TableFaultText(work, xbase::Status::IoError), "오류");
            xbase::Ignore(work.Release()); // the fill has failed and is said
            return false;
        }
        return work.Release();
    };
    TransferOptions plain;
    plain.afterRecord = o.afterRecord;
    const bool ok = fill(WorkLines, lines, o) && fill(WorkItems, items, plain);
    if (keepLines) lines.Go(keepLines);
    if (keepItems) items.Go(keepItems);
    rpt::EndRptProgress();
    return ok;
}

bool TPremium::Calc(const PremiumRates& rates) {
    if (!project_) return false;
    const bool filled = FillWorkTables();
    WorkLines.Close();
    WorkItems.Close();
    bool result = filled;
    if (filled) {
        // The copy's own table set: the work tables as its bill, the
        // project's other tables beside the project's own objects.
        TProjInfo copy;
        CopyRegister(copy, *project_);
        bool opened = OpenOn(copy.Table(TblNCode1), work_, "BOQNAE.DBF") &&
                      OpenOn(copy.Table(TblNCode2), work_, "BOQMOK.DBF");
        for (int i = 0; opened && i < ProjTableCount; ++i) {
            if (i == TblNCode1 || i == TblNCode2) continue;
            TVynTable& own = project_->Table(i);
            if (own.Active()) OpenOn(copy.Table(i), fs::path(own.DatabaseName()), own.TableName());
        }
        copy.Active = opened;
        result = opened;
        // The copy's tables held for the run of writes.
        std::optional<TableHold> hold;
        if (opened) hold.emplace(copy);
        if (opened && !hold->Ok()) result = opened = false;
        if (opened) CalcHoldWritesNoMemo(*hold, copy);
        if (opened) {
            CalcFlagsKeeper flags;
            CalcBill = true;
            CalcUnitPrice = false;
            CalcEquipment = false;
            QtyAutoUpdate = false;
            BeginCalc(copy);
            TVynTable& nae = copy.Table(TblNCode1);
            xbase::Table& n = nae.Data();
            xbase::Table& r = RateLines.Data();
            const bool anyRate = RateLines.GoTop() && !RateLines.Eof();
            for (bool more = anyRate; more && !RateLines.Eof();) {
                if (r.Deleted()) {
                    more = RateLines.Skip(1);
                    continue;
                }
                const std::string code = r.GetString("F_CODE");
                const int seq = int(r.GetDouble("F_SEQ"));
                const double fLa = r.GetDouble("F_LA"), fMa = r.GetDouble("F_MA"),
                             fEq = r.GetDouble("F_EQ");
                const uint32_t rateRec = RateLines.RecNo();
                // The range ends before the next rate row of the same item.
                int end = 100000;
                for (bool ok = RateLines.Skip(1); ok && !RateLines.Eof(); ok = RateLines.Skip(1)) {
                    if (r.Deleted()) continue;
                    if (r.GetString("F_CODE") == code) end = int(r.GetDouble("F_SEQ"));
                    break;
                }
                RateLines.Go(rateRec);
                if (nae.Engine().Seek(PadRight(Variant(code), CodeWidth) +
                                          PadLeft(Variant(std::to_string(seq)), SeqWidth),
                                      false)) {
                    for (; !nae.Eof() && n.GetString("F_CODE") == code &&
                           int(n.GetDouble("F_SEQ")) < end;
                         nae.Skip(1)) {
                        const std::string child = n.GetString("F_CODE1");
                        const char c = First(child);
                        if (c == ' ' || c == 'F') continue;
                        PremiumFactors.LA = fLa * 0.01 * rates.la * 0.01;
                        PremiumFactors.MA = fMa * 0.01 * rates.ma * 0.01;
                        PremiumFactors.EQ = fEq * 0.01 * rates.eq * 0.01;
                        if (c == 'G') {
                            // A lump sum its field cannot hold: the line
                            // keeps its prices and is named (38); the run
                            // ends with its errors.
                            bool fits = true;
                            for (const auto& [to, from, factor] :
                                 {std::tuple{"F_TMOD", "F_LA0", PremiumFactors.LA},
                                  std::tuple{"F_TQTY", "F_MA0", PremiumFactors.MA},
                                  std::tuple{"F_QVAL", "F_EQ0", PremiumFactors.EQ}})
                                fits = fits &&
                                       n.PutDouble(to, std::trunc(n.GetDouble(from) * factor)) !=
                                           xbase::Status::Overflow;
                            if (!fits) {
                                n.Discard();
                                ReportCalcError(copy, ClassN, 38, "");
                            } else {
                                // A refused write is error 39 of the run.
                                xbase::Ignore(CommitCalcRow(nae, ClassN));
                            }
                        } else {
                            const uint32_t at = nae.RecNo();
                            // Its failure is listed or told (a work table
                            // that cannot be made): the run fails.
                            if (!MakeCalcOrder(copy, Trim(child), "3", false, false, "99"))
                                result = false;
                            nae.Go(at);
                        }
                    }
                    if (nae.Eof()) break; // the work lines are exhausted
                }
                RateLines.Go(rateRec);
                more = RateLines.Skip(1);
            }
            if (anyRate) {
                // The lump sums' errors stay the run's.
                const auto lumpErrors = CalcErrorList;
                BeginCalc(copy);
                CalcErrorList.insert(CalcErrorList.begin(), lumpErrors.begin(), lumpErrors.end());
                CalcBill = true;
                CalcUnitPrice = false;
                CalcEquipment = false;
                // A work table that cannot be made is told (OpenCalcOrder)
                // or listed (the walk): the run fails.
                if (OpenCalcOrder(copy)) {
                    const int count = int(copy.Table(TblNCode2).Data().Count());
                    ShowCalcProgress(count, -1, true, false, "CALC");
                    if (!RunCalcOrder(copy, [](TProjInfo& p, const std::string& x, int cls,
                                               double& la, double& ma, double& eq) {
                            // Only the copy's bill items: the project's analyses stay as they are.
                            if (cls != ClassN) return false;
                            return CalcCodeCost(x, p, cls, la, ma, eq, CalcModeAll, "");
                        }))
                        result = false;
                    CloseCalcProgress();
                } else {
                    result = false;
                }
                // A work table that cannot be let go is an error of the list.
                if (!FreeCalcWork(ClassN) || !CalcErrorList.empty()) {
                    result = false;
                    WriteRunErrors(ErrorKind::Calc);
                    ShowCalcErrList("금액계산");
                }
            }
        }
        if (hold && !hold->Release()) result = false;
        hold.reset();
        copy.Open(false);
    }
    OpenOn(WorkLines, work_, "BOQNAE.DBF");
    OpenOn(WorkItems, work_, "BOQMOK.DBF");
    return result;
}

TPremium*& CurrentPremium() {
    static TPremium* current = nullptr;
    return current;
}

PremiumRates& CurrentPremiumRates() {
    static PremiumRates rates;
    return rates;
}

} // namespace vyn
