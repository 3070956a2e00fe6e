// Open benchmark: what a user pays to open a packet. Builds zipped packets
// of 10,000 and 50,000 messages over 200 conferences, with upper-case file
// names as BBS software packs them, and times
//
//   floor  unzip into a directory, then cat of every file it left;
//   open   the whole program on the headless backend: the packet manager
//          opens the packet (unzip included), the reader counts the
//          personal mail and shows the first message, then the user
//          leaves the reader and the program.
//
// and the cost of HEADERS.DAT: a packet of 2,000 messages opened with a
// section for every message (long subjects and senders, some UTF-8) and
// without, its ratio reported.
//
// Each measurement runs five times in a fresh copy of this program
// (re-executed from /proc/self/exe), floor and open alternating, so a busy
// machine weighs on both alike; the medians are reported, wall-clock and
// CPU including the archiver, with the open's peak resident size and its
// ratios to the floor.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/process.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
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
// or from the user, replies referring to earlier messages.
PacketBuilder Generate_packet(int messages) {
  std::mt19937 rng(1994);
  PacketBuilder packet;
  packet.bbs("Benchmark BBS", "BENCH").user("JOHN SMITH").upper_case_names();
  for (int c = 0; c < ConferenceCount; ++c) packet.conference(c + 1, "Echo " + std::to_string(c));
  int per_conference = messages / ConferenceCount;
  for (int c = 0; c < ConferenceCount; ++c) {
    for (int k = 0; k < per_conference; ++k) {
      TestMessage m;
      m.Conference = static_cast<uint16_t>(c + 1);
      int n = c * per_conference + k;
      m.From = n % 151 == 0 ? "JOHN SMITH" : Pick(rng, Names);
      m.To = n % 97 == 0 ? (n % 2 ? "John Smith" : "JOHN SMITH")
                         : std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "ALL" : Pick(rng, Names);
      m.Subject = std::string(k % 3 ? "Re: " : "") + Pick(rng, Topics);
      m.Number = std::to_string(1000 + k);
      if (k % 3) m.Reference = std::to_string(1000 + k / 2);
      m.Date = "03-" + std::to_string(10 + k % 18) + "-95";
      m.Text = Message_text(rng);
      packet.message(m);
    }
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
bool Open(const std::string& home) {
  HeadlessRun run(home);
  run.keys().type("<Enter>");
  run.keys().snap("first screen");
  run.keys().type("<A-x>");
  run.keys().type("<Esc>");
  int code = run.start();
  return code == 0 && Screen_row(run.snapshot("first screen"), 1).find("Benchmark BBS") != std::string::npos;
}

// Child side: one measurement, written to stdout as "wall cpu peak".
int Measure(const std::string& step, const std::string& home) {
  Forget_earlier_runs(home);
  auto start = std::chrono::steady_clock::now();
  double cpu = Cpu_seconds();
  if (step == "generate") {
    // Here, not in the parent, whose peak size every child would inherit.
    Prepare_home(home);
    PacketBuilder packet = Generate_packet(std::atoi(std::getenv("OPEN_BENCH_MESSAGES")));
    if (std::getenv("OPEN_BENCH_HEADERS")) packet.raw_file("HEADERS.DAT", Headers_dat(packet));
    return Archive_packet(packet, home + "/PACKET/BENCH.000") ? 0 : 1;
  }
  bool ok = step == "floor" ? Floor(home) : Open(home);
  if (!ok) return 1;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %.6f %ld\n", wall, Cpu_seconds() - cpu, Peak_kb());
  return 0;
}

// Runs one step in a fresh copy of this program; reads its result when `cost` is given.
bool Run_child(const std::string& step, const std::string& home, Cost* cost = nullptr) {
  int out[2];
  if (pipe(out) != 0) return false;
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    execl("/proc/self/exe", "open_bench", "--step", step.c_str(), home.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  if (!cost) return true;
  // The result is the last line; anything the program printed comes before it.
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t last = text.rfind('\n');
  std::string line = last == std::string::npos ? text : text.substr(last + 1);
  return std::sscanf(line.c_str(), "%lf %lf %ld", &cost->Wall, &cost->Cpu, &cost->PeakKb) == 3;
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
  return m;
}

int Bench(int messages) {
  TempDir home;
  setenv("OPEN_BENCH_MESSAGES", std::to_string(messages).c_str(), 1);
  if (!Run_child("generate", home.path())) return 1;
  std::vector<Cost> floors, opens;
  for (int run = 0; run < Runs; ++run) {
    Cost floor, open;
    if (!Run_child("floor", home.path(), &floor) || !Run_child("open", home.path(), &open)) {
      std::printf("open %6d messages failed\n", messages);
      return 1;
    }
    floors.push_back(floor);
    opens.push_back(open);
  }
  Cost floor = Median(floors), open = Median(opens);
  std::printf("floor %6d messages  %8.1f ms wall %8.1f ms CPU  (unzip + cat, packet %lld KB)\n", messages,
              floor.Wall * 1000, floor.Cpu * 1000,
              static_cast<long long>(File_size(home.file("PACKET/BENCH.000")).value_or(0) / 1024));
  std::printf("open  %6d messages  %8.1f ms wall %8.1f ms CPU  peak %6ld KB  %.2fx floor wall, %.2fx CPU\n", messages,
              open.Wall * 1000, open.Cpu * 1000, open.PeakKb, open.Wall / floor.Wall, open.Cpu / floor.Cpu);
  return 0;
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
    if (!Run_child("open", plain.path(), &a) || !Run_child("open", modern.path(), &b)) {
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
  // "open_bench headers": the HEADERS.DAT comparison alone.
  if (argc == 2 && std::strcmp(argv[1], "headers") == 0) return Bench_headers(2000);
  int failed = 0;
  for (int messages : {10000, 50000}) failed |= Bench(messages);
  failed |= Bench_headers(2000);
  return failed;
}
