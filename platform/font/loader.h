// Loads fontconfig's configuration and fonts and puts them in force, so
// that no font folder can hang or kill the program.
//
// fontconfig reads a folder's fonts itself (FreeType maps each file) only
// where its cache of that folder is missing or out of date. Such a folder
// is read first in a child process, which writes the cache and ends: a
// file cut short while it is mapped (SIGBUS) ends the child, not the
// program, and the reading is tried again. The program then loads the
// caches the child wrote and reads no font file. A FIFO in a folder to be
// read is held open for writing meanwhile, so opening it does not wait for
// a writer: FreeType finds it empty and fontconfig leaves it out.
#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace tl::font {

struct Loaded {
  bool ok = false;
  // Each folder whose cache was found up to date, with its modification
  // time then, before its fonts were loaded: a change after that shows.
  std::vector<std::pair<std::string, timespec>> dir_times;
};

// Loads the configuration (FONTCONFIG_FILE included) and its fonts, and
// makes them fontconfig's current ones. Not ok when the configuration
// cannot be loaded; the one in force then stays.
Loaded load_fonts();

}  // namespace tl::font
