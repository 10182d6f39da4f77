// The paragraph tlalign paints.
#pragma once

#include "pm/pm.h"

extern const CHAR szSampleText[];
