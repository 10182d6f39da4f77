// Environment variables: the set a child process starts with, and changes
// to this process's own that last while an object lives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Variables to change: a value sets one, no value removes it.
using Env = std::map<std::string, std::optional<std::string>>;

// This process's environment with `changes` applied, as NAME=value entries.
std::vector<std::string> environment(const Env& changes);

// ASAN_OPTIONS for a child run with LD_PRELOAD: this process's own (the
// sanitizer build's settings, full stacks among them) and the preloaded
// library allowed ahead of the sanitizer's runtime.
std::string asan_options_with_preload();

// Sets (a value) or removes (no value) one variable of this process; what
// was there before comes back with restore() or when the object goes.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv() { restore(); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void restore();

 private:
  std::string name_;
  std::optional<std::string> saved_;
  bool restored_ = false;
};

}  // namespace testing_support
