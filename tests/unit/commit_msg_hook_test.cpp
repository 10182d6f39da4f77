// The repository's commit-msg hook: a subject of up to 72 characters passes,
// a longer one is refused; comment and blank lines before it do not count,
// and characters are counted, not bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The hook's exit code for a message of `text`, run as git runs it: the
// file's path its one argument, no shell between.
int hook(const std::string& text) {
  testing_support::TempDir dir;
  const std::string message = dir.file("COMMIT_EDITMSG");
  std::ofstream(message) << text;
  testing_support::Child child(std::string(TYPELAB_SOURCE_DIR) + "/.githooks/commit-msg", {"PATH=/usr/bin:/bin"},
                               dir.file("stderr"), testing_support::Child::Streams::StdoutAndStderr, {message});
  EXPECT_TRUE(child.started()) << child.start_error();
  const std::optional<int> status = child.wait(std::chrono::seconds(30));
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

TEST(CommitMsgHook, RefusesSubjectsOverSeventyTwoCharacters) {
  const std::string e_acute = "\xC3\xA9";  // two bytes, one character
  std::string accented;
  for (int i = 0; i < 72; ++i) accented += e_acute;
  const struct {
    const char* what;
    std::string text;
    int code;
  } cases[] = {
      {"72 characters",
       std::string(72, 'x') + "\n\nA body line that is longer than seventy-two characters, as bodies may be.\n", 0},
      {"73 characters", std::string(73, 'x') + "\n", 1},
      {"a comment and a blank line first", "# Please enter the commit message\n\n" + std::string(72, 'x') + "\n", 0},
      {"73 after a comment", "# a comment\n" + std::string(73, 'x') + "\n", 1},
      {"72 two-byte characters", accented + "\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hook(c.text), c.code) << c.what;
}

}  // namespace
