// Reply benchmark: what "rep" and "openrep" cost with 100 replies. The
// reader holds a one-message packet and 100 stored replies of a few lines
// to a few KB; it runs
//
//   rep      the reply packet of the 100 replies, against zip of the
//            packet's files into a fresh archive;
//   openrep  that packet taken back into the empty store, against unzip of
//            it into a fresh directory;
//
// each timed between the keys that start and end it, in this process (the
// built-in packer and unpacker) and with the zip and unzip command lines
// as the ZIP archivers. Five runs each, floors and commands alternating;
// the medians, wall-clock and CPU including the archivers, and the ratios.
//
// The homes lie in $TMPDIR (/tmp when unset): each reply is two new files,
// and on a file system without a journal every new file costs the kernel a
// walk past the inodes freed in the last minutes, which the floor's single
// file hardly pays. TMPDIR=/dev/shm reply_bench shows the program's own part.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/process.h"
#include "qwk/archivers.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "support/packet_builder.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"

namespace {

constexpr int Replies = 100;
constexpr int Runs = 5;

struct Cost {
  double Wall = 0;  // seconds
  double Cpu = 0;   // seconds, this process and its children
};

double Cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

struct Clock {
  std::chrono::steady_clock::time_point Start;
  double StartCpu = 0;
  void start() {
    Start = std::chrono::steady_clock::now();
    StartCpu = Cpu_seconds();
  }
  Cost stop() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(), Cpu_seconds() - StartCpu};
  }
};

// A few lines to a few KB of reply text, DOS line ends as the store keeps them.
std::string Reply_text(std::mt19937& rng) {
  static const char* const words[] = {"the", "modem", "works", "fine", "but", "when", "I", "dial", "out", "hangs"};
  std::size_t want = 100 + std::uniform_int_distribution<std::size_t>(0, 4000)(rng);
  std::string text, line;
  while (text.size() < want) {
    std::string word = words[std::uniform_int_distribution<int>(0, 9)(rng)];
    if (line.size() + word.size() + 1 > 70) {
      text += line + "\r\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + "\r\n";
}

void Store_replies() {
  std::mt19937 rng(1994);
  for (int n = 0; n < Replies; ++n) {
    Write_file(Reply_text_path(n), Reply_text(rng));
    std::string trailer{static_cast<char>(n), '\0'};
    Write_file(Reply_header_path(n),
               Qwk_header_block({.Conference = 0, .From = "JOHN SMITH", .To = "SYSOP", .Subject = "Reply " + std::to_string(n), .Number = "", .Reference = "", .Date = "01-02-99", .Time = "12:00", .Status = " ", .Text = "", .Blocks = ""}, n, 2) + trailer);
    // As the editor leaves a reply: its header counts its blocks.
    Update_blockcount(n);
  }
  Write_file(Config.RepWorkDir.str() + "/TESTBBS.id", "");
  Load_replyindex();
}

PacketBuilder One_message() {
  PacketBuilder p;
  p.conference(0, "Main").message(TestMessage{});
  return p;
}

struct Round {
  Cost Rep, Openrep, Zip, Unzip;
  bool Ok = false;
};

int Run(const std::string& command) { return std::system(command.c_str()); }

// One round: rep and openrep in the reader, then the floors on the packet rep made.
Round One_round(bool command_lines) {
  Round round;
  ReaderRun run(One_message());
  Config.UploadDir = run.home() + "/UPLOAD";
  std::filesystem::create_directories(Config.UploadDir.str());
  PacketArchiveType = 1;
  if (command_lines) {
    Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'";
    Config.ArchiverCommands[1] = "sh -c 'zip -jq \"$0\" ./*'";
  }
  Store_replies();
  Clock clock;
  run.keys().call([&] { clock.start(); });
  run.keys().type("<Tab>rep<Enter>");
  run.keys().call([&] {
    round.Rep = clock.stop();
    clock.start();
  });
  run.keys().type("<Tab>openrep<Enter>");
  run.keys().call([&] { round.Openrep = clock.stop(); });
  run.start();
  if (ReplyCount != Replies) {
    std::fprintf(stderr, "openrep brought back %d replies, not %d\n", int{ReplyCount}, Replies);
    return round;
  }
  std::string rep;
  for (const DirEntry& entry : Find_files(Config.UploadDir, "*.rep")) rep = Config.UploadDir.str() + "/" + entry.Name;
  const std::string files = Shell_quote(run.home() + "/files");
  if (rep.empty() || Run("unzip -ojqq " + Shell_quote(rep) + " -d " + files) != 0) return round;

  clock.start();
  if (Run("zip -qj " + Shell_quote(run.home() + "/floor.rep") + " " + files + "/*") != 0) return round;
  round.Zip = clock.stop();
  clock.start();
  if (Run("unzip -ojqq " + Shell_quote(rep) + " -d " + Shell_quote(run.home() + "/floor")) != 0) return round;
  round.Unzip = clock.stop();
  round.Ok = true;
  return round;
}

Cost Median(std::vector<Cost> runs) {
  auto middle = [&](auto field) {
    std::vector<double> values;
    for (const Cost& c : runs) values.push_back(c.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  return {middle(&Cost::Wall), middle(&Cost::Cpu)};
}

void Report(const char* what, const char* floor_name, const std::vector<Cost>& ours, const std::vector<Cost>& floors) {
  Cost a = Median(ours), f = Median(floors);
  std::printf("%-26s %8.2f ms wall %8.2f ms CPU   %-6s %7.2f ms wall %7.2f ms CPU   %6.2fx wall %6.2fx CPU\n", what,
              a.Wall * 1000, a.Cpu * 1000, floor_name, f.Wall * 1000, f.Cpu * 1000, a.Wall / f.Wall, a.Cpu / f.Cpu);
}

}  // namespace

int main() {
  std::printf("%d replies; medians of %d runs; the bound is 10x the floor's CPU\n", Replies, Runs);
  for (bool command_lines : {false, true}) {
    std::vector<Cost> rep, openrep, zip, unzip;
    for (int i = 0; i < Runs; ++i) {
      Round round = One_round(command_lines);
      if (!round.Ok) {
        std::printf("the reply round failed\n");
        return 1;
      }
      rep.push_back(round.Rep);
      openrep.push_back(round.Openrep);
      zip.push_back(round.Zip);
      unzip.push_back(round.Unzip);
    }
    const char* how = command_lines ? "zip/unzip" : "internal";
    Report((std::string("rep ") + how).c_str(), "zip", rep, zip);
    Report((std::string("openrep ") + how).c_str(), "unzip", openrep, unzip);
  }
  return 0;
}
