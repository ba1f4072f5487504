#include "reports/framework/rptpreviewrules.h"

#include <algorithm>

#include "platform/msgbox.h"

namespace vyn::rpt {

int PreviewZoomIn(int zoom) {
    return zoom == kPreviewZoomMax ? zoom : zoom + 10;
}
int PreviewZoomOut(int zoom) {
    return zoom >= 60 ? zoom - 10 : zoom;
}
int PreviewZoomFit(bool landscape) {
    return landscape ? 70 : 50;
}
bool PreviewCanZoomIn(int zoom) {
    return zoom != kPreviewZoomMax;
}
bool PreviewCanZoomOut(int zoom) {
    return zoom != kPreviewZoomOutOff;
}

void PreviewRange::SetPages(int first, int last) {
    firstPage = first;
    lastPage = std::max(first, last);
    start = firstPage;
    end = lastPage;
    startNumber = start;
}

void PreviewRange::SetStart(int value) {
    start = std::clamp(value, firstPage, lastPage);
    startNumber = start;
    if (end < start) end = start;
}

void PreviewRange::SetEnd(int value) {
    end = std::clamp(value, firstPage, lastPage);
}

bool PreviewRange::CheckForPrint() {
    if (end < start) {
        ShowMessage(MsgKind::Warning, "인쇄시작Page가 인쇄종료Page보다\r작아야만 합니다.");
        end = start;
        return false;
    }
    return true;
}

PreviewNav PreviewNavFor(int page, int firstPage, int lastPage) {
    PreviewNav n;
    if (lastPage <= firstPage) return n;
    n.first = n.prior = page != firstPage;
    n.next = n.last = page != lastPage;
    return n;
}

} // namespace vyn::rpt
