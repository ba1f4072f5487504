#include "reports/bseries/linetable.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "calc/calcstate.h"
#include "calc/calcvars.h"
#include "calc/costmemo.h"
#include "calc/vqmacro.h"
#include "core/catalog.h"
#include "core/codescheme.h"
#include "core/errlist.h"
#include "core/numfmt.h"
#include "core/progress.h"
#include "core/projinfo.h"
#include "core/tablehold.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "reports/bseries/analysissheet.h"
#include "reports/bseries/appendixreport.h"
#include "reports/bseries/designchange.h"
#include "reports/bseries/memorender.h"
#include "reports/bseries/takeoffreport.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptuse.h"

namespace vyn::rpt {

namespace {

constexpr int kCodeWidth = 12;
constexpr const char* kOpenCodeEnd = "ZZZZZZZZZZZ"; // eleven letters
constexpr const char* kFaultText =
    "산출근거 보고서 작성 중 오류가 발생했습니다. 더이상 진행하지 않습니다.\r\r* "
    "전체금액계산을 수행하여 계산오류가 있으면 보고서를 작성할 수 없습니다";

std::string Pad(std::string_view s, size_t width) {
    std::string t(s);
    if (t.size() < width) t.append(width - t.size(), ' ');
    return t;
}

// A value text as a number; a text that is no number reads 0.
double ValueOfText(const std::string& text) {
    double v = 0;
    return ParseNumber(Trim(text), v) ? v : 0.0;
}

using TablePlace = RptTablePlace;

// F_SCODE (trimmed) of `code` in a table's code order; empty when missing.
std::string FacilityCodeIn(TVynTable& t, const std::string& code) {
    if (!t.Active()) return {};
    TablePlace keep(t);
    t.SetOrder(1);
    if (!t.Engine().SeekExact(Pad(code, kCodeWidth))) return {};
    return Trim(t.Data().GetString("F_SCODE"));
}

bool IsResourceLetter(char c) {
    return c == 'M' || c == 'L' || c == 'E' || c == 'G';
}

// The twelve fields of the RPTB04 line table.
const std::vector<FieldDef>& B04Fields() {
    static const std::vector<FieldDef> fields = {
        {"F_CODE", 'C', kCodeWidth, 0}, {"F_MEMO", 'C', 100, 0},
        {"F_MA", 'N', 19, 6},           {"F_LA", 'N', 19, 6},
        {"F_EQ", 'N', 19, 6},           {"F_TOT", 'N', 19, 6},
        {"F_BIGO", 'C', 12, 0},         {"F_LINE", 'C', 1, 0},
        {"F_PAGE", 'N', 5, 0},          {"F_ESC", 'N', 1, 0},
        {"F_INIT", 'M', 10, 0},         {"F_SCODE", 'C', kCodeWidth - 1, 0},
    };
    return fields;
}

// RPTB16's: the same without F_SCODE.
std::vector<FieldDef> B16Fields() {
    std::vector<FieldDef> fields = B04Fields();
    fields.pop_back();
    return fields;
}

// One row of a line table.
struct LineRow {
    std::string code, memo, bigo, line;
    // The design-change work tables: the item's header line, and the remark
    // as codes (kept beside a facility-code remark).
    bool head = false;
    std::string ref;
    double ma = 0, la = 0, eq = 0;
    bool esc = false;
    bool amounts = false; // F_MA .. F_TOT written
};

// A row of text only.
LineRow TextRow(const std::string& code, const std::string& memo = {}) {
    LineRow r;
    r.code = code;
    r.memo = memo;
    return r;
}

// Writes the rows of a line table with the row step.
class LineWriter {
public:
    // `notes` (may be null) takes every row written with its page.
    LineWriter(TVynTable& table, int rowsPerPage, RptPageStarts* notes)
        : t_(table.Data()), notes_(notes) {
        paging.rowsPerPage = rowsPerPage;
        for (const char* name : {"F_CODE", "F_MEMO", "F_MA", "F_LA", "F_EQ", "F_TOT", "F_BIGO",
                                 "F_LINE", "F_PAGE", "F_ESC", "F_HEAD", "F_REF"})
            f_.push_back(t_.FieldIndex(name));
    }

