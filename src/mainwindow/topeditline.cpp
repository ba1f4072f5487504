/*
 * Shows the code and name of the grid's current row on the left and, on the right, the one group
 * of editors that fits the cell being edited. SelectCol follows the cursor, and TopEdit collects
 * the row's data, lets DecideTopEdit choose a group and fills it. From there Enter, Escape and
 * focus changes decide whether GroupValue's text goes back to the panel through BeginInput or
 * CommitInput. The TopEdit... variables are the shared state between these calls: TopEditing marks
 * an edit still to be handed over, and loading_ keeps the change handlers quiet while code fills
 * the editors.
 */
#include "mainwindow/topeditline.h"

#include "controls/gridlayout.h"
#include "controls/workgrid.h"
#include "core/codescheme.h"
#include "core/gui/uihelpers.h"
#include "core/projinfo.h"
#include "core/projservices.h"
#include "core/utils.h"
#include "core/vyntable.h"
#include "panellayer/mainglobals.h"
#include "panellayer/workpanel.h"
#include "platform/cp949.h"
#include "platform/gui/qtext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace vyn {

// Editors that together make up one value. The members are the widgets that can take the focus,
// without the labels between them; moving among them does not end the edit. The instances are
// created in BuildEditors and deleted in the destructor, while the widgets belong to their Qt
// parents.
struct TTopEditLine::Group {
    TopGroup kind;
    QWidget* panel;
    std::vector<QWidget*> members;
};

namespace {

// The parent may be null, because Row gives the field its real parent later.
QLineEdit* NumberField(QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("1"), parent);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setFixedWidth(70);
    return e;
}

// The order of the items matters: the handlers and GroupValue work with the index of the choice,
// not with its text.
QComboBox* ListCombo(QWidget* parent, std::initializer_list<const char16_t*> items) {
    auto* c = new QComboBox(parent);
    for (const char16_t* i : items)
        c->addItem(QString::fromUtf16(i));
    return c;
}

