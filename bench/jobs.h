// What each program paints, as a job for pango-view: the same text, face,
// point size and resolution, written to a PNG of the same size.
#pragma once

#include <string>
#include <vector>

#include "faces.h"

namespace bench_launch {

constexpr int kDpi = 96;

struct Job {
  std::string font;    // pango's description, "Family, Style size"
  std::string markup;  // the text; spans where lines differ in face or size
  int width_pt = 0;    // wrap width in whole points, 0: none
  bool justify = false;
  bool fit = false;  // the word is set at the size that fits the window
  const char* note = "";
};

// The job standing for a program at w x h; faces for the programs that
// list the installed ones.
Job job_for(const std::string& program, int w, int h, const std::vector<InstalledFace>& faces);

// The programs the table knows, in its order.
std::vector<std::string> job_programs();

// pango-view's command line for a job. The margins pad its picture to the
// window's size (see padded_job).
std::vector<std::string> pango_argv(const Job& job, const fs::path& png, int top, int side, int bottom);

// Margins that bring pango-view's picture of the job to w x h (within a
// pel across, as its side margins are equal), found from one run without
// margins; a fitted job's size is found the same way first. Returns the
// command line; picture gets the size pango-view's own layout took.
std::vector<std::string> padded_job(Job job, int w, int h, const fs::path& work, std::pair<int, int>* picture);

// hb-view's command line for a job of one line of text in one face: the
// face fontconfig finds for the job's font, its size in pels at kDpi, and
// margins that bring the picture to w x h (from one run without them, as
// padded_job; a fitted job is sized the same way first). Empty for a job of
// several lines, faces or a wrap width, which hb-view cannot set; throws
// when hb-view or fc-match fails on it.
std::vector<std::string> hb_view_job(const Job& job, int w, int h, const fs::path& work, const fs::path& png);

}  // namespace bench_launch
