/*
 * Turns numeric constants back into their source spelling by scanning small fixed tables of value
 * and name pairs. Two lookups do the work: one_of takes a value as a whole and bits_of takes it
 * apart into flags, and the exported functions mostly just pair one of them with a table.
 * caps_names instead selects by a range of indexes. No state is kept between calls, and a value
 * without a name comes back as an empty string, not an error.
 */
#include "trace/names.h"

#include <cstdio>

namespace tl::trace {
namespace {

struct Named {
  long value;
  const char* name;
};

// The # operator takes the argument before macro expansion while long(c) sees it expanded, so one
// entry holds both spelling and number. Wrapping NAMED in another macro would put the expanded
// value into the name.
#define NAMED(c) \
  Named { long(c), #c }

// The first match wins, so if two constants in a table share a value, the earlier entry gives the
// name.
template <size_t N>
std::string one_of(const Named (&table)[N], long v) {
  for (const Named& n : table)
    if (n.value == v) return n.name;
  return "";
}

// Entries must be nonzero here, since a zero entry would match every v. With a table naming only
// 0x4 as A, 0x6 gives "A|0x2", but 0x2 alone gives "".
template <size_t N>
std::string bits_of(const Named (&table)[N], unsigned long v) {
  std::string s;
  for (const Named& n : table) {
    const unsigned long bit = static_cast<unsigned long>(n.value);
    // A constant of several bits counts only when all of them are still set.
    if ((v & bit) != bit) continue;
    s += (s.empty() ? "" : "|") + std::string(n.name);
    // Named bits are removed, so what is left after the loop is the unnamed remainder.
    v &= ~bit;
  }
  if (v != 0 && !s.empty()) {
    char rest[24];
    (void)std::snprintf(rest, sizeof rest, "|0x%lX", v);  // fits any long
    s += rest;
  }
  return s;
}

const Named kMessages[] = {NAMED(WM_NULL),  NAMED(WM_CREATE), NAMED(WM_DESTROY), NAMED(WM_SIZE),
                           NAMED(WM_PAINT), NAMED(WM_CLOSE),  NAMED(WM_QUIT)};
const Named kClassStyles[] = {NAMED(CS_SIZEREDRAW)};
const Named kWindowStyles[] = {NAMED(WS_VISIBLE)};
// Names come out in table order, whatever order the flags were combined in.
const Named kFrameFlags[] = {NAMED(FCF_TITLEBAR),  NAMED(FCF_SYSMENU),   NAMED(FCF_SIZEBORDER),
                             NAMED(FCF_MINBUTTON), NAMED(FCF_MAXBUTTON), NAMED(FCF_SHELLPOSITION),
                             NAMED(FCF_TASKLIST)};
const Named kColors[] = {NAMED(CLR_FALSE),    NAMED(CLR_TRUE),       NAMED(CLR_DEFAULT),  NAMED(CLR_WHITE),
                         NAMED(CLR_BLACK),    NAMED(CLR_BACKGROUND), NAMED(CLR_BLUE),     NAMED(CLR_RED),
                         NAMED(CLR_PINK),     NAMED(CLR_GREEN),      NAMED(CLR_CYAN),     NAMED(CLR_YELLOW),
                         NAMED(CLR_NEUTRAL),  NAMED(CLR_DARKGRAY),   NAMED(CLR_DARKBLUE), NAMED(CLR_DARKRED),
                         NAMED(CLR_DARKPINK), NAMED(CLR_DARKGREEN),  NAMED(CLR_DARKCYAN), NAMED(CLR_BROWN),
                         NAMED(CLR_PALEGRAY)};
const Named kLineEnds[] = {NAMED(LINEEND_DEFAULT), NAMED(LINEEND_FLAT), NAMED(LINEEND_SQUARE), NAMED(LINEEND_ROUND)};
const Named kLineJoins[] = {NAMED(LINEJOIN_DEFAULT), NAMED(LINEJOIN_BEVEL), NAMED(LINEJOIN_ROUND),
                            NAMED(LINEJOIN_MITRE)};
const Named kPatterns[] = {NAMED(PATSYM_DEFAULT), NAMED(PATSYM_DENSE1),   NAMED(PATSYM_DENSE2), NAMED(PATSYM_DENSE3),
                           NAMED(PATSYM_DENSE4),  NAMED(PATSYM_DENSE5),   NAMED(PATSYM_DENSE6), NAMED(PATSYM_DENSE7),
                           NAMED(PATSYM_DENSE8),  NAMED(PATSYM_VERT),     NAMED(PATSYM_HORIZ),  NAMED(PATSYM_DIAG1),
                           NAMED(PATSYM_DIAG2),   NAMED(PATSYM_DIAG3),    NAMED(PATSYM_DIAG4),  NAMED(PATSYM_NOSHADE),
                           NAMED(PATSYM_SOLID),   NAMED(PATSYM_HALFTONE), NAMED(PATSYM_HATCH),  NAMED(PATSYM_DIAGHATCH),
                           NAMED(PATSYM_BLANK)};

const Named kCaps[] = {NAMED(CAPS_WIDTH),
                       NAMED(CAPS_HEIGHT),
                       NAMED(CAPS_HORIZONTAL_RESOLUTION),
                       NAMED(CAPS_VERTICAL_RESOLUTION),
                       NAMED(CAPS_HORIZONTAL_FONT_RES),
                       NAMED(CAPS_VERTICAL_FONT_RES)};
const Named kSpaces[] = {NAMED(CVTC_WORLD), NAMED(CVTC_PAGE), NAMED(CVTC_MODEL), NAMED(CVTC_DEFAULTPAGE),
                         NAMED(CVTC_DEVICE)};

#undef NAMED

}  // namespace

std::string message_name(ULONG msg) { return one_of(kMessages, long(msg)); }
std::string class_style_name(ULONG style) { return bits_of(kClassStyles, style); }
std::string window_style_name(ULONG style) { return bits_of(kWindowStyles, style); }
std::string frame_flags_name(ULONG flags) { return bits_of(kFrameFlags, flags); }
std::string color_name(LONG color) { return one_of(kColors, color); }
std::string line_end_name(LONG end) { return one_of(kLineEnds, end); }
std::string line_join_name(LONG join) { return one_of(kLineJoins, join); }
std::string pattern_name(LONG pattern) { return one_of(kPatterns, pattern); }
std::string space_name(LONG space) { return one_of(kSpaces, space); }

// The range is half open: start 4 and count 2 select indexes 4 and 5. Comparing the difference
// with count avoids forming start + count, which could overflow for a large count.
std::string caps_names(LONG start, LONG count) {
  std::string s;
  for (const Named& n : kCaps)
    if (count > 0 && n.value >= start && n.value - start < count) s += (s.empty() ? "" : " ") + std::string(n.name);
  return s;
}

}  // namespace tl::trace
