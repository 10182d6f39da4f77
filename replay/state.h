// The state in force at a line of a trace, found by folding the trace's own
// setting calls up to it: what a call on that line draws with. A call the
// trace says was refused (a result of 0) changes nothing, as it changed
// nothing in the library. Each presentation space has a state of its own,
// fresh as the library makes one.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "replay/reader.h"

namespace replay {

struct State {
  size_t space = 0;  // the trace's count of the space (1: the first made); 0: none yet
  SIZEF char_box{};
  POINTL char_shear{0, 1};
  POINTL char_angle{1, 0};
  FIXED char_extra = 0, char_break_extra = 0;
  long color = CLR_DEFAULT, pattern = PATSYM_DEFAULT;
  FIXED line_width = LINEWIDTH_NORMAL;
  long line_width_geom = 1, line_end = LINEEND_DEFAULT, line_join = LINEJOIN_DEFAULT;
  long charset = LCID_DEFAULT;
  std::map<long, FATTRS> fonts;    // the logical fonts defined, by local identifier
  std::optional<POINTL> position;  // none: where a string the trace gives no end for left it
  bool in_path = false;            // between GpiBeginPath and GpiEndPath
  bool finished_path = false;      // a path ended and not yet used up
  std::vector<std::string> clip;   // the clip paths in force, as "winding", "alternate, excluded"...
  // The line that last set each item (by its name below); absent: the default.
  std::map<std::string, size_t> set_at;
  // The names of the constants the setting lines' comments gave, by item.
  std::map<std::string, std::string> named;
};

// One item of a state as printed: its name, its value, the line that set it.
struct Item {
  std::string name, value;
  size_t set_at = 0;
};

class StateFold {
 public:
  // `lines` are the file's lines, for the names of constants in comments.
  StateFold(const Trace& trace, const std::vector<std::string>& lines);
  // Folds the calls before `line` (1-based) not yet folded; lines must not
  // go backwards. The state the call on `line` sees.
  const State& at(size_t line);

 private:
  void apply(const Call& c);
  State& space_for(const Call& c);

  const Trace& trace_;
  const std::vector<std::string>& lines_;
  size_t next_ = 0;            // the next call of trace_.calls to fold
  std::vector<State> spaces_;  // by the trace's count, from 1
  State none_;                 // before any space
  size_t current_ = 0;         // the latest space made
};

// The state's items in a fixed order, for printing and for comparing steps.
std::vector<Item> items(const State& s);

// The state at `line`, printed as "name  value  (set at line N)" rows.
std::string describe(const std::vector<Item>& items);

}  // namespace replay
