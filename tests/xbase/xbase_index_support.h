#pragma once
// Shared by the index tests: the fixture folder and its facts files.

#include "support/testutil.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vyntest {

inline std::filesystem::path XbaseFixtures() {
    return FixtureDir("VYN_XBASE_FIXTURES", "xbase");
}

struct TagFacts {
    std::string name;
    std::string line; // the whole "tag" line
    std::vector<uint32_t> order;
};

// The tags of a facts file in file order, with their record orders.
inline std::vector<TagFacts> ReadTagFacts(const std::filesystem::path& facts) {
    std::vector<TagFacts> tags;
    std::ifstream in(facts);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string word;
        ls >> word;
        if (word == "tag") {
            TagFacts t;
            ls >> t.name;
            t.line = line;
            tags.push_back(t);
        } else if (word == "order" && !tags.empty()) {
            uint32_t r;
            while (ls >> r)
                tags.back().order.push_back(r);
        }
    }
    return tags;
}

} // namespace vyntest
