// Terminal benchmark: the real program on a pseudo-terminal, as a user runs
// it. A fresh home with a zipped packet of 20,000 short messages over 50
// conferences (each message fits the screen, so Enter shows the next one),
// in conference order and with the conferences' messages in turns, and then
// each real packet of the fixtures; for each:
//
//   paging  Enter typed ahead 2,000 times, three times over (the median): CPU time
//           (all threads, from schedstat) and write() calls (from
//           /proc/PID/io) per message, bound 40 us and 1 write(); in a
//           fixture's few messages "+" and "-" in turns, each showing the
//           next or the one before (a packet of one message has nothing to
//           page);
//   search  "z" for a text no message holds, from the first message to
//           "Text string not found.": CPU time, beside the CPU of grep -ci
//           over the same messages.dat (best of three), bound 2 times grep.
//
//   terminal_bench [PROGRAM]
#include <dirent.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace {

constexpr int Messages = 20000;
constexpr int Conferences = 50;
constexpr int Paged = 2000;
constexpr const char* AbsentText = "zqxjvwk";

// Nanoseconds on a CPU of every thread of the process.
double Cpu_ns(pid_t pid) {
  double total = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(tasks.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
      double ns = 0;
      if (schedstat >> ns) total += ns;
    }
    closedir(dir);
  }
  return total;
}

long Write_calls(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);)
    if (line.rfind("syscw:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Reads the terminal until `want` shows (or, with want empty, until it is
// quiet for quiet_ms), at most limit_ms; what was read.
std::string Read_until(int master, const std::string& want, int quiet_ms, int limit_ms) {
  std::string shown;
  auto start = std::chrono::steady_clock::now();
  auto last = start;
  char buffer[65536];
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(limit_ms)) {
    if (!want.empty() && shown.find(want) != std::string::npos) break;
    if (want.empty() && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(quiet_ms)) break;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(master, &set);
    timeval wait{0, 10000};
    if (select(master + 1, &set, nullptr, nullptr, &wait) <= 0) continue;
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    shown.append(buffer, static_cast<std::size_t>(got));
    last = std::chrono::steady_clock::now();
  }
  return shown;
}

PacketBuilder Generate(bool interleaved) {
  PacketBuilder packet;
  packet.bbs("Terminal BBS", "TERM").user("JOHN SMITH").upper_case_names();
  for (int c = 0; c < Conferences; ++c) packet.conference(c + 1, "Echo " + std::to_string(c));
  std::mt19937 rng(1994);
  for (int n = 0; n < Messages; ++n) {
    int c = interleaved ? n % Conferences : n / (Messages / Conferences);
    TestMessage m;
    m.Conference = static_cast<uint16_t>(c + 1);
    m.From = "MARY JONES";
    m.Subject = "Modem settings " + std::to_string(n);
    m.Text = "The modem works fine but when I dial out it hangs.\nTry ATZ first.\nMessage " + std::to_string(n) +
             (rng() % 2 ? " of the echo.\n" : ".\n");
    packet.message(m);
  }
  return packet;
}

double Children_cpu_ms() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The CPU of grep -ci as a user would start it, the best of three.
double Grep_ms(const std::string& messages_dat) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    double before = Children_cpu_ms();
    std::string command = std::string("grep -ci ") + AbsentText + " " + Shell_quote(messages_dat) + " >/dev/null";
    if (std::system(command.c_str()) < 0) return -1;
    best = std::min(best, Children_cpu_ms() - before);
  }
  return best;
}

// A home holding one packet to page and search, as Bench takes it.
struct BenchPacket {
  std::string Home;
  std::string Label;
  std::string Opened;        // a text the screen shows once the packet is open
  std::string MessagesDat;   // its messages.dat unpacked, for grep
  std::string PagingKeys;    // one message drawn for each key, in turns
};

// The first run of plain letters in line 1 of control.dat, as much of the
// BBS name as the reader's top line has room for.
std::string Bbs_name_shown(const std::string& control) {
  std::string line = control.substr(0, control.find_first_of("\r\n"));
  std::string best, run;
  for (char c : line + '\x01') {
    if (c >= ' ' && c < 0x7F) {
      run += c;
      continue;
    }
    if (run.find_first_not_of(' ') != std::string::npos && run.size() > best.size()) best = run;
    run.clear();
  }
  std::size_t first = best.find_first_not_of(' '), last = best.find_last_not_of(' ');
  return first == std::string::npos ? "" : best.substr(first, std::min<std::size_t>(last - first + 1, 12));
}

// A file of the unpacked packet, named in any case.
std::string Unpacked_file(const std::string& dir, const std::string& name) {
  for (const DirEntry& entry : Find_files(dir, name)) return dir + "/" + entry.Name;
  return "";
}