    // Stores a row on the current page (no step).
    void Store(const LineRow& r) {
        RequireRptWrite(t_, t_.Append());
        auto text = [this](int k, const std::string& s, int width) {
            if (f_[size_t(k)] >= 0) PutRptText(t_, f_[size_t(k)], TruncateDbcs(s, width));
        };
        text(0, r.code, kCodeWidth);
        text(1, r.memo, 100);
        text(6, r.bigo, 12);
        text(7, r.line, 1);
        if (r.amounts) {
            const double v[4] = {r.ma, r.la, r.eq, r.ma + r.la + r.eq};
            for (int k = 0; k < 4; ++k)
                if (const int f = f_[size_t(2 + k)]; f >= 0)
                    RequireRptNumber(t_.PutDouble(f, v[k]), r.code, t_.Field(f).name, v[k]);
        }
        if (f_[8] >= 0) PutRptInteger(t_, f_[8], paging.page);
        if (f_[9] >= 0) PutRptInteger(t_, f_[9], r.esc ? 1 : 0);
        if (f_[10] >= 0 && r.head) PutRptText(t_, f_[10], "1");
        if (f_[11] >= 0 && !r.ref.empty()) PutRptText(t_, f_[11], TruncateDbcs(r.ref, 24));
        RequireRptWrite(t_, t_.Commit());
        if (notes_ != nullptr) notes_->Note(f_[8] >= 0 ? paging.page : 0, t_.RecNo());
        ++written;
    }
    // Stores a row, then the row step (a filler row opens a new page).
    void Put(const LineRow& r) {
        Store(r);
        if (paging.Step()) {
            Store({});
            ++paging.n;
        }
    }

    LinePaging paging;
    int written = 0;

private:
    xbase::Table& t_;
    RptPageStarts* notes_;
    std::vector<int> f_;
};

// The range end key and walk key of one HCODE2 record.
struct WalkItem {
    std::string key; // the walk order's key (F_CODE or F_TFNOS as stored)
    std::string rangeKey;
    uint32_t recNo = 0;
};

class B04Builder {
public:
    B04Builder(LineTableRun& run, TVynTable& report, int sortChoice, int remarkChoice,
               int opt2Choice, int opt1Choice, bool workType, const std::string& designCaption = {})
        : design_(!designCaption.empty()), designCaption_(designCaption), run_(run),
          p_(*run.project), list_(p_.Table(TblHCode2)), detail_(p_.Table(TblHCode1)),
          w_(report, run.rowsPerPage, designCaption.empty() ? &run.pageStarts : nullptr),
          sort_(sortChoice), remark_(remarkChoice), opt2_(opt2Choice), opt1_(opt1Choice),
          workType_(workType) {
        w_.paging.guardSkip = !workType;
    }

    void Run() {
        TablePlace keepList(list_), keepDetail(detail_);
        if (workType_) {
            const LineTableOptions& o = run_.options;
            set_ = WorkTypeAnalyses(p_, o.workType, o.firstSeq, o.lastSeq, o.zeroExcluded,
                                    [](std::string_view kind) { return kind == "F"; });
        }
        // Held for the run: the records are read without a lock or a fresh
        // look at the file each time. Let go before the report goes on: a
        // table that could not be written out (told by the release) stops
        // it; an early end lets go however it ends.
        TableHold hold({&list_, &detail_}, IfLocked::RowByRow);
        RunHeld();
        if (!hold.Release()) throw RptWriteFailure(xbase::Status::IoError, "");
    }

private:
    void RunHeld() {
        BeginCalc(p_);
        const std::vector<WalkItem> walk = WalkOrder();
        const int count =
            workType_ ? static_cast<int>(set_.size()) : static_cast<int>(list_.Data().Count());
        if (design_)
            ProgressStart(count, designCaption_);
        else
            StartRptProgress(count, "산근 보고서를 작성중입니다.");
        // An open end stops after the letters: "_" codes sort beyond it.
        const std::string toKey =
            run_.codeRange
                ? Pad(Trim(run_.toCode).empty() ? std::string(kOpenCodeEnd) : run_.toCode,
                      kCodeWidth)
                : PadLeft(std::to_string(run_.toNo), 4);
        const std::string fromKey = run_.codeRange ? Pad(run_.fromCode, kCodeWidth)
                                                   : PadLeft(std::to_string(run_.fromNo), 4);
        bool going = true;
        for (const WalkItem& item : walk) {
            if (!going) break;
            if (workType_ && !InSet(item.recNo)) continue;
            // The design-change tables start at the first item of the order.
            if (!design_ && item.rangeKey < fromKey) continue;
            if (item.rangeKey > toKey) break;
            list_.Go(item.recNo);
            if (Prints() && !Item(item.recNo)) return; // a fault ended the build
            MacroEngine().ClearVariables();
            if (design_) {
                ProgressStep(1, designCaption_);
                going = !CancelRequested;
            } else {
                going = StepRptProgress(1, w_.paging.page);
            }
        }
        if (design_) {
            ProgressEnd();
            return;
        }
        StepRptProgress(count, w_.paging.page);
        EndRptProgress();
    }

