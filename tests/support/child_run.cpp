#include "support/child_run.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "support/temp_dir.h"

ChildEnd Run_in_child(const std::string& home, const std::function<void(HeadlessRun&)>& script) {
  ChildEnd end;
  int errors[2];
  if (::pipe(errors) != 0) return end;
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("VICTIM", std::to_string(::getpid()).c_str(), 1);
    ::dup2(errors[1], 2);
    ::close(errors[0]);
    ::close(errors[1]);
    int code;
    {
      HeadlessRun run(home);
      script(run);
      code = run.start();
    }
    std::fflush(nullptr);
    ::_exit(code < 0 ? 100 : code);
  }
  ::close(errors[1]);
  char buffer[4096];
  for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) > 0;)
    end.Errors.append(buffer, static_cast<std::size_t>(n));
  ::close(errors[0]);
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

std::string Command_output(const std::string& command) {
  std::string out;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}
