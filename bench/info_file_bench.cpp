// Info file benchmark: a new-files list of 750 KB, as large BBSes send them
// (file areas with coloured headers, one file to a line with its size, date
// and description, and continuation lines), opened in the info file viewer
// and scrolled through on the headless backend. Reports the time to read
// and show the first page, and the time per scrolling key over a run of
// line, page and end-to-end moves. One line per measurement.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "host/headless_backend.h"
#include "qwk/info_file_viewer.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

constexpr std::size_t TargetBytes = 750 * 1024;

std::string New_files_list() {
  std::mt19937 rng(1995);
  const char* words[] = {"Utility", "for", "DOS", "modem", "terminal", "QWK", "offline", "reader", "shareware",
                         "version", "update", "game", "archive", "BBS", "door", "ANSI", "editor", "fast"};
  std::string text;
  int area = 0;
  while (text.size() < TargetBytes) {
    if (text.empty() || rng() % 60 == 0)
      text += "\x1b[1;33m\xCD\xCD\xCD Area " + std::to_string(++area) + ": Files \xCD\xCD\xCD\x1b[0m\r\n";
    char name[16];
    std::snprintf(name, sizeof name, "FILE%04u.ZIP", static_cast<unsigned>(rng() % 10000));
    std::string line = "\x1b[36m" + std::string(name) + "\x1b[0m " + std::to_string(1000 + rng() % 900000) +
                       " 03-0" + std::to_string(1 + rng() % 9) + "-96 ";
    while (line.size() < 75) line += std::string(words[rng() % std::size(words)]) + " ";
    text += line + "\r\n";
    if (rng() % 3 == 0) text += "                               | continued description line\r\n";
  }
  return text;
}

double Ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long Peak_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs the viewer on the file with the keys given; returns the milliseconds.
double View(const std::string& path, const std::string& keys, int& finished) {
  HeadlessBackend backend;
  Set_backend(&backend);
  Set_screenmode(0);
  backend.type(keys);
  auto start = std::chrono::steady_clock::now();
  Show_info_file(path);
  double ms = Ms_since(start);
  finished = static_cast<int>(backend.script_done());
  Set_backend(nullptr);
  return ms;
}

}  // namespace

int main() {
  TempDir dir;
  const std::string path = dir.file("NEWFILES.DAT");
  const std::string list = New_files_list();
  Write_file(path, list);
  std::size_t lines = Info_file_lines(list).size();

  int done = 0;
  double open_ms = View(path, "<Esc>", done);
  std::printf("info-open     %9.3f ms  %zu bytes, %zu lines, first page and Esc\n", open_ms, list.size(), lines);

  std::string keys;
  int moves = 0;
  for (int i = 0; i < 200; ++i, ++moves) keys += "<Down>";
  for (int i = 0; i < 200; ++i, ++moves) keys += "<PgDn>";
  for (int i = 0; i < 50; ++i, moves += 2) keys += "<End><Home>";
  for (int i = 0; i < 200; ++i, ++moves) keys += "<Up>";
  keys += "<Esc>";
  double scroll_ms = View(path, keys, done) - open_ms;
  std::printf("info-scroll   %9.3f ms per key  %d keys (Down, PgDn, End, Home, Up)  peak %ld KB%s\n",
              scroll_ms / moves, moves, Peak_kb(), done ? "" : "  (script not finished)");
  return done ? 0 : 1;
}
