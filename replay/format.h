// The trace's ways of writing values, so that what a call made again
// returns can be set beside what the trace says it returned.
#pragma once

#include <string>

#include "typelab/typelab.h"

namespace replay {

// Up to four fraction digits, trailing zeros dropped: 21.3125, 96, -95.9375.
std::string fixed(FIXED v);
std::string point(const POINTL& p);
std::string points(const POINTL* p, long n);
std::string longs(const LONG* v, long n);
// A counted string in double quotes, with \", \\ and \xNN escapes.
std::string text(const char* s, long n);
// The face name of a record, up to its first NUL or FACESIZE bytes.
std::string face(const char* name);
std::string metrics(const FONTMETRICS& m);
std::string font_record(const FONTMETRICS& m);
std::string qmsg(const QMSG& m);

}  // namespace replay
