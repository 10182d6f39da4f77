/*
 * Builds a child's environment from this process's own, and changes single variables here, having
 * the library's settings read again after each change.
 */
#include "support/env.h"

#include <cstdlib>

#include "core/settings.h"

extern char** environ;

namespace testing_support {

std::vector<std::string> environment(const Env& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // Changed names are left out here and added below if they have a value, so none appears twice.
    if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (value) env.push_back(name + "=" + *value);
  return env;
}

namespace {
void put(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
  // The library reads its settings once; a test that changes them has
  // them read again.
  tl::reread_settings();
}
}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  // A variable that was not set leaves saved_ without a value, and restore() then removes it.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  put(name_, value);
}

void ScopedEnv::restore() {
  // The destructor calls this too; after an explicit restore() it must not undo later changes.
  if (restored_) return;
  restored_ = true;
  put(name_, saved_);
}

std::string asan_options_with_preload() {
  const char* own = std::getenv("ASAN_OPTIONS");
  return std::string(own ? own : "") + ":verify_asan_link_order=0";
}

}  // namespace testing_support
