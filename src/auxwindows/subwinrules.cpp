#include "auxwindows/subwinrules.h"

#include <algorithm>
#include <cstdlib>

#include "core/codescheme.h"
#include "core/projservices.h"
#include "core/startup.h"
#include "core/utils.h"

namespace vyn {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string Pad12(const std::string& code) {
    std::string c = code.substr(0, std::min<size_t>(code.size(), 12));
    c.resize(12, ' ');
    return c;
}

std::string Seq5(int seq) {
    std::string s = std::to_string(seq);
    return s.size() >= 5 ? s : std::string(5 - s.size(), ' ') + s;
}

bool In(int v, std::initializer_list<int> set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

bool SortedFind(const std::string& key, size_t& at) {
    auto& items = SubSelectList.items;
    auto it = std::lower_bound(items.begin(), items.end(), key);
    at = size_t(it - items.begin());
    return it != items.end() && *it == key;
}

} // namespace

SubWinState& SubState() {
    static SubWinState state;
    return state;
}

SubModeTraits TraitsOfMode(int mode) {
    SubModeTraits t;
    switch (mode) {
    case SubModeChildPick:
        return {false, true, false, true, true};
    case SubModeMemo:
        return {true, false, true, true, true};
    case SubModeFormula:
        return {true, false, false, false, false};
    case SubModeTakeOffPick:
        return {false, true, false, false, true};
    case SubModeSheet:
        return {true, false, false, false, false};
    case SubModeBillPanel:
        return {true, false, true, false, true};
    case SubModeSummaryMemo:
        return {true, false, true, true, true};
    default:
        return t;
    }
}

std::string BindSubWin(SubWinState& s, const std::string& startKey, const std::string& tag,
                       int mode, int job) {
    s.SubCurJob = ClassN;
    s.SubCallMode = mode;
    s.SubInitJob = job;
    s.SubTag = Upper(Trim(tag));
    s.SubStartCode.clear();
    s.SubStartKind.clear();
    s.SubStartSeq = 0;
    if (!TraitsOfMode(mode).splitKey) return startKey;
    s.SubStartCode = startKey.substr(0, std::min<size_t>(startKey.size(), 12));
    if (Trim(startKey).size() > 12) {
        s.SubStartSeq = std::atoi(Trim(startKey.substr(12, 5)).c_str());
        s.SubStartKind = "N";
    } else {
        s.SubStartKind = "M";
    }
    return s.SubStartCode;
}

// ---- jobs ----

bool PickListJob(int job) {
    return In(job, {ClassM, ClassL, ClassG, ClassQ, ClassF});
}

bool TreeJob(int job) {
    return In(job, {ClassN, ClassH, ClassE, ClassJ});
}

int AllowedJob(const SubWinState& s, int job) {
    if (In(s.SubInitJob, {ClassM, ClassL, ClassG, ClassQ}) && job != s.SubInitJob) return -1;
    switch (s.SubCallMode) {
    case SubModeTakeOffPick:
        job = ClassQ;
        break;
    case SubModeSheet:
        job = ClassN;
        break;
    case SubModeSummaryMemo:
        job = ClassJ;
        break;
    case SubModeChildPick:
        if (s.Jung() && In(job, {ClassN, ClassH, ClassQ})) return -1;
        break;
    default:
        break;
    }
    if (job == ClassF && s.SubCallMode != SubModeChildPick && s.SubCallMode != SubModeMemo)
        return -1;
    return job;
}

int FallbackTreeJob(const SubWinState& s) {
    if (s.SubCallMode == SubModeSummaryMemo) return ClassJ;
    return s.Jung() ? ClassE : ClassN;
}

JobRoute RouteOfKey(const SubWinState& s, const std::string& key) {
    const bool summary = s.SubCallMode == SubModeSummaryMemo;
    if (s.SubTag == "SU") return {true, true, ClassQ};
    // The sheet's typed code and its pick show the bill whatever the letter.
    if (s.SubTag == "JIB" || s.SubCallMode == SubModeSheet)
        return {true, false, summary ? ClassJ : ClassN};
    const std::string group = CodeGroupKey(Upper(key));
    if (group == "M") return {true, true, ClassM};
    if (group == "L") return {true, true, ClassL};
    if (group == "G") return {true, true, ClassG};
    if (group == "F/") return {true, true, ClassF};
    if (group == "$") return {};
    if (!group.empty() && BillCodeLetters.find(group[0]) != std::string_view::npos)
        return {true, false, summary ? ClassJ : ClassN};
    if (group == "E") return {true, false, ClassE};
    return {true, false, ClassH};
}

// ---- keys ----

KeyRoute ForwardKeyRoute(const SubWinState& s, SubKey key) {
    KeyRoute r;
    const bool tree = In(s.SubCurJob, {ClassN, ClassH, ClassE});
    const bool list = PickListJob(s.SubCurJob);
    r.pickList = list;
    switch (key) {
    case SubKey::Up:
        if (tree || list) r.action = SubAction::ScrollUp;
        break;
    case SubKey::Down:
        if (tree || list) r.action = SubAction::ScrollDown;
        break;
    case SubKey::PageUp:
        if (tree || list) r.action = SubAction::PageUp;
        break;
    case SubKey::PageDown:
        if (tree || list) r.action = SubAction::PageDown;
        break;
    case SubKey::Enter:
        r.action = SubAction::Pick;
        break;
    case SubKey::Escape:
        r.action = SubAction::Close;
        break;
    case SubKey::F4:
        if (s.SubTag != "JIB") r.action = SubAction::Find;
        break;
    case SubKey::F6:
    case SubKey::Insert:
        if (s.SubTag != "JIB") r.action = SubAction::Add;
        break;
    case SubKey::Other:
        break;
    }
    return r;
}

// ---- buttons ----

SubButtons ButtonsOf(const SubWinState& s, bool selection) {
    SubButtons b;
    const int mode = s.SubCallMode;
    b.jib = {false, false};
    b.addIns.enabled = false;
    b.copy.enabled = false;
    switch (mode) {
    case SubModeChildPick:
        b.copy.visible = false;
        b.jib.visible = false;
        b.addIns.enabled = true;
        b.addInsHint = "코드불러오기(ENTER)";
        break;
    case SubModeMemo:
    case SubModeSummaryMemo:
        b.addIns.visible = false;
        b.copy.visible = false;
        b.jib = {true, selection};
        break;
    case SubModeBillPanel:
        if (selection) b.addIns.enabled = b.copy.enabled = true;
        break;
    case SubModeCodePanel:
        if (selection) b.copy.enabled = true;
        break;
    default:
        break;
    }
    auto only = [&b](SubJobButton keep) {
        for (SubJobButton x : {BtnN, BtnH, BtnE, BtnM, BtnL, BtnG, BtnQ, BtnF, BtnJF})
            if (x != keep) b.jobs[x].enabled = false;
    };
    switch (s.SubInitJob) {
    case ClassM:
        only(BtnM);
        break;
    case ClassL:
        only(BtnL);
        break;
    case ClassG:
        only(BtnG);
        break;
    case ClassQ:
        only(BtnQ);
        break;
    default:
        break;
    }
    const bool formulas = mode == SubModeChildPick || mode == SubModeMemo;
    b.jobs[BtnF].enabled = formulas;
    b.jobs[BtnJF].enabled = formulas;
    if (mode == SubModeTakeOffPick)
        for (int i = 0; i < SubJobButtonCount; ++i)
            if (i != BtnQ) b.jobs[size_t(i)].enabled = false;
    if (mode == SubModeSheet || mode == SubModeSummaryMemo) {
        for (SubJobButton x : {BtnQ, BtnH, BtnE, BtnM, BtnL, BtnG, BtnF})
            b.jobs[x].visible = false;
        b.jobs[BtnJF].enabled = false;
        if (mode == SubModeSummaryMemo) {
            b.firstCaption = "집계장";
            b.filter.visible = false;
            b.add.visible = false;
        }
    }
    if (mode == SubModeFormula || mode == SubModeSheet) b.projectStrip = false;
    return b;
}

int HighlightOf(const SubWinState& s, int job) {
    if (s.Jung()) {
        switch (job) {
        case ClassE:
            return BtnJE;
        case ClassM:
            return BtnJM;
        case ClassL:
            return BtnJL;
        case ClassG:
            return BtnJG;
        case ClassF:
            return BtnJF;
        default:
            return -1;
        }
    }
    switch (job) {
    case ClassN:
    case ClassJ:
        return BtnN;
    case ClassH:
        return BtnH;
    case ClassE:
        return BtnE;
    case ClassM:
        return BtnM;
    case ClassL:
        return BtnL;
    case ClassG:
        return BtnG;
    case ClassQ:
        return BtnQ;
    case ClassF:
        return BtnF;
    default:
        return -1;
    }
}

bool DbCallEnabled(int job) {
    return job == ClassM || job == ClassL;
}

// ---- popup ----

std::vector<PopupItem> PopupOf(const SubWinState& s, bool anyVisible, bool treeVisible,
                               bool selection, bool rowSelect) {
    std::vector<PopupItem> m;
    if (!anyVisible) return m;
    const int mode = s.SubCallMode;
    const bool summary = mode == SubModeSummaryMemo;
    auto sep = [&m] { m.push_back({SubCmd::Separator, "-", "", true}); };
    std::string pick = "후삽입";
    if ((mode == SubModeMemo && selection) || summary)
        pick = "합계공식";
    else if (mode == SubModeMemo)
        pick = "코드 불러오기";
    else if (mode == SubModeChildPick)
        pick = "코드불러오기";
    bool pickOn = false, copyOn = false, treeOn = false;
    switch (mode) {
    case SubModeChildPick:
        pickOn = !selection;
        break;
    case SubModeMemo:
        pickOn = treeOn = true;
        break;
    case SubModeSummaryMemo:
        pickOn = selection;
        break;
    case SubModeSheet:
        treeOn = true;
        break;
    case SubModeBillPanel:
        treeOn = true;
        pickOn = copyOn = selection;
        break;
    case SubModeCodePanel:
        copyOn = selection;
        break;
    default:
        break;
    }
    const bool conditionOn =
        mode != SubModeChildPick && mode != SubModeMemo && mode != SubModeSheet;
    if (!summary) m.push_back({SubCmd::Add, "추 가", "F6", rowSelect});
    m.push_back({SubCmd::Pick, pick, mode == SubModeChildPick ? "Enter" : "Ctrl+Ins", pickOn});
    sep();
    if (!summary) {
        m.push_back({SubCmd::SelectByCondition, "조건선택", "Ctrl+A", conditionOn});
        sep();
    }
    if (mode != SubModeChildPick && mode != SubModeMemo && !summary)
        m.push_back({SubCmd::Copy, "복사하기", "F2", copyOn});
    if (!summary) m.push_back({SubCmd::Find, "찾기", "F4", true});
    m.push_back({SubCmd::ShowMemo, "산출근거 보기", "Ctrl+Q", true});
    if (!summary) sep();
    if (treeVisible) {
        m.push_back({SubCmd::Collapse, "내역접기", "Ctrl+Up", treeOn});
        m.push_back({SubCmd::Expand, "하위내역보기", "Ctrl+Down", treeOn});
        m.push_back({SubCmd::CollapseAll, "모든내역접기", "Alt+Up", treeOn});
        m.push_back({SubCmd::ExpandAll, "모든내역펼치기", "Alt+Down", treeOn});
        sep();
    }
    if (!summary) {
        m.push_back({SubCmd::PreviousWork, "이전작업전환", "Ctrl+Right", true});
        m.push_back({SubCmd::ChangeJob, "화면전환", "Ctrl+Left", true});
        sep();
        m.push_back({SubCmd::NextProject, "프로젝트 오른쪽 이동", "Tab", true});
        m.push_back({SubCmd::PrevProject, "프로젝트 왼쪽 이동", "Shift+Tab", true});
    }
    return m;
}

// ---- selection ----

std::string MakeSelectKey(int slot, int job, const std::string& code, int seq) {
    std::string k = std::to_string(slot % 10) + std::to_string(job % 10) + Pad12(code);
    if (seq >= 0) k += Seq5(seq);
    return k;
}

SelectVerdict SelectionVerdict(const SubWinState& s, bool listItem, const std::string& code,
                               int seq) {
    const int mode = s.SubCallMode;
    if (mode == SubModeSheet) return SelectVerdict::Refuse;
    const bool memo = mode == SubModeMemo || mode == SubModeSummaryMemo;
    if (listItem && (memo || mode == SubModeChildPick)) return SelectVerdict::Refuse;
    if (memo && s.SubStartKind == "M") return SelectVerdict::Refuse;
    if (memo && s.SubStartKind == "N" &&
        (TrimRight(code) != TrimRight(s.SubStartCode) || seq >= s.SubStartSeq))
        return SelectVerdict::RefuseWithMessage;
    return SelectVerdict::Toggle;
}

bool IsSelected(const std::string& key) {
    size_t at = 0;
    return SortedFind(key, at);
}

bool ToggleSelection(const std::string& key) {
    size_t at = 0;
    auto& order = SubSelectOrder;
    if (SortedFind(key, at)) {
        SubSelectList.items.erase(SubSelectList.items.begin() + long(at));
        order.erase(std::remove(order.begin(), order.end(), key), order.end());
        return false;
    }
    SubSelectList.items.insert(SubSelectList.items.begin() + long(at), key);
    SubSelectList.sorted = true;
    order.push_back(key);
    return true;
}

void AddKeysToSelection(const std::vector<std::string>& keys) {
    for (const std::string& k : keys)
        if (!IsSelected(k)) ToggleSelection(k);
}

void ClearSelection() {
    SubSelectList.items.clear();
    SubSelectOrder.clear();
}

// ---- the pick ----

bool PickedKeyOf(SubWinState& s, const PickRow& row) {
    if (Trim(row.mark).empty()) return false;
    const int job = s.SubCurJob;
    const bool treeRow = In(job, {ClassN, ClassH, ClassE, ClassJ});
    std::string key;
    if (s.SubTag != "S") {
        std::string code = row.code;
        if (treeRow && s.SubCallMode == SubModeSheet && row.mark == "FILE1")
            code = Pad12(row.code) + Seq5(row.seq);
        if (s.SubCallMode == SubModeChildPick && s.Jung() && job != ClassE) s.SubCurJob = ClassJlme;
        if (s.SubCallMode == SubModeSheet)
            key = code;
        else
            key =
                std::to_string(s.SubCurSlot % 10) + std::to_string(s.SubCurJob % 10) + Pad12(code);
    } else if (treeRow && job != ClassJ) {
        key = Trim(row.mark == "FILE1" ? row.child : row.code) + ".MLE";
    } else if (job == ClassM || job == ClassL) {
        key = Trim(row.code);
    } else if (job == ClassG || job == ClassF) {
        key = Trim(row.code) + ".MLE";
    }
    s.SubPickedKey = key;
    s.SubPicked = true;
    return true;
}

bool EnterTakesRow(const PickRow& row, const std::string& typed, bool movedByUser) {
    if (Trim(row.mark).empty()) return false;
    // With nothing typed there is no code of the user's own: the row shown
    // is the one meant.
    if (Trim(typed).empty()) return true;
    return movedByUser || Upper(Trim(row.code)) == Upper(Trim(typed));
}

std::string RowStartKey(const PickRow& row) {
    if (row.mark == "FILE1") return Pad12(row.code) + Seq5(row.seq);
    if (row.mark == "FILE2") return Pad12(row.code);
    return {};
}

} // namespace vyn
