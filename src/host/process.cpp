#include "host/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "host/backend.h"
#include "host/dos_files.h"

const char* const NulRedirect = " >/dev/null 2>&1";

namespace {

// How long a bounded child may run unlooked at with `left` bytes of room:
// the time it would take to fill them at 4 GB a second, so a look comes
// before the bound could be passed, never sooner than 5 ms (each look walks
// the child's files) nor later than 100 ms.
std::chrono::milliseconds Look_again_after(int64_t left) {
  constexpr int64_t BytesPerMs = int64_t{4} << 20;
  return std::chrono::milliseconds(std::clamp<int64_t>(left / BytesPerMs, 5, 100));
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Quiet_standard_files() {
  int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    ::dup2(devnull, 0);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    if (devnull > 2) ::close(devnull);
  }
}

int Exit_status(int wstatus) { return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus); }

// fork + exec with the given argument vector; waits for the child.
int Spawn(const std::string& program, const std::vector<std::string>& args, ChildMode mode,
          const std::string& banner = "") {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  if (mode == ChildMode::Interactive) {
    Current_backend().suspend();
    if (!banner.empty()) Current_backend().console_write(banner);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (mode == ChildMode::Quiet) Quiet_standard_files();
    if (mode == ChildMode::Interactive) Current_backend().give_child_terminal();
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = -1;
  if (pid > 0) {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    status = Exit_status(wstatus);
  }
  // Whatever the child did to directories, lookups see it.
  Forget_directory_listings();
  if (mode == ChildMode::Interactive) Current_backend().resume();
  return status;
}

}  // namespace

std::string Shell_quote(const std::string& name) {
  std::string quoted = "'";
  for (char c : name) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string Command_interpreter() {
  std::string comspec = Environment("COMSPEC");
  return comspec.empty() ? "/bin/sh" : comspec;
}

int Run_command(const std::string& command, ChildMode mode) {
  return Spawn(Command_interpreter(), {"-c", command}, mode);
}

int Run_bounded(const std::string& command, int64_t max_file, const std::function<int64_t()>& room_left) {
  std::string shell = Command_interpreter();
  pid_t pid = ::fork();
  if (pid == 0) {
    // A group of its own, so the archiver the shell starts goes with it.
    ::setpgid(0, 0);
    rlim_t limit = static_cast<rlim_t>(max_file < 0 ? 0 : max_file) + 1;
    struct rlimit size_limit = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &size_limit);
    // An archiver stopped by the size limit leaves no core file behind.
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    Quiet_standard_files();
    ::execl(shell.c_str(), shell.c_str(), "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return -1;
  ::setpgid(pid, pid);  // also here: the child may not have run yet
  // The child's end wakes the wait at once, where pidfd is there.
  const int child = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  struct pollfd end = {child, POLLIN, 0};
  bool stopped = false;
  auto next_look = std::chrono::steady_clock::now();
  for (;;) {
    // Looked at without reaping it, so its number stays its group's.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno != EINTR) break;
    bool ended = info.si_pid == pid;
    auto now = std::chrono::steady_clock::now();
    if (ended || now >= next_look) {
      int64_t left = room_left();
      if (ended || left < 0) {
        // Whatever the shell started goes with it.
        ::kill(-pid, SIGKILL);
        stopped = left < 0;
        break;
      }
      next_look = now + Look_again_after(left);
    }
    // Waits for the child's end, but no longer than the next look.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_look - now).count();
    int wait_ms = static_cast<int>(std::clamp<int64_t>(wait, 1, 1000));
    if (child < 0 || ::poll(&end, 1, wait_ms) < 0) {
      const struct timespec pause = {0, 1000L * 1000L * std::min(wait_ms, 5)};
      ::nanosleep(&pause, nullptr);
    }
  }
  if (child >= 0) ::close(child);
  int wstatus = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid, &wstatus, 0)) < 0 && errno == EINTR) {
  }
  // Whatever the child did to directories, lookups see it.
  Forget_directory_listings();
  if (stopped) return StoppedByBound;
  return reaped < 0 ? -1 : Exit_status(wstatus);
}

std::string Interactive_shell() {
  std::string shell = Environment("COMSPEC");
  if (shell.empty()) shell = Environment("SHELL");
  if (shell.empty()) shell = "/bin/sh";
  return shell;
}

int Run_shell(const std::string& banner) { return Spawn(Interactive_shell(), {}, ChildMode::Interactive, banner); }
