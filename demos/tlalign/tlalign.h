// The paragraph tlalign paints.
#pragma once

#include "typelab/typelab.h"

extern const CHAR szSampleText[];
