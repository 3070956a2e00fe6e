// Packet benchmark: generates a large unpacked QWK packet (20,000 messages
// over 50 conferences, texts of a few lines to several KB) and reports the
// time and peak memory of reading its files raw, loading it, building every
// summary window a scrolling list would, sorting it by author and by
// subject, and a thread key that finds no follower; rendering every
// message, without and with drawing; and the bytes the terminal backend
// writes for one line scroll and one page, next to the cells that
// changed; paging through messages in a terminal (write() calls,
// bytes and CPU per message); the CPU the reader's key loop takes while it
// waits for a key; and the text search through every message for a text no
// message holds, next to grep -c over messages.dat. One line per measurement.
//
// Then the same 50,000 messages over 200 conferences twice: messages.dat in
// conference order, and with the conferences' messages in turns (as some
// BBSes pack them), the reading order the same. For each: the open (loading
// and the personal-mail count), the search for a text no message holds and
// for one near the end, and a thread key that finds no follower in a
// conference, medians of runs alternating between the two packets, with
// the ratio of the second to the first.
//
// The generator and each measurement run in a fresh copy of this program
// (re-executed from /proc/self/exe) and the parent stays small, so that each
// peak resident size (ru_maxrss, which Linux carries across exec from the
// process image it replaces) is that measurement's own. The pages of the
// map of messages.dat count in it; the line shows how many they are.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "config/config_file.h"
#include "frame/tick_handler.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/ticks.h"
#include "host/terminal_backend.h"
#include "host/video.h"
#include "qwk/message_sort.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "qwk/shortinfo.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/text_search.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

constexpr int ConferenceCount = 50;

// Conference sizes: three busy echoes near the sort limit, the rest a few hundred each.
int Conference_size(int c) {
  static const int busy[] = {1600, 1200, 900};
  return c < 3 ? busy[c] : 150 + (c * 97) % 400;
}

int Conference_number(int c) { return c * 7; }

const char* const FirstNames[] = {"John", "Mary", "Åke", "Björn", "Sören", "Päivi", "Kalle", "Anna", "Olli",
                                  "Märta", "Pete", "Susan", "Lars", "Jörgen", "Eva", "Tom", "Ilkka", "Håkan"};
const char* const LastNames[] = {"Smith", "Virtanen", "Öberg", "Lindström", "Nieminen", "Jones", "Åberg",
                                 "Korhonen", "Brown", "Mäkinen", "Svensson", "Taylor", "Heikkinen", "Wilson"};
const char* const Topics[] = {"Modem settings", "Best QWK reader?", "US Robotics HST", "Fidonet nodelist",
                              "Sound Blaster IRQ", "DOS 6.22 memmaker", "Doom levels", "Sale: 486DX2",
                              "Pascal units", "BBS door games", "Zmodem resume", "Hard disk crash",
                              "Weekend meeting", "ANSI art", "OS/2 Warp", "Turbo C++ bug"};
const char* const Words[] = {"the", "modem", "works", "fine", "but", "when", "I", "dial", "out", "it", "hangs",
                             "after", "CONNECT", "try", "ATZ", "init", "string", "with", "sysop", "said",
                             "upgrade", "your", "BIOS", "and", "memory", "packet", "reply", "message", "echo"};

