// Mail-run benchmark: what fetching a 50 MB packet from the test BBS's FTP
// server on 127.0.0.1 costs the program, against the curl command fetching
// the same file from the same server. The program's part is one call of
// Call_bbses in this process (the packet into DownloadDir as .part, synced,
// renamed, its messages counted); curl's is its own process, its password in
// a netrc file as the program's. Five runs each, alternating; the medians of
// the CPU (user + system, the server's not counted) and of the wall-clock,
// and their ratio, which should stay at or below 1.2.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mailrun/mail_call.h"
#include "support/bbs_server.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr int Runs = 5;
constexpr std::size_t PacketBytes = 50u << 20;

double Cpu_seconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Quiet_questions : Call_questions {
  void Show_progress(const Call_progress&) override {}
  bool Cancelled() override { return false; }
  bool Trust_certificate(const std::string&, const std::string&) override { return false; }
  bool Ask_password(const std::string&, const std::string&, std::string&) override { return false; }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A packet of text messages, zipped, of about PacketBytes.
std::string Make_packet(const std::string& path) {
  PacketBuilder packet;
  packet.bbs("Bench BBS", "MYBBS").user("SOME USER").conference(0, "Main Board").conference(1, "Chat");
  uint32_t seed = 7;
  std::size_t estimated = 0;
  std::string line;
  for (int n = 0; estimated < PacketBytes * 156 / 100; ++n) {
    std::string text;
    for (int l = 0; l < 40; ++l) {
      line.clear();
      for (int k = 0; k < 70; ++k) {
        seed = seed * 1103515245u + 12345u;
        unsigned r = (seed >> 16) % 32;
        line += r < 26 ? static_cast<char>('a' + r) : ' ';
      }
      text += line + "\n";
    }
    estimated += text.size();
    packet.message({.From = "SYSOP", .To = "ALL", .Subject = "Bench " + std::to_string(n), .Text = text});
  }
  if (!Archive_packet(packet, path)) return "";
  return path;
}

}  // namespace

int main() {
  TempDir home;
  Prepare_home(home.path());
  TempDir work;
  std::printf("Building the packet...\n");
  std::fflush(stdout);
  std::string packet = Make_packet(work.file("MYBBS.QWK"));
  if (packet.empty()) {
    std::fprintf(stderr, "mailrun_bench: cannot build the packet\n");
    return 1;
  }
  uint64_t size = fs::file_size(packet);
  Bbs_server_options bbs;
  bbs.dir = home.file("bbs");
  Bbs_server server(bbs);
  const std::string waiting = bbs.dir + "/pack/MYBBS.qwk";
  Write_file(home.file("curl-netrc"), "machine 127.0.0.1 login " + bbs.user + " password " + bbs.password + "\n");
  const std::string url = server.url() + "MYBBS.qwk";
  std::vector<Connection> list{{"MYBBS", server.url(), bbs.user, bbs.password}};

  std::vector<double> ours_cpu, ours_wall, curl_cpu, curl_wall;
  for (int run = 0; run < Runs; ++run) {
    // The program.
    fs::copy_file(packet, waiting, fs::copy_options::overwrite_existing);
    Quiet_questions questions;
    double cpu = Cpu_seconds(RUSAGE_SELF), wall = Now();
    std::vector<Call_outcome> outcomes = Call_bbses(list, "", questions);
    ours_wall.push_back(Now() - wall);
    ours_cpu.push_back(Cpu_seconds(RUSAGE_SELF) - cpu);
    if (outcomes.size() != 1 || outcomes[0].fetched.size() != 1) {
      std::fprintf(stderr, "mailrun_bench: the call failed: %s\n", outcomes.empty() ? "" : outcomes[0].line.c_str());
      return 1;
    }
    fs::remove(home.file("download/" + outcomes[0].fetched[0]));

    // curl, the same file from the same server.
    fs::copy_file(packet, waiting, fs::copy_options::overwrite_existing);
    std::string target = home.file("curl.qwk");
    cpu = Cpu_seconds(RUSAGE_CHILDREN);
    wall = Now();
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("curl", "curl", "-s", "--netrc-file", home.file("curl-netrc").c_str(), "-o", target.c_str(),
               url.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    curl_wall.push_back(Now() - wall);
    curl_cpu.push_back(Cpu_seconds(RUSAGE_CHILDREN) - cpu);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || fs::file_size(target) != size) {
      std::fprintf(stderr, "mailrun_bench: curl failed\n");
      return 1;
    }
    fs::remove(target);
  }
  double ratio = Median(ours_cpu) / Median(curl_cpu);
  std::printf("Fetching a %.1f MB packet over FTP from 127.0.0.1, median of %d runs:\n",
              static_cast<double>(size) / (1 << 20), Runs);
  std::printf("  zantrel (Call_bbses)  CPU %.3f s   wall %.3f s\n", Median(ours_cpu), Median(ours_wall));
  std::printf("  curl                  CPU %.3f s   wall %.3f s\n", Median(curl_cpu), Median(curl_wall));
  std::printf("  CPU ratio %.2f (at most 1.20: %s)\n", ratio, ratio <= 1.2 ? "yes" : "NO");
  return 0;
}
