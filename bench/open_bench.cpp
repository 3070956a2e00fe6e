// Open benchmark: what a user pays to open a packet. Builds zipped packets
// of 1,000, 10,000, 50,000 and 65,535 messages over 200 conferences, each
// with its messages in conference order and interleaved (every message in
// another conference than the one before), with upper-case file names as
// BBS software packs them, and takes the real packets of the fixtures
// (zipped here when they come unpacked), and times, the real packets first
//
//   floor     unzip into a fresh directory, then cat of every file it left;
//   internal  the whole program on the headless backend, unpacking with its
//             own unpacker: the packet manager opens the packet, the reader
//             counts the personal mail and shows the first message, then the
//             user leaves the reader and the program;
//   unzip     the same with the unzip command line as the ZIP unpacker.
//
// and the cost of HEADERS.DAT: a packet of 2,000 messages opened with a
// section for every message (long subjects and senders, some UTF-8) and
// without, its ratio reported.
//
// Each measurement runs five times in a fresh copy of this program
// (re-executed from /proc/self/exe), floor and opens alternating, so a busy
// machine weighs on all alike; the medians are reported, wall-clock and
// CPU including the archiver, with the open's peak resident size (and that
// size less the resident pages of the map of messages.dat) and its
// ratios to the floor.
//
//   open_bench                 everything
//   open_bench headers         the HEADERS.DAT comparison alone
//   open_bench fixtures        the real packets alone
//   open_bench [fixtures] unzip  floor and unzip opens only (for a program
//                              without its own unpacker)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "state/config_record.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace {

constexpr int ConferenceCount = 200;
constexpr int Runs = 5;

const char* const Names[] = {"Mary Jones", "Pete Brown",    "Susan Taylor",  "Lars Svensson",
                             "Eva Wilson", "Tom Virtanen", "Anna Korhonen", "Olli Nieminen"};
const char* const Topics[] = {"Modem settings", "Best QWK reader?", "US Robotics HST", "Fidonet nodelist",
                              "Sound Blaster IRQ", "DOS 6.22 memmaker", "Doom levels", "Sale: 486DX2"};
const char* const Words[] = {"the", "modem", "works", "fine", "but", "when", "I", "dial", "out", "it", "hangs",
                             "after", "CONNECT", "try", "ATZ", "init", "string", "with", "sysop", "said"};

