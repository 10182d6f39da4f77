// The hash names and checks files on disk, so its values must be FNV-1a's
// own: the published 64-bit values of a few strings, and bytes above 127
// taken as unsigned (the value as another implementation gives it).
#include <gtest/gtest.h>

#include <string>

#include "core/hash.h"

TEST(Fnv1a, GivesThePublishedValues) {
  const struct {
    std::string bytes;
    uint64_t hash;
  } cases[] = {
      {"", 0xcbf29ce484222325ull},
      {"a", 0xaf63dc4c8601ec8cull},
      {"foobar", 0x85944171f73967e8ull},
      {std::string("\0\xff", 2), 0x0831c907b4ea2b60ull},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tl::fnv1a(c.bytes), c.hash) << '"' << c.bytes << '"';
    tl::Fnv1a bytewise;
    for (char ch : c.bytes) bytewise.add(static_cast<unsigned char>(ch));
    EXPECT_EQ(bytewise.value(), c.hash) << '"' << c.bytes << '"';
  }
}