QLabel* Label(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// Puts the widgets side by side in a new panel and makes that panel their parent, which also
// settles who deletes the ones created with a null parent. The stretch at the end keeps them
// packed to the left.
QWidget* Row(QWidget* parent, std::initializer_list<QWidget*> widgets) {
    auto* panel = new QWidget(parent);
    auto* h = new QHBoxLayout(panel);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(4);
    for (QWidget* w : widgets) {
        w->setParent(panel);
        h->addWidget(w);
    }
    h->addStretch();
    return panel;
}

// Panel, grid and table texts are CP949 while the widgets hold QString; Q and S convert at this
// border, so a text passing either way has to go through one of them.
QString Q(const std::string& cp949) {
    return QStringFromCp949(cp949);
}
std::string S(const QString& q) {
    return Cp949FromQString(q);
}

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter.
bool IsEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TTopEditLine::TTopEditLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("C_Pnl_Top"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    C_Pnl_Left = new QWidget(this);
    C_Pnl_Left->setObjectName(QStringLiteral("C_Pnl_Left"));
    auto* left = new QHBoxLayout(C_Pnl_Left);
    left->setContentsMargins(0, 0, 0, 0);
    C_Pnl_DspCode = new QLabel(C_Pnl_Left);
    C_Pnl_DspCode->setObjectName(QStringLiteral("C_Pnl_DspCode"));
    C_Pnl_DspCode->setFixedWidth(129);
    C_Pnl_DspCode->setFont(GulimCheFont(13, true));
    C_Pnl_DspCode->setStyleSheet(QStringLiteral("color: navy"));
    C_Pnl_Dsp = new QLabel(C_Pnl_Left);
    C_Pnl_Dsp->setObjectName(QStringLiteral("C_Pnl_Dsp"));
    C_Pnl_Dsp->setFont(GulimCheFont(13, true));
    C_Pnl_Dsp->setStyleSheet(QStringLiteral("color: maroon"));
    C_Pnl_Dsp->setMinimumWidth(40);
    left->addWidget(C_Pnl_DspCode);
    left->addWidget(C_Pnl_Dsp, 1);
    layout->addWidget(C_Pnl_Left, 1);

    C_Pnl_Right = new QWidget(this);
    C_Pnl_Right->setObjectName(QStringLiteral("C_Pnl_Right"));
    C_Pnl_Right->setFixedWidth(391);
    layout->addWidget(C_Pnl_Right);
    BuildEditors();
    // Runs after BuildEditors, since it hides the widgets made there; the empty word matches no
    // group, so the right side starts blank.
    SetTopPanel("");
    // The signal covers the whole application, so OnFocusChanged has to sort out moves that do not
    // concern this window.
    connect(qApp, &QApplication::focusChanged, this, &TTopEditLine::OnFocusChanged);
}

TTopEditLine::~TTopEditLine() {
    for (Group* g : groups_)
        delete g;
}

void TTopEditLine::BuildEditors() {
    auto* right = new QHBoxLayout(C_Pnl_Right);
    right->setContentsMargins(0, 0, 0, 0);

    C_Edt_Input = new QLineEdit(C_Pnl_Right);
    C_Edt_Input->setObjectName(QStringLiteral("C_Edt_Input"));

    C_Lbl_Ma = Label({}, nullptr);
    C_NEd_Ma1 = NumberField(nullptr);
    C_Lbl_Ma1 = Label({}, nullptr);
    C_Lbl_EqualMa = Label(QStringLiteral("="), nullptr);
    C_Ned_Ma2 = NumberField(nullptr);
    C_Lbl_Ma2 = Label({}, nullptr);
    C_Pnl_ma =
        Row(C_Pnl_Right, {C_Lbl_Ma, C_NEd_Ma1, C_Lbl_Ma1, C_Lbl_EqualMa, C_Ned_Ma2, C_Lbl_Ma2});

    // Index 1 (Day) is the base unit for labour in LaChanged, while the same list for C_Cmb_Eq has
    // index 0 (Hour) as its base in EqChanged. Reordering the items would break both tests.
    C_Cmb_La = ListCombo(nullptr, {u"Hour", u"Day", u"Month"});
    C_Ned_La1 = NumberField(nullptr);
    C_Lbl_LA1 = Label({}, nullptr);
    C_Lbl_EqualLa = Label(QStringLiteral("="), nullptr);
    C_Ned_La2 = NumberField(nullptr);
    C_Lbl_LA2 = Label({}, nullptr);
    C_Pnl_La = Row(C_Pnl_Right, {Label(QStringLiteral("적용TIME"), nullptr), C_Cmb_La, C_Ned_La1,
                                 C_Lbl_LA1, C_Lbl_EqualLa, C_Ned_La2, C_Lbl_LA2});

    C_Cmb_Eq = ListCombo(nullptr, {u"Hour", u"Day", u"Month"});
    C_NEd_Eq1 = NumberField(nullptr);
    C_Lbl_Eq1 = Label({}, nullptr);
    C_Lbl_EqualEq = Label(QStringLiteral("="), nullptr);
    C_NEd_Eq2 = NumberField(nullptr);
    C_Lbl_Eq2 = Label({}, nullptr);
    C_Pnl_Eq = Row(C_Pnl_Right, {Label(QStringLiteral("적용TIME"), nullptr), C_Cmb_Eq, C_NEd_Eq1,
                                 C_Lbl_Eq1, C_Lbl_EqualEq, C_NEd_Eq2, C_Lbl_Eq2});

    C_Ned_il = NumberField(nullptr);
    C_lbl_Il = Label({}, nullptr);
    C_Pnl_il = Row(C_Pnl_Right, {Label(QStringLiteral("["), nullptr), C_Ned_il, C_lbl_Il});

    // A common holder for six small panels, of which SetTopPanel shows one at a time. Each of them
    // is a group of its own in the table below, so the holder itself belongs to no group.
    C_Pnl_Gita = new QWidget(C_Pnl_Right);
    auto* gita = new QHBoxLayout(C_Pnl_Gita);
    gita->setContentsMargins(0, 0, 0, 0);
    C_Cmb_GitaMa = ListCombo(nullptr, {u"사급", u"관급", u"별산"});
    C_Pnl_GitaMa = Row(C_Pnl_Gita, {Label(QStringLiteral("자재구분"), nullptr), C_Cmb_GitaMa});
    C_Ned_GitaOp = NumberField(nullptr);
    C_Pnl_GitaEq = Row(C_Pnl_Gita, {Label(QStringLiteral("OP = "), nullptr), C_Ned_GitaOp});
    C_Ned_MaRate = NumberField(nullptr);
    C_Ned_LaRate = NumberField(nullptr);
    C_Ned_EqRate = NumberField(nullptr);
    for (QLineEdit* e : {C_Ned_MaRate, C_Ned_LaRate, C_Ned_EqRate})
        e->setFixedWidth(64);
    C_Pnl_Gitail = Row(
        C_Pnl_Gita,
        {Label(QStringLiteral("재"), nullptr), C_Ned_MaRate, Label(QStringLiteral("%"), nullptr),
         Label(QStringLiteral("노"), nullptr), C_Ned_LaRate, Label(QStringLiteral("%"), nullptr),
         Label(QStringLiteral("경:"), nullptr), C_Ned_EqRate, Label(QStringLiteral("%"), nullptr)});
    C_Cmb_TF = ListCombo(nullptr, {u"호표", u"산근", u"별표"});
    C_Pnl_GitaTf = Row(C_Pnl_Gita, {Label(QStringLiteral("일위대가종류"), nullptr), C_Cmb_TF});
    C_Cmb_Auto = ListCombo(nullptr, {u"(Y)자동계산", u"(N)강제입력"});
    C_Pnl_GitaAuto = Row(C_Pnl_Gita, {Label(QStringLiteral("금액계산 방식"), nullptr), C_Cmb_Auto});
    C_Cmb_Sos =
        ListCombo(nullptr, {u"   금액계산 포함", u"(*)금액계산 제외", u"(S)인쇄시 Page Skip"});
    C_Pnl_GitaSos = Row(C_Pnl_Gita, {C_Cmb_Sos});
    for (QWidget* w : std::initializer_list<QWidget*>{C_Pnl_GitaMa, C_Pnl_GitaEq, C_Pnl_Gitail,
                                                      C_Pnl_GitaTf, C_Pnl_GitaAuto, C_Pnl_GitaSos})
        gita->addWidget(w);

    for (QWidget* w : std::initializer_list<QWidget*>{C_Edt_Input, C_Pnl_ma, C_Pnl_La, C_Pnl_Eq,
                                                      C_Pnl_il, C_Pnl_Gita})
        right->addWidget(w);

    // Ties each TopGroup to its panel and its editors. An editor left out here would get no key
    // handling, and GroupOf would not find it, so its value would not be committed.
    const struct {
        TopGroup kind;
        QWidget* panel;
        std::vector<QWidget*> members;
    } table[] = {
        {TopGroup::Input, C_Edt_Input, {C_Edt_Input}},
        {TopGroup::Ma, C_Pnl_ma, {C_NEd_Ma1, C_Ned_Ma2}},
        {TopGroup::La, C_Pnl_La, {C_Cmb_La, C_Ned_La1, C_Ned_La2}},
        {TopGroup::Eq, C_Pnl_Eq, {C_Cmb_Eq, C_NEd_Eq1, C_NEd_Eq2}},
        {TopGroup::Il, C_Pnl_il, {C_Ned_il}},
        {TopGroup::GitaMa, C_Pnl_GitaMa, {C_Cmb_GitaMa}},
        {TopGroup::GitaEq, C_Pnl_GitaEq, {C_Ned_GitaOp}},
        {TopGroup::Gitail, C_Pnl_Gitail, {C_Ned_MaRate, C_Ned_LaRate, C_Ned_EqRate}},
        {TopGroup::GitaTf, C_Pnl_GitaTf, {C_Cmb_TF}},
        {TopGroup::GitaAuto, C_Pnl_GitaAuto, {C_Cmb_Auto}},
        {TopGroup::GitaSos, C_Pnl_GitaSos, {C_Cmb_Sos}},
    };
    for (const auto& t : table) {
        groups_.push_back(new Group{t.kind, t.panel, t.members});
        for (QWidget* m : t.members) {
            // The map stores the position in groups_, which works because groups are only appended
            // here.
            groupOf_[m] = static_cast<int>(groups_.size()) - 1;
            m->installEventFilter(this);
            if (auto* combo = qobject_cast<QComboBox*>(m)) {
                // An open drop-down list receives the keys instead of its combo, so the list is
                // watched too and leads to the same group.
                groupOf_[combo->view()] = static_cast<int>(groups_.size()) - 1;
                combo->view()->installEventFilter(this);
            }
        }
    }
    // Object names as the main window's command map and tests find them.
    const std::pair<QWidget*, const char*> names[] = {
        {C_Pnl_ma, "C_Pnl_ma"},         {C_NEd_Ma1, "C_NEd_Ma1"},
        {C_Ned_Ma2, "C_Ned_Ma2"},       {C_Pnl_La, "C_Pnl_La"},
        {C_Cmb_La, "C_Cmb_La"},         {C_Ned_La1, "C_Ned_La1"},
        {C_Ned_La2, "C_Ned_La2"},       {C_Pnl_Eq, "C_Pnl_Eq"},
        {C_Cmb_Eq, "C_Cmb_Eq"},         {C_NEd_Eq1, "C_NEd_Eq1"},
        {C_NEd_Eq2, "C_NEd_Eq2"},       {C_Pnl_il, "C_Pnl_il"},
        {C_Ned_il, "C_Ned_il"},         {C_Pnl_Gita, "C_Pnl_Gita"},
        {C_Cmb_GitaMa, "C_Cmb_GitaMa"}, {C_Ned_GitaOp, "C_Ned_GitaOp"},
        {C_Ned_MaRate, "C_Ned_MaRate"}, {C_Ned_LaRate, "C_Ned_LaRate"},
        {C_Ned_EqRate, "C_Ned_EqRate"}, {C_Cmb_TF, "C_Cmb_TF"},
        {C_Cmb_Auto, "C_Cmb_Auto"},     {C_Cmb_Sos, "C_Cmb_Sos"},
    };
    // TopEdit finds the editor to focus by these names, so they have to match the names that
    // DecideTopEdit returns.
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));

    connect(C_Cmb_La, &QComboBox::currentIndexChanged, this, &TTopEditLine::LaChanged);
    connect(C_Cmb_Eq, &QComboBox::currentIndexChanged, this, &TTopEditLine::EqChanged);
    // Copies typed text into the grid cell at once. The focus test keeps out texts set by code,
    // such as those from SelectCol. TopValue follows each typed change, but the cell is written
    // only on an active line of class 0 to 3, and only when its text differs.
    connect(C_Edt_Input, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (loading_ || !C_Edt_Input->hasFocus()) return;
        TopValue = S(text);
        if (TopLineActive && TopEditGrid && TopEditClass >= 0 && TopEditClass <= 3 &&
            TopEditGrid->CellText(TopEditCol, TopEditRow) != TopValue)
            TopEditGrid->SetCellText(TopEditCol, TopEditRow, TopValue);
    });
}

