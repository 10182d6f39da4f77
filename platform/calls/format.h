// How the trace writes values, shared by the library that writes a trace
// and the replay that sets what its own calls return beside it.
#pragma once

#include <string>

#include "typelab/typelab.h"

namespace tl::calls {

// Up to four fraction digits, trailing zeros dropped: 21.3125, 96, -95.9375.
std::string fixed(FIXED v);
// The value fixed(v) reads back as, to the nearest 1/65536.
FIXED read_fixed(const std::string& decimal);
std::string point(const POINTL& p);
std::string points(const POINTL* p, long n);
std::string longs(const LONG* v, long n);
// A counted string in double quotes, with \", \\ and \xNN escapes.
std::string text(const char* s, long n);
// The face name of a record, up to its first NUL or FACESIZE bytes.
std::string face(const char* name);
std::string fattrs(const FATTRS& f);
std::string metrics(const FONTMETRICS& m);
// A record of the font list: {"Name",reg=N,cp=N,outline=N}.
std::string font_record(const FONTMETRICS& m);
std::string qmsg(const QMSG& m);
// "(l,b,r,t)".
std::string rect(const RECTL& r);

}  // namespace tl::calls
