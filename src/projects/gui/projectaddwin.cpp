#include "projects/gui/projectaddwin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/bytelimitedit.h"
#include "core/utils.h"
#include "platform/gui/qtext.h"
#include "platform/msgbox.h"
#include "pricedb/dbsettings.h"
#include "pricedb/gui/dbconfigwin.h"
#include "projects/gui/projdirwin.h"
#include "projects/projdir.h"

namespace vyn {

namespace {

QComboBox* Combo(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

QToolButton* HelperButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(u"..."_qs);
    b->setToolTip(u"보조 입력화면을 호출"_qs);
    return b;
}

} // namespace

TFM_ProjectAdd::TFM_ProjectAdd(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FM_ProjectAdd"_qs);
    C_Pnl_Proj = new QWidget(this);
    C_Edt_ProjCode = new TByteLimitEdit(C_Pnl_Proj, 10, true);
    C_Edt_ProjPath = new TByteLimitEdit(C_Pnl_Proj, 60);
    C_Bbt_ProjPath = HelperButton(C_Pnl_Proj);
    C_Edt_ProjDes = new TByteLimitEdit(C_Pnl_Proj, 50);
    C_Edt_ProjCompany = new TByteLimitEdit(C_Pnl_Proj, 40);
    C_Cmb_Class = Combo(C_Pnl_Proj, {u"조달청(토목과) 설계서 납품용"_qs, u"일반"_qs});
    C_Edt_Madb = new QLineEdit(C_Pnl_Proj);
    C_Edt_Madb->setReadOnly(true);
    SpeedButton3 = HelperButton(C_Pnl_Proj);
    C_Edt_Ladb = new QLineEdit(C_Pnl_Proj);
    C_Edt_Ladb->setReadOnly(true);
    SpeedButton4 = HelperButton(C_Pnl_Proj);
    const QStringList cols{u"1"_qs, u"2"_qs, u"3"_qs};
    const QStringList decs{u"0"_qs, u"1"_qs, u"2"_qs, u"3"_qs};
    const QStringList yn{u"Y"_qs, u"N"_qs};
    C_Cmb_ACostMa = Combo(C_Pnl_Proj, cols);
    C_Cmb_ACostLa = Combo(C_Pnl_Proj, cols);
    C_Cmb_ACostEq = Combo(C_Pnl_Proj, cols);
    C_Cmb_PrcDec = Combo(C_Pnl_Proj, decs);
    C_Cmb_CstDec = Combo(C_Pnl_Proj, decs);
    C_Cmb_MokDec = Combo(C_Pnl_Proj, decs);
    C_Cmb_TotAdj = Combo(C_Pnl_Proj, yn);
    C_Cmb_Status = Combo(C_Pnl_Proj, yn);
    C_Mem_ProjMemo = new QPlainTextEdit(C_Pnl_Proj);
    C_Bbt_Ok = new QPushButton(u"확  인"_qs, this);
    C_Bbt_Cancel = new QPushButton(u"취  소"_qs, this);

    auto* basic = new QGroupBox(u"프로젝트 기본설정"_qs, C_Pnl_Proj);
    auto* bg = new QGridLayout(basic);
    auto row = [&](int r, const QString& label, QWidget* w, QWidget* button = nullptr) {
        bg->addWidget(new QLabel(label, basic), r, 0);
        bg->addWidget(w, r, 1);
        if (button) bg->addWidget(button, r, 2);
    };
    row(0, u"프로젝트코드:"_qs, C_Edt_ProjCode);
    row(1, u"프로젝트경로:"_qs, C_Edt_ProjPath, C_Bbt_ProjPath);
    row(2, u"프로젝트명칭:"_qs, C_Edt_ProjDes);
    row(3, u"회사명:"_qs, C_Edt_ProjCompany);
    row(4, u"프로젝트종류:"_qs, C_Cmb_Class);
    row(5, u"적용자재 DB :"_qs, C_Edt_Madb, SpeedButton3);
    row(6, u"적용노임 DB :"_qs, C_Edt_Ladb, SpeedButton4);
    bg->setColumnStretch(1, 1);

    auto* prices = new QGroupBox(u"단가체계 및 소수점 설정"_qs, C_Pnl_Proj);
    auto* pg = new QGridLayout(prices);
    auto triple = [&](int r, const QString& label, const QStringList& heads,
                      std::initializer_list<QComboBox*> boxes) {
        pg->addWidget(new QLabel(label, prices), r, 0);
        int c = 1;
        int i = 0;
        for (QComboBox* b : boxes) {
            pg->addWidget(new QLabel(heads[i++], prices), r, c++);
            pg->addWidget(b, r, c++);
        }
    };
    triple(0, u"적용단가체계:"_qs, {u"MA"_qs, u"LA"_qs, u"EQ"_qs},
           {C_Cmb_ACostMa, C_Cmb_ACostLa, C_Cmb_ACostEq});
    triple(1, u"소숫점자리수:"_qs, {u"단가"_qs, u"금액"_qs, u"계"_qs},
           {C_Cmb_PrcDec, C_Cmb_CstDec, C_Cmb_MokDec});
    pg->addWidget(new QLabel(u"합계단가조정:"_qs, prices), 2, 0);
    pg->addWidget(C_Cmb_TotAdj, 2, 2);
    pg->addWidget(new QLabel(u"내역서금액절사:"_qs, prices), 2, 3, 1, 2);
    pg->addWidget(C_Cmb_Status, 2, 6);

    auto* memo = new QGroupBox(u"메           모"_qs, C_Pnl_Proj);
    auto* mg = new QVBoxLayout(memo);
    mg->addWidget(C_Mem_ProjMemo);
    C_Mem_ProjMemo->setMinimumHeight(70);
    C_Mem_ProjMemo->setTabChangesFocus(true); // Tab leaves the memo for 확인

    auto* pl = new QVBoxLayout(C_Pnl_Proj);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(basic);
    pl->addWidget(prices);
    pl->addWidget(memo, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(C_Bbt_Ok);
    buttons->addWidget(C_Bbt_Cancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(C_Pnl_Proj, 1);
    main->addLayout(buttons);
    setMinimumWidth(480);

    for (QWidget* w : std::initializer_list<QWidget*>{
             C_Edt_ProjCode, C_Edt_ProjPath, C_Edt_ProjDes, C_Edt_ProjCompany, C_Cmb_Class,
             C_Edt_Madb, C_Edt_Ladb, C_Cmb_ACostMa, C_Cmb_ACostLa, C_Cmb_ACostEq, C_Cmb_PrcDec,
             C_Cmb_CstDec, C_Cmb_MokDec, C_Cmb_TotAdj, C_Cmb_Status})
        w->installEventFilter(this);
    C_Edt_ProjDes->installEventFilter(this);

    connect(C_Bbt_Ok, &QPushButton::clicked, this, &TFM_ProjectAdd::C_Bbt_OkClick);
    connect(C_Bbt_Cancel, &QPushButton::clicked, this, [this] {
        logic_.ProjAddDone = false;
        reject();
    });
    connect(SpeedButton3, &QToolButton::clicked, this, &TFM_ProjectAdd::EditMaterialDb);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFM_ProjectAdd::EditLabourDb);
    connect(C_Bbt_ProjPath, &QToolButton::clicked, this, &TFM_ProjectAdd::ChooseFolder);
    // The folder offered to a new project follows the code typed.
    connect(C_Edt_ProjCode, &QLineEdit::textEdited, this, [this] {
        if (auto folder =
                logic_.FolderForCode(C_Edt_ProjCode->Cp949Text(), C_Edt_ProjPath->Cp949Text()))
            C_Edt_ProjPath->SetCp949Text(*folder);
    });
}

void TFM_ProjectAdd::Prepare() {
    const ProjAddMode m = logic_.Mode();
    setWindowTitle(QStringFromCp949(ProjAddCaption(m)));
    setProperty("helpContext", ProjAddHelpContext(m));
    if (m != ProjAddMode::Text) logic_.InPutData();
    {
        TMdbSettings probe = TMdbSettings::Current();
        materialDbs_ = ReadMaterialDbList(probe);
        labourDbs_ = ReadLabourDbList().has_value();
    }
    ToFields();
    const bool details = logic_.DetailsEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{
             C_Edt_ProjDes, C_Edt_ProjCompany, C_Cmb_Class, C_Edt_Madb, SpeedButton3, C_Edt_Ladb,
             SpeedButton4, C_Cmb_ACostMa, C_Cmb_ACostLa, C_Cmb_ACostEq, C_Cmb_PrcDec, C_Cmb_CstDec,
             C_Cmb_MokDec, C_Cmb_TotAdj, C_Cmb_Status, C_Mem_ProjMemo})
        w->setEnabled(details);
    C_Edt_ProjPath->setEnabled(logic_.FolderEnabled());
    C_Bbt_ProjPath->setEnabled(logic_.FolderEnabled());
    C_Edt_ProjCode->setFocus();
    shownTyped_ = Typed();
}

QString TFM_ProjectAdd::Typed() const {
    QStringList parts;
    for (const QLineEdit* e :
         std::initializer_list<const QLineEdit*>{C_Edt_ProjCode, C_Edt_ProjPath, C_Edt_ProjDes,
                                                 C_Edt_ProjCompany, C_Edt_Madb, C_Edt_Ladb})
        parts << e->text();
    for (const QComboBox* c : std::initializer_list<const QComboBox*>{
             C_Cmb_Class, C_Cmb_ACostMa, C_Cmb_ACostLa, C_Cmb_ACostEq, C_Cmb_PrcDec, C_Cmb_CstDec,
             C_Cmb_MokDec, C_Cmb_TotAdj, C_Cmb_Status})
        parts << c->currentText();
    parts << C_Mem_ProjMemo->toPlainText();
    return parts.join(QChar(0));
}

void TFM_ProjectAdd::CancelByKey() {
    // One Esc does not throw away what was typed without a word.
    if (Typed() != shownTyped_ &&
        Ask(MsgKind::Question, "입력한 내용이 있습니다. 저장하지 않고 닫겠습니까?",
            MsgButtons::YesNo, MsgButton::No) != MsgButton::Yes)
        return;
    logic_.ProjAddDone = false;
    reject();
}

void TFM_ProjectAdd::MoveToField(bool forward) {
    for (int guard = 0; guard < 64; ++guard) {
        forward ? focusNextChild() : focusPreviousChild();
        QWidget* f = focusWidget();
        if (!qobject_cast<QToolButton*>(f)) return;
    }
}

void TFM_ProjectAdd::ToFields() {
    const ProjectFields& f = logic_.fields;
    C_Edt_ProjCode->SetCp949Text(f.code);
    C_Edt_ProjPath->SetCp949Text(f.folder);
    C_Edt_ProjDes->SetCp949Text(f.des);
    C_Edt_ProjCompany->SetCp949Text(f.company);
    C_Cmb_Class->setCurrentIndex(f.classIndex);
    auto pick = [](QComboBox* c, const std::string& text) {
        c->setCurrentIndex(c->findText(QStringFromCp949(text)));
    };
    pick(C_Cmb_ACostMa, std::to_string(f.acostMa));
    pick(C_Cmb_ACostLa, std::to_string(f.acostLa));
    pick(C_Cmb_ACostEq, std::to_string(f.acostEq));
    pick(C_Cmb_PrcDec, std::to_string(f.prcDec));
    pick(C_Cmb_CstDec, std::to_string(f.cstDec));
    pick(C_Cmb_MokDec, std::to_string(f.mokDec));
    pick(C_Cmb_TotAdj, f.totAdj);
    pick(C_Cmb_Status, f.status);
    C_Mem_ProjMemo->setPlainText(QStringFromCp949(f.memo));
    ShowDbTexts();
}

void TFM_ProjectAdd::FromFields() {
    ProjectFields& f = logic_.fields;
    f.code = C_Edt_ProjCode->Cp949Text();
    f.folder = C_Edt_ProjPath->Cp949Text();
    f.des = C_Edt_ProjDes->Cp949Text();
    f.company = C_Edt_ProjCompany->Cp949Text();
    f.classIndex = C_Cmb_Class->currentIndex() < 0 ? 1 : C_Cmb_Class->currentIndex();
    auto number = [](QComboBox* c, int none) {
        return c->currentIndex() < 0 ? none : c->currentText().toInt();
    };
    f.acostMa = number(C_Cmb_ACostMa, 0);
    f.acostLa = number(C_Cmb_ACostLa, 0);
    f.acostEq = number(C_Cmb_ACostEq, 0);
    f.prcDec = number(C_Cmb_PrcDec, 0);
    f.cstDec = number(C_Cmb_CstDec, 0);
    f.mokDec = number(C_Cmb_MokDec, 0);
    f.totAdj = Cp949FromQString(C_Cmb_TotAdj->currentText());
    f.status = Cp949FromQString(C_Cmb_Status->currentText());
    f.memo = Cp949FromQString(C_Mem_ProjMemo->toPlainText().replace(u'\n', u"\r\n"_qs));
}

void TFM_ProjectAdd::ShowDbTexts() {
    C_Edt_Madb->setText(materialDbs_ ? QStringFromCp949(MaterialDbDisplay(logic_.fields.db))
                                     : QString());
    C_Edt_Ladb->setText(labourDbs_ ? QStringFromCp949(LabourDbDisplay(logic_.fields.db))
                                   : QString());
}

void TFM_ProjectAdd::EditMaterialDb() {
    ProjDbSettings& d = logic_.fields.db;
    TMdbSettings::Stored s;
    s.madb1 = d.MaDbName;
    s.kind = d.MaDbMode;
    s.names = d.MaNames;
    s.seq = d.MaSeq;
    s.cal = d.MaCal1;
    s.rule = d.MaCal2;
    if (!EditMaterialDbConfig(this, s)) return;
    d.MaDbName = s.madb1;
    d.MaDbMode = s.kind;
    d.MaNames = s.names;
    d.MaSeq = s.seq;
    d.MaCal1 = s.cal;
    d.MaCal2 = s.rule;
    ShowDbTexts();
}

void TFM_ProjectAdd::EditLabourDb() {
    ProjDbSettings& d = logic_.fields.db;
    if (!EditLabourDbConfig(this, d.LaDb1, d.LaDb2)) return;
    ShowDbTexts();
}

void TFM_ProjectAdd::ChooseFolder() {
    const std::string before = C_Edt_ProjPath->Cp949Text();
    if (auto chosen = ChooseProjectFolder(this, before)) {
        C_Edt_ProjPath->SetCp949Text(*chosen);
        (C_Edt_ProjDes->isEnabled() ? static_cast<QWidget*>(C_Edt_ProjPath) : C_Bbt_Ok)->setFocus();
        return;
    }
    C_Edt_ProjPath->setFocus();
}

void TFM_ProjectAdd::C_Bbt_OkClick() {
    FromFields();
    C_Pnl_Proj->setEnabled(false);
    const bool closed = logic_.Confirm();
    C_Pnl_Proj->setEnabled(true);
    if (closed) {
        if (logic_.ProjAddDone)
            accept();
        else
            reject();
        return;
    }
    if (logic_.focus == ProjField::Code) C_Edt_ProjCode->setFocus();
    if (logic_.focus == ProjField::Folder) C_Edt_ProjPath->setFocus();
}

bool TFM_ProjectAdd::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == C_Edt_ProjDes || watched == C_Edt_ProjCompany) SetHangulInput(1);
        if (watched == C_Edt_ProjCode || watched == C_Edt_ProjPath) SetHangulInput(0);
    }
    if (event->type() == QEvent::KeyPress) {
        if (auto* w = qobject_cast<QWidget*>(watched);
            w && KeyDownProc(w, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TFM_ProjectAdd::KeyDownProc(QWidget* w, QKeyEvent* k) {
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (w == C_Edt_Madb || w == C_Edt_Ladb) {
        if (enter) {
            w == C_Edt_Madb ? EditMaterialDb() : EditLabourDb();
            // On to the next field, or the next Enter would open it again.
            MoveToField(true);
            return true;
        }
        if (k->key() == Qt::Key_Delete) {
            ProjDbSettings& d = logic_.fields.db;
            if (w == C_Edt_Madb) {
                d.MaDbName.clear();
                d.MaDbMode = 0;
            } else {
                d.LaDb1.clear();
                d.LaDb2.clear();
            }
            ShowDbTexts();
            return true;
        }
    }
    if (k->key() == Qt::Key_PageDown && (k->modifiers() & Qt::ControlModifier)) {
        C_Bbt_OkClick();
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        CancelByKey();
        return true;
    }
    auto* combo = qobject_cast<QComboBox*>(w);
    if (combo && k->key() == Qt::Key_PageDown) {
        combo->showPopup();
        return true;
    }
    if (enter || k->key() == Qt::Key_Down) {
        MoveToField(true);
        return true;
    }
    if (k->key() == Qt::Key_Up) {
        MoveToField(false);
        return true;
    }
    return false;
}

void TFM_ProjectAdd::keyPressEvent(QKeyEvent* event) {
    // Esc from the memo or a button, which the field keys do not see.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelByKey();
        return;
    }
    QDialog::keyPressEvent(event);
}

int ShowProjectInfoDialog(QWidget* parent, const std::string& code, std::string& newCode) {
    TFM_ProjectAdd dlg(parent);
    if (!dlg.Logic().SetProjMode("INFO", {}, code)) return -1;
    dlg.Prepare();
    dlg.exec();
    if (!dlg.Logic().ProjAddDone) return 0;
    newCode = Trim(dlg.Logic().ProjAddNewCode);
    return 1;
}

} // namespace vyn
