// The one header programs include: types, window services and graphics.
#pragma once

#include "typelab/graphics.h"
#include "typelab/types.h"
#include "typelab/window.h"
// Last: its macros name the entry points the headers above declare.
#include "typelab/site.h"
