#pragma once
// The cost summary builder's template sheet (SYSCOM\Jib.Dbf) as shipped:
// its fields and rows.

#include "core/catalog.h"

namespace vyn {

TableDef JibTemplateDefinition();

} // namespace vyn