// Latin-1 letters of the names as the CP437 bytes a packet holds.
std::string Cp437(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == 0xC3 && i + 1 < utf8.size()) {
      switch (static_cast<unsigned char>(utf8[++i])) {
        case 0xA4: out += '\x84'; break;  // ä
        case 0xB6: out += '\x94'; break;  // ö
        case 0xA5: out += '\x86'; break;  // å
        case 0x84: out += '\x8E'; break;  // Ä
        case 0x96: out += '\x99'; break;  // Ö
        case 0x85: out += '\x8F'; break;  // Å
        default: out += '?';
      }
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

template <typename T, std::size_t N>
const char* Pick(std::mt19937& rng, const T (&list)[N]) {
  return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

std::string Name(std::mt19937& rng) { return Cp437(std::string(Pick(rng, FirstNames)) + " " + Pick(rng, LastNames)); }

// With ZANTREL_BENCH_UTF8 set, every line of the texts also holds words in
// UTF-8 (no tag: the reader finds them to be UTF-8), to measure such mail.
const char* const Utf8Words[] = {"se\xC3\xB1or", "\xE2\x82\xAC" "5", "\xE2\x80\x9C" "ok\xE2\x80\x9D", "\xE2\x80\x94",
                                 "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"};

bool Utf8_texts() { return std::getenv("ZANTREL_BENCH_UTF8") != nullptr; }

// A few lines to several KB, some quoted, lines of up to 70 characters.
std::string Message_text(std::mt19937& rng) {
  std::exponential_distribution<double> length(1.0 / 1200.0);
  std::size_t want = 120 + static_cast<std::size_t>(std::min(length(rng), 9000.0));
  std::string text, line;
  bool quoted = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
  while (text.size() < want) {
    std::string word = Pick(rng, Words);
    if (Utf8_texts() && line.empty()) word = Pick(rng, Utf8Words);
    if (line.size() + word.size() + 1 > 70) {
      text += (quoted ? " > " : "") + line + "\n";
      line.clear();
      quoted = quoted && std::uniform_int_distribution<int>(0, 3)(rng) != 0;
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + "\n";
}

PacketBuilder Generate_packet() {
  std::mt19937 rng(1994);
  PacketBuilder packet;
  packet.bbs("Benchmark BBS", "BENCH").user("JOHN SMITH");
  for (int c = 0; c < ConferenceCount; ++c) packet.conference(Conference_number(c), "Echo " + std::to_string(c));
  for (int c = 0; c < ConferenceCount; ++c) {
    for (int k = 0; k < Conference_size(c); ++k) {
      TestMessage m;
      m.Conference = static_cast<uint16_t>(Conference_number(c));
      m.From = Name(rng);
      m.To = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "ALL" : Name(rng);
      m.Subject = std::string(std::uniform_int_distribution<int>(0, 9)(rng) < 6 ? "Re: " : "") + Pick(rng, Topics);
      m.Number = std::to_string(1000 + k * 3);
      m.Date = "03-" + std::to_string(10 + k % 18) + "-95";
      m.Text = Message_text(rng);
      packet.message(m);
    }
  }
  return packet;
}

double Seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long Peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Reads a whole file in 64 KB pieces; returns its size.
long Read_raw(const std::string& name) {
  DosFile file(name, DosFile::Mode::Read);
  std::vector<char> buffer(65536);
  long total = 0;
  for (std::size_t got; (got = file.read(buffer.data(), buffer.size())) > 0;) total += static_cast<long>(got);
  return total;
}

bool Load_here() { return Load_qwk_packet() == 0; }

// The default settings, with the packet's directory as TempDir and as the
// current directory.
bool Settings_in(const std::string& dir) {
  if (!Change_directory(dir)) return false;
  Set_default_values();
  Config.TempDir = dir;
  return true;
}

// The reader's screen and a BBS with its default record.
void Reader_settings() {
  Set_screenmode(0);
  Default_bbs_record();
}

int Changed_cells(const VideoMemory& a, const VideoMemory& b) {
  int changed = 0;
  for (int row = 1; row <= a.Rows; ++row)
    for (int column = 1; column <= VideoColumns; ++column) changed += !(a.at(column, row) == b.at(column, row));
  return changed;
}

// In a pseudo-terminal of 80x25: the terminal backend shows a long message,
// scrolls it by one line, then by a page. The parent counts the bytes that
// reach the terminal in each phase; the child reports the changed cells
// through a pipe after each phase's output is written, and waits for the
// parent to have counted it before the next phase.
int Measure_terminal(const std::string& dir) {
  int marks[2], acks[2];
  if (pipe(marks) != 0 || pipe(acks) != 0) return 1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return 1;
  if (pid == 0) {
    close(marks[0]);
    close(acks[1]);
    setenv("TERM", "xterm-256color", 1);
    TerminalBackend terminal;
    Set_backend(&terminal);
    if (!Settings_in(dir) || !Load_here() || !Reader.MessagesFile.open("messages.dat", DosFile::Mode::Read)) _exit(1);
    Reader_settings();
    auto mark = [&](int cells) {
      terminal.present(Video);
      std::string line = std::to_string(cells) + "\n";
      char ack;
      if (write(marks[1], line.data(), line.size()) < 0 || read(acks[0], &ack, 1) != 1) _exit(1);
    };
    // The first message of more than three pages.
    for (Reader.CurrentMessage = 0; Reader.CurrentMessage < Packet.MessageCount; ++Reader.CurrentMessage) {
      Render_message();
      if (Reader.LineCount > 3 * Config.TextRows) break;
    }
    Load_message();
    mark(VideoColumns * 25);
    VideoMemory before = Video;
    Scroll_down(1);
    Draw_text();
    Draw_percent();
    mark(Changed_cells(before, Video));
    before = Video;
    Scroll_down(Config.TextRows - 1);
    Draw_text();
    Draw_percent();
    mark(Changed_cells(before, Video));
    terminal.stop_screen();
    _exit(0);
  }
  close(marks[1]);
  close(acks[0]);
  const char* phases[] = {"first screen", "one line", "one page"};
  long bytes = 0;
  std::string pending;
  int phase = 0;
  char buffer[65536];
  // Reads the terminal until it has been quiet for a while.
  auto drain = [&](int quiet_ms) {
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, quiet_ms) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes += n;
    }
  };
  while (phase < 3) {
    pollfd fds[2] = {{master, POLLIN, 0}, {marks[0], POLLIN, 0}};
    if (poll(fds, 2, 5000) <= 0) break;
    if (fds[0].revents & POLLIN) drain(0);
    if (fds[1].revents & POLLIN) {
      ssize_t n = read(marks[0], buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = pending.find('\n')) != std::string::npos && phase < 3) {
        drain(100);
        std::printf("terminal      %-12s %7ld bytes written, %5d cells changed\n", phases[phase], bytes,
                    std::atoi(pending.substr(0, end).c_str()));
        pending.erase(0, end + 1);
        bytes = 0;
        ++phase;
        if (write(acks[1], "k", 1) != 1) break;
      }
    }
  }
  drain(100);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  return phase == 3 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// A field of /proc/<pid>/io ("syscw", "wchar"), or -1.
long Io_counter(const std::string& pid, const std::string& field) {
  std::ifstream io("/proc/" + pid + "/io");
  std::string name;
  long value;
  while (io >> name >> value)
    if (name == field + ":") return value;
  return -1;
}

// CPU nanoseconds of every thread of a process (the first field of each
// task's schedstat).
long long Cpu_ns(pid_t pid) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  DIR* dir = opendir(tasks.c_str());
  if (!dir) return -1;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
    long long ns = 0;
    if (stat >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

long long Process_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// CPU nanoseconds this process spent in the kernel.
long long System_cpu_ns() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_stime.tv_sec * 1000000000LL + usage.ru_stime.tv_usec * 1000LL;
}

// A child on an 80x25 pseudo-terminal of its own, with the terminal backend
// and the packet loaded for the reader. The parent keeps reading the
// terminal so that the child never blocks on it.
struct PtyChild {
  pid_t Pid = -1;
  int Master = -1;
  long Bytes = 0;

  bool start(const std::string& dir, const std::function<void(TerminalBackend&)>& body) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    Pid = forkpty(&Master, nullptr, nullptr, &size);
    if (Pid < 0) return false;
    if (Pid == 0) {
      setenv("TERM", "xterm-256color", 1);
      TerminalBackend terminal;
      Set_backend(&terminal);
      if (!Settings_in(dir) || !Load_here()) _exit(1);
      MessageFlags.assign(Packet.MessageCount, 0);
      Reader_settings();
      body(terminal);
      terminal.stop_screen();
      _exit(0);
    }
    return true;
  }
  // Reads what the terminal shows for about ms milliseconds.
  void drain_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char buffer[65536];
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return;
      pollfd p{Master, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      ssize_t n = read(Master, buffer, sizeof buffer);
      if (n <= 0) return;
      Bytes += n;
    }
  }
  // Reads the terminal until a line arrives on the pipe.
  std::string line_from(int fd) {
    std::string line;
    char buffer[65536];
    while (line.empty() || line.back() != '\n') {
      pollfd fds[2] = {{Master, POLLIN, 0}, {fd, POLLIN, 0}};
      if (poll(fds, 2, 20000) <= 0) return "";
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(Master, buffer, sizeof buffer);
        if (n > 0) Bytes += n;
      }
      if (fds[1].revents & POLLIN) {
        char c;
        if (read(fd, &c, 1) != 1) return "";
        line += c;
      }
    }
    return line;
  }
  int finish() {
    drain_for(100);
    int status = 0;
    waitpid(Pid, &status, 0);
    close(Master);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  }
};