int Bench(const std::string& program, const BenchPacket& packet) {
  const char* order = packet.Label.c_str();
  double grep_ms = Grep_ms(packet.MessagesDat);

  int master = -1;
  pid_t pid = Start_on_terminal(program, packet.Home, master);
  if (pid < 0) return 1;
  auto stop = [&] {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
  };
  Read_until(master, "", 500, 3000);
  if (write(master, "\r", 1) != 1) return 1;  // opens the only packet
  if (Read_until(master, packet.Opened, 0, 10000).find(packet.Opened) == std::string::npos) {
    std::printf("terminal %s: the packet did not open (no \"%s\" on the screen)\n", order, packet.Opened.c_str());
    stop();
    return 1;
  }
  Read_until(master, "", 300, 3000);

  // The search from the first message.
  double cpu = Cpu_ns(pid);
  std::string search = std::string("\tz ") + AbsentText + "\r";
  if (write(master, search.data(), search.size()) != static_cast<ssize_t>(search.size())) return 1;
  bool not_found = Read_until(master, "not found", 0, 20000).find("not found") != std::string::npos;
  double search_ms = (Cpu_ns(pid) - cpu) / 1e6;
  Read_until(master, "", 300, 3000);
  if (write(master, "\r", 1) != 1) return 1;  // away with the notice
  Read_until(master, "", 300, 3000);

  // Paging, typed ahead, three times over; the median.
  std::vector<double> us, calls;
  for (int round = 0; round < 3 && !packet.PagingKeys.empty(); ++round) {
    long writes = Write_calls(pid);
    cpu = Cpu_ns(pid);
    std::string enters;
    while (enters.size() < Paged) enters += packet.PagingKeys;
    for (std::size_t at = 0; at < enters.size();) {
      ssize_t put = write(master, enters.data() + at, std::min<std::size_t>(64, enters.size() - at));
      if (put <= 0) return 1;
      at += static_cast<std::size_t>(put);
      Read_until(master, "", 0, 1);  // keeps the terminal drained
    }
    Read_until(master, "", 500, 30000);
    us.push_back((Cpu_ns(pid) - cpu) / 1e3 / Paged);
    calls.push_back(static_cast<double>(Write_calls(pid) - writes) / Paged);
  }
  std::sort(us.begin(), us.end());
  std::sort(calls.begin(), calls.end());
  double paging_us = us.empty() ? 0 : us[1], writes_per = calls.empty() ? 0 : calls[1];
  // Each key drew a message.
  bool reached = calls.empty() || calls[0] >= 0.5;
  stop();
  if (!not_found || !reached) {
    std::printf("terminal %s: %s\n", order, !not_found ? "the search did not end" : "paging did not reach its message");
    return 1;
  }
  if (packet.PagingKeys.empty())
    std::printf("terminal %-22s paging: one message, nothing to page\n", order);
  else
    std::printf("terminal %-22s paging %6.1f us CPU/message, %4.2f write() calls/message (bound 40 us, 1)\n", order,
              paging_us, writes_per);
  std::printf("terminal %-22s search %7.2f ms CPU, no match; grep -ci %7.2f ms CPU: %.2f times grep (bound 2)\n", order,
              search_ms, grep_ms, search_ms / grep_ms);
  std::fflush(stdout);
  return 0;
}

int Bench_generated(const std::string& program, bool interleaved) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'"; });
  PacketBuilder packet = Generate(interleaved);
  if (!Archive_packet(packet, home.file("PACKET/TERM.QWK"))) return 1;
  packet.write(home.file("unpacked"));
  return Bench(program,
               {home.path(), interleaved ? "interleaved" : "in order", "Terminal BBS", home.file("unpacked/MESSAGES.DAT"), "\r"});
}

int Bench_fixture(const std::string& program, const std::string& name) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'"; });
  const std::string zip = home.file("PACKET/BENCH.000");
  if (!Copy_fixture_packet(std::string(ZANTREL_FIXTURES_DIR) + "/qwk-real/" + name, zip)) return 1;
  const std::string unpacked = home.file("unpacked");
  if (std::system(("unzip -ojqq " + Shell_quote(zip) + " -d " + Shell_quote(unpacked)).c_str()) != 0) return 1;
  const std::string messages = Unpacked_file(unpacked, "messages.dat");
  const std::string control = Read_whole_file(Unpacked_file(unpacked, "control.dat")).value_or("");
  // Messages past the packet's first block: more than one lets "+" and "-" page.
  std::size_t count = 0;
  const std::string dat = Read_whole_file(messages).value_or("");
  for (std::size_t at = 128; at + 128 <= dat.size(); ++count) {
    int blocks = std::atoi(dat.substr(at + 116, 6).c_str());
    if (blocks <= 0) break;
    at += static_cast<std::size_t>(blocks) * 128;
  }
  return Bench(program, {home.path(), "fixture " + name, Bbs_name_shown(control), messages, count > 1 ? "+-" : ""});
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = argc > 1 ? argv[1] : ZANTREL_PROGRAM;
  std::printf("the real program on an 80x25 pseudo-terminal, %d messages over %d conferences, then the fixtures (%s)\n",
              Messages, Conferences, program.c_str());
  int failed = 0;
  for (bool interleaved : {false, true}) failed |= Bench_generated(program, interleaved);
  for (const std::string& name : Fixture_names(std::string(ZANTREL_FIXTURES_DIR) + "/qwk-real"))
    failed |= Bench_fixture(program, name);
  return failed;
}
