/*
 * Starts a program with posix_spawn, finds out by non-blocking waitpid when it has ended, and
 * turns its raw status and output file into text for test messages. pid_ carries the state:
 * positive while the child has not been reaped, 0 once it has been or when it could not be
 * started, and exited_ tells those two apart. wait() loops over running(), which reaps through
 * poll(); the destructor kills and reaps a child that is left.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {

Child::Child(const std::string& program, const std::vector<std::string>& env, const std::string& output,
             Streams streams, const std::vector<std::string>& args)
    : output_(output) {
  // The search is held to position 0, so "/bin/sh" is used as it stands while "sub/tool" gets the
  // build directory in front.
  std::string path = program.rfind('/', 0) == 0 ? program : std::string(TYPELAB_BIN_DIR) + "/" + program;
  // posix_spawn takes null-terminated arrays of mutable char*. The copies own those characters, so
  // they must not change once the pointers are taken.
  std::vector<std::string> args_copy = args;
  std::vector<char*> argv{path.data()};
  for (std::string& a : args_copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy = env;
  std::vector<char*> envp;
  for (std::string& e : env_copy) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added. Descriptor 1 becomes a duplicate of the already opened 2,
  // so both share one file offset and do not overwrite each other.
  if (streams == Streams::StdoutAndStderr) posix_spawn_file_actions_adddup2(&actions, 2, 1);
  const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    error_ = "cannot start " + path + ": " + std::strerror(rc);
    pid_ = 0;
  }
}

Child::~Child() {
  // A reaped child has pid_ 0, so no signal goes to a process id the system may have given out
  // again.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::running() {
  poll();
  return pid_ > 0;
}

std::string Child::output() const { return read_file(output_); }

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A timeout and a failed start both give nothing; started() tells them apart.
  if (!exited_) return std::nullopt;  // never started
  return status_;
}

void Child::poll() {
  if (pid_ <= 0) return;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child still runs, which leaves the state as it is.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    exited_ = true;
    pid_ = 0;
  }
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  // A single quote cannot be escaped inside single quotes, so the word is closed, a quote added
  // and the word reopened: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// A program ended by SIGKILL (9) gives 137, as a shell would report it.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace testing_support
