#pragma once
// Table helpers the price-database windows share: padded keys, quiet field
// reads and seeks, the catalogue tables of SYSCOM, key ranges and the
// stepping through update targets.

#include <string>
#include <string_view>

#include "core/codescheme.h"
#include "core/syscom.h"
#include "core/vyntable.h"

namespace vyn {

// `s` cut or blank-padded to `width`.
std::string PadKey(std::string_view s, size_t width = CodeWidth);
// Characters from `from` (0-based) on; "" past the end.
std::string MidText(const std::string& s, size_t from, size_t count = std::string::npos);
// A field of the current record; "" when the table is closed or lacks it.
std::string FieldText(TVynTable& t, std::string_view name);
// Seeks `key` exactly under `order`.
bool SeekOrder(TVynTable& t, int order, const std::string& key);
// Opens syscom/file; builds its tags when its index file is missing. A
// missing table: "<file>를 찾을 수 없습니다." and false.
bool OpenCatalogueTable(TVynTable& t, const std::string& syscom, const char* file, SyscomTable id);
// Limits `t` (order 1) to low..high and goes to the top; a range that holds
// nothing is lifted again.
void ScopeOrLift(TVynTable& t, const std::string& low, const std::string& high);

// Stepping through update targets: n > 0 shows target n; n == 0 steps by
// "PREV" or "NEXT" from `current`. Beyond the last target `next` goes off,
// below the first `prev` goes off and `current` becomes 1. The target to
// show, or 0 when nothing changes.
int StepTarget(int n, std::string_view direction, int count, int& current, bool& prev, bool& next);

} // namespace vyn
