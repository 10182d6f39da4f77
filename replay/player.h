// Making a trace's calls again, in order, against the platform library.
//
// Calls that a window procedure made follow, in the trace, the call that
// sent it the message; the player makes them in that order after it, with
// a window procedure of its own that does nothing, so every call is made
// once, in the trace's order, with the handles the replay got in place of
// the ones the trace counts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "replay/reader.h"

namespace replay {

// The first call whose result differs from the trace's.
struct Difference {
  size_t line = 0;
  std::string message;  // "line 214: GpiQueryTextBox returned ... where the trace says ..."
};

class Player {
 public:
  explicit Player(const Trace& trace) : trace_(trace) {}

  // Lines after `until` (0: none) are not made: the paint under way is
  // ended and the window closed as the program would have.
  void set_until(size_t until) { until_ = until; }
  // Called after each call that draws (outside a path bracket), with it.
  void on_draw(std::function<void(const Call&)> f) { on_draw_ = std::move(f); }
  // Called at the first difference; returning false stops the replay.
  void on_difference(std::function<bool(const Difference&)> f) { on_difference_ = std::move(f); }

  // Makes the calls; false when a difference stopped it.
  bool run();
  // Ends what the trace left open (a paint, the message loop, the window,
  // the queue, the anchor block), so the library writes its picture.
  void finish();

  size_t differences() const { return differences_; }
  bool made_window() const { return !handles_[int(Kind::Frame)].empty(); }

 private:
  ULONG handle(const Call& c) const;
  HAB anchor() const { return handles_[int(Kind::Anchor)].empty() ? NULLHANDLE : handles_[int(Kind::Anchor)].back(); }
  // Makes one call; returns what it returned and wrote back as the trace
  // writes it, and how many leading tokens of that can be compared.
  std::string play(const Call& c, size_t* compare_tokens);
  // The call of each row of the table, on the handle h.
#define TL_CALL(name, type, uses, makes, args, draws) \
  std::string play_##name(const Call& c, ULONG h, size_t* compare_tokens);
#include "calls/calls.def"
  void keep(Kind kind, ULONG h) { handles_[int(kind)].push_back(h); }

  const Trace& trace_;
  size_t until_ = 0;
  std::function<void(const Call&)> on_draw_;
  std::function<bool(const Difference&)> on_difference_;
  std::vector<ULONG> handles_[7];  // by Kind: what the replay got, in the trace's order
  HPS painting_ = NULLHANDLE;      // between WinBeginPaint and WinEndPaint
  HPS other_ps_ = NULLHANDLE;      // between WinGetPS and WinReleasePS
  bool in_path_ = false;
  bool loop_over_ = false;   // WinGetMsg said FALSE
  bool destroyed_ = false;   // WinDestroyWindow done
  bool queue_gone_ = false;  // WinDestroyMsgQueue done
  bool terminated_ = false;  // WinTerminate done
  size_t differences_ = 0;
};

}  // namespace replay
