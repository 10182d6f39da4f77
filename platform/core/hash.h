// FNV-1a, 64 bits: a small hash of bytes that is the same in every run and
// on every machine, so it can name and check what is written to disk as
// well as key tables in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tl {

class Fnv1a {
 public:
  Fnv1a& add(unsigned char byte) {
    h_ = (h_ ^ byte) * kPrime;
    return *this;
  }
  Fnv1a& add(std::string_view bytes) {
    for (char c : bytes) add(static_cast<unsigned char>(c));
    return *this;
  }
  uint64_t value() const { return h_; }

 private:
  static constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h_ = 14695981039346656037ull;  // the offset basis
};

inline uint64_t fnv1a(std::string_view bytes) { return Fnv1a().add(bytes).value(); }

}  // namespace tl
