// The trace's ways of writing values, from the table of calls' own
// formatting, so that what a call made again returns can be set beside
// what the trace says it returned.
#pragma once

#include "calls/format.h"

namespace replay {

using tl::calls::face;
using tl::calls::fixed;
using tl::calls::font_record;
using tl::calls::longs;
using tl::calls::metrics;
using tl::calls::point;
using tl::calls::points;
using tl::calls::qmsg;
using tl::calls::text;

}  // namespace replay