    std::string ListText(const char* field) { return list_.Data().GetString(field); }

    // The work type's item set holds the code of HCODE2's record `recNo`.
    bool InSet(uint32_t recNo) {
        list_.Go(recNo);
        const std::string code = Pad(ListText("F_CODE"), kCodeWidth);
        return std::binary_search(set_.begin(), set_.end(), code);
    }

    std::vector<WalkItem> WalkOrder() {
        std::vector<WalkItem> items;
        xbase::Table& t = list_.Data();
        const int code = t.FieldIndex("F_CODE"), tfnos = t.FieldIndex("F_TFNOS");
        list_.SetOrder(0);
        for (list_.GoTop(); !list_.Eof(); list_.Skip()) {
            WalkItem w;
            w.recNo = list_.RecNo();
            const std::string c = code >= 0 ? Pad(t.GetString(code), kCodeWidth) : std::string();
            const std::string n = tfnos >= 0 ? t.GetString(tfnos) : std::string();
            w.key = sort_ == 2 ? n : c;
            w.rangeKey = run_.codeRange ? c : n;
            items.push_back(std::move(w));
        }
        std::stable_sort(items.begin(), items.end(),
                         [](const WalkItem& a, const WalkItem& b) { return a.key < b.key; });
        list_.SetOrder(1);
        return items;
    }

    bool Prints() {
        const std::string tf = Trim(ListText("F_TF"));
        if (opt2_ == 2 && tf == "A") return false;
        if (sort_ == 2 && Trim(ListText("F_TFNOS")).empty()) return false;
        return tf == "F" || tf == "A";
    }

