#pragma once
// The amount comparisons: RPTD01 ("금액 대비", every item of the print
// scope with its lines, per stage the amount and on line rows the unit
// price) and RPTD09 ("목록 금액 대비", the items alone, one amount per
// stage). Both walk the narrow work tables; a stage that lacks an item
// leaves its columns empty, not zero.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/dseries/comparerun.h"

namespace vyn::xbase {
class Table;
}

namespace vyn::rpt {

class CompareRow;

// The remark of a line's child analysis in the report project: with BIGO
// "C" its facility code (facilityCodes) or code without a leading "_",
// otherwise its item number; empty for a child that is no analysis there.
// `project` looks the child up in that project's analyses instead.
std::string LineItemRemark(CompareRun& run, std::string_view childCode,
                           TProjInfo* project = nullptr);

// The source's field of the same name into the row (F_DES with its level
// marks turned into blanks; a number field as a number).
void CopySameField(CompareRow& row, const std::string& field, const xbase::Table& src);

// CopySameField of one field row after row: its numbers in the report
// table and in the source table found once per table.
class SameFieldCopy {
public:
    explicit SameFieldCopy(std::string field);
    void Copy(CompareRow& row, const xbase::Table& src);

private:
    std::string field_;
    bool des_; // F_DES: level marks turned into blanks
    const xbase::Table* out_ = nullptr;
    const xbase::Table* from_ = nullptr;
    int to_ = -1, source_ = -1;
    bool toNumber_ = false, fromNumber_ = false;
};
// The field number of `name` (a literal or a layout's field name) in a
// table, remembered by the table's and the name's addresses and checked
// against the field's name; -1 when it has none.
int SourceField(const xbase::Table& t, const char* name);

// The texts a line row takes from its stage line, the line table's field
// numbers found once per table (the tables of one build stay open while
// one of these lives). Views into `buffer` or the current record.
class StageLineTexts {
public:
    // "  " and the line's code without a leading "_": F_SCODE with the
    // facility-code choice, else F_CODE1.
    std::string_view Code(const CompareRun& run, const xbase::Table& l);
    // F_CODE1 as stored.
    std::string_view Child(const xbase::Table& l);
    // The trimmed F_SIZE and F_BIGO.
    std::string_view Size(const xbase::Table& l);
    std::string_view Remark(const xbase::Table& l);

private:
    struct Known {
        const xbase::Table* table;
        int child, facility, size, remark;
    };
    const Known& Of(const xbase::Table& t);
    std::vector<Known> known_;
    size_t last_ = 0;
    std::string buffer_;
};

double SumOf3(const xbase::Table& t, const char* a, const char* b, const char* c);

// A change printed in a remark (BIGO "M"): its general-number text with
// thousands separators, nothing for no change.
std::string ChangeRemarkText(double change);

// SumOf3 of a stage table's amounts (F_MA, F_LA, F_EQ) and unit prices
// (F_MA0, F_LA0, F_EQ0), and its F_QQTY, the field numbers found once per
// table: one of these serves the tables of one build, which stay open while
// it lives.
// With the run, a stage's line is answered from the numbers its walk kept of
// it (the same values), without reading the line again.
class StageSums {
    struct Known;

public:
    explicit StageSums(const CompareRun* run = nullptr) : run_(run) {}
    double Amount(const xbase::Table& t) { return At(t).Amount(); }
    double UnitPrice(const xbase::Table& t) { return At(t).UnitPrice(); }
    double Quantity(const xbase::Table& t) { return At(t).Quantity(); }

    // The sums of t's current record, each made when asked: the table and
    // the kept numbers are looked up once for the three.
    class Record {
    public:
        double Amount() const;
        double UnitPrice() const;
        double Quantity() const;

    private:
        friend class StageSums;
        Record(const Known& known, const xbase::Table& table, const double* kept)
            : known_(known), table_(table), kept_(kept) {}
        const Known& known_;
        const xbase::Table& table_;
        const double* kept_;
    };
    Record At(const xbase::Table& t);

private:
    struct Known {
        const xbase::Table* table;
        std::array<int, 3> amount, unit;
        int quantity;
        int stage; // the stage whose line table it is; 0 for none
    };
    const Known& Of(const xbase::Table& t);
    // The kept numbers of t's current line (kKeptLineSums of kKeptLineNumbers); nullptr when none.
    const double* Kept(const Known& k, const xbase::Table& t) const;
    static double Sum(const std::array<int, 3>& f, const xbase::Table& t);
    const CompareRun* run_;
    std::vector<Known> known_;
    size_t last_ = 0;
};

// The highest stage whose columns the layout holds; a later stage with a
// project is left out after a message naming it.
int LimitPrintedStages(CompareRun& run, int firstTotSpec, int specStep);

bool BuildRptD01(CompareRun& run);
bool BuildRptD09(CompareRun& run);

bool RunRptD01(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});
bool RunRptD09(TProjInfo& project, const std::string& workDir, const std::string& name, int mode,
               const CompareRunOptions& options = {});

// The delivered layout of a comparison code ("" when it has none), and the
// whole set added to the delivered catalogue.
std::string ComparisonLayout(std::string_view code);
void AddComparisonLayouts();

using CompareEntry = std::function<bool(TProjInfo& project, const std::string& workDir,
                                        const std::string& name, int mode)>;
// Hands the comparison codes (RPTD01, RPTD03 ...) to `registerEntry`; every run takes its options
// from `options` (the option dialog's switches at that moment).
void RegisterComparisonReports(
    const std::function<void(std::string_view code, CompareEntry entry)>& registerEntry,
    const std::function<CompareRunOptions()>& options);

} // namespace vyn::rpt
