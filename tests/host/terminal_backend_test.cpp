// The terminal backend on a pseudo-terminal of 80x25: what one present
// sends to the terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/terminal_backend.h"
#include "host/video.h"

namespace {

long Io_counter(const std::string& field) {
  std::ifstream io("/proc/self/io");
  std::string name;
  long value;
  while (io >> name >> value)
    if (name == field + ":") return value;
  return -1;
}

// A screen of text rows in letters from `first` on.
VideoMemory Page(char first) {
  VideoMemory page{};
  page.Rows = 25;
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= VideoColumns; ++column)
      page.at(column, row) = {static_cast<uint8_t>(first + (row + column) % 26),
                              static_cast<uint8_t>(row < 5 ? 0x70 : 0x17)};
  return page;
}

struct Sent {
  long Writes = -1, Bytes = -1;
};

// In a child on its own terminal: the first screen, then `next` presented
// twice; what each of the two presents wrote.
void Present_twice(const VideoMemory& next, Sent& changed, Sent& unchanged) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    TerminalBackend terminal;
    terminal.start_screen(25);
    terminal.present(Page('a'));
    long counts[4];
    for (int round = 0; round < 2; ++round) {
      long writes = Io_counter("syscw"), bytes = Io_counter("wchar");
      terminal.present(next);
      counts[2 * round] = Io_counter("syscw") - writes;
      counts[2 * round + 1] = Io_counter("wchar") - bytes;
    }
    char line[128];
    int n = std::snprintf(line, sizeof line, "%ld %ld %ld %ld\n", counts[0], counts[1], counts[2], counts[3]);
    if (write(report[1], line, static_cast<std::size_t>(n)) != n) _exit(1);
    terminal.stop_screen();
    _exit(0);
  }
  close(report[1]);
  std::string line;
  char buffer[65536];
  while (line.empty() || line.back() != '\n') {
    pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) break;
    if ((fds[0].revents & POLLIN) && read(master, buffer, sizeof buffer) <= 0) break;
    if (fds[1].revents & POLLIN) {
      char c;
      if (read(report[0], &c, 1) != 1) break;
      line += c;
    }
  }
  for (pollfd rest{master, POLLIN, 0}; poll(&rest, 1, 100) > 0 && read(master, buffer, sizeof buffer) > 0;) {
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld %ld %ld", &changed.Writes, &changed.Bytes, &unchanged.Writes,
                        &unchanged.Bytes),
            4)
      << line;
}

}  // namespace

// The address sanitizer probes memory with writes of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool WritesAreCounted = false;
#else
constexpr bool WritesAreCounted = true;
#endif

TEST(TerminalBackend, ChangedScreenGoesOutInOneWriteAndAnUnchangedOneNotAtAll) {
  Sent changed, unchanged;
  Present_twice(Page('A'), changed, unchanged);
  if (WritesAreCounted) {
    EXPECT_EQ(changed.Writes, 1);
  }
  EXPECT_GE(changed.Bytes, 25 * 80);
  EXPECT_EQ(unchanged.Writes, 0);
  EXPECT_EQ(unchanged.Bytes, 0);
}