constexpr int PagedMessages = 2000;

struct PagingRun {
  int Paged = 0;
  long Writes = 0, Bytes = 0;
  long long Cpu = 0, System = 0;
};

// Paging in a terminal as a reader does it: the reader's own key loop, with
// the real timer, reads Enter PagedMessages times (typed ahead once the
// screen is up), then Alt-X. The child counts its own write() calls, bytes
// and CPU from the first screen to the end of the reader.
bool Page_once(const std::string& dir, PagingRun& run) {
  int report[2], ready[2];
  if (pipe(report) != 0 || pipe(ready) != 0) return false;
  PtyChild child;
  if (!child.start(dir, [&](TerminalBackend&) {
        TimerTicks ticks;
        Set_ticks(&ticks);
        Install_tick_handler();
        Reader.CurrentMessage = 0;
        if (write(ready[1], "r", 1) != 1) _exit(1);  // the terminal is raw: keys may come
        long writes = Io_counter("self", "syscw"), bytes = Io_counter("self", "wchar");
        long long cpu = Process_cpu_ns(), system = System_cpu_ns();
        Run_reader(0);
        cpu = Process_cpu_ns() - cpu;
        system = System_cpu_ns() - system;
        writes = Io_counter("self", "syscw") - writes;
        bytes = Io_counter("self", "wchar") - bytes;
        Remove_tick_handler();
        Set_ticks(nullptr);
        char line[256];
        int n = std::snprintf(line, sizeof line, "%d %ld %ld %lld %lld\n", static_cast<int>(Reader.CurrentMessage),
                              writes, bytes, cpu, system);
        if (write(report[1], line, static_cast<std::size_t>(n)) != n) _exit(1);
      }))
    return false;
  close(report[1]);
  close(ready[1]);
  char go;
  if (read(ready[0], &go, 1) != 1) return false;
  close(ready[0]);
  std::string keys(PagedMessages, '\r');
  keys += "\033x";
  if (write(child.Master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return false;
  std::string line = child.line_from(report[0]);
  close(report[0]);
  if (std::sscanf(line.c_str(), "%d %ld %ld %lld %lld", &run.Paged, &run.Writes, &run.Bytes, &run.Cpu, &run.System) !=
          5 ||
      run.Paged == 0) {
    child.finish();
    return false;
  }
  return child.finish() == 0;
}

// Paging five times, the run of median CPU reported: one run alone shows
// whatever else the machine did at that moment.
int Measure_paging(const std::string& dir) {
  std::vector<PagingRun> runs(5);
  for (PagingRun& run : runs)
    if (!Page_once(dir, run)) return 1;
  std::sort(runs.begin(), runs.end(), [](const PagingRun& a, const PagingRun& b) { return a.Cpu < b.Cpu; });
  const PagingRun& m = runs[runs.size() / 2];
  std::printf("paging        %9.1f us/message (%.1f in the kernel)  %5.2f write() calls and %6.0f bytes per message "
              "(%d messages, median of %zu runs)\n",
              static_cast<double>(m.Cpu) / 1000.0 / m.Paged, static_cast<double>(m.System) / 1000.0 / m.Paged,
              static_cast<double>(m.Writes) / m.Paged, static_cast<double>(m.Bytes) / m.Paged, m.Paged, runs.size());
  return 0;
}

// The reader's key loop waiting for a key, with the real timer ticking: the
// parent reads the child's CPU time over two seconds once the first screen
// is shown.
int Measure_idle(const std::string& dir) {
  PtyChild child;
  if (!child.start(dir, [](TerminalBackend&) {
        TimerTicks ticks;
        Set_ticks(&ticks);
        Install_tick_handler();
        Run_reader(0);
        Remove_tick_handler();
        Set_ticks(nullptr);
      }))
    return 1;
  child.drain_for(500);
  std::string pid = std::to_string(child.Pid);
  long long cpu = Cpu_ns(child.Pid);
  long writes = Io_counter(pid, "syscw");
  auto start = std::chrono::steady_clock::now();
  child.drain_for(2000);
  double seconds = Seconds_since(start);
  cpu = Cpu_ns(child.Pid) - cpu;
  writes = Io_counter(pid, "syscw") - writes;
  kill(child.Pid, SIGTERM);
  child.finish();
  std::printf("idle          %9.3f ms CPU per second  %5.1f write() calls per second\n",
              static_cast<double>(cpu) / 1e6 / seconds, static_cast<double>(writes) / seconds);
  return 0;
}

// A text no message holds: the search reads every header and every text.
constexpr const char* AbsentText = "Amiga 4000 accelerator";

// The best of three runs of grep over messages.dat, as a user would start it.
double Grep_seconds(const std::vector<const char*>& args, std::string& output) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    int out[2];
    if (pipe(out) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      setenv("LC_ALL", "C", 1);
      execvp(args[0], const_cast<char* const*>(args.data()));
      _exit(127);
    }
    close(out[1]);
    char buffer[256];
    output.clear();
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    best = std::min(best, Seconds_since(start));
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  }
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return best;
}

