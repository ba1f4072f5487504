#pragma once
// The unit-price switch ("단가전환"): one unit-price column of the selected
// codes copied onto another, or cleared to 0. Material rows switch F_MA*,
// labour rows F_LA*, expense rows each ticked part of F_MA*, F_LA*, F_EQ*;
// on the equipment-cost base data (JLME) only the expense part.

#include <string>

#include "core/projservices.h"

namespace vyn {

class TProjInfo;

class PriceSwitch {
public:
    // kind "MA", "LA" or "EQ"; jlme: the caller is the equipment-cost base
    // data. Always true.
    bool InitPriceSwitch(TProjInfo& project, const KeyList& keys, const std::string& kind,
                         bool jlme, const std::string& heading);

    // JLME for the base data, else MCODE ("MA"), LCODE ("LA"), GCODE.
    int TableIndex() const;
    const std::string& Heading() const { return heading_; }
    const std::string& Kind() const { return kind_; }

    // The three boxes as the dialog starts: ticked and enabled.
    struct Boxes {
        bool ma = false, la = false, eq = false;
        bool maEnabled = false, laEnabled = false, eqEnabled = false;
    };
    Boxes InitialBoxes() const;

    // Source 0..2 a column, 3 "Clear(0) "; target 0..2.
    enum class Result { Cancelled, Refused, Done };
    // Asks "진행하시겠습니까?" (OK/Cancel: Cancel changes nothing); for "EQ"
    // with no part ticked warns and changes nothing; otherwise writes every
    // key found (others passed over) and sets the done flag.
    Result Run(int source, int target, bool ma, bool la, bool eq);
    bool Done() const { return done_; }

    // Rows that could not be written in the last run.
    int Failed() const { return failed_; }

private:
    TProjInfo* project_ = nullptr;
    KeyList keys_;
    std::string kind_;
    bool jlme_ = false;
    std::string heading_;
    bool done_ = false;
    int failed_ = 0;
};

// Items of the two radio groups.
inline constexpr const char* PriceSwitchSourceItems[] = {"단   가 1", "단   가 2", "단   가 3",
                                                         "Clear(0) "};
inline constexpr const char* PriceSwitchTargetItems[] = {"단   가 1", "단   가 2", "단   가 3"};

} // namespace vyn
