// The one header programs include: types, window services and graphics.
#pragma once

#include "pm/pmgpi.h"
#include "pm/pmtypes.h"
#include "pm/pmwin.h"