    // One item; false when an evaluation fault ended the build.
    bool Item(uint32_t recNo) {
        const std::string storedCode = ListText("F_CODE");
        const std::string code = Trim(storedCode);
        const std::string scode = ListText("F_SCODE");
        rowCode_ = run_.options.facilityCodes ? TrimRight(scode) : TrimRight(storedCode);
        const std::string des = Trim(ListText("F_DES")) + "  " + Trim(ListText("F_SIZE")) + "/" +
                                Trim(ListText("F_QUNIT"));
        xbase::Table& t = list_.Data();
        const double ma = t.GetDouble("F_MA"), la = t.GetDouble("F_LA"), eq = t.GetDouble("F_EQ");

        // The heading block.
        w_.Put({});
        LineRow head;
        head.code = rowCode_;
        head.memo =
            sort_ == 2 ? "산근 #" + ListText("F_TFNOS") + "  " + des
                       : StripUnderscore(run_.options.facilityCodes ? Pad(scode, kCodeWidth - 1)
                                                                    : Pad(storedCode, kCodeWidth)) +
                             "  " + des;
        if (remark_ == 1)
            head.bigo = "#." + Trim(ListText("F_TFNOS"));
        else if (remark_ == 2)
            head.bigo = run_.options.facilityCodes ? Trim(scode) : StripUnderscore(code);
        head.line = "0";
        head.ma = ma, head.la = la, head.eq = eq;
        head.amounts = !design_;
        head.head = design_;
        w_.Put(head);
        w_.Put(design_ ? TextRow(rowCode_) : LineRow{});
        if (opt1_ == 1) w_.paging.n = 3;

        int priceDec = 0, amountDec = 0, listDec = 0;
        GetAmountDecimals(p_, storedCode, priceDec, amountDec, listDec);
        CurPriceDec = priceDec;
        CurAmountDec = amountDec;
        CurListDec = listDec;

        // The item's own memo.
        std::string memo;
        ReadRowMemo(list_, memo);
        if (!Trim(memo).empty()) {
            std::vector<std::string> texts;
            CopyVariables("G->M");
            CopyVariables("M->N");
            LoadCodeFieldVariables(p_, "FILE2", ClassH);
            EvalCostMemo(p_, list_, ClassH, memo, &texts, true, false, false);
            if (!design_ && !CalcErrorList.empty()) return Fault();
            list_.SetOrder(1);
            list_.Go(recNo);
            MemoLines(texts, false);
        } else {
            CopyVariables("G->M");
        }

        // The detail lines.
        if (opt2_ == 1 || opt2_ == 2) {
            for (const uint32_t line : DetailLines(storedCode)) {
                detail_.Go(line);
                const std::string sos = Trim(detail_.Data().GetString("F_SOS"));
                if (sos == "N" || (opt2_ == 2 && sos == "*")) continue;
                CopyVariables("M->N");
                LoadCodeFieldVariables(p_, "FILE1", ClassH);
                const std::string lineDes = detail_.Data().GetString("F_DES");
                if (!Trim(lineDes).empty()) {
                    w_.Put(TextRow(rowCode_));
                    w_.Put(TextRow(rowCode_, TrimRight(lineDes)));
                    w_.Put(TextRow(rowCode_));
                }
                std::string lineMemo;
                ReadRowMemo(detail_, lineMemo);
                std::vector<std::string> texts;
                EvalCostMemo(p_, detail_, ClassH, lineMemo, &texts, true, false, false);
                if (!design_ && !CalcErrorList.empty()) return Fault();
                list_.SetOrder(1);
                list_.Go(recNo);
                MemoLines(texts, opt2_ == 1);
            }
        }

        // The item's end: a blank row and the total row.
        w_.Put(TextRow(rowCode_));
        LineRow total;
        total.code = design_ ? TrimRight(storedCode) : rowCode_;
        total.memo = run_.language == "K" ? "   전체 합계 " : "     Total   ";
        total.ma = ma, total.la = la, total.eq = eq;
        total.amounts = true;
        total.line = "3";
        if (opt1_ == 1) {
            w_.Store(total);
            w_.paging.Skip();
        } else {
            w_.Put(total);
        }
        list_.Go(recNo);
        return true;
    }

    // The detail lines of an item in Seq order.
    std::vector<uint32_t> DetailLines(const std::string& storedCode) {
        std::vector<uint32_t> lines;
        if (!detail_.Active()) return lines;
        const std::string key = Pad(Trim(storedCode), kCodeWidth);
        detail_.SetOrder(1);
        if (!detail_.Engine().SeekSoft(key) && detail_.Eof()) return lines;
        for (; !detail_.Eof(); detail_.Skip()) {
            if (Pad(detail_.Data().GetString("F_CODE"), kCodeWidth) != key) break;
            lines.push_back(detail_.RecNo());
        }
        return lines;
    }

    void MemoLines(std::vector<std::string>& texts, bool detailAll) {
        TextList ma, la, eq, refs, kinds;
        RenderMemoTemplate(texts, ma, la, eq, refs, kinds);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (IsPageSkipLine(texts[i])) {
                w_.Store(TextRow(rowCode_));
                w_.paging.Skip();
                continue;
            }
            LineRow r;
            r.code = rowCode_;
            r.memo = texts[i];
            std::string v[3] = {ma[i], la[i], eq[i]};
            for (const std::string& s : v)
                if (s.find('(') != std::string::npos) r.esc = true;
            if (r.esc)
                for (std::string& s : v) {
                    std::erase(s, '(');
                    std::erase(s, ')');
                }
            r.ma = ValueOfText(v[0]);
            r.la = ValueOfText(v[1]);
            r.eq = ValueOfText(v[2]);
            r.amounts = true;
            r.line = kinds[i];
            if (design_)
                DesignRemark(r, refs[i], detailAll);
            else
                r.bigo = LineRemark(p_, refs[i], remark_, run_.options.facilityCodes, detailAll);
            w_.Put(r);
        }
    }