// The search through every message for a text none holds, next to grep -c
// looking for it in messages.dat, both with a warm page cache; best of three.
int Measure_search() {
  if (!Load_here()) return 1;
  Read_raw("messages.dat");
  struct Mode {
    const char* Name;
    bool CaseSensitive;
    std::vector<const char*> Grep;
  };
  const Mode modes[] = {
      {"search", false, {"grep", "-ci", AbsentText, "messages.dat", nullptr}},
      {"search /C", true, {"grep", "-c", AbsentText, "messages.dat", nullptr}},
  };
  for (const Mode& mode : modes) {
    double best = 1e9;
    SearchResult result{};
    for (int run = 0; run < 3; ++run) {
      auto start = std::chrono::steady_clock::now();
      result = Search_messages(AbsentText, 0, false, mode.CaseSensitive);
      best = std::min(best, Seconds_since(start));
    }
    std::string count;
    double grep = Grep_seconds(mode.Grep, count);
    if (result.Message != -1 || grep < 0) return 1;
    std::printf("%-13s %9.3f ms  %d messages, no match; %s %s: %.3f ms (%s lines), %.2f times grep's time\n",
                mode.Name, best * 1000.0, Packet.MessageCount, mode.Grep[0], mode.Grep[1], grep * 1000.0,
                count.c_str(), best / grep);
  }
  return 0;
}

