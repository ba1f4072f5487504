/*
 * Carries out the manager's purge, check, merge and print commands, along with the pack and
 * reindex of the system tables. InstallProjectCommands puts small wrappers into the manager's
 * port; they test the level and code of the target, show a warning where it does not fit and
 * otherwise pass the project code on. The purge calls back into AskPurgeKindsDialog for the kinds
 * to delete. Both prints ask first and then share PrintPages, which draws a prepared ProjectPrint
 * page by page.
 */
#include "projects/gui/projcmdwin.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/gui/uihelpers.h"
#include "core/startup.h"
#include "core/sysupgrade.h"
#include "platform/gui/qtext.h"
#include "platform/gui/qtmessages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "projects/checkrepair.h"
#include "projects/equipmerge.h"
#include "projects/projlistprint.h"
#include "projects/projtree.h"
#include "reports/framework/gui/rptoutput.h"

namespace vyn {

namespace {

QString Q(const char* cp949) {
    return QStringFromCp949(cp949);
}

// All three tests are needed: a category also lacks a code, but it is a chosen node and gets a
// different message from the purge.
bool NoNode(const ManagerTarget& t) {
    return t.level == LevelRoot && t.code.empty() && t.category.empty();
}

// On the printer through the print dialog, as the other direct lists.
bool PrintPages(const ProjectPrint& print, const std::string& pdfName) {
    return rpt::PrintPagesWithDialog(QApplication::activeWindow(), print.landscape ? 'L' : 'P',
                                     WorkDir(), pdfName, [&](rpt::RptPageSink& sink) {
                                         // Pages count from 1. A null canvas from BeginPage ends
                                         // the printing early, and EndPage is not called for that
                                         // page.
                                         for (int page = 1; page <= print.pages; ++page) {
                                             rpt::RptCanvas* canvas = sink.BeginPage();
                                             if (!canvas) return;
                                             print.draw(*canvas, page);
                                             sink.EndPage();
                                         }
                                     });
}

} // namespace

TFm_NotRelation::TFm_NotRelation(QWidget* parent) : QDialog(parent) {
    setWindowTitle(Q("무관자료 삭제"));
    auto* v = new QVBoxLayout(this);
    auto* kinds = new QGroupBox(Q("삭제 대상"), this);
    auto* kv = new QVBoxLayout(kinds);
    C_Cbx_Il = new QCheckBox(Q("일위대가(호표/산근/별표)"), kinds);
    C_Cbx_Jung = new QCheckBox(Q("중기사용료"), kinds);
    C_Cbx_Lme = new QCheckBox(Q("기초단가(자재/노임/경비)"), kinds);
    C_Cbx_JLme = new QCheckBox(Q("중기사용료 기초단가(자재/노임/경비)"), kinds);
    for (QCheckBox* b : {C_Cbx_Il, C_Cbx_Jung, C_Cbx_Lme, C_Cbx_JLme}) {
        b->setChecked(true);
        kv->addWidget(b);
    }
    v->addWidget(kinds);
    auto* warn = new QGroupBox(Q("경고"), this);
    auto* wv = new QVBoxLayout(warn);
    for (const char* line : {"무관자료란, 해당 프로젝트의 데이타 중에서 내역서와 관련이없는",
                             "일위대가,중기사용료,기초단가 자료를 의미합니다.",
                             "따라서, 내역서가 없는 프로젝트는 작업할 수 없습니다.",
                             "프로젝트는 작업전에 Back-Up 을 받아두는 것이 안전합니다"})
        wv->addWidget(new QLabel(Q(line), warn));
    v->addWidget(warn);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(Q("확인"), this);
    auto* cancel = new QPushButton(Q("취소"), this);
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    v->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &TFm_NotRelation::C_Bbt_OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a kind moves on; 확인 takes it where it has the keys.
    InstallMoveKeys(this, {C_Cbx_Il, C_Cbx_Jung, C_Cbx_Lme, C_Cbx_JLme});
}

// With no kind ticked the dialog warns and stays open, so an accepted dialog has at least one kind
// set.
void TFm_NotRelation::C_Bbt_OkClick() {
    if (!C_Cbx_Il->isChecked() && !C_Cbx_Jung->isChecked() && !C_Cbx_Lme->isChecked() &&
        !C_Cbx_JLme->isChecked()) {
        ShowMessage(MsgKind::Warning, "무관자료삭제 대상을 선택하십시오.");
        return;
    }
    // The values are matched by position, so their order must follow the members of PurgeKinds.
    Kinds = {C_Cbx_Il->isChecked(), C_Cbx_Jung->isChecked(), C_Cbx_Lme->isChecked(),
             C_Cbx_JLme->isChecked()};
    NotRelationDone = true;
    accept();
}

// Handed to DeleteUnrelatedData as its question. On a cancel kinds keeps the caller's values.
bool AskPurgeKindsDialog(PurgeKinds& kinds) {
    TFm_NotRelation dlg(DialogParent());
    dlg.exec();
    if (!dlg.NotRelationDone) return false;
    kinds = dlg.Kinds;
    return true;
}

bool PrintList0(const ManagerTarget& t) {
    if (Ask(MsgKind::Question,
            "선택된 분류에 속한 프로젝트LIST를  인쇄합니다.\n\n진행하시겠습니까?.",
            MsgButtons::OkCancel) != MsgButton::Ok)
        return false;
    TProjectTree tree(SysTreeTable);
    // The tree must be filled before a node can be looked up in it.
    tree.Rebuild();
    // The root is node 0. Another node is found by its name together with its level, so equal
    // names on different levels stay apart.
    const int node = t.level == LevelRoot ? 0 : tree.FindByName(t.category, t.level);
    // Title and project codes are taken from the same node, so the heading fits the list below it.
    const ProjectPrint print = ProjectListPrint(ProjectListTitle(tree, node),
                                                ReadProjListLines(ProjectCodesOfNode(tree, node)));
    return PrintPages(print, "PROJLIST.pdf");
}

bool PrintList3(const ManagerTarget& t) {
    if (Ask(MsgKind::Question, "선택된 프로젝트정보를 인쇄합니다.\n\n진행하시겠습니까?.",
            MsgButtons::OkCancel) != MsgButton::Ok)
        return false;
    // The project code names the PDF: a project A01 gives A01.pdf.
    return PrintPages(ProjectSheetPrint(t.code), t.code + ".pdf");
}

void InstallProjectCommands() {
    ManagerCommandPort port = CurrentManagerCommandPort();
    port.purge = [](const ManagerTarget& t) {
        // Tested first because an empty choice would also fail the level test below and get the
        // wrong message.
        if (NoNode(t))
            ShowMessage(MsgKind::Warning, "프로젝트를 먼저 선택하십시요.");
        else if (t.level != LevelProject || t.code.empty())
            ShowMessage(MsgKind::Warning, "프로젝트 레벨에서만 가능합니다.");
        else
            DeleteUnrelatedData(t.code, &AskPurgeKindsDialog);
        return ManagerOutcome{};
    };
    port.check = [](const ManagerTarget& t) {
        if (t.level != LevelProject || t.code.empty())
            ShowMessage(MsgKind::Warning, "프로젝트를 선택해 주십시요.");
        else
            CheckAndRepairProject(t.code);
        ManagerOutcome outcome;
        outcome.changed = true;
        return outcome;
    };
    port.merge = [](const ManagerTarget& t) {
        // On another level a blank code is passed, which RunEquipmentMerge takes as no project
        // chosen. Its result is not used, so the outcome stays empty.
        RunEquipmentMerge(t.level == LevelProject ? t.code : std::string());
        return ManagerOutcome{};
    };
    port.printList = [](const ManagerTarget& t) {
        // The level alone decides: a project prints its own sheet, anything above it the list of
        // the projects it holds.
        if (t.level == LevelProject)
            PrintList3(t);
        else
            PrintList0(t);
        return ManagerOutcome{};
    };
    // Takes no target, as it works on the tables of the program folder and not on a project.
    port.systemPackReindex = [] { PackReindexSystemTables(ProgramDir(), SystemTableByPath); };
    SetManagerCommandPort(std::move(port));
}

} // namespace vyn
