#pragma once
// The project manager's whole-project commands that other runs carry out
// (deletion into the trash, packing and unpacking, the trash window, pack
// and reindex, purge, merge, check, import, export and the list print). The
// program fills the entries it has; an empty one makes the manager say
// "<command>: 준비 중인 기능입니다.".

#include <filesystem>
#include <functional>
#include <string>

#include "projects/projectadd.h"

namespace vyn {

// The manager's current node as a command sees it.
struct ManagerTarget {
    std::string code;     // trimmed project code (blank on a category)
    std::string category; // the node's category (its parent for a project)
    std::string des;      // first 40 bytes of F_DES
    std::filesystem::path folder;
    int level = 0; // TreeLevel of the node
};

// What the manager does after a command.
struct ManagerOutcome {
    bool changed = false;  // register, tree or folders changed: show them again
    bool release = false;  // the target's code leaves the slot strip
    std::string enterCode; // a new project to enter into the tree after the node
};

struct ManagerCommandPort {
    using Command = std::function<ManagerOutcome(const ManagerTarget&)>;
    Command deleteProject; // a project whose folder holds data
    Command packCopy, unpack, packInPlace, trash;
    Command packReindex, purge, merge, check, printList;
    std::function<void()> systemPackReindex;
    std::function<ManagerOutcome(const ManagerTarget&, ProjAddMode)> importData;
    std::function<ManagerOutcome(const ManagerTarget&, int kind)> exportData; // 0 조달청, 1 표준
};
ManagerCommandPort SetManagerCommandPort(ManagerCommandPort port);
const ManagerCommandPort& CurrentManagerCommandPort();

} // namespace vyn