// ---- The same packet in conference order and interleaved ----

constexpr int SpreadMessages = 50000;
constexpr int SpreadConferences = 200;
constexpr int SpreadRuns = 9;
// Only the text of the 40th message from the end (in reading order) holds it.
constexpr const char* NearEndText = "Zorro III busboard";
// The conference "f" searches, from its first message: the middle one.
constexpr int FollowConference = SpreadConferences / 2 + 1;

PacketBuilder Generate_spread_packet(bool interleave) {
  std::mt19937 rng(2024);
  PacketBuilder packet;
  packet.bbs("Benchmark BBS", "BENCH").user("JOHN SMITH").interleave_conferences(interleave);
  for (int c = 0; c < SpreadConferences; ++c) packet.conference(c + 1, "Echo " + std::to_string(c));
  const int per_conference = SpreadMessages / SpreadConferences;
  for (int c = 0; c < SpreadConferences; ++c) {
    for (int k = 0; k < per_conference; ++k) {
      int n = c * per_conference + k;
      TestMessage m;
      m.Conference = static_cast<uint16_t>(c + 1);
      m.From = n % 151 == 0 ? "JOHN SMITH" : Name(rng);
      m.To = n % 97 == 0 ? "John Smith" : std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "ALL" : Name(rng);
      m.Subject = std::string(k % 3 ? "Re: " : "") + Pick(rng, Topics);
      m.Number = std::to_string(1000 + k);
      if (k % 3) m.Reference = std::to_string(1000 + k / 2);
      m.Date = "03-" + std::to_string(10 + k % 18) + "-95";
      m.Text = Message_text(rng);
      if (n == SpreadMessages - 40) m.Text += "Who sells a " + std::string(NearEndText) + "?\n";
      packet.message(m);
    }
  }
  return packet;
}

int Generate_spread(const std::string& dir) {
  for (bool interleave : {false, true}) {
    std::string where = dir + (interleave ? "/interleaved" : "/inorder");
    if (!Make_directory(where)) return 1;
    Generate_spread_packet(interleave).write(where);
  }
  return 0;
}

