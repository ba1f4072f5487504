// vyn-report: renders a saved report table (its layout read from F_INIT of
// the first record) to a PDF file or to one image per page, for looking at
// pages:  vyn-report TABLE.DBF OUT.pdf | OUT-%03d.png
//         vyn-report --sample FOLDER [ITEMS]   writes a hand-made bill report
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "borbow/summary/rptc01.h"
#include "reports/bseries/bserieslayouts.h"
#include "reports/dseries/amountreports.h"
#include "reports/framework/gui/rptoutput.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptengine.h"
#include "reports/framework/rptsample.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/pricelayouts.h"
#include "reports/pricelists/pricelists.h"
#include "reports/pricelists/budgetstatements.h"
#include "reports/pricelists/periphlayouts.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // The delivered layout catalogue and title table into a SYSCOM folder.
    if (argc == 3 && std::string(argv[1]) == "--catalogue") {
        vyn::rpt::AddPriceListLayouts();
        vyn::rpt::AddEquipReportLayouts();
        vyn::rpt::AddComparisonLayouts();
        vyn::rpt::AddBillSeriesLayouts();
        vyn::rpt::AddBorSummaryLayouts();
        vyn::rpt::AddPeripheryLayouts();
        return vyn::rpt::WriteDeliveredRptCatalog(argv[2]) ? 0 : 1;
    }
    if (argc >= 3 && std::string(argv[1]) == "--sample") {
        const int items = argc >= 4 ? std::atoi(argv[3]) : 100;
        fs::create_directories(argv[2]);
        if (!vyntest::WriteSampleReport(argv[2], "P_RPTB01_SAMPLE", items)) {
            std::fprintf(stderr, "vyn-report: cannot write the sample report\n");
            return 1;
        }
        std::printf("%s/P_RPTB01_SAMPLE.DBF\n", argv[2]);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: vyn-report TABLE.DBF OUT.pdf|OUT-%%03d.png\n"
                             "       vyn-report --sample FOLDER [ITEMS]\n");
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const fs::path table = fs::absolute(argv[1]);
    vyn::rpt::TRptRun run;
    if (!run.OpenPages(table.parent_path().string(), table.stem().string())) {
        std::fprintf(stderr, "vyn-report: %s is not a report table\n", argv[1]);
        return 1;
    }
    const std::string& code = run.layout.reportCode;
    if (code == "RPTA01" || code == "RPTA02" || code == "RPTA03" || code == "RPTA04" ||
        code == "RPTA05" || code == "RPTA06") {
        vyn::rpt::ApplyPriceListOptions(run);
    } else if (code == "RPTE01" || code == "RPTE02" || code == "RPTE03" || code == "RPTE04" ||
               code == "RPTE05" || code == "RPTE06") {
        vyn::rpt::ApplyEquipReportOptions(run);
    } else {
        run.layout.options.bandHeight = vyn::rpt::RptLayoutBandHeight(run.layout);
        run.Relayout();
    }
    // The lists and statements of the price-list unit with their own rules.
    if (code == "RPTA07" || code == "RPTS01" || code == "RPTS02" || code == "RPTQ99")
        vyn::rpt::ApplyPriceListOptions(run);
    if (code == "RPTB09" || code == "RPTB11") vyn::rpt::UseBudgetPages(run);
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (out.endsWith(u".pdf"_qs, Qt::CaseInsensitive)) {
        if (!vyn::rpt::SaveRptPdf(run, out)) return 1;
        std::printf("%d pages\n", run.TotalPages());
        return 0;
    }
    const int n = vyn::rpt::SaveRptPageImages(run, out);
    std::printf("%d pages\n", n);
    return n == run.TotalPages() ? 0 : 1;
}
