#pragma once
// Stage projects for the comparison reports: up to four projects open at
// once (codes ST1, ST2 ...), each with its own tables; the first is the
// report's project and holds the work folder with RPTUSE.DBF.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/codescheme.h"
#include "platform/msgbox.h"
#include "reports/dseries/amountreports.h"
#include "reports/framework/rptmemo.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptprogress.h"
#include "support/rptproject.h"

namespace vyntest {

inline const std::vector<std::string> kHeadFields = {"F_CODE", "F_DES",  "F_SIZE", "F_QUNIT",
                                                     "F_QQTY", "F_MA",   "F_LA",   "F_EQ",
                                                     "F_TF",   "F_TFNO", "F_BIGO"};
inline const std::vector<std::string> kLineFields = {
    "F_CODE", "F_SEQ", "F_CODE1", "F_DES", "F_QUNIT", "F_MA0", "F_LA0",
    "F_EQ0",  "F_MA",  "F_LA",    "F_EQ",  "F_BIGO",  "F_SOS"};

// A layout edit: part `part` of column spec n set to `value`.
inline std::function<void(std::string&)> SpecPart(int n, int part, const std::string& value) {
    return [=](std::string& memo) {
        std::string spec = vyn::rpt::GetRptInfoValue(memo, vyn::rpt::FSpecKey(n));
        vyn::rpt::SetRptField(part, spec, value);
        vyn::rpt::SetRptInfoValue(memo, vyn::rpt::FSpecKey(n), spec);
    };
}

// Cancels (and answers the question with Yes) when the progress of a walk
// whose caption holds `caption` reaches page `atPage`.
class CancellingProgress : public vyn::rpt::RptProgressBackend {
public:
    CancellingProgress(std::string caption, vyn::ScriptedMessages& answers)
        : caption_(std::move(caption)), answers_(answers) {}
    class View : public vyn::rpt::RptProgressView {
    public:
        explicit View(CancellingProgress& owner) : owner_(owner) {}
        void SetCaption(const std::string& c) override { caption_ = c; }
        void SetGauge(int) override {}
        void SetPage(int page) override {
            if (caption_.find(owner_.caption_) == std::string::npos || page < owner_.atPage) return;
            owner_.answers_.QueueAnswer(vyn::MsgButton::Yes);
            owner_.atPage = 1 << 30;
            vyn::rpt::RptProgressCancelClicked();
        }
        void SetVisible(bool) override {}
        void Close() override {}

    private:
        CancellingProgress& owner_;
        std::string caption_;
    };
    std::unique_ptr<vyn::rpt::RptProgressView> Create() override {
        return std::make_unique<View>(*this);
    }
    int atPage = 2;

private:
    std::string caption_;
    vyn::ScriptedMessages& answers_;
};

// A comparison report built by one builder family: its code, its builder,
// the stages it names (PROJLIST) and how many.
struct CompareCase {
    const char* code;
    vyn::rpt::CompareBuilder build;
    const char* list;
    int stages;
};

class Stages {
public:
    explicit Stages(int count) {
        for (int i = 1; i <= count; ++i) {
            p_.push_back(std::make_unique<RptProject>());
            p_.back()->project.Code = "ST" + std::to_string(i);
        }
    }

    RptProject& operator[](int stage) { return *p_[static_cast<size_t>(stage - 1)]; }
    RptProject& Report() { return *p_.front(); }
    int Count() const { return static_cast<int>(p_.size()); }

    // The open projects as the run sees them: slots 1..n (or the given codes'
    // projects only).
    vyn::rpt::CompareRunOptions Options() {
        vyn::rpt::CompareRunOptions o;
        o.openCount = [this] { return Count(); };
        o.slot = [this](int k) { return &(*this)[k].project; };
        return o;
    }

    // Bill items (heads) and lines of a stage.
    void Heads(int stage, const CaseRows& rows) {
        AddRows((*this)[stage].Table(vyn::TblNCode2), kHeadFields, rows);
    }
    void Lines(int stage, const CaseRows& rows) {
        AddRows((*this)[stage].Table(vyn::TblNCode1), kLineFields, rows);
    }
    // Two bill items on every stage (a heading and a priced item), three
    // lines between them (an analysis and two materials), the amounts
    // growing by stage: rows for every builder family.
    void TwoItemsEachStage() {
        for (int i = 1; i <= Count(); ++i) {
            const std::string amount = std::to_string(100 * i);
            Heads(i, {{"A01", "..토공", "", "식", "1", amount, "0", "0"},
                      {"A02", "철근", "HD13", "TON", "2", amount, "0", "0"}});
            Lines(i, {{"A01", "1", "H0012", "타설", "M3", "10", "5", "0", amount, "50", "0", ""},
                      {"A01", "2", "M0001", "레미콘", "M3", "1", "0", "0", "30", "0", "0", ""},
                      {"A02", "1", "M0002", "철근", "TON", "1", "0", "0", amount, "0", "0", ""}});
        }
    }

    // The delivered layout of the code fitted by the option dialog to the
    // open projects, then PROJ part 6 = `stages`, PROJLIST `list` and `rows`
    // portrait/landscape rows.
    std::string Memo(const std::string& code, int stages, const std::string& list,
                     const std::string& rows = "35|23|1|") const {
        using namespace vyn::rpt;
        std::string m = ComparisonLayout(code);
        OpenProjectCodes open;
        for (const auto& p : p_)
            open.push_back(p->project.Code);
        RefitRptProjects(m, code, open);
        std::string proj = GetRptInfoValue(m, kProj);
        SetRptField(6, proj, std::to_string(stages));
        SetRptInfoValue(m, kProj, proj);
        SetRptInfoValue(m, kProjList, list);
        SetRptInfoValue(m, kLine, rows);
        return m;
    }
    void Catalogue(const std::string& code, const std::string& memo) {
        Report().WriteCatalogue({{code, memo}});
    }

    // The report rows: each field's stored text without trailing blanks
    // (numbers in their shortest form; a column never written reads "").
    CaseRows Rows(const std::string& fileName, const std::vector<std::string>& fields) {
        CaseRows rows;
        vyn::TVynTable t;
        if (!t.OpenTable(Report().ReportDir(), fileName + ".DBF", "CDX")) return rows;
        t.SetOrder(0);
        for (t.GoTop(); !t.Eof(); t.Skip()) {
            std::vector<std::string> row;
            for (const std::string& f : fields) {
                const int i = t.Data().FieldIndex(f);
                std::string v = i < 0 ? "?" : vyn::TrimRight(t.Data().GetString(i));
                // Numbers in their shortest form.
                if (i >= 0 && t.Data().Field(i).type == 'N' && !vyn::Trim(v).empty()) {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%g", t.Data().GetDouble(i));
                    v = buf;
                }
                row.push_back(v);
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    std::vector<std::unique_ptr<RptProject>> p_;
};

} // namespace vyntest