// Kilobytes of a field of /proc/self/status ("VmHWM").
long Status_kb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field) + 1);
  return 0;
}

// Resident kilobytes of the maps of messages.dat.
long Mapped_messages_kb() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in_map = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') < 40 &&
        line.find('-') < line.find(' '))
      in_map = line.size() >= 12 && line.compare(line.size() - 12, 12, "messages.dat") == 0;
    else if (in_map && line.rfind("Rss:", 0) == 0)
      kb += std::atol(line.c_str() + 4);
  }
  return kb;
}

int Run_child(const std::string& step, const std::string& dir);

// The packet loaded, as the reader has it when it opens a packet.
bool Open_spread(const std::string& dir) { return Settings_in(dir) && Load_here(); }

// Child side of one spread measurement; prints its numbers on one line.
int Measure_spread(const std::string& step, const std::string& dir) {
  HeadlessBackend backend;
  Set_backend(&backend);
  Read_raw(dir + "/messages.dat");  // a packet just unpacked is in the page cache
  auto start = std::chrono::steady_clock::now();
  if (!Open_spread(dir)) return 1;
  MessagesMapHold hold;
  Count_personal_mail();
  const double open = Seconds_since(start);
  if (step == "spread-open") {
    std::printf("%.6f %ld %ld %d\n", open, Status_kb("VmHWM:"), Status_kb("VmHWM:") - Mapped_messages_kb(),
                static_cast<int>(Reader.PersonalCount));
  } else if (step == "spread-search") {
    double absent = 1e9, near_end = 1e9;
    SearchResult none{}, found{};
    for (int run = 0; run < 3; ++run) {
      start = std::chrono::steady_clock::now();
      none = Search_messages(AbsentText, 0, false, false);
      absent = std::min(absent, Seconds_since(start));
      start = std::chrono::steady_clock::now();
      found = Search_messages(NearEndText, 0, false, false);
      near_end = std::min(near_end, Seconds_since(start));
    }
    if (none.Message != -1 || found.Message != SpreadMessages - 40) return 1;
    std::printf("%.6f %.6f %d\n", absent, near_end, static_cast<int>(found.Message));
  } else if (step == "spread-follow") {
    double best = 1e9;
    int32_t found = 0;
    for (int run = 0; run < 20; ++run) {
      start = std::chrono::steady_clock::now();
      found = Find_follower(FollowConference, -5, 0);
      best = std::min(best, Seconds_since(start));
    }
    if (found != -1) return 1;
    std::printf("%.6f\n", best);
  } else {
    return 2;
  }
  Set_backend(nullptr);
  return 0;
}

// Runs a spread step in a fresh copy of this program; its numbers.
bool Run_spread_child(const std::string& step, const std::string& dir, std::vector<double>& numbers) {
  std::string text;
  if (!Run_own_step("packet_bench", step, dir, text)) return false;
  numbers.clear();
  const char* p = text.c_str();
  for (char* end; ; p = end) {
    double value = std::strtod(p, &end);
    if (end == p) break;
    numbers.push_back(value);
  }
  return !numbers.empty();
}

double Median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The medians of each number of a step over SpreadRuns runs, the two
// packets alternating: [0] in order, [1] interleaved.
bool Spread_medians(const std::string& step, const std::string& dir, std::vector<double> medians[2]) {
  std::vector<std::vector<double>> runs[2];
  for (int run = 0; run < SpreadRuns; ++run) {
    for (int p = 0; p < 2; ++p) {
      std::vector<double> numbers;
      if (!Run_spread_child(step, dir + (p ? "/interleaved" : "/inorder"), numbers)) return false;
      runs[p].push_back(numbers);
    }
  }
  for (int p = 0; p < 2; ++p) {
    medians[p].clear();
    for (std::size_t k = 0; k < runs[p][0].size(); ++k) {
      std::vector<double> values;
      for (const auto& numbers : runs[p]) values.push_back(numbers[k]);
      medians[p].push_back(Median_of(values));
    }
  }
  return true;
}