    // The remark of a design-change work table: a resource reference keeps
    // its part suffix, an item-number lookup takes the reference whole;
    // with the facility-code switch the printed remark is the facility code
    // of the referenced code and the code form stays beside it.
    void DesignRemark(LineRow& r, const std::string& reference, bool detailAll) {
        const std::string ref = Trim(reference);
        if (ref.empty()) return;
        const std::string bare = StripUnderscore(ref);
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(bare[0])));
        if (IsResourceLetter(first))
            r.ref = (remark_ == 2 || !detailAll) ? bare : std::string();
        else if (remark_ == 2)
            r.ref = CodeBeforeDot(bare);
        else if (remark_ == 1)
            r.ref = ItemNumberRemark(p_, UpperAscii(ref));
        r.bigo = r.ref;
        if (!run_.options.facilityCodes) return;
        const std::string code = CodeBeforeDot(bare);
        const int table = first == 'E'   ? TblECode2
                          : first == 'G' ? TblGCode
                          : first == 'L' ? TblLCode
                          : first == 'M' ? TblMCode
                                         : TblHCode2;
        r.bigo = FacilityCodeIn(p_.Table(table), code);
    }

    bool Fault() {
        MacroEngine().ClearVariables();
        for (const TVynError& e : CalcErrorList)
            w_.Put(TextRow(rowCode_, e.Text));
        EndRptProgress();
        run_.faulted = true;
        ShowMessage(MsgKind::Error, kFaultText, "오류");
        return false;
    }

    bool design_;
    std::string designCaption_;
    LineTableRun& run_;
    TProjInfo& p_;
    TVynTable& list_;
    TVynTable& detail_;
    LineWriter w_;
    int sort_, remark_, opt2_, opt1_;
    bool workType_;
    std::vector<std::string> set_; // sorted, as stored in HCODE2
    std::string rowCode_;
};

// F_PAGE of the last row whose page is not 0; 1 when none.
int LastNonZeroPage(TVynTable& table) {
    xbase::Table& t = table.Data();
    const int f = t.FieldIndex("F_PAGE");
    if (f < 0) return 1;
    table.SetOrder(0);
    for (table.GoBottom(); !table.Eof() && !table.Bof(); table.Skip(-1)) {
        const int page = static_cast<int>(t.GetInteger(f));
        if (page != 0) return page;
    }
    return 1;
}

// `built`: the table was written by this run (its noted pages hold).
void ShowLinePages(LineTableRun& run, const std::string& fileName, bool built) {
    TRptRun pages;
    if (built) pages.knownPages = &run.pageStarts;
    // The layout is read again from the table as stored; the options are
    // kept through the read.
    pages.layout.options.lineTable = true;
    pages.layout.options.plainPage = run.plainPage;
    if (!pages.OpenPages(run.reportFolder, fileName)) return;
    if (!UseLineTablePages(pages.layout, run.plainPage)) {
        pages.ClosePages();
        return;
    }
    pages.layout.totalPages = run.pageCount;
    pages.Relayout();
    if (run.options.preview) run.options.preview(pages);
    pages.ClosePages();
}

} // namespace

