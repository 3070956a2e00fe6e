// The browser works in the current directory; choosing a directory only
// answers its name, and the text field changes into it and browses again.
// Hidden entries (names beginning with ".") are not listed. A symbolic
// link is listed as what it points to (on Debian "/bin" is a link to
// "usr/bin"), with that file's size and date; a link to nothing is left out.
#include "ui/file_browser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "host/user_text.h"
#include "host/dos_files.h"
#include "host/video.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

namespace {

constexpr std::size_t RowWidth = 41;
constexpr std::size_t ShownNameLength = 14;

bool Byte_less(const BrowserEntry& a, const BrowserEntry& b) {
  return std::lexicographical_compare(a.Name.begin(), a.Name.end(), b.Name.begin(), b.Name.end(),
                                      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

// A name as the list can show it: UTF-8 names in the code page, long ones cut.
std::string Shown_name(const std::string& name) {
  std::string shown = Text_from_user(name);
  if (shown.size() > ShownNameLength) shown = shown.substr(0, ShownNameLength - 1) + "~";
  return shown;
}

BrowserEntry From_dir_entry(const DirEntry& e) {
  return BrowserEntry{e.Name, Shown_name(e.Name), e.IsDirectory, e.IsDirectory ? 0 : e.Size, e.Time};
}

void Add_places(std::vector<BrowserEntry>& entries) {
  const char* home = std::getenv("HOME");
  std::string h = home ? home : "";
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  if (!h.empty() && h[0] == '/' && h != "/" && Directory_is_there(h)) entries.push_back({h + "/", "~/", true, 0, 0});
  entries.push_back({"/", "/", true, 0, 0});
}

// A size as the column shows it, right-aligned to position 22: in bytes
// up to eight digits, which still start after the name's 14 characters;
// larger ones in units of 1024 (K, M, G, ...), rounded up, in at most the
// column's seven characters.
std::string Size_text(int64_t size) {
  if (size < 100000000) return std::to_string(size);
  uint64_t value = static_cast<uint64_t>(size);
  for (const char* unit = "KMGTPE";; ++unit) {
    value = (value + 1023) / 1024;
    if (value < 1000000 || unit[1] == '\0') return std::to_string(value) + *unit;
  }
}

std::string Two_digits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

void Put_line(int column, int row, const std::string& line) {
  if (row < 1 || row > Video.Rows) return;
  for (std::size_t i = 0; i < line.size(); ++i) {
    int c = column + static_cast<int>(i);
    if (c >= 1 && c <= VideoColumns) Video.at(c, row) = Cp437_cell(static_cast<uint8_t>(line[i]), TextAttr);
  }
}

}  // namespace

std::vector<BrowserEntry> Browser_entries(const std::string& mask, bool list_places) {
  std::vector<BrowserEntry> entries;
  if (list_places) Add_places(entries);
  std::vector<DirEntry> found = Find_files(".", mask, FindKind::FilesAndDirectoriesThroughLinks);

  std::vector<BrowserEntry> directories;
  if (Current_directory() != "/" && Matches_dos_mask("..", mask)) directories.push_back({"..", "..", true, 0, 0});
  for (const DirEntry& e : found)
    if (e.IsDirectory) directories.push_back(From_dir_entry(e));
  std::sort(directories.begin(), directories.end(), Byte_less);

  std::vector<BrowserEntry> files;
  for (const DirEntry& e : found)
    if (!e.IsDirectory) files.push_back(From_dir_entry(e));
  std::sort(files.begin(), files.end(), Byte_less);

  entries.insert(entries.end(), directories.begin(), directories.end());
  entries.insert(entries.end(), files.begin(), files.end());
  return entries;
}

std::string Browser_row(const BrowserEntry& entry) {
  std::string line(80, ' ');
  line.replace(0, entry.Shown.size(), entry.Shown);
  if (entry.IsDirectory) {
    line.replace(17, 5, "<dir>");
  } else {
    // The size's last character stands in position 22.
    std::string size = Size_text(entry.Size);
    line.replace(22 - size.size(), size.size(), size);
    std::tm local{};
    ::localtime_r(&entry.Time, &local);
    std::string date = Two_digits(local.tm_mday) + "." + Two_digits(local.tm_mon + 1) + "." +
                       std::to_string(local.tm_year + 1900);
    line.replace(24, date.size(), date);
    line.replace(36, 5, Two_digits(local.tm_hour) + ":" + Two_digits(local.tm_min));
  }
  return line.substr(0, RowWidth);
}

std::string File_browser(int column, int row, int textFg, int textBg, int highlightFg, int highlightBg, int rows,
                         const std::string& mask) {
  const uint8_t attr = TextAttr;
  std::vector<BrowserEntry> entries = Browser_entries(mask.empty() ? "*.*" : mask, mask.empty());
  if (entries.empty()) return "";
  // A directory may hold millions of names; a list past what a position
  // can count would not fit in memory in the first place.
  const int count = static_cast<int>(std::min<std::size_t>(entries.size(), INT_MAX));
  const int visible = std::min(rows, count);

  int cursor = 0, line = 0, top = 0;
  std::string chosen;
  bool draw = true;
  for (;;) {
    if (draw) {
      for (int i = 0; i < rows; ++i) {
        const int index = top + i;
        const bool at_cursor = index == cursor;
        Text_color(at_cursor ? highlightFg : textFg);
        Text_background(at_cursor ? highlightBg : textBg);
        std::string text(RowWidth, ' ');
        if (index < count) {
          const BrowserEntry& entry = entries[static_cast<std::size_t>(index)];
          text = Browser_row(entry);
          if (at_cursor) {
            chosen = entry.Name;
            if (entry.IsDirectory && chosen.back() != '/') chosen += '/';
          }
        }
        if (column < 41) Put_line(column, row + i, text);
      }
    }
    uint8_t key = Read_key();
    if (key == Key::Esc) {
      chosen.clear();
      break;
    }
    if (key == Key::Enter) break;
    draw = List_key(cursor, line, top, count, visible, key) != 0;
  }
  TextAttr = attr;
  return chosen;
}