int Bench_spread(const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  if (Run_child("spread-generate", dir) != 0) return 1;
  const char* names[2] = {"in order", "interleaved"};
  std::printf("spread        %9.3f ms  generated %d messages over %d conferences, twice: messages.dat %lld bytes\n",
              Seconds_since(start) * 1000.0, SpreadMessages, SpreadConferences,
              static_cast<long long>(File_size(dir + "/inorder/messages.dat").value_or(0)));
  std::vector<double> open[2], search[2], follow[2];
  if (!Spread_medians("spread-open", dir, open) || !Spread_medians("spread-search", dir, search) ||
      !Spread_medians("spread-follow", dir, follow))
    return 1;
  for (int p = 0; p < 2; ++p) {
    double cat = 1e9;
    for (int run = 0; run < 3; ++run) {
      auto t = std::chrono::steady_clock::now();
      Read_raw(dir + (p ? "/interleaved" : "/inorder") + "/messages.dat");
      cat = std::min(cat, Seconds_since(t));
    }
    std::printf("spread open   %9.3f ms  %-11s peak %6.0f KB (%6.0f KB without the map of messages.dat), "
                "%.0f personal; reading messages.dat raw %.3f ms\n",
                open[p][0] * 1000.0, names[p], open[p][1], open[p][2], open[p][3], cat * 1000.0);
  }
  for (int p = 0; p < 2; ++p) {
    std::string path = dir + (p ? "/interleaved" : "/inorder") + "/messages.dat";
    std::string lines_absent, lines_near;
    double grep_absent = Grep_seconds({"grep", "-ci", AbsentText, path.c_str(), nullptr}, lines_absent);
    double grep_near = Grep_seconds({"grep", "-ci", NearEndText, path.c_str(), nullptr}, lines_near);
    std::printf("spread search %9.3f ms  %-11s no match (%.2f times grep -ci's %.3f ms); near the end %.3f ms "
                "(%.2f times grep -ci's %.3f ms)\n",
                search[p][0] * 1000.0, names[p], search[p][0] / grep_absent, grep_absent * 1000.0,
                search[p][1] * 1000.0, search[p][1] / grep_near, grep_near * 1000.0);
  }
  for (int p = 0; p < 2; ++p)
    std::printf("spread f      %9.3f ms  %-11s no follower in conference %d\n", follow[p][0] * 1000.0, names[p],
                FollowConference);
  std::printf("spread ratios interleaved / in order: open %.2f, search no match %.2f, search near the end %.2f, "
              "f %.2f\n",
              open[1][0] / open[0][0], search[1][0] / search[0][0], search[1][1] / search[0][1],
              follow[1][0] / follow[0][0]);
  return 0;
}

