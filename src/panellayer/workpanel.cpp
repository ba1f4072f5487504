/*
 * One constant table ties each panel kind to its tag, job, grid kind and name; getters index it by
 * kind, reverse lookups scan it.
 */
#include "panellayer/workpanel.h"

namespace vyn {

namespace {

struct KindInfo {
    PanelKind kind;
    const char* tag;
    int job;
    int gridKind;
    const char* name;
};

// Rows must follow the enumerator order of PanelKind, since Info uses the enum value as index:
// LCode is 2 and reads the third row, job 4.
constexpr KindInfo Kinds[PanelKindCount] = {
    {PanelKind::Nae, "NAE", JobBill, 0, "내역서"},
    {PanelKind::MCode, "MCODE", JobMaterial, 3, "자재"},
    {PanelKind::LCode, "LCODE", JobLabour, 4, "노임"},
    {PanelKind::GCode, "GCODE", JobExpense, 5, "경비"},
    {PanelKind::QCode, "QCODE", JobQuantity, 6, "수량산출"},
};

const KindInfo& Info(PanelKind kind) {
    return Kinds[static_cast<int>(kind)];
}

} // namespace

const char* PanelKindTag(PanelKind kind) {
    return Info(kind).tag;
}

std::optional<PanelKind> PanelKindOfTag(std::string_view tag) {
    for (const KindInfo& k : Kinds)
        if (tag == k.tag) return k.kind;
    return std::nullopt;
}

std::optional<PanelKind> PanelKindOfJob(int job) {
    // Jobs 1 and 2 have no row in Kinds, so this range test must catch them before the scan; job 9
    // matches neither.
    if (job >= JobBill && job <= JobEquipment) return PanelKind::Nae;
    for (const KindInfo& k : Kinds)
        if (k.kind != PanelKind::Nae && k.job == job) return k.kind;
    return std::nullopt;
}

int PanelKindJob(PanelKind kind) {
    return Info(kind).job;
}

int PanelGridKind(PanelKind kind) {
    return Info(kind).gridKind;
}

const char* PanelKindName(PanelKind kind) {
    return Info(kind).name;
}

} // namespace vyn
