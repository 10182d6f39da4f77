// The names of the public header's constants, for the trace's trailing
// comments: a message, a class or window style, frame flags, a colour, a
// line end or join, an area pattern. A number with no name gives "".
#pragma once

#include <string>

#include "typelab/typelab.h"

namespace tl::trace {

std::string message_name(ULONG msg);
std::string class_style_name(ULONG style);
std::string window_style_name(ULONG style);
// Flags joined by '|'; bits without a name follow in hexadecimal.
std::string frame_flags_name(ULONG flags);
std::string color_name(LONG color);
std::string line_end_name(LONG end);
std::string line_join_name(LONG join);
std::string pattern_name(LONG pattern);
// The device capabilities from index start, count of them, that have
// names, blank-separated: "CAPS_HORIZONTAL_FONT_RES".
std::string caps_names(LONG start, LONG count);
// A coordinate space of GpiConvert: "CVTC_DEVICE".
std::string space_name(LONG space);

}  // namespace tl::trace