// One measurement, in the packet's directory; prints its line.
int Measure(const std::string& step, const std::string& dir) {
  HeadlessBackend backend;
  Set_backend(&backend);
  if (!Settings_in(dir)) return 1;
  Free_packet_model();
  // As in the reader, the walks share one map of messages.dat, whose pages count in the peak.
  MessagesMapHold hold;
  long base_kb = Peak_kb();
  std::string detail;
  auto start = std::chrono::steady_clock::now();
  double seconds = 0;

  if (step == "floor") {
    long bytes = Read_raw("control.dat") + Read_raw("messages.dat");
    for (const DirEntry& e : Find_files(".", "*.ndx")) bytes += Read_raw(e.Name);
    seconds = Seconds_since(start);
    detail = std::to_string(bytes) + " bytes";
  } else if (step == "load") {
    if (!Load_here()) return 1;
    seconds = Seconds_since(start);
    detail = std::to_string(Packet.MessageCount) + " messages";
  } else if (step == "windows") {
    if (!Load_here()) return 1;
    start = std::chrono::steady_clock::now();
    int windows = 0;
    for (uint32_t centre = 0; centre < Packet.MessageCount; centre += 98, ++windows)
      SummaryBase = Load_summary_window(static_cast<uint16_t>(centre), 0, Packet.MessageCount);
    seconds = Seconds_since(start);
    detail = std::to_string(windows) + " windows";
    if (!StatusText.empty()) detail += ", status: " + StatusText;
  } else if (step == "sort-author" || step == "sort-subject") {
    if (!Load_here()) return 1;
    start = std::chrono::steady_clock::now();
    Sort_messages(step == "sort-author" ? SortByAuthor : SortBySubject);
    seconds = Seconds_since(start);
    detail = std::to_string(Packet.MessageCount) + " messages";
  } else if (step == "follow") {
    // A thread key with no follower in the first conference, which a search
    // through every later header would pay most for: the first search
    // learns whether the index tells the conferences apart, the next one
    // goes by it.
    if (!Load_here()) return 1;
    uint16_t conference = Packet.MessageIndex.front().Conference;
    start = std::chrono::steady_clock::now();
    int32_t found = Find_follower(conference, -5, 0);
    double first = Seconds_since(start);
    start = std::chrono::steady_clock::now();
    found += Find_follower(conference, -5, 0);
    seconds = Seconds_since(start);
    char text[96];
    std::snprintf(text, sizeof text, "found %d, the first search %.3f ms", found, first * 1000.0);
    detail = text;
  } else if (step == "render" || step == "render-draw") {
    if (!Load_here() || !Reader.MessagesFile.open("messages.dat", DosFile::Mode::Read)) return 1;
    Reader_settings();
    start = std::chrono::steady_clock::now();
    long lines = 0;
    for (Reader.CurrentMessage = 0; Reader.CurrentMessage < Packet.MessageCount; ++Reader.CurrentMessage) {
      if (step == "render")
        Render_message();
      else
        Load_message();
      lines += Reader.LineCount;
    }
    seconds = Seconds_since(start);
    detail = std::to_string(Packet.MessageCount) + " messages, " + std::to_string(lines) + " lines";
  } else if (step == "terminal") {
    Set_backend(nullptr);
    return Measure_terminal(dir);
  } else if (step == "paging") {
    Set_backend(nullptr);
    return Measure_paging(dir);
  } else if (step == "idle") {
    Set_backend(nullptr);
    return Measure_idle(dir);
  } else if (step == "search") {
    int failed = Measure_search();
    Set_backend(nullptr);
    return failed;
  } else {
    return 2;
  }
  std::printf("%-13s %9.3f ms  peak %7ld KB (start %ld KB, map of messages.dat %ld KB)  %s\n", step.c_str(),
              seconds * 1000.0, Peak_kb(), base_kb, Mapped_messages_kb(), detail.c_str());
  Set_backend(nullptr);
  return 0;
}

int Generate(const std::string& dir) {
  auto start = std::chrono::steady_clock::now();
  Generate_packet().write(dir);
  auto size = File_size(dir + "/messages.dat");
  std::printf("generated     %9.3f ms  peak %7ld KB  messages.dat %lld bytes, %d conferences\n",
              Seconds_since(start) * 1000.0, Peak_kb(), static_cast<long long>(size.value_or(0)), ConferenceCount);
  return size ? 0 : 1;
}

int Run_child(const std::string& step, const std::string& dir) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    execl("/proc/self/exe", "packet_bench", "--step", step.c_str(), dir.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--step") == 0) {
    if (std::strcmp(argv[2], "generate") == 0) return Generate(argv[3]);
    if (std::strcmp(argv[2], "spread-generate") == 0) return Generate_spread(argv[3]);
    if (std::strncmp(argv[2], "spread-", 7) == 0) return Measure_spread(argv[2], argv[3]);
    return Measure(argv[2], argv[3]);
  }
  int failed = 0;
  // "packet_bench spread": the packet in conference order against interleaved, alone.
  if (argc == 2 && std::strcmp(argv[1], "spread") == 0) {
    TempDir spread;
    return Bench_spread(spread.path());
  }
  // "packet_bench utf8": paging through texts of untagged UTF-8, as
  // today's mail is, beside the classic figure of the full run.
  if (argc == 2 && std::strcmp(argv[1], "utf8") == 0) {
    ::setenv("ZANTREL_BENCH_UTF8", "1", 1);
    TempDir utf8;
    std::printf("UTF-8 texts:\n");
    for (const char* step : {"generate", "paging"})
      if (Run_child(step, utf8.path()) != 0) {
        std::printf("%-13s failed\n", step);
        failed = 1;
      }
    return failed;
  }
  TempDir dir;
  for (const char* step : {"generate", "floor", "load", "windows", "sort-author", "sort-subject", "follow", "render",
                           "render-draw", "terminal", "paging", "idle", "search"}) {
    if (Run_child(step, dir.path()) != 0) {
      std::printf("%-13s failed\n", step);
      failed = 1;
    }
  }
  TempDir spread;
  if (Bench_spread(spread.path()) != 0) {
    std::printf("spread        failed\n");
    failed = 1;
  }
  return failed;
}