// Climbs from the widget through its parents until one is registered, so a child inside an editor
// counts as that editor. A null widget or one outside the groups gives null.
const TTopEditLine::Group* TTopEditLine::GroupOf(const QWidget* w) const {
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        auto it = groupOf_.find(p);
        if (it != groupOf_.end()) return groups_[static_cast<size_t>(it->second)];
    }
    return nullptr;
}

// Hides everything first and then shows what the word stands for; an empty or unknown word
// therefore leaves the right side blank. Words of the first table name a whole panel, those of the
// second a small panel inside C_Pnl_Gita.
void TTopEditLine::SetTopPanel(const std::string& modeWord) {
    for (QWidget* w : std::initializer_list<QWidget*>{C_Pnl_ma, C_Pnl_La, C_Pnl_Eq, C_Edt_Input,
                                                      C_Pnl_il, C_Pnl_Gita})
        w->hide();
    const std::pair<const char*, QWidget*> plain[] = {{"일반", C_Edt_Input},
                                                      {"자재단위", C_Pnl_ma},
                                                      {"노임단위", C_Pnl_La},
                                                      {"경비단위", C_Pnl_Eq},
                                                      {"일위", C_Pnl_il}};
    for (const auto& [word, w] : plain)
        if (modeWord == word) {
            w->show();
            return;
        }
    const std::pair<const char*, QWidget*> gita[] = {
        {"SOS기타", C_Pnl_GitaSos}, {"구분기타", C_Pnl_GitaTf}, {"금액기타", C_Pnl_GitaAuto},
        {"자재기타", C_Pnl_GitaMa}, {"경비기타", C_Pnl_GitaEq}, {"일위기타", C_Pnl_Gitail}};
    for (const auto& [word, w] : gita)
        if (modeWord == word) {
            // Sets all six, since the one shown for an earlier cell would otherwise stay visible
            // beside the new one.
            for (QWidget* other :
                 std::initializer_list<QWidget*>{C_Pnl_GitaMa, C_Pnl_GitaEq, C_Pnl_Gitail,
                                                 C_Pnl_GitaTf, C_Pnl_GitaAuto, C_Pnl_GitaSos})
                other->setVisible(other == w);
            C_Pnl_Gita->show();
            return;
        }
}

