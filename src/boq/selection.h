#pragma once
// Moved to the work-panel layer; this name stays for the code that still uses it.
#include "panellayer/selection.h"
