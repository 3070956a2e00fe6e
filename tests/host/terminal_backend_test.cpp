// The terminal backend on a pseudo-terminal of 80x25: what one present
// sends to the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/backend.h"
#include "host/process.h"
#include "host/terminal_backend.h"
#include "host/video.h"
#include "support/temp_dir.h"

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

// With standard output and error piped away (into a log) and standard input
// not a terminal either, the screen still reaches the terminal, keys come
// from it, and a child started for the user gets it on all three files.
TEST(TerminalBackend, PipedStandardFilesStillUseTheTerminal) {
  TempDir scratch;
  const std::string seen_by_child = scratch.file("child");
  int log[2], report[2];
  ASSERT_EQ(pipe(log), 0);
  ASSERT_EQ(pipe(report), 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(log[1], 1);
    dup2(log[1], 2);
    close(log[0]);
    close(report[0]);
    setenv("TERM", "xterm-256color", 1);
    auto say = [&](const std::string& line) {
      if (write(report[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    };
    TerminalBackend terminal;
    if (std::string problem = terminal.check_terminal(); !problem.empty()) {
      say("problem " + problem + "\n");
      _exit(1);
    }
    Set_backend(&terminal);
    terminal.start_screen(25);
    terminal.present(Page('a'));
    say("ready\n");
    KeyPress key = terminal.read_key();
    Run_command("seen=not; if [ -t 0 ] && [ -t 1 ] && [ -t 2 ]; then seen=terminal; fi; echo $seen > " +
                    Shell_quote(seen_by_child),
                ChildMode::Interactive);
    terminal.stop_screen();
    say("key " + std::to_string(key.Code) + "\n");
    Set_backend(nullptr);
    _exit(0);
  }
  close(log[1]);
  close(report[1]);
  std::string shown, said;
  char buffer[65536];
  bool typed = false;
  while (said.find("key ") == std::string::npos || said.back() != '\n') {
    pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0) break;
    if (fds[0].revents & POLLIN) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
    }
    if (!typed && said.find("ready\n") != std::string::npos) {
      ASSERT_EQ(write(master, "q", 1), 1);
      typed = true;
    }
  }
  for (pollfd rest{master, POLLIN, 0}; poll(&rest, 1, 100) > 0 && read(master, buffer, sizeof buffer) > 0;) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  close(report[0]);
  std::string logged;
  for (ssize_t n; (n = read(log[0], buffer, sizeof buffer)) > 0;) logged.append(buffer, static_cast<std::size_t>(n));
  close(log[0]);

  EXPECT_EQ(said, "ready\nkey 113\n");
  EXPECT_NE(shown.find("cdefghijklmnopqrstuvwxyz"), std::string::npos) << "the screen reached the terminal";
  EXPECT_EQ(logged, "") << "nothing went into the pipe";
  EXPECT_EQ(Read_file(seen_by_child), "terminal\n");
}

// Without any terminal (no controlling one, output into a pipe), the start
// is refused with one line that says so.
TEST(TerminalBackend, NoTerminalAtAllIsOneClearLine) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    close(out[0]);
    dup2(out[1], 1);
    int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    setenv("TERM", "xterm-256color", 1);
    TerminalBackend terminal;
    std::string problem = terminal.check_terminal() + "\n";
    _exit(write(1, problem.data(), problem.size()) == static_cast<ssize_t>(problem.size()) ? 0 : 1);
  }
  close(out[1]);
  std::string said;
  char buffer[1024];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(said,
            "zantrel: no terminal: standard output is not one and /dev/tty cannot be opened (No such device or "
            "address); start zantrel in a terminal\n");
}

namespace {

// What the terminal receives for one screen whose first row holds the
// characters of `row`, in a child started in the locale `locale`.
std::string Shown_in_locale(const char* locale, const std::u32string& row) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", locale, 1);
    VideoMemory screen{};
    screen.Rows = 25;
    for (int r = 1; r <= 25; ++r)
      for (int column = 1; column <= VideoColumns; ++column) screen.at(column, r) = Cell{U'.', 0x07};
    for (std::size_t i = 0; i < row.size(); ++i) screen.at(static_cast<int>(i) + 1, 1) = Cell{row[i], 0x07};
    TerminalBackend terminal;
    terminal.start_screen(25);
    terminal.present(screen);
    terminal.stop_screen();
    _exit(0);
  }
  std::string shown;
  char buffer[65536];
  for (pollfd fd{master, POLLIN, 0}; poll(&fd, 1, 10000) > 0;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(n));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return shown;
}

}  // namespace

// A UTF-8 terminal gets every character as it is; another falls back to the
// CP437 glyph nearest to it, as the screen always looked there.
TEST(TerminalBackend, CharactersGoOutAsThemselvesInAUtf8Locale) {
  const std::u32string row = U"\u20AC5 \u201Cq\u201D \u2014 \u041F\u0440\u0438 \u00F1 \u2502";
  std::string utf8 = Shown_in_locale("C.UTF-8", row);
  EXPECT_NE(utf8.find("\u20AC5 \u201Cq\u201D \u2014 \u041F\u0440\u0438 \u00F1 \u2502"), std::string::npos) << utf8;

  std::string plain = Shown_in_locale("C", row);
  EXPECT_NE(plain.find("?5 \"q\" - ??? \u00F1 \u2502"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("\u20AC"), std::string::npos);
}

// A wide character covers the cell after it: the terminal gets the character
// once and the next one right after it; without UTF-8 its glyph and a blank
// keep the columns.
TEST(TerminalBackend, AWideCharacterTakesTwoColumns) {
  const std::u32string row = {U'\u6F22', WideTail, U'\u5B57', WideTail, U'x'};
  std::string utf8 = Shown_in_locale("C.UTF-8", row);
  EXPECT_NE(utf8.find("\u6F22\u5B57x....."), std::string::npos) << utf8;

  std::string plain = Shown_in_locale("C", row);
  EXPECT_NE(plain.find("? ? x....."), std::string::npos) << plain;
}
