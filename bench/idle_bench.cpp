// Idle benchmark: what the reader costs while the user only looks at a
// message. Starts the real program on a pseudo-terminal in a fresh home
// with a small zipped packet, opens it, lets it settle, then reads the
// process's time on a CPU and its context switches (all its threads) from
// /proc over a stretch of idle time, with the screensaver at its default
// delay and no autoscroll.
//
//   idle_bench [PROGRAM [SECONDS]]
//
// PROGRAM defaults to the zantrel built beside this benchmark, SECONDS to 30.
// Reported: CPU milliseconds a second and wake-ups (context switches) a second.
#include <dirent.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "bench_support.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace {

struct Usage {
  double CpuSeconds = 0;
  long Switches = 0;
};

// The time on a CPU (nanoseconds, from schedstat: clock ticks are far too
// coarse) and the context switches of every thread of the process.
Usage Read_usage(pid_t pid) {
  Usage u;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::string task = tasks + "/" + entry->d_name;
      std::ifstream schedstat(task + "/schedstat");
      double ns = 0;
      if (schedstat >> ns) u.CpuSeconds += ns / 1e9;
      std::ifstream status(task + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
          u.Switches += std::atol(line.substr(line.find(':') + 1).c_str());
      }
    }
    closedir(dir);
  }
  return u;
}

// Reads whatever the program writes to its terminal for about ms.
std::string Drain(int master, int ms) {
  std::string shown;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    timeval wait{0, 20000};
    if (select(master + 1, &set, nullptr, nullptr, &wait) <= 0) continue;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : ZANTREL_PROGRAM;
  int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  TempDir home;
  // The unzip command line, so that a program without its own unpacker
  // opens the packet too: what is measured is the reader's idle.
  Prepare_home(home.path(), [] { Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'"; });
  PacketBuilder packet;
  packet.bbs("Idle BBS", "IDLE").user("JOHN SMITH").conference(0, "Main");
  TestMessage message;
  message.Subject = "Hello";
  message.Text = "Nothing to do but read this.\n";
  packet.message(message);
  if (!Archive_packet(packet, home.file("PACKET/IDLE.QWK"))) {
    std::fprintf(stderr, "cannot build the packet\n");
    return 1;
  }
  int master = -1;
  pid_t pid = Start_on_terminal(program, home.path(), master);
  if (pid < 0) return 1;
  Drain(master, 1500);
  if (write(master, "\r", 1) != 1) return 1;  // opens the only packet
  bool in_reader = Drain(master, 3000).find("Idle BBS") != std::string::npos;
  Usage before = Read_usage(pid);
  auto start = std::chrono::steady_clock::now();
  Drain(master, seconds * 1000);
  Usage after = Read_usage(pid);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool running = waitpid(pid, nullptr, WNOHANG) == 0;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(master);
  if (!in_reader || !running) {
    std::printf("idle reader failed: %s\n", in_reader ? "the program ended" : "the packet did not open");
    return 1;
  }
  std::printf("idle reader  %.4f ms CPU a second  %.2f wake-ups a second  (over %.0f s, %s)\n",
              (after.CpuSeconds - before.CpuSeconds) * 1000 / elapsed,
              static_cast<double>(after.Switches - before.Switches) / elapsed, elapsed, program.c_str());
  return 0;
}