template <typename T, std::size_t N>
const char* Pick(std::mt19937& rng, const T (&list)[N]) {
  return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// A few lines to several KB, lines of up to 70 characters.
std::string Message_text(std::mt19937& rng) {
  std::exponential_distribution<double> length(1.0 / 1200.0);
  std::size_t want = 120 + static_cast<std::size_t>(std::min(length(rng), 9000.0));
  std::string text, line;
  while (text.size() < want) {
    std::string word = Pick(rng, Words);
    if (line.size() + word.size() + 1 > 70) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return text + line + "\n";
}

// `messages` spread evenly over the conferences, one in a hundred or so to
// or from the user, replies referring to earlier messages; interleaved,
// each message is in the conference after the one before.
PacketBuilder Generate_packet(int messages, bool interleaved) {
  std::mt19937 rng(1994);
  PacketBuilder packet;
  packet.bbs("Benchmark BBS", "BENCH").user("JOHN SMITH").upper_case_names();
  for (int c = 0; c < ConferenceCount; ++c) packet.conference(c + 1, "Echo " + std::to_string(c));
  auto count_in = [&](int c) { return messages / ConferenceCount + (c < messages % ConferenceCount ? 1 : 0); };
  std::vector<std::pair<int, int>> order;  // conference, message within it
  if (interleaved) {
    for (int k = 0; static_cast<int>(order.size()) < messages; ++k)
      for (int c = 0; c < ConferenceCount; ++c)
        if (k < count_in(c)) order.push_back({c, k});
  } else {
    for (int c = 0; c < ConferenceCount; ++c)
      for (int k = 0; k < count_in(c); ++k) order.push_back({c, k});
  }
  int n = 0;
  for (auto [c, k] : order) {
    TestMessage m;
    m.Conference = static_cast<uint16_t>(c + 1);
    m.From = n % 151 == 0 ? "JOHN SMITH" : Pick(rng, Names);
    m.To = n % 97 == 0 ? (n % 2 ? "John Smith" : "JOHN SMITH")
                       : std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "ALL" : Pick(rng, Names);
    m.Subject = std::string(k % 3 ? "Re: " : "") + Pick(rng, Topics);
    m.Number = std::to_string(1000 + k);
    if (k % 3) m.Reference = std::to_string(1000 + k / 2);
    m.Date = "03-" + std::to_string(10 + k % 18) + "-95";
    m.Text = Message_text(rng);
    packet.message(m);
    ++n;
  }
  return packet;
}

// HEADERS.DAT for the packet as built: a section per message, named by the
// offset of its header block, with a long subject and sender, every third
// one UTF-8.
std::string Headers_dat(const PacketBuilder& packet) {
  const std::string messages = packet.messages_dat();
  auto field = [&](std::size_t at, std::size_t width) {
    std::string text = messages.substr(at, width);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  std::string file;
  int n = 0;
  for (std::size_t at = 128; at + 128 <= messages.size(); ++n) {
    int blocks = std::atoi(messages.substr(at + 116, 6).c_str());
    if (blocks < 1) break;
    char name[32];
    std::snprintf(name, sizeof name, "[%zx]\r\n", at);
    file += name;
    if (n % 3 == 0) file += "Utf8: true\r\n";
    file += "Subject: " + field(at + 71, 25) + " and the rest of a subject far too long\r\n";
    file += "Sender: " + field(at + 46, 25) + " of Somewhere Far Away\r\n";
    file += "To: All the readers of this echo\r\nMessage-ID: <" + std::to_string(n) + "@bench.example>\r\n";
    at += static_cast<std::size_t>(blocks) * 128;
  }
  return file;
}

struct Cost {
  double Wall = 0;  // seconds
  double Cpu = 0;   // seconds, this process and its children
  long PeakKb = 0;
  long MapKb = 0;  // of the peak, the resident pages of the map of messages.dat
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

long Peak_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Resident kilobytes of the maps of messages.dat, whatever the case of its name.
long Mapped_messages_kb() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool in_map = false;
  long kb = 0;
  while (std::getline(smaps, line)) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find(' ') < 40 &&
        line.find('-') < line.find(' ')) {
      std::string end = line.size() >= 12 ? line.substr(line.size() - 12) : "";
      for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      in_map = end == "messages.dat";
    } else if (in_map && line.rfind("Rss:", 0) == 0) {
      kb += std::atol(line.c_str() + 4);
    }
  }
  return kb;
}

// unzip as the program runs it, then cat of the files it left.
bool Floor(const std::string& home) {
  std::string out = Shell_quote(home + "/floor");
  std::string command = "unzip -ojqq " + Shell_quote(home + "/PACKET/BENCH.000") + " -d " + out + " && cat " + out +
                        "/* >/dev/null";
  return std::system(command.c_str()) == 0;
}

// What the last open left, so that every open is the packet's first, with
// its personal-mail count; the floor's files.
void Forget_earlier_runs(const std::string& home) {
  std::string command = "cd " + Shell_quote(home) + " && rm -rf floor packinfo.dat BENCH.inf PACKET/BOOKMARK/*";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot clean %s\n", home.c_str());
}

// The packet manager opens the only packet; the first screen is shown;
// Alt-X leaves the reader, Esc the program.
bool Open(const std::string& home, long& map_kb, double& probe_cpu) {
  HeadlessRun run(home);
  run.keys().type("<Enter>");
  run.keys().snap("first screen");
  // The whole file has been read for the personal count: its pages are in.
  // Reading /proc/self/smaps walks every page table: the bench's own cost,
  // not the open's, so it is taken off the figure.
  run.keys().call([&] {
    const double before = Cpu_seconds();
    map_kb = Mapped_messages_kb();
    probe_cpu = Cpu_seconds() - before;
  });
  run.keys().type("<A-x>");
  run.keys().type("<Esc>");
  int code = run.start();
  if (code == 0 && Screen_row(run.snapshot("first screen"), 1).find("msg ") != std::string::npos) return true;
  std::fprintf(stderr, "the open did not reach the reader:\n%s\n", Screen_text(run.snapshot("first screen")).c_str());
  return false;
}

// The fixture's packet as BENCH.000.
bool Copy_fixture(const std::string& name, const std::string& home) {
  return Copy_fixture_packet(std::string(ZANTREL_FIXTURES_DIR) + "/qwk-real/" + name, home + "/PACKET/BENCH.000");
}

// Child side: one measurement, written to stdout as "wall cpu peak".
int Measure(const std::string& step, const std::string& home) {
  Forget_earlier_runs(home);
  if (step == "internal" || step == "unzip") {
    // Written before the clock starts: the settings are not the open's cost.
    Prepare_home(home, [&] {
      if (step == "unzip") Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'";
    });
  }
  auto start = std::chrono::steady_clock::now();
  double cpu = Cpu_seconds();
  if (step == "generate") {
    // Here, not in the parent, whose peak size every child would inherit.
    Prepare_home(home);
    if (const char* fixture = std::getenv("OPEN_BENCH_FIXTURE")) return Copy_fixture(fixture, home) ? 0 : 1;
    PacketBuilder packet =
        Generate_packet(std::atoi(std::getenv("OPEN_BENCH_MESSAGES")), std::getenv("OPEN_BENCH_INTERLEAVED"));
    if (std::getenv("OPEN_BENCH_HEADERS")) packet.raw_file("HEADERS.DAT", Headers_dat(packet));
    return Archive_packet(packet, home + "/PACKET/BENCH.000") ? 0 : 1;
  }
  long map_kb = 0;
  double probe_cpu = 0;
  bool ok = step == "floor" ? Floor(home) : Open(home, map_kb, probe_cpu);
  if (!ok) return 1;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() - probe_cpu;
  std::printf("%.6f %.6f %ld %ld\n", wall, Cpu_seconds() - cpu - probe_cpu, Peak_kb(), map_kb);
  return 0;
}

// Runs one step in a fresh copy of this program; reads its result when `cost` is given.
bool Run_child(const std::string& step, const std::string& home, Cost* cost = nullptr) {
  std::string text;
  if (!Run_own_step("open_bench", step, home, text)) return false;
  if (!cost) return true;
  // The result is the last line; anything the program printed comes before it.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t last = text.rfind('\n');
  std::string line = last == std::string::npos ? text : text.substr(last + 1);
  return std::sscanf(line.c_str(), "%lf %lf %ld %ld", &cost->Wall, &cost->Cpu, &cost->PeakKb, &cost->MapKb) == 4;
}

Cost Median(std::vector<Cost> runs) {
  auto middle = [&](auto field) {
    std::vector<double> values;
    for (const Cost& c : runs) values.push_back(static_cast<double>(c.*field));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  Cost m;
  m.Wall = middle(&Cost::Wall);
  m.Cpu = middle(&Cost::Cpu);
  m.PeakKb = static_cast<long>(middle(&Cost::PeakKb));
  m.MapKb = static_cast<long>(middle(&Cost::MapKb));
  return m;
}

// Opens the packet the environment describes with each unpacker, against the floor.
int Bench(const std::string& what, const std::vector<std::string>& opens) {
  TempDir home;
  if (!Run_child("generate", home.path())) {
    std::printf("%-30s could not be made\n", what.c_str());
    return 1;
  }
  std::vector<Cost> floors;
  std::vector<std::vector<Cost>> runs(opens.size());
  for (int run = 0; run < Runs; ++run) {
    Cost floor;
    if (!Run_child("floor", home.path(), &floor)) {
      std::printf("%-30s floor failed\n", what.c_str());
      return 1;
    }
    floors.push_back(floor);
    for (std::size_t i = 0; i < opens.size(); ++i) {
      Cost open;
      if (!Run_child(opens[i], home.path(), &open)) {
        std::printf("%-30s open (%s) failed\n", what.c_str(), opens[i].c_str());
        return 1;
      }
      runs[i].push_back(open);
    }
  }
  Cost floor = Median(floors);
  std::printf("%-30s floor     %8.1f ms wall %8.1f ms CPU  (unzip + cat, packet %lld KB)\n", what.c_str(),
              floor.Wall * 1000, floor.Cpu * 1000,
              static_cast<long long>(File_size(home.file("PACKET/BENCH.000")).value_or(0) / 1024));
  for (std::size_t i = 0; i < opens.size(); ++i) {
    Cost open = Median(runs[i]);
    std::printf("%-30s %-9s %8.1f ms wall %8.1f ms CPU  peak %6ld KB (%6ld KB without the map)  %.2fx floor wall, "
                "%.2fx CPU\n",
                what.c_str(), opens[i].c_str(), open.Wall * 1000, open.Cpu * 1000, open.PeakKb,
                open.PeakKb - open.MapKb, open.Wall / floor.Wall, open.Cpu / floor.Cpu);
  }
  std::fflush(stdout);
  return 0;
}

int Bench_generated(int messages, bool interleaved, const std::vector<std::string>& opens) {
  setenv("OPEN_BENCH_MESSAGES", std::to_string(messages).c_str(), 1);
  if (interleaved)
    setenv("OPEN_BENCH_INTERLEAVED", "1", 1);
  else
    unsetenv("OPEN_BENCH_INTERLEAVED");
  char what[64];
  std::snprintf(what, sizeof what, "%6d messages, %s", messages, interleaved ? "interleaved" : "in order");
  int failed = Bench(what, opens);
  unsetenv("OPEN_BENCH_INTERLEAVED");
  return failed;
}

int Bench_fixtures(const std::vector<std::string>& opens) {
  int failed = 0;
  for (const std::string& name : Fixture_names(std::string(ZANTREL_FIXTURES_DIR) + "/qwk-real")) {
    setenv("OPEN_BENCH_FIXTURE", name.c_str(), 1);
    failed |= Bench("fixture " + name, opens);
  }
  unsetenv("OPEN_BENCH_FIXTURE");
  return failed;
}

// The same packet opened with and without HEADERS.DAT, runs alternating.
int Bench_headers(int messages) {
  constexpr int HeaderRuns = 11;
  TempDir plain, modern;
  setenv("OPEN_BENCH_MESSAGES", std::to_string(messages).c_str(), 1);
  unsetenv("OPEN_BENCH_HEADERS");
  if (!Run_child("generate", plain.path())) return 1;
  setenv("OPEN_BENCH_HEADERS", "1", 1);
  if (!Run_child("generate", modern.path())) return 1;
  unsetenv("OPEN_BENCH_HEADERS");
  std::vector<Cost> without, with;
  for (int run = 0; run < HeaderRuns; ++run) {
    Cost a, b;
    if (!Run_child("internal", plain.path(), &a) || !Run_child("internal", modern.path(), &b)) {
      std::printf("open %6d messages with HEADERS.DAT failed\n", messages);
      return 1;
    }
    without.push_back(a);
    with.push_back(b);
  }
  Cost a = Median(without), b = Median(with);
  std::printf("open  %6d messages  %8.1f ms wall %8.1f ms CPU  without HEADERS.DAT\n", messages, a.Wall * 1000,
              a.Cpu * 1000);
  std::printf("open  %6d messages  %8.1f ms wall %8.1f ms CPU  with HEADERS.DAT (%lld KB)  %+.1f%% wall, %+.1f%% CPU\n",
              messages, b.Wall * 1000, b.Cpu * 1000,
              static_cast<long long>(File_size(modern.file("PACKET/BENCH.000")).value_or(0) / 1024),
              (b.Wall / a.Wall - 1) * 100, (b.Cpu / a.Cpu - 1) * 100);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--step") == 0) return Measure(argv[2], argv[3]);
  if (argc == 2 && std::strcmp(argv[1], "headers") == 0) return Bench_headers(2000);
  const bool unzip_only = argc >= 2 && std::strcmp(argv[argc - 1], "unzip") == 0;
  const std::vector<std::string> opens =
      unzip_only ? std::vector<std::string>{"unzip"} : std::vector<std::string>{"internal", "unzip"};
  if (argc >= 2 && std::strcmp(argv[1], "fixtures") == 0) return Bench_fixtures(opens);
  // The small packets first: on ext4 without a journal every new file
  // passes over the inodes freed in the last dirty_expire_centisecs, and
  // the large packets' runs free thousands. A small open makes its few
  // files and saved records all anew, and would pay for them.
  int failed = Bench_fixtures(opens);
  for (int messages : {1000, 10000, 50000, 65535})
    for (bool interleaved : {false, true}) failed |= Bench_generated(messages, interleaved, opens);
  if (!unzip_only) failed |= Bench_headers(2000);
  return failed;
}