bool RunLineTable(LineTableRun& run, const std::string& name, int mode,
                  bool (*prepare)(LineTableRun&)) {
    run.reportFolder = RptFolder(run.project->ProjPath);
    if (mode != 1) {
        TVynTable saved;
        if (!saved.OpenTable(run.reportFolder, name + ".DBF", "CDX")) {
            ShowMessage(MsgKind::Error,
                    "보고서화일이 사용중이거나 사용할 수 없는 보고서입니다." + OpenFaultLine(saved));
            return false;
        }
        saved.SetOrder(0);
        saved.GoBottom();
        run.pageCount =
            saved.Eof() ? 1 : std::max<int>(1, static_cast<int>(saved.Data().GetInteger("F_PAGE")));
        saved.Close();
        ShowLinePages(run, name, false);
        return true;
    }
    if (!ReadRptUseMemo(run.workDir, run.code, run.memo)) return false;
    // A layout the pages cannot take is refused before anything is deleted.
    {
        RptPageLayout probe;
        if (!ReadRptLayout(run.memo, probe) || !UseLineTablePages(probe, run.plainPage))
            return false;
    }
    if (!ParseRptLayout(run.memo, name, 1, run.reportFolder, run.layout)) return false;
    run.layout.reportCode = run.code;
    UseLineTablePages(run.layout, run.plainPage);
    run.rowsPerPage = run.layout.rowsPerPage;
    run.language = Trim(GetRptInfoValue(run.memo, kRptType));
    run.fileName = run.layout.fileName;
    if (run.fileName.empty()) return false;
    if (!GuardRptWrites([&] { return prepare(run); })) {
        EndRptProgress();
        DeleteRptFiles(run.reportFolder, run.fileName);
        return false;
    }
    {
        TVynTable report;
        if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) {
            DeleteRptFiles(run.reportFolder, run.fileName);
            return false;
        }
        run.pageCount = LastNonZeroPage(report);
    }
    ShowLinePages(run, run.fileName, true);
    // A report cut short by a memo fault is shown once and never kept.
    if (run.faulted) {
        DeleteRptFiles(run.reportFolder, run.fileName);
        return false;
    }
    return true;
}

std::string CodeBeforeDot(std::string_view text) {
    return std::string(text.substr(0, text.find('.')));
}

std::string LineRemark(TProjInfo& project, std::string_view reference, int remarkChoice,
                       bool facilityCodes, bool detailAll) {
    const std::string ref = Trim(reference);
    if (ref.empty()) return {};
    const std::string code = CodeBeforeDot(StripUnderscore(ref));
    if (code.empty()) return {};
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(code[0])));
    if (IsResourceLetter(first)) {
        if (remarkChoice == 2) {
            if (!facilityCodes) return code;
            const int table = first == 'M'   ? TblMCode
                              : first == 'L' ? TblLCode
                              : first == 'E' ? TblECode2
                                             : TblGCode;
            return FacilityCodeIn(project.Table(table), code);
        }
        return detailAll ? std::string() : code;
    }
    if (remarkChoice == 2) {
        if (!facilityCodes) return code;
        const bool analysis = detailAll || ValidateCodePrefix(code, "H", false);
        return FacilityCodeIn(project.Table(analysis ? TblHCode2 : TblNCode2), code);
    }
    if (remarkChoice != 1) return {};
    return ItemNumberRemark(project, UpperAscii(CodeBeforeDot(ref)));
}

std::string ItemNumberRemark(TProjInfo& project, const std::string& code) {
    TVynTable& list = project.Table(TblHCode2);
    if (!list.Active()) return {};
    TablePlace keep(list);
    list.SetOrder(1);
    if (!list.Engine().SeekExact(Pad(code, kCodeWidth))) return {};
    const std::string tf = Trim(list.Data().GetString("F_TF"));
    if (tf == "F" || tf == "A") return "# " + Trim(list.Data().GetString("F_TFNOS"));
    return "N " + Trim(list.Data().GetString("F_TFNO"));
}

namespace {

bool BuildBasis(LineTableRun& run, int sortChoice, int remarkChoice, int opt2Choice, int opt1Choice,
                bool workType) {
    std::error_code ec;
    std::filesystem::create_directories(run.reportFolder, ec);
    RequireRptFile(TVynTable::CreateTableFile(run.reportFolder, run.fileName + ".DBF", FoxDriver,
                                              workType ? B16Fields() : B04Fields()),
                   TablePath(run.reportFolder, run.fileName + ".DBF"));
    TVynTable report;
    // Held alone for the run of writes; its rows are written out and synced
    // before a page is shown from them: a power cut after that never leaves
    // a damaged report.
    report.SetExclusive(true);
    if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) return false;
    B04Builder(run, report, sortChoice, remarkChoice, opt2Choice, opt1Choice, workType).Run();
    RequireRptWrite(report.Data(), report.Engine().Flush()); // rows buffered until now
    report.Close();
    return true;
}

