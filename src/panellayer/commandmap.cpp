/*
 * Builds the single table of the program's commands and answers lookups in it by control name or
 * by handler name. Small helpers turn each line of the list into a row for one kind of place
 * (menu, tool strip, tab page, popup, memo bar); Build collects the rows and then sets the flags
 * the helpers have no argument for. Handlers and targets are plain text here, and nothing in this
 * code runs a command. The table is built at the first lookup and never changed afterwards, which
 * the lookups rely on, since they hand out pointers into it.
 */
#include "panellayer/commandmap.h"

namespace vyn {

namespace {

using P = CommandPlace;
using G = CommandGuard;

// A main-menu row. A submenu is written as a path with a slash, as in "데이타베이스/노임 DB", and {}
// stands for no shortcut or no target. The hint comes last in the call, though it sits before the
// name in the row, so that it can be left out; only the exit command gives one. Nearly all
// arguments are string views, so two of them swapped still compile: check the order against this
// signature when adding a row.
CommandRow M(std::string_view menu, std::string_view caption, std::string_view shortcut,
             std::string_view name, std::string_view handler, G guard, std::string_view target,
             std::string_view hint = {}) {
    return {P::Menu, menu, caption, shortcut, hint, name, handler, guard, target, {}};
}

// A tool-strip button. It has no shortcut of its own: the key is only mentioned in the hint, while
// the shortcut field is filled in the menu row. F6, for example, is the shortcut of C_Mni_EditAdd
// and mere text in "추가(F6)" of C_Sbt_Add. When a key changes, the menu row and the hints that name
// it have to be changed together.
CommandRow T(std::string_view caption, std::string_view hint, std::string_view name,
             std::string_view handler, G guard, std::string_view target) {
    return {P::ToolStrip, {}, caption, {}, hint, name, handler, guard, target, {}};
}

// A button on one work-kind tab page; the page number goes into the row's last field, which the
// other helpers leave empty. Here the target comes before the guard, the reverse of the other
// helpers, because the guard defaults to G::W. A row with another guard and no target must
// therefore write the empty target out, as SpeedButton20 does with {}, G::Special. As on the tool
// strip, keys such as Ctrl+Y stand only in the hint.
CommandRow Tab(int page, std::string_view caption, std::string_view hint, std::string_view name,
               std::string_view handler, std::string_view target, G guard = G::W) {
    return {P::TabPage, {}, caption, {}, hint, name, handler, guard, target, {page}};
}

// A popup-menu row. The place is an argument because three popups share this helper. Popup rows
// repeat shortcuts of the main menu: F3 stands in C_Mni_ToolCalc, C_Pmi_Calc and C_Pmi_QCalc, so a
// shortcut alone does not identify a row.
CommandRow Pop(P place, std::string_view caption, std::string_view shortcut, std::string_view name,
               std::string_view handler, G guard, std::string_view target) {
    return {place, {}, caption, shortcut, {}, name, handler, guard, target, {}};
}

// A button of the memo-editor bar. These rows carry neither guard nor target, so the handler name
// is all that ties them to an action. Their hints name keys that other rows also use, such as F3
// and F4.
CommandRow Bar(std::string_view caption, std::string_view hint, std::string_view name,
               std::string_view handler) {
    return {P::MemoBar, {}, caption, {}, hint, name, handler, G::None, {}, {}};
}

// Rows keep the order in which they are written, and the lookups walk them in that order. The two
// hidden tab buttons are added after the loop and so come last.
std::vector<CommandRow> Build() {
    // One row per control, not per action. Deleting has two: C_Mni_EditDel with guard W and
    // C_Sbt_Del with guard P, both with the target "DeleteRecord", so a guard belongs to its row
    // and cannot be derived from the target. A button found on several tab pages likewise has a
    // row and a name for each: the code change stands there seven times, six with
    // C_Sbt_ECodeChgClick and the one of page 5 with C_Sbt_EqCodeChgClick. Give a new row a name
    // of its own, as FindCommand stops at the first match.
    std::vector<CommandRow> t = {
        // ---- main menu ----
        M("화일", "프로젝트 관리", "Alt+P", "C_Mni_MngProj", "C_Mni_MngProjClick", G::None, {}),
        M("화일", "보고서 작성", "Ctrl+P", "C_Mni_MngReport", "C_Mni_MngReportClick", G::P, {}),
        M("화일", "원가계산(DOD)", {}, "C_Mni_Wonga", "C_Mni_WongaClick", G::None, {}),
        M("화일", "전산내역입찰(DAD)", {}, "C_Mni_Bid", "C_Mni_BidClick", G::None, {}),
        M("화일", "E&xit", "Alt+X", "C_Mni_MngExit", "C_Mni_MngExitClick", G::None, {},
          "Exit the application"),
        M("편집", "추    가 ", "F6", "C_Mni_EditAdd", "C_Mni_EditAddClick", G::W, "AddRecord"),
        M("편집", "수    정", "F7", "C_Mni_EditMod", "C_Mni_EditModClick", G::W, "EditRecord"),
        M("편집", "삭    제", "Ctrl+D", "C_Mni_EditDel", "C_Mni_EditDelClick", G::W,
          "DeleteRecord"),
        M("편집", "조건선택...", "Ctrl+A", "C_Mni_EditAllSelect", "C_Mni_EditAllSelectClick", G::W,
          "SelectByCondition"),
        M("편집", "복    사", "Ctrl+C", "C_Mni_EditCopy", "C_Mni_EditCopyClick", G::W,
          "CopySelection"),
        M("편집", "붙여넣기", "Ctrl+V", "C_Mni_EditPaste", "C_Mni_EditPasteClick", G::W,
          "PasteSelection"),
        M("편집", "찾기...", "F4", "C_Mni_EditFind", "C_Mni_EditFindClick", G::W, "FindCode"),
        M("편집", "컬럼이동바꾸기", "Ctrl+F7", "C_Mni_EditMoveCol", "C_Sbt_MoveColClick", G::None,
          {}),
        M("편집", "내역접기", "Ctrl+Up", "C_Mni_EditMokView", "C_Mni_EditMokViewClick", G::W,
          "CollapseItem"),
        M("편집", "하위내역보기", "Ctrl+Down", "C_Mni_EditNaeView", "C_Mni_EditNaeViewClick", G::W,
          "ExpandItem"),
        M("편집", "모든내역접기", "Alt+Up", "C_Mni_EditAllMokView", "C_Mni_EditAllMokViewClick",
          G::W, "CollapseAll"),
        M("편집", "모든내역펼치기", "Alt+Down", "C_Mni_EditAllNaeView", "C_Mni_EditAllNaeViewClick",
          G::W, "ExpandAll"),
        M("기능", "보조화면 호출", "Ctrl+Tab", "C_Mni_ToolSubWin", "C_Mni_ToolSubWinClick", G::P,
          "CallSubWin"),
        M("기능", "매크로...", "Ctrl+O", "C_Mni_ToolMacro", "C_Mni_ToolMacroClick", G::P,
          "RunMacro"),
        M("기능", "Refresh", "Ctrl+S", "C_Mni_ToolRefresh", "C_Mni_ToolRefreshClick", G::P,
          "Refresh"),
        M("기능", "이전작업전환...", "Ctrl+Right", "C_Mni_ToolHistory", "C_Mni_ToolHistoryClick",
          G::P, "ShowHistory"),
        M("기능", "화면전환...", "Ctrl+Left", "C_Mni_ToolJobCh", "C_Mni_ToolJobChClick", G::P,
          "SelectJob"),
        M("기능", "비교모드 전환", {}, "C_Mni_ToolBigo", "C_Sbt_RelClick", G::None, {}),
        M("기능", "계  산", "F3", "C_Mni_ToolCalc", "C_Mni_ToolCalcClick", G::Special, {}),
        M("기능", "전체금액/수량 계산...", "Ctrl+F3", "C_Mni_ToolProjCalc",
          "C_Mni_ToolProjCalcClick", G::Special, {}),
        M("기능", "소요자원(BOR)계산", {}, "C_Mni_ToolBOR", "BOR1Click", G::P, "CalculateBor"),
        M("기능", "소요공종(BOW)계산", {}, "C_Mni_ToolBow", "BOW1Click", G::W, "CalculateBow"),
        M("기능", "금액 계상(Where)...", {}, "C_Mni_Where", "C_Mni_WhereClick", G::P,
          "PostLumpSum"),
        M("기능", "간이인쇄", {}, "C_Mni_MPrint", "C_Mni_MPrintClick", G::W, "PrintItems"),
        M("보기", "데이타 정렬", "Alt+S", "C_ViewSort", "C_Sbt_SortClick", G::P, "ShowSort"),
        M("보기", "부모코드찾기", "Alt+L", "C_ViewUseList", "C_ViewUseListClick", G::P,
          "ShowUseList"),
        M("보기", "소요자원(BOR) 데이타", "Alt+R", "C_Mni_ViewBor", "C_Mni_ViewBorClick", G::P, {}),
        M("보기", "소요공종(BOW)데이타", "Alt+W", "C_Mni_ViewBow", "C_Mni_ViewBowClick", G::P, {}),
        M("보기", "에러리스트", "Ctrl+E", "C_Mni_ViewError", "C_Mni_ViewErrorClick", G::None, {}),
        M("보기", "G(Lump-Sum) 리스트", {}, "GLumpSum1", "GLumpSum1Click", G::None, {}),
        M("보기", "프로젝트 표시", {}, "C_Mni_VwProjBar", "C_Mni_VwProjBarClick", G::None, {}),
        M("보기", "단축 아이콘", {}, "C_Mni_VwToolBar", "C_Mni_VwToolBarClick", G::None, {}),
        M("보기", "작업메뉴 표시", {}, "C_Mni_VwTabSheet", "C_Mni_VwTabSheetClick", G::None, {}),
        M("보기", "프로젝트 트리", {}, "C_Mni_TreeView", "C_Mni_TreeViewClick", G::None, {}),
        M("보기", "상 태 바", {}, "C_Mni_ViewStatus", "C_Mni_ViewStatusClick", G::None, {}),
        M("프로젝트", "프로젝트 정보...", "Ctrl+I", "C_Mni_Projinfo", "C_Mni_ProjinfoClick", G::P,
          {}),
        M("프로젝트", "중기사용료 산출기초...", {}, "C_Mni_ProjJung", "C_Mni_ProjJungClick", G::P,
          {}),
        M("프로젝트", "프로젝트 전역변수", {}, "C_Mni_ProjSanVar", "C_Mni_ProjSanVarClick", G::P,
          {}),
        M("프로젝트", "프로젝트 오른쪽 이동", "Tab", "C_Mni_ProjRightMove",
          "C_Mni_ProjRightMoveClick", G::Special, {}),
        M("프로젝트", "프로젝트 왼쪽 이동", "Shift+Tab", "C_Mni_ProjLefttMove",
          "C_Mni_ProjLefttMoveClick", G::Special, {}),
        M("프로젝트", "프로젝트 Pack/Reindex", "F9", "C_Mni_ProjPack", "C_Mni_ProjPackClick", G::P,
          {}),
        M("프로젝트", "시스템 화일 Pack/Reindex", "Ctrl+F9", "C_Mni_ProjSysPack",
          "C_Mni_ProjSysPackClick", G::None, {}),
        M("데이타베이스/노임 DB", "노임DB 등록", {}, "C_Mni_DbLaInfo", "C_Mni_DbLaInfoClick",
          G::None, {}),
        M("데이타베이스/노임 DB", "사용자 노임DB 편집", {}, "C_Mni_DbLaUser", "C_Mni_DbLaUserClick",
          G::None, {}),
        M("데이타베이스/자재 DB", "자재DB 등록", {}, "C_Mni_DbMaInfo", "C_Mni_DbMaInfoClick",
          G::None, {}),
        M("데이타베이스/자재 DB", "사용자 자재DB 편집", {}, "C_Mni_DbMaUser", "C_Mni_DbMaUserClick",
          G::None, {}),
        M("기타", "공식편집", {}, "C_Mni_gitaGongsik", "C_Mni_gitaGongsikClick", G::None, {}),
        M("기타", "특수문자 삽입...", "Alt+Q", "C_Mni_GitaMunja", "C_Mni_GitaMunjaClick", G::None,
          {}),
        M("기타", "환경 설정...", {}, "C_Mni_GitaConfig", "C_Mni_GitaConfigClick", G::None, {}),
        M("도움말", "도움말", {}, "C_Mni_HelpWord", "C_Mni_HelpWordClick", G::None, {}),
        M("도움말", "VYN에 관하여...", {}, "C_Mni_HelpAbout", "C_Mni_HelpAboutClick", G::None, {}),
        M("도움말", "VYN Direct", {}, "VYNDirect1", "VYNDirect1Click", G::None, {}),
        M("도움말", "WWW 기술지원", {}, "C_Mni_www", "C_Mni_wwwClick", G::None, {}),

        // ---- tool strip ----
        T("추가", "추가(F6)", "C_Sbt_Add", "C_Sbt_AddClick", G::P, "AddRecord"),
        T("수정", "수정(F7)", "C_Sbt_Mod", "C_Sbt_ModClick", G::P, "EditRecord"),
        T("삭제", "삭제(Ctrl+D)", "C_Sbt_Del", "C_Sbt_DelClick", G::P, "DeleteRecord"),
        T("비교모드", "비교모드", "C_Sbt_Rel", "C_Sbt_RelClick", G::None, {}),
        T("비교해제", "비교모드 전환", "C_Sbt_NotRel", "C_Sbt_RelClick", G::None, {}),
        T("컬럼이동 →", "수정시 컬럼이동 방향(Ctrl+F7)", "C_Sbt_MoveCol", "C_Sbt_MoveColClick",
          G::None, {}),
        T("행이동 ↓", "수정시 컬럼이동 방향(Ctrl+F7)", "C_Sbt_MoveRow", "C_Sbt_MoveColClick",
          G::None, {}),
        T("종료", " 종료(Alt+X)", "SpeedButton5", "SpeedButton5Click", G::None, {}),
        T("이전작업", "이전작업전환(Ctrl+Right)", "C_SpB_History", "C_SpB_HistoryClick", G::P,
          "ShowHistory"),
        T("찾기", "찾기(F4)", "C_SpB_Filter", "C_SpB_FilterClick", G::P, "FindCode"),
        T("매크로", "매크로(Ctrl+O)", "C_Sbt_Macro", "C_Sbt_MacroClick", G::P, "RunMacro"),
        T("환경설정", "환경설정", "C_Sbt_Dsplay", "SetSCreenSet", G::None, {}),
        T("Refresh", "Refresh(Ctrl+S)", "C_SpB_ReFresh", "C_SpB_ReFreshClick", G::Special, {}),
        T("보고서", "보고서작성(Ctrl+P)", "C_Sbt_Report", "C_Mni_MngReportClick", G::P, {}),
        T("정렬", "데이타 정렬보기(Alt+S)", "C_Sbt_Sort", "C_Sbt_SortClick", G::P, "ShowSort"),
        T("부모코드", "부모코드찾기(Alt+L)", "C_Sbt_UseList", "C_Sbt_UseListClick", G::P,
          "ShowUseList"),
        T("Pack", "프로젝트 Pack/Reindex (F9)", "C_Sbt_Pack", "C_Mni_ProjPackClick", G::P, {}),
        T("계산", "계산(F3) / 전체계산(Ctrl+F3)", "C_Sbt_Calculate", "C_Sbt_CalculateClick", G::P,
          {}),
        T("보조화면", "보조화면호출(Ctrl+Tab)", "C_Sbt_SubWin", "C_Mni_ToolSubWinClick", G::P,
          "CallSubWin"),

        // ---- buttons of the work-kind tab pages (jobs 0..6) ----
        Tab(0, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_NCodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(1, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_HCodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(2, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_ECodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(3, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_MaCodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(4, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_LaCodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(5, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_EqCodeChg", "C_Sbt_EqCodeChgClick",
            "ChangeCode"),
        Tab(6, "코드변경", "일괄 코드변경 (Ctrl+Y)", "C_Sbt_QCodeChg", "C_Sbt_ECodeChgClick",
            "ChangeCode"),
        Tab(0, "Seq재배열", "Seq 재배열(Ctrl+N)", "C_Sbt_NaeSeqSort", "C_Sbt_NaeSeqSortClick",
            "RenumberSeq"),
        Tab(1, "Seq재배열", "Seq 재배열(Ctrl+N)", "C_Sbt_IlSeqSort", "C_Sbt_NaeSeqSortClick",
            "RenumberSeq"),
        Tab(2, "Seq재배열", "Seq 재배열(Ctrl+N)", "C_Sbt_JSeqSort", "C_Sbt_NaeSeqSortClick",
            "RenumberSeq"),
        Tab(0, "하위코드복사", "하위코드 복사(Ctrl+F2)", "C_Sbt_NaeSubCopy",
            "C_Sbt_NaeSubCopyClick", "CopyChildLines"),
        Tab(1, "하위코드복사", "하위코드 복사(Ctrl+F2)", "C_Sbt_IlSubCopy", "C_Sbt_NaeSubCopyClick",
            "CopyChildLines"),
        Tab(2, "하위코드복사", "하위코드 복사(Ctrl+F2)", "C_Sbt_JSubCopy", "C_Sbt_NaeSubCopyClick",
            "CopyChildLines"),
        Tab(6, "하위코드복사", "하위코드 복사(Ctrl+F2)", "C_Sbt_QSubCopy", "C_Sbt_NaeSubCopyClick",
            "CopyChildLines"),
        Tab(0, "하위코드대치", "내역:하위코드대치(Ctrl+R)", "C_Sbt_NaeSubReplace",
            "C_Sbt_NaeSubReplaceClick", "ReplaceSubCode"),
        Tab(1, "하위코드대치", "하위코드대치", "C_Sbt_IlSubReplace", "C_Sbt_NaeSubReplaceClick",
            "ReplaceSubCode"),
        Tab(2, "하위코드대치", "내역:하위코드대치(Ctrl+R)", "C_Sbt_JSubReplace",
            "C_Sbt_NaeSubReplaceClick", "ReplaceSubCode"),
        Tab(0, "자신의복제", "자신의 복제(F2)", "C_Sbt_NSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(1, "자신의복제", "자신의 복제(F2)", "C_Sbt_IlSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(2, "자신의복제", "자신의 복제(F2)", "C_Sbt_ESCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(3, "자신의복제", "자신의 복제(F2)", "C_Sbt_MSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(4, "자신의복제", "자신의 복제(F2)", "C_Sbt_LSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(5, "자신의복제", "자신의 복제(F2)", "C_Sbt_GSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(6, "자신의복제", "자신의 복제(F2)", "C_Sbt_QSCopy", "C_Sbt_ESCopyClick", "SelfCopy"),
        Tab(0, "총괄집계장", {}, "SpeedButton20", "SpeedButton20Click", {}, G::Special),
        Tab(0, "일괄갱신", "일괄갱신(Ctrl+U)", "C_Sbt_NaeIlUpdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(1, "일괄갱신", "일괄갱신(Ctrl+U)", "C_Sbt_ILUpdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(2, "일괄갱신", "일괄갱신(Ctrl+U)", "c_sbt_jilupdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(3, "일괄갱신", "일괄갱신(Ctrl+U)", "C_Sbt_MaIlUpdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(4, "일괄갱신", "일괄갱신(Ctrl+U)", "C_Sbt_LaIlUpdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(5, "일괄갱신", "일괄갱신(Ctrl+U)", "C_Sbt_EqIlUpdate", "C_Sbt_EqIlUpdateClick",
            "BulkUpdate"),
        Tab(6, "일괄갱신", "일괄갱신(Ctrl+U)", "c_sbt_qilupdate", "C_Sbt_MaIlUpdateClick",
            "BulkUpdate"),
        Tab(3, "자재조서", "자재조서(물가지별 편집) (Ctrl+K)", "C_Sbt_MaBook", "C_Sbt_MaBookClick",
            "ShowMaterialBook"),
        Tab(3, "DB호출", "DB 호출(Ctrl+B)", "C_Sbt_MaDbCall", "C_Sbt_MaDbCallClick", "CallPriceDb"),
        Tab(4, "DB호출", "DB 호출(Ctrl+B)", "C_Sbt_LaDbCall", "C_Sbt_LaDbCallClick", "CallPriceDb"),
        Tab(3, "단가복사", {}, "C_Spt_DanCopyMA", "C_Spt_DanCopyMAClick", "CopyUnitPrice"),
        Tab(4, "단가복사", {}, "C_Spt_DanCopyLA", "C_Spt_DanCopyMAClick", "CopyUnitPrice"),
        Tab(5, "단가복사", {}, "C_Spt_DanCopyEQ", "C_Spt_DanCopyMAClick", "CopyUnitPrice"),
        Tab(5, "시설자재코드호출", {}, "C_Sbt_SIDbCall", "C_Sbt_SIDbCallClick", "CallPriceDb"),
        Tab(2, "중기기초자료", "중기사용료 자재/노임/경비", "SpeedButton8", "SpeedButton8Click", {},
            G::Special),

        // ---- calculation popups ----
        Pop(P::CalcPopup, "계산", "F3", "C_Pmi_Calc", "C_Pmi_CalcClick", G::P, "Calculate"),
        Pop(P::CalcPopup, "전체금액계산...", "Ctrl+F3", "C_PMi_ProjCalc", "C_PMi_ProjCalcClick",
            G::P, "CalculateProject"),
        Pop(P::CalcPopup, "BOR(소요자원)  계산", {}, "C_Pmi_BOR", "BOR1Click", G::P,
            "CalculateBor"),
        Pop(P::CalcPopup, "BOW(소요공종) 계산", {}, "C_Pmi_BOW", "BOW1Click", G::W, "CalculateBow"),
        Pop(P::QCodePopup, "계 산", "F3", "C_Pmi_QCalc", "C_Pmi_QCalcClick", G::W, "Calculate"),
        Pop(P::QCodePopup, "전체수량산출계산", "Ctrl+F3", "C_Pmi_QProjCalc", "C_Pmi_QProjCalcClick",
            G::W, "CalculateProject"),
        Pop(P::PrjMovePopup, "오른쪽으로 이동", {}, "N10", "N10Click", G::None, {}),
        Pop(P::PrjMovePopup, "왼쪽으로 이동", {}, "N12", "N12Click", G::None, {}),
        Pop(P::PrjMovePopup, "위로 이동", {}, "N13", "N13Click", G::None, {}),

        // ---- memo-editor bar ----
        Bar("산출근거 닫기", "산출근거 닫기", "C_Sbt_SanExit", "C_Sbt_SanExitClick"),
        Bar("인쇄", "산출근거 간이 인쇄보고서작성(Ctrl+P)", "C_Sbt_SanPrint",
            "C_Sbt_SanPrintClick"),
        Bar("저장", "산출근거 저장하기(Ctrl+F4)", "C_Sbt_SanSave", "C_Sbt_SanSaveClick"),
        Bar("찾기", "찾기(F4)", "C_Sbt_SanFind", "C_Sbt_SanFindClick"),
        Bar("Font조정", "Font조정", "c_sbt_SanFont", "c_sbt_SanFontClick"),
        Bar("계산", "산출근거 계산(F3)", "C_Sbt_SanCalc", "C_Sbt_SanCalcClick"),
        Bar("보조화면호출", "보조화면호출(Ctrl+Tab)", "C_Sbt_SanCodeCall",
            "C_Sbt_SanCodeCallClick"),
        Bar("코드조회및수정", "코드조회및 수정(F2)", "C_Sbt_SanQuery", "C_Sbt_SanQueryClick"),
        Bar("파일로 저장", "파일로 저장(Ctrl+F9)", "C_Sbt_SanFileSave", "C_Sbt_SanFileSaveClick"),
        Bar("파일불러오기", "파일불러오기(Ctrl+F5)", "C_Sbt_SanFileLoad", "C_Sbt_SanFileLoadClick"),
        Bar("화면변경", "작업화면 변경(Ctrl+L)", "C_Sbt_SanChgScreen", "C_Sbt_SanChgScreenClick"),
        Bar("선그리기", "선그리기 모드(Alt+D)", "C_Sbt_SanDraw", "C_Sbt_SanDrawClick"),
        Bar("텍스트", "선그리기모드해제(ESC)", "C_Sbt_SanText", "C_Sbt_SanTextClick"),
    };
    // Hidden controls and view switches with a check mark.
    for (CommandRow& r : t) {
        // The row stays in the table and both lookups still return it, so whoever builds a menu
        // from the rows has to look at `hidden`. The loop runs over references; with copies the
        // flags would be lost.
        if (r.name == "VYNDirect1") r.hidden = true;
        // Five entries of the "보기" menu that switch a part of the window on and off. The flag says
        // only that the entry can carry a check mark; whether it is checked is not recorded here.
        // The names are compared exactly, so renaming a control in the list above without doing so
        // here drops its flag without any error.
        if (r.name == "C_Mni_ViewStatus" || r.name == "C_Mni_VwProjBar" ||
            r.name == "C_Mni_VwToolBar" || r.name == "C_Mni_VwTabSheet" ||
            r.name == "C_Mni_TreeView")
            r.checkable = true;
    }
    // Made apart from the list because Tab has no argument for `hidden`. It shares its caption and
    // target with C_Sbt_SIDbCall on page 5 but sits on page 2 under its own name and handler, and
    // takes the default guard W.
    CommandRow siHidden =
        Tab(2, "시설자재코드호출", {}, "SpeedButton2", "SpeedButton2Click", "CallPriceDb");
    // Has to be set before push_back, which stores a copy: a change to the local row afterwards
    // would not reach the table.
    siHidden.hidden = true;
    // Appending can move the rows to new storage, so it must not happen inside the loop above,
    // whose references and iterators would become invalid.
    t.push_back(siHidden);
    // The guard is written out because leaving it off would give W; the empty pair before it
    // stands for no target.
    CommandRow landscape = Tab(6, "조경", {}, "C_Sbt_calcQty", "C_Sbt_calcQtyClick", {}, G::None);
    landscape.hidden = true;
    t.push_back(landscape);
    return t;
}

} // namespace

// Built on the first call, so code that runs during static initialisation can use it as well. The
// language runs Build once even if several threads arrive together. The vector is const and lives
// until the program ends, which keeps row addresses valid; making it changeable would break every
// pointer handed out by the lookups below.
const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> table = Build();
    return table;
}

// Looks from the top for the row of one control and gives null when there is none, so the result
// must be tested before use. Upper and lower case count: the table holds "C_Sbt_MaIlUpdate" but
// also "c_sbt_jilupdate", and each is found only in exactly that spelling. Hidden rows are found
// too.
const CommandRow* FindCommand(std::string_view name) {
    // Must stay a reference: the address returned has to be that of the row in the table, not of a
    // loop variable that ends with the loop.
    for (const CommandRow& r : CommandTable())
        if (r.name == name) return &r;
    return nullptr;
}

// Gives a list because controls share handlers: "C_Sbt_MoveColClick" yields three rows, the menu
// entry C_Mni_EditMoveCol and the strip buttons C_Sbt_MoveCol and C_Sbt_MoveRow, in table order.
// Their guards can differ in general, so take the guard from the row of the control actually used.
// An unknown handler gives an empty list, not an error.
std::vector<const CommandRow*> CommandsOfHandler(std::string_view handler) {
    // The pointers refer to rows owned by the table; the caller may keep them but must not delete
    // them.
    std::vector<const CommandRow*> rows;
    for (const CommandRow& r : CommandTable())
        if (r.handler == handler) rows.push_back(&r);
    return rows;
}

} // namespace vyn
