// A picture after each drawing call of a replay, and the step page that
// shows them: for each step, the source around the line that made the
// call, the trace line with the state in force (what changed since the
// step before marked), and the picture with the pels the call changed
// outlined.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "replay/player.h"
#include "replay/reader.h"

namespace replay {

struct Step {
  size_t line = 0;   // the drawing call's line; 0 for the picture before the first
  std::string file;  // its picture, in the steps' folder
};

// Makes `player` write a picture into `dir` after each drawing call of the
// paints at the last size (step-0001.png, ...), each in a copy of the
// process that finishes the paint as it stands. Before the run, call
// first(): the picture as it stood just before the first such call
// (step-0000.png). `scratch` is where the library writes its picture.
class StepRecorder {
 public:
  StepRecorder(const Trace& trace, Player& player, std::string dir, std::string scratch, std::string ext,
               bool every_size);
  // The picture before the first step; false when no call draws.
  bool first();
  const std::vector<Step>& steps() const { return steps_; }

 private:
  // Pictures the replay up to `line` in a copy of the process: one under
  // way (within its run), or a fresh one, which the copy runs first.
  bool picture_until(size_t line, const std::string& file, Player& player, bool fresh);

  const Trace& trace_;
  std::string dir_, scratch_, ext_;
  size_t from_ = 0;  // the first line of the paints at the last size
  std::vector<Step> steps_;
};

// Writes dir/index.html for the steps; `source_root` is where the files
// the lines name (" # at demos/...") are read from. False when it cannot.
bool write_step_page(const std::string& dir, const std::string& title, const Trace& trace,
                     const std::vector<std::string>& lines, const std::vector<Step>& steps,
                     const std::string& source_root);

}  // namespace replay
