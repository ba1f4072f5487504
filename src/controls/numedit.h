#pragma once
// The numeric edits live with the core windows that use them (the
// print-copies dialog); controls and the layers above reach them here too.
#include "core/gui/numedit.h"
