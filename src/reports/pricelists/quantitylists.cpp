#include <algorithm>
#include <tuple>
#include <vector>

#include "core/projinfo.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptlib.h"
#include "reports/framework/rptprogress.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/listreports.h"
#include "reports/pricelists/listwriter.h"

namespace vyn::rpt {

namespace {

constexpr const char* kQtyCaption = "수량산출 보고서를 작성중입니다.";
constexpr const char* kQtyFile = "QtyJ.dbf";

// A number of the record: a number field as it is, a text field read as one.
double NumberOf(const xbase::Table& t, int field) {
    if (field < 0) return 0;
    return IsNumericField(t, field) ? t.GetDouble(field) : StrToFloatDef0(Trim(t.GetString(field)));
}

// The records in F_CODE2 + str(F_SEQ,5) + str(F_LINE,5) order (ties in
// record order), made in memory: the outside file gets no index tag.
std::vector<uint32_t> QuantityOrder(TVynTable& qty) {
    const xbase::Table& t = qty.Data();
    const int code2 = t.FieldIndex("F_CODE2"), seq = t.FieldIndex("F_SEQ"),
              line = t.FieldIndex("F_LINE");
    qty.SetOrder(0);
    return RecordsByKey(qty, [=](const xbase::Table& r) {
        return std::make_tuple(code2 >= 0 ? r.GetString(code2) : std::string(), NumberOf(r, seq),
                               NumberOf(r, line));
    });
}

} // namespace

bool BuildRptA07(RptPageState& s) {
    // The copy builder of the unit (its table row names QCODE); every
    // flagged column by name, the code column too.
    s.options.facilityCodes = false;
    return BuildRptA01(s);
}

bool BuildRptQ99(RptPageState& s) {
    const std::string folder = RptProjectFolder(*s.project);
    TVynTable qty;
    if (!qty.OpenTable(folder, kQtyFile, "CDX")) {
        if (FindFileNoCase(folder, kQtyFile).empty())
            ShowMessage(MsgKind::Warning, "수량산출 db가 존재하지 않습니다");
        else
            ShowMessage(MsgKind::Error, "수량산출 db를 열 수 없습니다." + OpenFaultLine(qty));
        return false;
    }
    const std::vector<uint32_t> records = QuantityOrder(qty);
    StartRptProgress(static_cast<int>(records.size()), kQtyCaption);
    const xbase::Table& src = qty.Data();
    const int skip = src.FieldIndex("F_SKIP");
    ListWriter out(*s.report);
    const int lines = s.BodyLines();
    int page = 1, onPage = 0;
    for (uint32_t rec : records) {
        if (!qty.Go(rec)) break;
        // A record marked to begin a page does so unless the page is empty.
        if (skip >= 0 && !Trim(src.GetString(skip)).empty() && onPage > 0) {
            ++page;
            onPage = 0;
        }
        if (!out.Begin(page)) break;
        for (int n = 1; n <= s.layout.specCount && n <= kMaxFSpecs; ++n)
            if (s.flags[n] != 0 && !s.fields[n].empty()) out.Copy(src, s.fields[n]);
        if (!out.End()) break;
        if (++onPage == lines) {
            ++page;
            onPage = 0;
        }
        if (!StepRptProgress(1, page, kQtyCaption)) break;
    }
    qty.Close();
    if (out.Written() == 0) {
        EndRptProgress();
        ShowMessage(MsgKind::Warning, kEmptyScopeText);
        return false;
    }
    EndRptProgress();
    return true;
}

bool RunRptA07(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceListCode("RPTA07", project, workDir, name, mode, options);
}

bool RunRptQ99(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const PriceListOptions& options) {
    return RunPriceListCode("RPTQ99", project, workDir, name, mode, options);
}

} // namespace vyn::rpt
