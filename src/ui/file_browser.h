// The file browser: a list of the places to start from, the directories
// and the files of the current directory, from which the user picks one.
//
// Linux has no drive letters. Where a PC lists its drives, the browser
// lists "~/" (the user's home directory, when there is one) and "/" (the
// root); choosing one answers its absolute path with a trailing "/".
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct BrowserEntry {
  std::string Name;   // the file name; a place's absolute path
  std::string Shown;  // as the list shows it: "~/" for home, names cut to 14
  bool IsDirectory;   // also for places
  int64_t Size;       // 0 for directories shown as <dir>
  std::time_t Time;
};

// The entries in list order: the places (only when listing them), then the
// directories matching mask (".." among them, outside "/"), then the
// files, each group sorted by name byte for byte. A symbolic link counts
// as what it points to; one that points at nothing is not listed.
std::vector<BrowserEntry> Browser_entries(const std::string& mask, bool list_places);

// One list row, 41 characters: name, "<dir>" from position 18 or the size
// ending at position 22 (from 100,000,000 bytes on in K, M, G, ... so that
// it never reaches the name), the date (dd.mm.yyyy) from 25, the time from 37.
std::string Browser_row(const BrowserEntry& entry);

// Lists `rows` lines of 41 characters from (column, row) in a window the
// caller has drawn. Returns the name chosen with Enter ("/" added for a
// directory or place), or an empty text on Esc or when nothing is listed.
// An empty mask lists every file ("*.*") and the places.
std::string File_browser(int column, int row, int textFg, int textBg, int highlightFg, int highlightBg, int rows,
                         const std::string& mask);