// RPTB04's twelve fields with F_HEAD before F_SCODE, and F_REF (the remark
// as codes) at the end.
std::vector<FieldDef> DesignWorkFields() {
    std::vector<FieldDef> fields = B04Fields();
    fields.insert(fields.end() - 1, FieldDef{"F_HEAD", 'C', 1, 0});
    fields.push_back({"F_REF", 'C', 24, 0});
    return fields;
}

using BasisBuilder = bool (*)(LineTableRun&, int, int, int, int);

// RPTB04's options read from the layout memo, then `build` and the finish.
bool PrepareBasis(LineTableRun& run, BasisBuilder build) {
    const std::string& m = run.memo;
    const int sortChoice = ReadLinePrintScope(run);
    int remarkChoice = GetRptFieldInt(2, GetRptInfoValue(m, kBigo), 1);
    if (GetRptFieldInt(4, GetRptInfoValue(m, "F6"), 0) == 0) remarkChoice = 0;
    run.opt1 = GetRptInfoValue(m, kOpt1);
    run.opt2 = GetRptInfoValue(m, kOpt2);
    if (!build(run, sortChoice, remarkChoice, GetRptFieldInt(2, run.opt2, 1),
               GetRptFieldInt(2, run.opt1, 1)))
        return false;
    return FinishLineTable(run);
}

} // namespace

int ReadLinePrintScope(LineTableRun& run) {
    const std::string sort = GetRptInfoValue(run.memo, kSort);
    const int sortChoice = GetRptFieldInt(2, sort, 1);
    run.codeRange = Trim(GetRptField(sortChoice + 2, sort, "")) == "C";
    const std::string scope = GetRptInfoValue(run.memo, kPrintScope);
    if (run.codeRange) {
        run.fromCode = Trim(GetRptField(2, scope, ""));
        run.toCode = Trim(GetRptField(3, scope, ""));
    } else {
        run.fromNo = GetRptFieldInt(4, scope, 1);
        run.toNo = GetRptFieldInt(5, scope, 1);
    }
    return sortChoice;
}

std::string BuildDesignChangeTable(LineTableRun& run, TProjInfo& project, int sortChoice,
                                   int remarkChoice, int opt2Choice, const std::string& workFile,
                                   const std::string& caption) {
    // The caller tells a work table that cannot be made.
    if (std::string fault =
            TVynTable::CreateTableFileTold(run.workDir, workFile, FoxDriver, DesignWorkFields());
        !fault.empty())
        return fault;
    TVynTable work;
    work.SetExclusive(true); // held alone for the run of writes
    work.SetScratch(true);   // made afresh by every build: never synced
    if (!work.OpenTable(run.workDir, workFile, "CDX"))
        return TableFaultText(work, work.OpenRefusal());
    LineTableRun projectRun = run;
    projectRun.project = &project;
    B04Builder(projectRun, work, sortChoice, remarkChoice, opt2Choice, 1, false, caption).Run();
    RequireRptWrite(work.Data(), work.Engine().Flush()); // rows buffered until now
    work.Close();
    return {};
}

bool BuildRptB04(LineTableRun& run, int sortChoice, int remarkChoice, int opt2Choice,
                 int opt1Choice) {
    return BuildBasis(run, sortChoice, remarkChoice, opt2Choice, opt1Choice, false);
}

bool BuildRptB16(LineTableRun& run, int sortChoice, int remarkChoice, int opt2Choice,
                 int opt1Choice) {
    return BuildBasis(run, sortChoice, remarkChoice, opt2Choice, opt1Choice, true);
}

bool PrepareRptB04(LineTableRun& run) {
    return PrepareBasis(run, BuildRptB04);
}

bool PrepareRptB16(LineTableRun& run) {
    return PrepareBasis(run, BuildRptB16);
}

void ListLineTableFaults(const LineTableRun& run) {
    if (CalcErrorList.empty()) return;
    std::string file = FindFileNoCase(run.workDir, "CalcErr.Txt");
    if (file.empty()) file = TablePath(run.workDir, "CalcErr.Txt");
    WriteErrorFile(CalcErrorList, file);
    ShowCalcErrList("금액계산");
}

