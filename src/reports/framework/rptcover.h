#pragma once
// The cover sheet of a set of reports (code RPTZ01): the report name in
// large type, the project name above it, a subtitle below it, at the foot
// the company name or a logo picture, optionally inside a border. Its texts,
// fonts and settings live in the RPTZ01 layout memo of RPTUSE.DBF:
// PAGESPACE top|0|left|0| (as typed, -50..50, 5 = no offset), PROJNAME,
// REPORTNAME, SUBNAME, COMNAME, PICLOC (logo path), PICTXT ("T" company
// name, "F" logo), ORIENTATION ("T" portrait), EDGLINE ("T" border) and
// FONT1..FONT4 (project name, report name, subtitle, company name).

#include <string>
#include <string_view>

namespace vyn::rpt {

class RptCanvas;

inline constexpr const char* kCoverCode = "RPTZ01";

struct TCoverSettings {
    int top = 5; // as typed; the page offset is (value - 5) x 20 (0.1 mm)
    int left = 5;
    bool border = false;
    bool portrait = true;
    bool companyText = true; // the company name, not the logo
    std::string logo;        // PICLOC
    std::string company;
    std::string subName;
    std::string reportName;
    std::string projName;
};

TCoverSettings ReadCoverSettings(std::string_view memo);
// Writes the settings into the memo's keys.
void WriteCoverSettings(const TCoverSettings& s, std::string& memo);
// Writes the settings into the memo and the memo into the RPTZ01 record of
// RPTUSE.DBF in `workDir` (added when missing); false when it cannot be
// written (`fault`, when given, then holds the file that failed and why).
bool StoreCoverLayout(const std::string& workDir, const TCoverSettings& s, std::string& memo,
                      std::string* fault = nullptr);

// The memo of `code` from RPTUSE.DBF in `workDir`; false, quietly, when the
// catalogue or the record is missing (the window then starts empty).
bool ReadStoredRptMemo(const std::string& workDir, const std::string& code, std::string& memo);

// Gives FONT1..FONT4 that the memo lacks a face and size of their own (the
// program delivers no cover layout, so a first cover starts from these).
void FillMissingCoverFonts(std::string& memo);

// "BMP" or "JPG" for a logo the cover can print: the part of the file name
// after its first "." upper-cased (so "MY.CO.JPG" gives "CO.JPG").
std::string CoverLogoKind(std::string_view path);
bool IsCoverLogoAccepted(std::string_view path);

// The paper of the cover in 0.1 mm.
int CoverPaperWidth(const TCoverSettings& s);
int CoverPaperHeight(const TCoverSettings& s);

// Paints the cover on a canvas whose origin is the paper's top-left corner.
// The logo's size in pixels (read by the caller) is drawn as 0.1 mm each.
// The border's right and bottom sides stay 6 mm inside the paper, and every
// text inside the border: a project name too wide for its line goes on over
// lines above it; the other texts are narrowed.
void DrawCoverPage(RptCanvas& canvas, std::string_view memo, const TCoverSettings& s, int logoWidth,
                   int logoHeight);

} // namespace vyn::rpt
