#pragma once
// The preview's rules without its window: zoom steps and the print range
// with its start number.

#include <string>

namespace vyn::rpt {

inline constexpr int kPreviewZoomMax = 250;
inline constexpr int kPreviewZoomOutOff = 70; // the zoom-out button is off here
inline constexpr int kPreviewZoomWidth = 80;
// 80 page units per inch.
inline constexpr double kPreviewUnitsPerInch = 80.0;

int PreviewZoomIn(int zoom);        // +10 up to 250
int PreviewZoomOut(int zoom);       // -10 while at least 60
int PreviewZoomFit(bool landscape); // 70 landscape, 50 portrait
bool PreviewCanZoomIn(int zoom);    // not at 250
bool PreviewCanZoomOut(int zoom);   // not at 70

// The print range edits: start and end clamped to the report's pages; the
// start number follows the start until the user sets it.
struct PreviewRange {
    int firstPage = 1;
    int lastPage = 1;
    int start = 1;
    int end = 9999;
    int startNumber = 1;
    int copies = 1;

    void SetPages(int first, int last);
    void SetStart(int value);
    void SetEnd(int value);
    // True when the range can print; an end below the start shows the
    // message and takes the start (false).
    bool CheckForPrint();
};

// Which navigation buttons are on for page n: first, prior, next, last.
struct PreviewNav {
    bool first = false, prior = false, next = false, last = false;
};
PreviewNav PreviewNavFor(int page, int firstPage, int lastPage);

} // namespace vyn::rpt
