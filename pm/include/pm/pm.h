// The one header programs include: types, window services and graphics.
#pragma once

#include "pm/pmtypes.h"
#include "pm/pmwin.h"
#include "pm/pmgpi.h"
