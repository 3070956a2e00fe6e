/*
 * Process and packet helpers for the benchmarks. Two fork a child: one captures its output through
 * a pipe and waits for it, the other leaves it running on a pseudo-terminal for the caller to
 * reap. The other two list fixture folders and make a packet from one through the shell.
 */
#include "bench_support.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "host/process.h"

bool Run_own_step(const char* this_program, const std::string& step, const std::string& argument,
                  std::string& output) {
  int out[2];
  if (pipe(out) != 0) return false;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl("/proc/self/exe", this_program, "--step", step.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent holds this write end, the read loop never sees end of file.
  close(out[1]);
  output.clear();
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  // A failed fork gets here too, with pid -1 and empty output. Waiting only after the pipe is
  // drained keeps a child with much output from blocking.
  return pid >= 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

pid_t Start_on_terminal(const std::string& program, const std::string& home, int& master) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("ZANTREL_HOME", home.c_str(), 1);
    setenv("TERM", "xterm", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

std::vector<std::string> Fixture_names(const std::string& fixtures_dir) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing folder gives an empty list, not an exception.
  for (const auto& entry : std::filesystem::directory_iterator(fixtures_dir, error))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool Copy_fixture_packet(const std::string& folder, const std::string& target) {
  const std::string to = Shell_quote(target);
  // The first file starting with the bytes PK is taken as the ZIP, whatever its extension.
  std::string command = "cd " + Shell_quote(folder) + " && zip=$(for f in *; do [ \"$(head -c 2 \"$f\")\" = PK ] && "
                        "echo \"$f\"; done | head -n 1) && if [ -n \"$zip\" ]; then cp \"$zip\" " + to +
                        "; else zip -qj " + to + " $(ls | grep -v '[.]md$'); fi";
  return std::system(command.c_str()) == 0;
}
