/*
 * Converts between calendar dates, Julian day numbers and eight-digit text. DateFromYmd does the
 * range checks, and DateFromDToS only gathers digits and leaves the verdict to it. DToS goes back
 * through YmdFromDate, and 0 stands for the empty date in both directions.
 */
#include "xbase/value.h"

namespace vyn::xbase {

static bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

Date DateFromYmd(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
    int limit = days[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
    if (day > limit) return 0;
    // Julian day number of a proleptic Gregorian date.
    int a = (14 - month) / 12;
    // The year is counted from March, so a leap day falls at its end: January 2000 becomes month
    // 10 of 6799, and 2000-01-01 gives 2451545.
    int y = year + 4800 - a;
    int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

void YmdFromDate(Date d, int& year, int& month, int& day) {
    if (d <= 0) {
        year = month = day = 0;
        return;
    }
    int a = d + 32044;
    // Peels off whole centuries, then years, then March-based months; m / 10 is 1 for January and
    // February and moves them into the next year.
    int b = (4 * a + 3) / 146097;
    int c = a - 146097 * b / 4;
    int e = (4 * c + 3) / 1461;
    int f = c - 1461 * e / 4;
    int m = (5 * f + 2) / 153;
    day = f - (153 * m + 2) / 5 + 1;
    month = m + 3 - 12 * (m / 10);
    year = 100 * b + e - 4800 + m / 10;
}

Date DateFromDToS(std::string_view text) {
    // Text after the eighth byte is ignored.
    if (text.size() < 8) return 0;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        char c = text[static_cast<size_t>(i)];
        if (c < '0' || c > '9') return 0;
        v[i] = c - '0';
    }
    int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    int m = v[4] * 10 + v[5];
    int d = v[6] * 10 + v[7];
    return DateFromYmd(y, m, d);
}

void DToS(Date d, char out[8]) {
    int y, m, day;
    YmdFromDate(d, y, m, day);
    if (d <= 0 || y < 1 || y > 9999) {
        for (int i = 0; i < 8; ++i)
            out[i] = ' ';
        return;
    }
    out[0] = static_cast<char>('0' + y / 1000);
    out[1] = static_cast<char>('0' + y / 100 % 10);
    out[2] = static_cast<char>('0' + y / 10 % 10);
    out[3] = static_cast<char>('0' + y % 10);
    out[4] = static_cast<char>('0' + m / 10);
    out[5] = static_cast<char>('0' + m % 10);
    out[6] = static_cast<char>('0' + day / 10);
    out[7] = static_cast<char>('0' + day % 10);
}

} // namespace vyn::xbase
