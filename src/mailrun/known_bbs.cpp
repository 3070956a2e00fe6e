/*
 * Stores one pinned public key per host in a small text file. Looking up a key and remembering one
 * both read the whole file through the same line parser; remembering then replaces the file. No
 * state is kept between calls, so a lookup sees what the file holds at that moment.
 */
#include "mailrun/known_bbs.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/dos_files.h"
#include "host/replace_file.h"
#include "state/config_record.h"

namespace {

constexpr const char* FileName = "known_bbs";

// A file that cannot be opened gives no lines, so a missing one reads as no keys kept.
std::vector<std::string> Lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The host of a "<host> <pin>" line, or "" for comments and blank lines.
std::string Host_of(const std::string& line, std::string* pin = nullptr) {
  if (line.empty() || line[0] == '#') return "";
  std::istringstream words(line);
  std::string host, key;
  words >> host >> key;
  if (pin) *pin = key;
  // A line with a host but no pin counts as naming no host.
  return key.empty() ? "" : host;
}

}  // namespace

std::string Known_bbs_path() {
  std::string home = Config.ProgramDir.str();
  if (home.empty()) home = Current_directory();
  return home + "/" + FileName;
}

std::string Known_key(const std::string& path, const std::string& host) {
  for (const std::string& line : Lines_of(path)) {
    std::string pin;
    // Comments and blank lines yield "", so an empty host must not be compared with them.
    if (!host.empty() && Host_of(line, &pin) == host) return pin;
  }
  return "";
}

bool Remember_key(const std::string& path, const std::string& host, const std::string& pin, std::string& error) {
  std::string out;
  // Every line of this host is dropped, duplicates too, and the new pin goes to the end; comments
  // stay in place.
  for (const std::string& line : Lines_of(path))
    if (Host_of(line) != host) out += line + "\n";
  out += host + " " + pin + "\n";
  if (!Replace_file(path, out)) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string Key_fingerprint(const std::string& pin) {
  // The prefix is 8 characters long: "sha256//AbC=" becomes "SHA256:AbC".
  std::string key = pin.rfind("sha256//", 0) == 0 ? pin.substr(8) : pin;
  while (!key.empty() && key.back() == '=') key.pop_back();
  return "SHA256:" + key;
}