// Ends the strip's tie to the grid without saving. With both pointers null, NaeSave, NaeCancel and
// CommitGroup do nothing to a panel until TopEdit or SelectCol sets them again.
void TTopEditLine::ClearStrip() {
    C_Pnl_DspCode->clear();
    C_Pnl_Dsp->clear();
    SetTopPanel("");
    TopLineActive = false;
    TopEditing = false;
    TopEditGrid = nullptr;
    TopEditPanel = nullptr;
}

// Base colours the inside of the editors and Window the panels behind them. The editors under
// C_Pnl_Right are set one by one, so that they carry the colour as their own palette.
void TTopEditLine::SetItemColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Window, color);
    for (QWidget* w : std::initializer_list<QWidget*>{C_Pnl_Right, C_Pnl_Left}) {
        w->setAutoFillBackground(true);
        w->setPalette(p);
    }
    for (QWidget* w : C_Pnl_Right->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) w->setPalette(p);
}

// Fills the two labels for a row according to its source mark. FILE1 rows take name and size from
// the list table of the panel's class, FILE2 rows carry them in the entry itself, and for other
// marks only the name label is emptied. A row without an entry empties the name label as well.
void TTopEditLine::ShowBillDisplay(TWorkPanel* panel, int row) {
    PanelRow entry;
    if (!panel->RowEntry(row, entry)) {
        C_Pnl_Dsp->clear();
        return;
    }
    // "Cement" with size "40kg" becomes "Cement / 40kg"; a blank size leaves "Cement" without the
    // slash.
    auto joined = [](const std::string& name, const std::string& size) {
        std::string text = Trim(name);
        if (!Trim(size).empty()) text += " / " + Trim(size);
        return text;
    };
    if (entry.SourceMark == "FILE1") {
        C_Pnl_DspCode->setText(Q(PadBytes(entry.Code, 12)));
        // Stays empty when there is no project, the table is not open or the code is not found,
        // and the label is then blank.
        std::string text;
        int detail = 0, list = 0;
        TProjInfo* project = panel->XA_Vyn();
        if (project && TablesOfClass(panel->nClass, detail, list)) {
            TVynTable& t = project->Table(list);
            if (t.Active()) {
                // The lookup moves a table that the panel uses too, so its record number is kept
                // for the way back.
                const uint32_t at = t.RecNo();
                if (SeekExact(t, PadBytes(Trim(entry.Code), 12)))
                    text = joined(t.Data().GetString("F_DES"), t.Data().GetString("F_SIZE"));
                t.Go(at); // the panel's list table stays on its record
            }
        }
        C_Pnl_Dsp->setText(Q(text));
    } else if (entry.SourceMark == "FILE2") {
        C_Pnl_DspCode->setText(Q(PadBytes(entry.Code, 12)));
        C_Pnl_Dsp->setStyleSheet(QStringLiteral("color: navy"));
        C_Pnl_Dsp->setText(Q(joined(entry.Name, entry.Size)));
    } else {
        C_Pnl_Dsp->clear();
    }
}

