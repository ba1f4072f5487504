#include "costsummary/dodratio.h"

#include <algorithm>
#include <filesystem>

#include "core/numfmt.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "platform/cp949.h"
#include "platform/msgbox.h"
#include "xbase/exprquote.h"

namespace vyn {

namespace {

namespace fs = std::filesystem;

struct RateTag {
    const char* tag;
    const char* key;
};
const RateTag kTags[] = {{"CDX1", "F_R_TYPE"},
                         {"CDX12", "F_R_TYPE+F_CODE_COL"},
                         {"CDX123", "F_R_TYPE+F_CODE_COL+F_STRT_COD"},
                         {"CDX4", "F_CODE"}};

double CellNumber(const std::string& text) {
    double v = 0;
    const std::string t = Trim(text);
    return !t.empty() && ParseNumber(t, v) ? v : 0;
}

// A rate as the builder's sheet will show it.
std::string Shown(double v) {
    return JibRateText(v);
}

bool IsRateFileName(const std::string& name) {
    const std::string up = UpperAscii(name);
    return up.size() >= 8 && up.compare(0, 4, "RATE") == 0 &&
           up.compare(up.size() - 4, 4, ".DBF") == 0;
}

std::string YearOf(const std::string& fileName) {
    return fileName.size() > 4 ? fileName.substr(4, 4) : std::string();
}

} // namespace

TDodRatio::TDodRatio(std::string syscomFolder)
    : folder_(std::move(syscomFolder)), table_(std::make_unique<TVynTable>()) {}

TDodRatio::~TDodRatio() = default;

std::string TDodRatio::RateKey(const std::string& sector, const std::string& scale,
                               const std::string& period, const std::string& kind) {
    std::string key = Trim(sector) + Trim(scale) + Trim(period) + Trim(kind);
    if (key.size() < 5) key.resize(5, ' ');
    return key;
}

void TDodRatio::Start() {
    rates_ = {};
    step_ = 1;
    Show(true);
}

std::string TDodRatio::Cell(int row, int col) const {
    if (row < 0 || row >= int(page_.rows.size())) return {};
    const auto& r = page_.rows[size_t(row)];
    return col < int(r.size()) ? r[size_t(col)] : std::string();
}

bool TDodRatio::Forward(int row) {
    switch (step_) {
    case 0:
        return false;
    case 1:
        fileName_ = Cell(row, 1);
        break;
    case 2:
        sector_ = Cell(row, 1);
        sectorRate_ = CellNumber(Cell(row, 3));
        break;
    case 3:
        scale_ = Cell(row, 1);
        break;
    case 4:
        period_ = Cell(row, 1);
        break;
    case 5:
        kind_ = Cell(row, 1);
        break;
    case 6:
        gradeRate_ = CellNumber(Cell(row, 3));
        break;
    case 7:
        typeRate_ = CellNumber(Cell(row, 3));
        break;
    case 8:
        step_ = 9;
        rates_.applied = true;
        return false;
    default:
        return false;
    }
    ++step_;
    Show(true);
    return true;
}

void TDodRatio::Previous() {
    if (step_ <= 1) return;
    switch (step_) {
    case 2:
        sector_.clear();
        break;
    case 3:
        scale_.clear();
        break;
    case 4:
        period_.clear();
        break;
    case 5:
        kind_.clear();
        break;
    default:
        break;
    }
    --step_;
    Show(false);
}

void TDodRatio::Show(bool forward) {
    switch (step_) {
    case 1:
        SetYear();
        break;
    case 2:
        if (std::string faultLine; forward && !OpenTable(faultLine)) {
            ShowMessage(MsgKind::Error, fileName_ + " 화일을 열 수 없습니다." + faultLine, "에러");
            step_ = 1;
            SetYear();
            break;
        }
        FillList("공사부문 선정", "1", "F_TBR1");
        break;
    case 3:
        FillList("공사규모 선정", "2", nullptr);
        break;
    case 4:
        FillList("공사기간 선정", "3", nullptr);
        break;
    case 5:
        FillList("공사종류 선정", "4", nullptr);
        break;
    case 6:
    case 7: {
        const bool grade = step_ == 6;
        const char* field = grade ? "F_GBR1" : "F_HBR1";
        if (table_->Active() && table_->Data().FieldIndex(field) >= 0) {
            FillList(grade ? "공사 등급 선정" : "공사 종류 선정", grade ? "5" : "6", field);
            break;
        }
        // No such rate in this table: the page is passed over both ways.
        (grade ? gradeRate_ : typeRate_) = 0;
        step_ += forward ? 1 : -1;
        Show(forward);
        return;
    }
    case 8:
        SetGabji();
        break;
    default:
        break;
    }
    page_.previousEnabled = step_ > 1;
}

void TDodRatio::SetYear() {
    page_ = {};
    page_.title = "적 용 년 도";
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        if (IsRateFileName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        page_.rows.push_back({YearOf(name) + "년도 제경비율표", name});
    if (page_.rows.empty()) {
        page_.rows.push_back({NoRateFileText});
        page_.forwardText = "종료";
        step_ = 0;
        return;
    }
    page_.selected = int(page_.rows.size()) - 1;
}

bool TDodRatio::OpenTable(std::string& faultLine) {
    faultLine.clear();
    table_->Close();
    const std::string base = fileName_.substr(0, fileName_.size() - 4);
    if (!IndexFileStands(folder_, base + ".CDX")) {
        if (!table_->OpenExclusive(folder_, fileName_, "CDX")) {
            faultLine = OpenFaultLine(*table_);
            return false;
        }
        // The index whole on the disk, its mark cleared, before the close,
        // which then has nothing left to write.
        xbase::Status why = xbase::Status::Ok;
        for (const RateTag& t : kTags)
            if (CreateIndexTag(*table_, t.tag, t.key, "", &why) <= 0) break;
        if (xbase::Done(why)) why = table_->Engine().Flush();
        if (!xbase::Done(why)) faultLine = "\r" + TableFaultText(*table_, why);
        table_->Close();
        if (!faultLine.empty()) return false;
    }
    table_->SetExclusive(false);
    if (!table_->OpenTable(folder_, fileName_, "CDX")) {
        faultLine = OpenFaultLine(*table_);
        return false;
    }
    return xbase::Done(table_->Engine().SetOrder("CDX12"));
}

void TDodRatio::FillList(const char* title, const char* list, const char* rateField) {
    page_ = {};
    page_.title = title;
    if (!table_->Active()) return;
    xbase::Area& area = table_->Engine();
    xbase::Table& d = table_->Data();
    // A list that cannot be ordered and filtered is not shown unfiltered.
    if (!xbase::Done(area.SetOrder("CDX12")) ||
        !xbase::Done(
            area.SetFilter(std::string("F_R_TYPE=\"1\" .and. F_CODE_COL=\"") + list + "\"")))
        return;
    const int textAt = d.FieldIndex("F_DISCRIP"), codeAt = d.FieldIndex("F_STRT_COD");
    const int rateAt = rateField ? d.FieldIndex(rateField) : -1;
    auto text = [&d](int at) { return at >= 0 ? Trim(d.GetTrimmed(at)) : std::string(); };
    for (table_->GoTop(); !table_->Eof(); table_->Skip(1))
        page_.rows.push_back(
            {textAt >= 0 ? d.GetTrimmed(textAt) : std::string(), text(codeAt), "", text(rateAt)});
}

void TDodRatio::SetGabji() {
    key_ = RateKey(sector_, scale_, period_, kind_);
    if (!table_->Active()) return;
    xbase::Area& area = table_->Engine();
    xbase::Table& d = table_->Data();
    // Rates of another key are never shown for this one.
    if (!xbase::Done(area.SetOrder("CDX4")) ||
        !xbase::Done(area.SetFilter("F_CODE=" + xbase::QuoteLiteral(key_))) ||
        d.PhysicalCount() == 0)
        return;
    table_->GoTop();
    const bool found = !table_->Eof();
    auto field = [&](const char* name) {
        return found && d.FieldIndex(name) >= 0 ? d.GetDouble(name) : 0.0;
    };
    const double gnb = field("F_D_GNB1"), sbr = field("F_D_SBR1"), akb1 = field("F_D_AKB1"),
                 akb2 = field("F_D_AKB2"), gkb = field("F_D_GKB1"), ikb = field("F_D_IKB1");

    page_ = {};
    page_.title = YearOf(fileName_) + "년도 제경비율";
    page_.forwardText = "반영하기";
    page_.columns = 4;
    // The page shows the rates as they are handed back, cut as the sheet
    // applies them.
    const bool applied = rates_.applied;
    rates_ = {};
    rates_.applied = applied;
    rates_.rate[1] = CutDecimals(gnb, 2);
    rates_.rate[2] = CutDecimals(sbr, 2);
    rates_.rate[3] = CutDecimals(akb1, 2);
    rates_.rate[4] = CutDecimals(akb2, 0);
    rates_.rate[5] = CutDecimals(gkb, 5);
    rates_.rate[6] = CutDecimals(ikb, 5);
    rates_.rate[7] = 15.0;
    rates_.rate[8] = gradeRate_;
    rates_.rate[9] = sectorRate_;
    rates_.rate[10] = typeRate_;
    auto row = [this](const char* label, const std::string& value, const char* unit) {
        page_.rows.push_back({label, value, unit, ""});
    };
    const double* r = rates_.rate;
    const std::string base = FixedText(r[4], 0, true);
    row("  간  접  노  무  비", Shown(r[1]), "%");
    row("  산  재  보  험  료", Shown(r[2]), "%");
    row("  안  전  관  리  비", Shown(r[3]), "%");
    if (base != "0") row("  ( 기 초 금 액 )", base, "원");
    row("  기   타    경   비", Shown(r[5]), "%");
    row("  일  반  관  리  비", Shown(r[6]), "%");
    row("  이              윤", "15.00", "%");
    row("  고  용  보  험  료", Shown(r[8]), "%");
    row("  퇴 직 공 제  부 금", Shown(r[9]), "%");
    row("  환  경  보  전  비", Shown(r[10]), "%");
    rates_.rate[11] = rates_.rate[4];
}

} // namespace vyn
