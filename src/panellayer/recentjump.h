#pragma once
// A recent-positions entry read back as the jump it stands for.

#include <string>

namespace vyn {

struct RecentJump {
    int row = 1;     // columns 1-4 trimmed; 1 when not a number
    int job = 100;   // column 5; 100 (the current job) when not a digit
    int slot = 100;  // column 6; 100 (the current slot) when not a digit
    std::string key; // the code (columns 7-18), followed by the Seq right-aligned in 5
                     // when columns 19-23 are not blank
};

RecentJump ParseRecentEntry(const std::string& entry);

} // namespace vyn