bool FinishLineTable(LineTableRun& run) {
    TVynTable report;
    if (!report.OpenTable(run.reportFolder, run.fileName + ".DBF", "CDX")) return false;
    report.SetOrder(0);
    report.GoTop();
    if (report.Eof()) {
        report.Close();
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    StoreRptLayout(report, run.memo);
    return true;
}

bool RunRptB04(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options) {
    LineTableRun run;
    run.code = "RPTB04";
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    return RunLineTable(run, name, mode, PrepareRptB04);
}

bool RunRptB16(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const LineTableOptions& options) {
    LineTableRun run;
    run.code = "RPTB16";
    run.project = &project;
    run.workDir = workDir;
    run.options = options;
    return RunLineTable(run, name, mode, PrepareRptB16);
}

void RegisterLineTableReports(
    const std::function<void(std::string_view code, LineTableEntry entry)>& registerEntry,
    const std::function<LineTableOptions()>& options) {
    registerEntry("RPTB04", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptB04(p, workDir, name, mode, options ? options() : LineTableOptions{});
    });
    registerEntry("RPTB05", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptB05(p, workDir, name, mode, options ? options() : LineTableOptions{});
    });
    registerEntry("RPTB07", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptB07(p, workDir, name, mode, options ? options() : LineTableOptions{});
    });
    registerEntry("RPTD11", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptD11(p, workDir, name, mode, options ? options() : LineTableOptions{});
    });
    registerEntry("RPTB16", [options](TProjInfo& p, const std::string& workDir,
                                      const std::string& name, int mode) {
        return RunRptB16(p, workDir, name, mode, options ? options() : LineTableOptions{});
    });
}

std::string LineTableB16Layout() {
    std::string m = LineTableB04Layout();
    SetRptInfoValue(m, kRptCode, "RPTB16");
    SetRptInfoValue(m, kTitle, "공 종 별 산 출 근 거");
    return m;
}

std::string LineTableB04Layout() {
    std::string m;
    SetRptInfoValue(m, kRptCode, "RPTB04");
    SetRptInfoValue(m, kFieldCount, "6|0|6|");
    // position|column|group size|line|width%|share|kind|field|item name|item title|column
    // title|colour|number kind|align|P|field width|decimals|print|
    SetRptInfoValue(m, "F1",
                    "1|1|1|1|40|100|S|F_MEMO|산출근거|산출근거|산 출 근 거|0|N|L||100|0|1|");
    SetRptInfoValue(m, "F2", "2|2|3|1|12|100|D|F_MA|재료비|금 액|재료비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F3", "3|2|3|1|12|100|D|F_LA|노무비|금 액|노무비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F4", "4|2|3|1|12|100|D|F_EQ|경비|금 액|경비|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F5", "5|5|1|1|12|100|D|F_TOT|합계|합계|합계|0|G|R||19|6|1|");
    SetRptInfoValue(m, "F6", "6|6|1|1|12|100|S|F_BIGO|비고|비고|비고|0|N|L||12|0|1|");
    SetRptInfoValue(m, kLine, "35|23|1|");
    SetRptInfoValue(m, kPageSpace, "8|4|4|4|");
    SetRptInfoValue(m, kOptionSet, "1|0|2|1|5|3|1|");
    SetRptInfoValue(m, kFont, "굴림체|9|100|0|129|");
    SetRptInfoValue(m, kTitleFont, "굴림체|16|100|0|129|");
    SetRptInfoValue(m, kTitle, "산  출  근  거");
    SetRptInfoValue(m, kRptType, "K");
    // Choice lists: the codes the option dialog offers, the chosen one, then
    // each choice's value.
    SetRptInfoValue(m, kSort, "C,N|1|C|N|");
    SetRptInfoValue(m, kPrintScope, "0|||1|999999999|");
    SetRptInfoValue(m, kBigo, "N,C|1|N|C|");
    SetRptInfoValue(m, kOpt1, "P,C|2|P|C|");
    SetRptInfoValue(m, kOpt2, "A,NB,SK|1|A|NB|SK|");
    return m;
}

} // namespace vyn::rpt
