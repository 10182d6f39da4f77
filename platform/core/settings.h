// The library's settings: every TYPELAB_ variable of the environment, read
// and checked in one place, once, before any window is made. Each layer
// asks here for its own value instead of reading the environment.
//
// The rules are the same for all: an empty value is the same as none; a
// number is decimal digits alone (no sign, no blank); a switch is 0 or 1.
// A bad value ends the process with one line naming the setting, what it
// allows and the value given.
#pragma once

#include <string>
#include <vector>

namespace tl {

// A client size in pels.
struct ClientSize {
  int w = 0, h = 0;
};

// TYPELAB_SET: one argument of one call changed while the program runs,
// "GpiSetCharBox#2=(40,40)" or "NAME#N:K=VALUE" for the K-th argument of
// the trace line. The value is checked against the call's argument when
// the run starts (api/live_set.h).
struct CallSet {
  std::string call;   // empty when unset
  int number = 0;     // which of the call's calls in the run, from 1
  int argument = 1;   // which argument of its trace line, from 1
  std::string value;  // as the trace writes it, or a constant's name
};

struct Settings {
  std::string output;             // TYPELAB_OUTPUT: a picture to paint, "" for windows
  std::string size_text;          // TYPELAB_SIZE as given, "" when unset
  std::vector<ClientSize> sizes;  // TYPELAB_SIZE: sizes in turn, empty when unset
  int dpi = 0;                    // TYPELAB_DPI: font resolution, 0 when unset
  std::string trace;              // TYPELAB_TRACE: the trace's path, "" for none
  bool annotate = false;          // TYPELAB_ANNOTATE=1
  bool font_cache = true;         // TYPELAB_FONT_CACHE, off with 0
  CallSet set;                    // TYPELAB_SET
};

// `value` between `quote`s on one line, for a message: a backslash, the
// quote, control characters and bytes that are not well-formed UTF-8 are
// escaped (\\, \', \n, \t, \r, \xNN), so what a user gave cannot break the
// line or reach the terminal as an escape sequence.
std::string quoted(const std::string& value, char quote = '\'');

// The settings, read at the first call and checked: a bad value ends the
// process through the fatal path.
const Settings& settings();

// Reads the settings again at the next call of settings(): for tests that
// change this process's environment.
void reread_settings();

}  // namespace tl