// Follows the grid cursor: updates the labels and, when bEdit is set, shows the cell's text in the
// input field. Column and row 1000 together are no cell but the request to empty both labels. A
// null panel leaves the line inactive.
void TTopEditLine::SelectCol(TWorkPanel* panel, TVynGrid* grid, int col, int row, bool bEdit) {
    if (CompareSyncing) return;
    if (col == 1000 && row == 1000) {
        C_Pnl_DspCode->clear();
        C_Pnl_Dsp->clear();
        return;
    }
    // In compare mode the cell is passed on to RelPanel. Calls that arrive while CompareSyncing is
    // set have already returned above, so they do not pass it on again.
    if (CompareMode && RelPanel) RelPanel(panel, col, row);
    TopEditCol = col;
    TopEditRow = row;
    TopLineActive = false;
    // From here to the end, texts set in the editors must not count as typing.
    loading_ = true;
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_Pnl_ma, C_Pnl_La, C_Pnl_Eq, C_Pnl_il, C_Pnl_Gita})
        w->hide();
    // The field is disabled, so it only displays the cell and cannot take the focus. The text is
    // also kept in TopOriginalText; without a grid both are empty.
    auto showInput = [&] {
        TopOriginalText = grid ? grid->CellText(col, row) : std::string();
        C_Edt_Input->setText(Q(TopOriginalText));
        C_Edt_Input->setEnabled(false);
        C_Edt_Input->show();
    };
    if (panel && panel->Kind() == PanelKind::Nae) {
        TopLineActive = true;
        TopEditClass = panel->nClass;
        TopEditPanel = panel;
        TopEditGrid = grid;
        if (bEdit)
            showInput();
        else
            C_Edt_Input->hide();
        ShowBillDisplay(panel, row);
    } else if (panel) {
        TopLineActive = true;
        // Panels of the other kinds have their class derived from the kind, where a Nae panel
        // brings it in nClass.
        TopEditClass = PanelKindJob(panel->Kind());
        TopEditGrid = grid;
        PanelRow entry;
        panel->RowEntry(row, entry);
        C_Pnl_DspCode->setText(Q(Trim(entry.Code)));
        C_Pnl_Dsp->setText(Q(Trim(entry.Name) + " / " + Trim(entry.Size)));
        if (bEdit)
            showInput();
        else
            C_Edt_Input->hide();
    }
    loading_ = false;
}

