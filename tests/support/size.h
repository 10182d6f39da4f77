// A client size as the tests write it, "800x600".
#pragma once

#include <charconv>
#include <string_view>
#include <utility>

namespace testing_support {

// "WxH" as its two numbers; {0, 0} for anything else.
inline std::pair<int, int> parse_size(std::string_view s) {
  int w = 0, h = 0;
  const char* end = s.data() + s.size();
  auto [x, wrong] = std::from_chars(s.data(), end, w);
  if (wrong != std::errc() || x == end || *x != 'x') return {0, 0};
  auto [rest, bad] = std::from_chars(x + 1, end, h);
  if (bad != std::errc() || rest != end) return {0, 0};
  return {w, h};
}

}  // namespace testing_support
