#include "host/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/video.h"

const char* const NulRedirect = " >/dev/null 2>&1";

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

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
  } else {
    // A quiet child can take long: the user sees the screen drawn for it.
    if (Backend_is_set()) Current_backend().present(Video);
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    if (mode == ChildMode::Quiet) {
      int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        if (devnull > 2) ::close(devnull);
      }
    }
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = -1;
  if (pid > 0) {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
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

int Run_shell(const std::string& banner) {
  std::string shell = Environment("COMSPEC");
  if (shell.empty()) shell = Environment("SHELL");
  if (shell.empty()) shell = "/bin/sh";
  return Spawn(shell, {}, ChildMode::Interactive, banner);
}