// Opens the editors for one cell. Row entry, column and table record are gathered into a
// TopEditCase, DecideTopEdit turns that into a group with its texts, and the switch copies them
// into the widgets. The position is stored even when panel or grid is null, but nothing is shown
// then.
void TTopEditLine::TopEdit(TWorkPanel* panel, TVynGrid* grid, int col, int row) {
    TopLineActive = false;
    TopEditGrid = grid;
    TopEditPanel = panel;
    TopEditCol = col;
    TopEditRow = row;
    TopLineActive = true;
    if (!panel || !grid) return;

    PanelRow entry;
    panel->RowEntry(row, entry);
    TopEditCase c;
    TProjInfo* project = panel->XA_Vyn();
    c.class1Project = project && project->ClassNo == 1;
    c.sourceMark = entry.SourceMark;
    c.childCode = entry.ChildCode;
    c.childComposite = IsCompositeCode(Trim(entry.ChildCode));
    c.panelClass = panel->nClass;
    // Compared through ColIndex, so the test holds wherever the grid has these columns. In any
    // other column c.column keeps its initial value.
    if (col == grid->ColIndex(gcUnitConv))
        c.column = TopColumn::UnitConv;
    else if (col == grid->ColIndex(gcEtc))
        c.column = TopColumn::Etc;
    else if (col == grid->ColIndex(gcMark))
        c.column = TopColumn::Mark;
    else if (col == grid->ColIndex(gcSubCode))
        c.column = TopColumn::SubCode;
    if (project) {
        // Reads the record on which the table stands, without a search, so the table must already
        // be on the row being edited. At the end of the table, or when it is not open, c.record
        // keeps its initial values.
        int index = entry.SourceMark == "FILE1" ? panel->nFile1 : panel->nFile2;
        TVynTable& t = project->Table(index);
        if (t.Active() && !t.Eof()) {
            xbase::Table& d = t.Data();
            c.record.qunit = d.GetString("F_QUNIT");
            c.record.form = d.GetString("F_FORM");
            c.record.tunit = d.GetString("F_TUNIT");
            c.record.sos = d.GetString("F_SOS");
            c.record.autoMark = d.GetString("F_AUTO");
            c.record.tf = d.GetString("F_TF");
            c.record.qmod = d.GetDouble("F_QMOD");
            c.record.qval = d.GetDouble("F_QVAL");
            c.record.tmod = d.GetDouble("F_TMOD");
            c.record.tqty = d.GetDouble("F_TQTY");
        }
    }
    const TopEditDecision d = DecideTopEdit(c);
    // Leaves before SetTopPanel, so what the strip shows stays as it was.
    if (d.group == TopGroup::None) return;

    // Without this, setCurrentIndex would run LaChanged or EqChanged, which write 1 over both
    // numbers.
    loading_ = true;
    SetTopPanel(d.modeWord);
    switch (d.group) {
    case TopGroup::Ma: {
        C_Lbl_Ma->setText(Q(d.caption));
        // Without a conversion only the caption remains visible; the fields are still filled,
        // since GroupValue reads them whether shown or not.
        for (QWidget* w : std::initializer_list<QWidget*>{C_NEd_Ma1, C_Lbl_Ma1, C_Lbl_EqualMa,
                                                          C_Ned_Ma2, C_Lbl_Ma2})
            w->setVisible(d.convShown);
        C_NEd_Ma1->setText(Q(d.first));
        C_Lbl_Ma1->setText(Q(d.firstLabel));
        C_Ned_Ma2->setText(Q(d.second));
        C_Lbl_Ma2->setText(Q(d.secondLabel));
        break;
    }
    // Both groups are built alike, so one branch serves them and only picks the widgets.
    case TopGroup::La:
    case TopGroup::Eq: {
        const bool la = d.group == TopGroup::La;
        QComboBox* combo = la ? C_Cmb_La : C_Cmb_Eq;
        combo->setCurrentIndex(d.comboIndex);
        QLineEdit* n1 = la ? C_Ned_La1 : C_NEd_Eq1;
        QLineEdit* n2 = la ? C_Ned_La2 : C_NEd_Eq2;
        QLabel* l1 = la ? C_Lbl_LA1 : C_Lbl_Eq1;
        QLabel* eq = la ? C_Lbl_EqualLa : C_Lbl_EqualEq;
        QLabel* l2 = la ? C_Lbl_LA2 : C_Lbl_Eq2;
        for (QWidget* w : std::initializer_list<QWidget*>{n1, l1, eq, n2, l2})
            w->setVisible(d.convShown);
        if (d.convShown) {
            n1->setText(Q(d.first));
            l1->setText(Q(d.firstLabel));
            eq->setText(QStringLiteral("="));
            n2->setText(Q(d.second));
            l2->setText(Q(d.secondLabel));
        }
        break;
    }
    case TopGroup::Il:
        C_Ned_il->setText(Q(d.first));
        C_lbl_Il->setText(Q(d.firstLabel));
        C_Pnl_il->show();
        break;
    case TopGroup::GitaMa:
        // A negative index means no choice was found for the record; the combo then keeps its
        // present one.
        if (d.comboIndex >= 0) C_Cmb_GitaMa->setCurrentIndex(d.comboIndex);
        break;
    case TopGroup::GitaEq:
        C_Ned_GitaOp->setText(Q(d.first));
        break;
    case TopGroup::Gitail:
        C_Ned_MaRate->setText(Q(d.first));
        C_Ned_LaRate->setText(Q(d.second));
        C_Ned_EqRate->setText(Q(d.third));
        break;
    case TopGroup::GitaSos:
        C_Cmb_Sos->setCurrentIndex(d.comboIndex);
        break;
    case TopGroup::GitaAuto:
        C_Cmb_Auto->setCurrentIndex(d.comboIndex);
        break;
    case TopGroup::GitaTf:
        C_Cmb_TF->setCurrentIndex(d.comboIndex);
        break;
    default:
        break;
    }
    // Cleared before the focus moves, because setFocus can reach C_Edt_InputEnter and open a list,
    // and a choice made there has to be handled as the user's.
    loading_ = false;
    if (!d.focus.empty())
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(d.focus.c_str()))) w->setFocus();
}

// Labour is counted in days, so Day needs no conversion and hides the fields. Another unit starts
// a new one: choosing Month shows "1 Month = 1 Day", and the user then corrects the numbers.
void TTopEditLine::LaChanged(int index) {
    if (loading_) return;
    const bool show = index != 1;
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_Ned_La1, C_Lbl_LA1, C_Lbl_EqualLa, C_Ned_La2, C_Lbl_LA2})
        w->setVisible(show);
    if (show) {
        C_Ned_La1->setText(QStringLiteral("1"));
        C_Lbl_LA1->setText(C_Cmb_La->currentText());
        C_Lbl_EqualLa->setText(QStringLiteral("="));
        C_Ned_La2->setText(QStringLiteral("1"));
        C_Lbl_LA2->setText(QStringLiteral("Day"));
    }
}

