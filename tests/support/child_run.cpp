#include "support/child_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "support/temp_dir.h"

ChildEnd Run_in_child(const std::string& home, const std::function<void(HeadlessRun&)>& script,
                      const std::string& error_file) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VICTIM", std::to_string(::getpid()).c_str(), 1);
    if (!error_file.empty()) {
      int fd = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) ::dup2(fd, 2);
    }
    int code;
    {
      HeadlessRun run(home);
      script(run);
      code = run.start();
    }
    std::fflush(nullptr);
    ::_exit(code < 0 ? 100 : code);
  }
  ChildEnd end;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return end;
  end.Killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  if (WIFEXITED(status)) end.ExitCode = WEXITSTATUS(status);
  return end;
}

void Limit_file_size(long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

void Write_script(const std::string& path, const std::string& body) {
  Write_file(path, "#!/bin/sh\n" + body);
  ::chmod(path.c_str(), 0755);
}
