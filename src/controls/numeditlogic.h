#pragma once
// The number text of the numeric edits (see core/numeditlogic.h).
#include "core/numeditlogic.h"
