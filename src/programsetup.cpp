#include "programsetup.h"

#include "auxwindows/gui/subwininstall.h"
#include "boq/gui/engineguiports.h"
#include "boq/gui/naepanel.h"
#include "boq/itemcopy.h"
#include "boq/naeports.h"
#include "boq/subwinport.h"
#include "borbow/borpass.h"
#include "borbow/gui/borview.h"
#include "borbow/gui/rptbor.h"
#include "borbow/summary/rptc01.h"
#include "calc/gui/calcforms.h"
#include "calc/gui/calcprogresswin.h"
#include "calc/vqmacro.h"
#include "calc/wholecalc.h"
#include "core/errlist.h"
#include "core/gui/errlistwin.h"
#include "core/gui/munjawindow.h"
#include "core/gui/progresswin.h"
#include "core/gui/uihelpers.h"
#include "core/progress.h"
#include "core/startup.h"
#include "core/syscom.h"
#include "core/userconfig.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "costsummary/autojib.h"
#include "costsummary/gui/budgetwin.h"
#include "costsummary/gui/jibgae.h"
#include "costsummary/gui/rptrate.h"
#include "mainwindow/projbuttons.h"
#include "mainwindow/splash.h"
#include "mainwindow/vynapp.h"
#include "mainwindow/wrkmain.h"
#include "panellayer/gui/gotojobdlg.h"
#include "panellayer/gui/macrowindow.h"
#include "panellayer/statusnotice.h"
#include "panellayer/workhooks.h"
#include "platform/display.h"
#include "platform/folderlock.h"
#include "platform/gui/pasteguard.h"
#include "platform/gui/qtinputmode.h"
#include "platform/gui/qtmessages.h"
#include "platform/gui/qttranslation.h"
#include "platform/gui/typeahead.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "pricedb/gui/copycdtwin.h"
#include "pricedb/gui/pricedbports.h"
#include "pricedb/gui/registerwin.h"
#include "pricedb/gui/sicodewin.h"
#include "pricedb/gui/userbookwin.h"
#include "pricedb/mpsregister.h"
#include "projects/gui/projarchivewin.h"
#include "projects/gui/projcmdwin.h"
#include "projects/gui/projectaddwin.h"
#include "projects/gui/projtranswin.h"
#include "projects/gui/sysprojwin.h"
#include "projects/purge.h"
#include "quantity/gui/qcodepanel.h"
#include "quantity/gui/qcodewin.h"
#include "quantity/gui/sanpanel.h"
#include "quantity/gui/sanvarwin.h"
#include "quantity/qcodeops.h"
#include "reports/bseries/analysissheet.h"
#include "reports/bseries/billreports.h"
#include "reports/bseries/bserieslayouts.h"
#include "reports/bseries/gui/costpages.h"
#include "reports/bseries/linetable.h"
#include "reports/dseries/amountreports.h"
#include "reports/framework/gui/rptmain.h"
#include "reports/framework/gui/rptmprintwin.h"
#include "reports/framework/gui/rptpreview.h"
#include "reports/framework/gui/rptprogresswin.h"
#include "reports/framework/rptcatalog.h"
#include "reports/framework/rptoption.h"
#include "reports/framework/rptregistry.h"
#include "reports/pricelists/budgetport.h"
#include "reports/pricelists/budgetstatements.h"
#include "reports/pricelists/equipreports.h"
#include "reports/pricelists/periphlayouts.h"
#include "reports/pricelists/pricelayouts.h"
#include "reports/pricelists/pricelists.h"
#include "resources/gui/copycdtdlg.h"
#include "resources/gui/formulalibwin.h"
#include "resources/gui/jlmecdtdlg.h"
#include "resources/gui/jlmewin.h"
#include "resources/gui/jungheaderdlg.h"
#include "resources/gui/rescodepanel.h"
#include "resources/gui/sortwin.h"
#include "resources/gui/uselistwin.h"
#include <QApplication>
#include <cstdio>
#include <optional>

