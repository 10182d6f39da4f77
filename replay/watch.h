// typelab-replay TRACE --watch: the trace's picture in a window, painted
// again each time the file is saved. Each picture is made by a replay of
// its own (this program, run again on the trace); a save that cannot be
// replayed shows its one-line error under the last good picture, and on
// standard error.
#pragma once

#include <string>
#include <vector>

namespace replay {

// Watches `trace` until the window is closed or the process is told to
// stop; `options` go to each replay (--size, --dpi). The exit code.
int watch(const std::string& trace, const std::vector<std::string>& options);

}  // namespace replay
