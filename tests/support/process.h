// A built program started as a child process, with an environment of its
// own and its output going to a file. A program still running when the
// owner goes is killed and reaped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class Child {
 public:
  enum class Streams { Stderr, StdoutAndStderr };

  // Starts <bin>/program (or program itself, given as an absolute path)
  // with `args`, `env` (NAME=value entries) and standard input from
  // /dev/null; `streams` go to the file `output`.
  Child(const std::string& program, const std::vector<std::string>& env, const std::string& output,
        Streams streams = Streams::StdoutAndStderr, const std::vector<std::string>& args = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0 || exited_; }
  const std::string& start_error() const { return error_; }
  pid_t pid() const { return pid_; }
  bool running();
  std::string output() const;

  // Waits up to `timeout` for the program to end: what waitpid reported,
  // or nothing while it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout);

 private:
  void poll();

  std::string output_, error_;
  pid_t pid_ = 0;
  bool exited_ = false;
  int status_ = 0;
};

// "exit code 3", "signal Killed" and the like.
std::string describe_status(int status);
// The exit code, or 128 plus the signal that ended it.
int exit_code(int status);

// `s` quoted for the shell, as one word whatever it holds.
std::string shell_quote(const std::string& s);

// A whole file; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace testing_support