namespace vyn {

void InstallProgramServices(QApplication& app) {
    // The toolkit's own texts (file dialogs, standard buttons) in Korean,
    // whatever the locale the program was started in.
    vyn::InstallQtKoreanTranslation();
    vyn::InstallQtMessageBackend();
    vyn::InstallQtInputMode();
    vyn::InstallMunjaShortcut(&app);
    vyn::InstallButtonEnterKeys(&app);
    vyn::InstallWindowFocusReturn(&app);
    vyn::InstallKeyboardFocusFrames(&app);
    // Keys typed ahead of a window that opens or closes reach it in order.
    vyn::InstallTypeAheadKeys(app);
    // A paste key or middle click with nothing in the clipboard does nothing.
    vyn::InstallPasteGuard(app);
    vyn::SetProgressBackend(&vyn::QtProgressBackend());
    vyn::InstallQtCalcProgress();
    vyn::rpt::InstallRptProgressWindow();
    vyn::rpt::InstallRptPreview();
    vyn::InstallQtCalcRunForms();
    vyn::SetErrorListHost(&vyn::QtErrorListHost());
}

void InstallDeliveredFiles() {
    // The delivered report layouts, installed when missing or older.
    vyn::rpt::AddBillSeriesLayouts();
    vyn::rpt::AddPriceListLayouts();
    vyn::rpt::AddEquipReportLayouts();
    vyn::rpt::AddComparisonLayouts();
    vyn::rpt::AddBorSummaryLayouts();
    vyn::rpt::AddPeripheryLayouts();
    if (std::string problem;
        !vyn::rpt::InstallDeliveredRptCatalog(vyn::SyscomDir().string(), &problem))
        vyn::ShowMessage(vyn::MsgKind::Warning,
                         "보고서 초기화화일(RptInit.Dbf)을 설치할 수 없습니다.\r" + problem);
    // The equipment-cost basis report's template, installed when missing.
    vyn::rpt::InstallJungTemplate(vyn::SyscomDir().string());
    // A price-database registration a crash cut short: the old files or the
    // whole new set, before the system tables are opened.
    vyn::RecoverPriceDbRegistrations();
}

void InstallProgramParts(TFM_Splash* splash) {
    vyn::StartupHooks hooks;
    hooks.createMacroEngine = [] { vyn::CreateMacroEngine(); };
    hooks.splash = splash;
    vyn::SetStartupHooks(hooks);
    // The windows and runs of the other subsystems: each library fills its
    // entries here; an empty entry says "준비 중인 기능입니다.".
    vyn::WorkHooks workHooks;
    workHooks.macroEditor = vyn::OpenMacroWindow;
    workHooks.calculateWholeProject = [](vyn::TProjInfo& p, const std::function<void()>& shown) {
        vyn::CalculateWholeProject(p, shown);
    };
    workHooks.runBorBowCalc = [](vyn::TProjInfo& p, const std::string& mode, bool showErrors) {
        vyn::RunBorBowCalc(p, mode, showErrors);
    };
    workHooks.recentPositions = []() -> std::optional<std::string> {
        if (vyn::ShowHistoryDialog(QApplication::activeWindow())) return vyn::HistoryEntry;
        return std::nullopt;
    };
    workHooks.materialDbRegister = [] {
        vyn::ShowMaterialDbRegister(QApplication::activeWindow());
    };
    workHooks.labourDbRegister = [] { vyn::ShowLabourDbRegister(QApplication::activeWindow()); };
    workHooks.materialUserDb = [] { vyn::ShowUserMaterialDb(QApplication::activeWindow()); };
    workHooks.labourUserDb = [] { vyn::ShowUserLabourDb(QApplication::activeWindow()); };
    workHooks.closeUseList = [] {
        if (QWidget* w = vyn::UseListWindow()) return w->close();
        return false;
    };
    workHooks.closeSortView = [] {
        if (QWidget* w = vyn::SortViewWindow()) return w->close();
        return false;
    };
    workHooks.formulaEditor = vyn::OpenFormulaLibrary;
    workHooks.equipmentBasis = vyn::OpenJungHeader;
    workHooks.globalVariables = [](vyn::TProjInfo& p) {
        vyn::OpenGlobalVariables(p, QApplication::activeWindow());
    };
    workHooks.equipmentBaseData = vyn::OpenJungLme;
    workHooks.equipmentBaseGoto = vyn::JungLmeGotoCode;
    vyn::SetJungLmeAt(vyn::OpenJungLmeAt); // a bill line's equipment child code
    workHooks.costSummary = vyn::OpenCostSummary;
    workHooks.projectManager = [] { vyn::OpenProjectManager(QApplication::activeWindow()); };
    workHooks.projectInfo = [](vyn::TProjInfo& p, std::string& newCode) {
        return vyn::ShowProjectInfoDialog(QApplication::activeWindow(), p.Code, newCode);
    };
    workHooks.reportWindow = vyn::rpt::OpenReportWindow;
    // The bill-series reports: each run reads the option dialog's switches.
    using BillRunFn = bool (*)(vyn::TProjInfo&, const std::string&, const std::string&, int,
                               const vyn::rpt::BillRunOptions&);
    for (auto [code, run] : {std::pair<const char*, BillRunFn>{"RPTB01", vyn::rpt::RunRptB01},
                             std::pair<const char*, BillRunFn>{"RPTB02", vyn::rpt::RunRptB02},
                             std::pair<const char*, BillRunFn>{"RPTB08", vyn::rpt::RunRptB08}})
        vyn::rpt::RegisterRptEntry(code, [run](vyn::TProjInfo& p, const std::string& workDir,
                                               const std::string& name, int mode) {
            vyn::rpt::BillRunOptions options;
            options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
            options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
            if (vyn::TFM_RptRate* w = vyn::CurrentRateWindow()) // the premium bill's copy
                options.premiumRecalc = [w] { return w->f_24calc(); };
            return run(p, workDir, name, mode, options);
        });
    // The cost statement prints the items of the open automatic cost summary.
    vyn::rpt::RegisterRptEntry("RPTB13", [](vyn::TProjInfo& p, const std::string& workDir,
                                            const std::string& name, int mode) {
        vyn::rpt::CostStatementOptions options;
        options.items = [](vyn::rpt::CostItemSource& source) {
            const vyn::TAutoJib* jib = vyn::CurrentAutoJib();
            if (!jib) return false;
            for (const vyn::JibItem& item : jib->JibItemList)
                source.items.push_back({item.var, item.name, item.amount});
            source.formatRateRefs = [jib](const std::string& var) {
                return jib->FormatRateRefs(var);
            };
            if (!vyn::Trim(jib->headCode).empty())
                source.headTitle = vyn::JibHeadTitle(jib->headCode, jib->headName);
            return true;
        };
        options.preview = [](vyn::rpt::CostStatementPage& page) {
            return vyn::rpt::PreviewCostStatement(page);
        };
        return vyn::rpt::RunRptB13(p, workDir, name, mode, options);
    });
    vyn::JibReports().openReportOption = [](vyn::TProjInfo& p, const std::string& code) {
        vyn::rpt::TFM_RptMain window(QApplication::activeWindow());
        for (int s = 1; s <= vyn::OpenProjectCount; ++s)
            if (vyn::ProjSlot(s) == &p) window.SetProject(s);
        window.RunOptionForm(code);
    };
    // The resource summary: its window opens from the report menu and builds
    // the target under its cursor.
    vyn::rpt::SetRptWindowOpener("RptC01", [](vyn::TProjInfo& p, vyn::rpt::TFM_RptMain& main) {
        vyn::OpenRptBorWindow(p, main, false);
    });
    vyn::rpt::RegisterRptEntry("RPTC01", [](vyn::TProjInfo& p, const std::string& workDir,
                                            const std::string& name, int mode) {
        vyn::rpt::BorSummaryOptions options;
        options.target = vyn::CurrentBorTarget();
        options.collect = [](vyn::TProjInfo& project,
                             const std::string& item) -> std::optional<std::vector<std::string>> {
            const std::string folder = vyn::WorkDir().string() + "/";
            if (!vyn::CollectSubCodes(folder, "T_SUB", project, item, "IA")) return std::nullopt;
            std::vector<std::string> codes;
            vyn::TVynTable t;
            if (!t.OpenTable(vyn::WorkDir().string(), "T_SUB.DBF", "CDX")) return std::nullopt;
            for (t.GoTop(); !t.Eof(); t.Skip())
                codes.push_back(vyn::Trim(t.Data().GetString("F_CODE")));
            t.Close(); // a work table of this list only
            vyn::DeleteFiles(vyn::TablePath(vyn::WorkDir().string(), "T_SUB.*"));
            return codes;
        };
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return vyn::rpt::RunRptC01(p, workDir, name, mode, options);
    });
    // The work-unit summary, the twin of the resource summary.
    vyn::rpt::SetRptWindowOpener("RptC02", [](vyn::TProjInfo& p, vyn::rpt::TFM_RptMain& main) {
        vyn::OpenRptBorWindow(p, main, true);
    });
    vyn::rpt::RegisterRptEntry("RPTC02", [](vyn::TProjInfo& p, const std::string& workDir,
                                            const std::string& name, int mode) {
        vyn::rpt::BorSummaryOptions options;
        options.target = vyn::CurrentBorTarget();
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return vyn::rpt::RunRptC02(p, workDir, name, mode, options);
    });
    // The budget statements RPTB09, RPTB11, made through the budget window's port.
    vyn::BudgetReportPort budgetPort;
    budgetPort.rptDbCreate = vyn::BudgetReportTable;
    vyn::SetBudgetReportPort(std::move(budgetPort));
    vyn::rpt::RegisterBudgetStatements(vyn::rpt::RegisterRptEntry, [] {
        vyn::rpt::PriceListOptions options;
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return options;
    });
    // The price lists RPTA01..RPTA04 with the option dialog's switches.
    // The unit-price analysis list and detail (RPTA05, RPTA06) come with them.
    vyn::rpt::RegisterPriceListReports(vyn::rpt::RegisterRptEntry, [] {
        vyn::rpt::PriceListOptions options;
        options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
        options.priceBookDecimals = vyn::rpt::RptBuildOptions().priceBookDecimals;
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return options;
    });
    // The equipment-cost reports (RPTE01 to RPTE06).
    vyn::rpt::RegisterEquipReports(vyn::rpt::RegisterRptEntry, [] {
        vyn::rpt::PriceListOptions options;
        options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return options;
    });
    // The comparison reports: each run reads the option dialog's switch.
    vyn::rpt::RegisterComparisonReports(vyn::rpt::RegisterRptEntry, [] {
        vyn::rpt::CompareRunOptions options;
        options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        return options;
    });
    // The line-table reports (calculation basis RPTB04).
    vyn::rpt::RegisterLineTableReports(vyn::rpt::RegisterRptEntry, [] {
        vyn::rpt::LineTableOptions options;
        options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
        options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
        const vyn::rpt::RptBuildChoices& c = vyn::rpt::RptBuildOptions();
        options.workType = c.workTypeCode;
        options.firstSeq = c.workTypeFirstSeq;
        options.lastSeq = c.workTypeLastSeq > 0 ? c.workTypeLastSeq : 99999;
        options.zeroExcluded = c.zeroExcluded;
        return options;
    });
    // The analysis sheets read the dialog's switches and the settings per run.
    vyn::rpt::RegisterAnalysisSheetReports(
        vyn::rpt::RegisterRptEntry,
        [] {
            vyn::rpt::BillRunOptions options;
            options.facilityCodes = vyn::rpt::RptBuildOptions().facilityCode;
            options.preview = [](vyn::rpt::TRptRun& r) { return vyn::rpt::ShowRptPreview(r); };
            return options;
        },
        [] {
            const vyn::rpt::RptBuildChoices& c = vyn::rpt::RptBuildOptions();
            vyn::rpt::SheetOptions o;
            o.sheetTotal = c.autoTotal;
            o.zeroExcluded = c.zeroExcluded;
            o.workType = c.workTypeCode;
            o.firstSeq = c.workTypeFirstSeq;
            o.lastSeq = c.workTypeLastSeq > 0 ? c.workTypeLastSeq : 99999;
            o.opDecimal = vyn::UserConfig.OPDecimal;
            o.opOption = vyn::UserConfig.OPDecimalOption;
            return o;
        });
    vyn::SetWorkHooks(workHooks);
    vyn::InstallProjectArchiveRuns(); // pack, unpack, delete, trash, copy
    vyn::InstallProjectCommands();    // purge, check, merge, list print, system pack
    vyn::InstallProjectConversion();  // older projects, imports and exports
    vyn::NaePorts naePorts;           // windows the bill panel's commands open
    naePorts.useList = [](vyn::TProjInfo& p, int cls, const std::string& code,
                          const std::string& caption) {
        vyn::OpenUseList(p, cls, code, caption, QApplication::activeWindow());
    };
    naePorts.sortView = [](vyn::TProjInfo& p, int cls) {
        vyn::OpenSortView(p, cls, QApplication::activeWindow());
    };
    naePorts.quantityVariables = [](vyn::TProjInfo& p,
                                    const std::string& code) -> std::optional<std::string> {
        std::string chosen;
        if (!vyn::PickTakeOffQuantity(p, code, chosen, QApplication::activeWindow()))
            return std::nullopt;
        return chosen;
    };
    naePorts.facilityCodes = [](vyn::TProjInfo& p, vyn::KeyList& sel, int tableIndex) {
        return vyn::ShowSICodeCall(QApplication::activeWindow(), p, sel.items, tableIndex);
    };
    naePorts.borView = vyn::ShowBorView; // 소요자원 보기, 소요공종 보기
    naePorts.bowView = vyn::ShowBowView;
    naePorts.simplePrint = vyn::rpt::RunMPrint; // 간이인쇄 of the bill and take-off panels
    vyn::SetNaePorts(naePorts);
    vyn::RegisterNaePanel();      // the work windows' panel for jobs 0 to 2
    vyn::RegisterResCodePanels(); // material, labour and expense: jobs 3 to 5
    // Rows dropped on a project button: code-panel rows by their kind's copy,
    // take-off rows by the take-off copy, the rest by the item engine.
    vyn::SetRowsToProjectHook([](vyn::TProjInfo& target, const std::string& mark, int cls) {
        if (!vyn::DropResRowsOnProject(target, mark))
            vyn::DropRowsOnProjectButton(target, mark, cls);
    });
    vyn::RegisterSanPanel();   // its calculation-basis memo editor
    vyn::RegisterQCodePanel(); // take-off codes: job 6
    vyn::InstallCopyConditionDialog();
    vyn::InstallMaterialCopyDialogs(); // material conditions and unit conversion
    vyn::InstallPriceDbWindows();      // the code panels' price-database windows
    vyn::InstallJLmeConditionDialog();
    vyn::InstallAuxWindows(); // the auxiliary window for every panel that calls it
}

void InstallMainWindowParts(TFM_WrkMain& w) {
    vyn::InstallItemEngineGui([&w] { w.C_SpB_ReFreshClick(); }); // the item engine's windows
    vyn::InstallCostSummary([&w] { return w.CalcBillForSummary(); },
                            [&w] { w.C_SpB_ReFreshClick(); });
    vyn::InstallTakeOffCopies(); // take-off codes copied with bill items and child codes
    vyn::InstallTakeOffOps();    // the take-off panel's delete, copy, bulk update, picker
}

} // namespace vyn