// The counterpart of LaChanged with Hour as the base: index 0 hides the fields, and choosing Day
// shows "1 Day = 1 Hour".
void TTopEditLine::EqChanged(int index) {
    if (loading_) return;
    const bool show = index != 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{C_NEd_Eq1, C_Lbl_Eq1, C_Lbl_EqualEq, C_NEd_Eq2, C_Lbl_Eq2})
        w->setVisible(show);
    if (show) {
        C_NEd_Eq1->setText(QStringLiteral("1"));
        C_Lbl_Eq1->setText(C_Cmb_Eq->currentText());
        C_Lbl_EqualEq->setText(QStringLiteral("="));
        C_NEd_Eq2->setText(QStringLiteral("1"));
        C_Lbl_Eq2->setText(QStringLiteral("Hour"));
    }
}

// Turns the present state of a group's editors into the one text that the panel receives. Plain
// fields give their text, the others go through a TopValue... function. fromCombo matters only to
// the two time groups and tells that Enter was pressed on the unit itself, with no number fields
// shown.
std::string TTopEditLine::GroupValue(const Group& g, bool fromCombo) const {
    switch (g.kind) {
    case TopGroup::Input:
        return S(C_Edt_Input->text());
    case TopGroup::Ma:
        return TopValueMa(S(C_NEd_Ma1->text()), S(C_Ned_Ma2->text()));
    case TopGroup::La:
        return TopValueTime(C_Cmb_La->currentIndex(), S(C_Ned_La1->text()), S(C_Ned_La2->text()),
                            fromCombo);
    case TopGroup::Eq:
        return TopValueTime(C_Cmb_Eq->currentIndex(), S(C_NEd_Eq1->text()), S(C_NEd_Eq2->text()),
                            fromCombo);
    case TopGroup::Il:
        return S(C_Ned_il->text());
    case TopGroup::GitaMa:
        return TopValueSupply(C_Cmb_GitaMa->currentIndex());
    case TopGroup::GitaEq:
        return S(C_Ned_GitaOp->text());
    case TopGroup::Gitail:
        return TopValueRates(S(C_Ned_MaRate->text()), S(C_Ned_LaRate->text()),
                             S(C_Ned_EqRate->text()));
    case TopGroup::GitaTf:
        return TopValueKind(C_Cmb_TF->currentIndex());
    case TopGroup::GitaAuto:
        return TopValueAuto(C_Cmb_Auto->currentIndex());
    case TopGroup::GitaSos:
        return TopValueSos(C_Cmb_Sos->currentIndex());
    case TopGroup::None:
        break;
    }
    return {};
}

// Marks the edit as open and announces it to the panel. A combo drops its list at once, so the
// user can choose without another key.
void TTopEditLine::C_Edt_InputEnter(QWidget* editor) {
    TopEditing = true;
    if (TopEditGrid && TopEditPanel) TopEditPanel->BeginInput(true, true, "");
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->isVisible())
        combo->showPopup();
}

void TTopEditLine::NaeSave() {
    if (TopEditGrid && TopEditPanel) {
        // Cleared before the call, so that a focus change during BeginInput finds nothing left to
        // commit in CommitGroup.
        TopEditing = false; // the value is handed over once
        TopEditPanel->BeginInput(false, false, TopValue);
    }
}

void TTopEditLine::NaeCancel() {
    // Cleared first here too; otherwise leaving the editor after Escape would still commit its
    // text.
    TopEditing = false;
    if (TopEditGrid && TopEditPanel) TopEditPanel->BeginInput(false, true, "");
}

// Commits the edit while the focus is still in the strip. When the focus is on one of the two
// outer panels, GroupOf finds no group and nothing happens.
void TTopEditLine::EndEdit() {
    bool focused = false;
    if (QWidget* w = IsEditFocus(&focused); w && focused)
        if (const Group* g = GroupOf(w)) CommitGroup(*g);
}

void TTopEditLine::CommitGroup(const Group& g) {
    if (!TopEditing || !TopEditGrid || !TopEditPanel) return;
    TopEditing = false; // committed once, however the focus goes on
    // These two groups edit the mark column, whichever column the grid cursor is in. The other
    // values belong to the cursor's column, so there fieldCol equals gridCol.
    const bool mark = g.kind == TopGroup::GitaAuto || g.kind == TopGroup::GitaSos;
    const int gridCol = TopEditGrid->Col();
    const int fieldCol = mark ? TopEditGrid->ColIndex(gcMark) : gridCol;
    // Column and row are the grid's present ones, not TopEditCol and TopEditRow.
    TopEditPanel->CommitInput(fieldCol, gridCol, TopEditGrid->Row(), GroupValue(g, false));
}

