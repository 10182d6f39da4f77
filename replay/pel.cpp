/*
 * Finds which steps changed one pel by reading the step pictures in order and setting each beside
 * the one before it. pel_history keeps the colour last seen and records a change when the next
 * picture shows another; describe turns those records into printed lines. The steps must come in
 * drawing order, since a change is laid to the step whose picture first shows it.
 */
#include "replay/pel.h"

#include <stdexcept>

#include "replay/picture.h"
#include "replay/reader.h"

namespace replay {
namespace {

// The string's number a GpiCharStringAt line's comment gives ("text 3 box").
size_t string_number(const std::string& line) {
  // Searching from the comment on keeps a " text " among the call's own arguments from being taken
  // for the number. 0 stands for no number found.
  const size_t cut = comment_start(line);
  if (cut == std::string::npos) return 0;
  size_t at = line.find(" text ", cut);
  if (at == std::string::npos) return 0;
  at += 6;
  const std::optional<long> n = number_at(line, &at);
  return n && *n > 0 ? size_t(*n) : 0;
}

}  // namespace

std::vector<PelChange> pel_history(const std::string& dir, const std::vector<Step>& steps, const std::string& first,
                                   const std::vector<std::string>& lines, long x, long y) {
  Picture before = read_png(dir + "/" + first);
  if (before.empty()) throw std::out_of_range("no picture before the first drawing call");
  if (x < 0 || y < 0 || x >= before.width || y >= before.height)
    throw std::out_of_range("pel (" + std::to_string(x) + "," + std::to_string(y) + ") lies outside the " +
                            std::to_string(before.width) + "x" + std::to_string(before.height) + " picture");
  // Picture rows run down from the top: in a picture 100 pels high, y = 0 is row 99 and y = 99 is
  // row 0.
  const int row = before.height - 1 - int(y);
  uint32_t was = before.at(int(x), row);
  std::vector<PelChange> out;
  size_t strings = 0;
  for (const Step& s : steps) {
    const std::string& line = s.line <= lines.size() ? lines[s.line - 1] : "";
    const bool text = line.rfind("GpiCharStringAt ", 0) == 0;
    // Counted even when the pel stays as it was, so that the count can stand in where the line's
    // comment gives no number.
    if (text) ++strings;
    const Picture after = read_png(dir + "/" + s.file);
    if (after.width != before.width || after.height != before.height)
      throw std::out_of_range("the step at line " + std::to_string(s.line) + " wrote no picture of the same size");
    const uint32_t now = after.at(int(x), row);
    if (now != was) {
      // Without a comment cut is npos, and substr then keeps the whole line.
      const size_t cut = comment_start(line);
      const size_t number = text ? (string_number(line) ? string_number(line) : strings) : 0;
      out.push_back({s.line, line.substr(0, cut), number, was, now});
    }
    was = now;
  }
  return out;
}

std::string describe(const std::vector<PelChange>& changes) {
  std::string out;
  for (const PelChange& c : changes) {
    out += "line " + std::to_string(c.line) + ": " + hex(c.before) + " -> " + hex(c.after);
    if (c.string) out += " string " + std::to_string(c.string);
    out += ": " + c.call + "\n";
  }
  return out;
}

}  // namespace replay
