// Files replaced whole while another is being replaced: the signal guard of
// each temporary must not undo the other's.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Told to end while two temporaries live, the process removes both; the
// first one gone before the second leaves the second guarded.
TEST(ReplaceFile, ASignalRemovesEveryLiveTemporary) {
  for (bool first_done : {false, true}) {
    SCOPED_TRACE(first_done ? "the first committed" : "both live");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      (void)signal(SIGTERM, SIG_DFL);
      tl::ReplaceFile a(dir.file("a")), b(dir.file("b"));
      if (!a.write("a") || !b.write("b")) _exit(2);
      if (first_done && !a.commit()) _exit(3);
      (void)raise(SIGTERM);
      _exit(4);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    const std::vector<std::string> expected = first_done ? std::vector<std::string>{"a"} : std::vector<std::string>{};
    EXPECT_EQ(names_in(dir.path()), expected);
  }
}

// Once no temporary lives, the handlers the process had are back.
TEST(ReplaceFile, PutsBackTheSignalHandlersWhenTheLastTemporaryGoes) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  struct sigaction ignore {
  }, plain{}, saved_hup{}, saved_int{}, before{}, after{};
  ignore.sa_handler = SIG_IGN;
  plain.sa_handler = SIG_DFL;
  sigemptyset(&ignore.sa_mask);
  sigemptyset(&plain.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &saved_hup), 0);
  ASSERT_EQ(sigaction(SIGINT, &plain, &saved_int), 0);
  {
    tl::ReplaceFile a(dir.file("a"));
    {
      tl::ReplaceFile b(dir.file("b"));
      ASSERT_TRUE(b.write("b") && b.commit());
    }
    sigaction(SIGINT, nullptr, &before);
    EXPECT_NE(before.sa_handler, SIG_DFL) << "the first temporary lost its guard";
  }
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_IGN) << "an ignored signal stays ignored";
  sigaction(SIGHUP, &saved_hup, nullptr);
  sigaction(SIGINT, &saved_int, nullptr);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"b"});
}

}  // namespace