void TTopEditLine::OnFocusChanged(QWidget* old, QWidget* now) {
    // The window losing activation, or a dialog or message box in between,
    // is not leaving the strip: the focus comes back to the same editor.
    if (!now || (now->window() != window() && !qobject_cast<QAbstractItemView*>(now))) return;
    // A step from C_NEd_Ma1 to C_Ned_Ma2 gives the same group twice, so it neither opens nor
    // commits an edit. A combo's open list counts as its combo here, although it lies in a window
    // of its own.
    const Group* from = old ? GroupOf(old) : nullptr;
    const Group* to = now ? GroupOf(now) : nullptr;
    // Only a move within the window enters the strip: the focus given back
    // as the window is activated or a dialog closes opens no list.
    if (to && to != from && old && old->window() == window()) C_Edt_InputEnter(now);
    if (from && from != to) CommitGroup(*from);
}

// Moves Enter through the fields of a group and saves at the last one. A widget that belongs to no
// group is ignored.
void TTopEditLine::EnterPressed(QWidget* editor) {
    const Group* g = GroupOf(editor);
    if (!g) return;
    auto save = [&](bool fromCombo) {
        // NaeSave hands over TopValue, so it has to be set first.
        TopValue = GroupValue(*g, fromCombo);
        NaeSave();
    };
    switch (g->kind) {
    case TopGroup::Ma:
        // Material takes two numbers: Enter in the first leads to the second, and Enter there
        // saves.
        if (editor == C_NEd_Ma1)
            C_Ned_Ma2->setFocus();
        else
            save(false);
        return;
    case TopGroup::La:
    case TopGroup::Eq: {
        const bool la = g->kind == TopGroup::La;
        QWidget* combo = la ? static_cast<QWidget*>(C_Cmb_La) : C_Cmb_Eq;
        QLineEdit* n1 = la ? C_Ned_La1 : C_NEd_Eq1;
        QLineEdit* n2 = la ? C_Ned_La2 : C_NEd_Eq2;
        if (editor == combo || editor->parentWidget() == nullptr) {
            // Visible number fields mean that the unit needs a conversion, so the numbers come
            // next. For the base unit they are hidden, and the choice alone is the value.
            if (n1->isVisible())
                n1->setFocus();
            else
                save(true);
        } else if (editor == n1) {
            n2->setFocus();
        } else {
            save(false);
        }
        return;
    }
    case TopGroup::Gitail:
        // The rates are entered in the order material, labour, expenses, and the third one saves
        // all three as one value.
        if (editor == C_Ned_MaRate)
            C_Ned_LaRate->setFocus();
        else if (editor == C_Ned_LaRate)
            C_Ned_EqRate->setFocus();
        else
            save(false);
        return;
    default:
        // Enter is leaving the group.
        CommitGroup(*g);
        return;
    }
}

// Takes Escape and Enter away from the watched editors and lists; true means the widget itself
// does not see the key. Other keys and events go on as usual.
bool TTopEditLine::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        const Group* g = w ? GroupOf(w) : nullptr;
        if (g && key->key() == Qt::Key_Escape) {
            // When the key came from an open list, that list is closed before the edit is
            // cancelled.
            for (QWidget* m : g->members)
                if (auto* combo = qobject_cast<QComboBox*>(m); combo && combo->view() == w)
                    combo->hidePopup();
            NaeCancel();
            return true;
        }
        if (g && IsEnterKey(key->key())) {
            QWidget* editor = w;
            if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                // Enter in a dropped-down list chooses its row, then acts on the combo.
                for (QWidget* m : g->members)
                    if (auto* combo = qobject_cast<QComboBox*>(m); combo && combo->view() == view) {
                        // Setting the index first lets LaChanged or EqChanged show or hide the
                        // number fields, and EnterPressed then decides by their visibility.
                        combo->setCurrentIndex(view->currentIndex().row());
                        combo->hidePopup();
                        editor = combo;
                    }
            }
            EnterPressed(editor);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns the part of the strip that has the focus, or null. The two outer panels are at the end
// of the list and can be returned too, so a result is not necessarily an editor. The focused
// pointer may be null.
QWidget* TTopEditLine::IsEditFocus(bool* focused) const {
    QWidget* const order[] = {C_Ned_il,     C_Ned_La1,    C_Ned_La2,    C_Cmb_Auto,   C_Cmb_Sos,
                              C_Ned_GitaOp, C_Ned_MaRate, C_Ned_LaRate, C_Ned_EqRate, C_Cmb_TF,
                              C_Cmb_GitaMa, C_NEd_Eq1,    C_NEd_Eq2,    C_Cmb_Eq,     C_Cmb_La,
                              C_NEd_Ma1,    C_Ned_Ma2,    C_Edt_Input,  C_Pnl_Right,  C_Pnl_Left};
    for (QWidget* w : order)
        if (w->hasFocus()) {
            if (focused) *focused = true;
            return w;
        }
    if (focused) *focused = false;
    return nullptr;
}

} // namespace vyn
