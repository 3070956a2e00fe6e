/*
 * Picks the netrc file to use and tells whether it would supply a password. The path from the
 * first function is meant for the second, which splits the file into words, gathers them into
 * entries and then searches those.
 */
#include "mailrun/netrc.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/dos_files.h"
#include "state/config_record.h"

std::string Netrc_path() {
  std::string home = Config.ProgramDir.str();
  if (home.empty()) home = Current_directory();
  if (File_is_regular(home + "/netrc")) return home + "/netrc";
  // An unset or empty HOME is skipped, so "/.netrc" at the root is never tried.
  if (const char* user_home = std::getenv("HOME"); user_home && *user_home) {
    std::string path = std::string(user_home) + "/.netrc";
    if (File_is_regular(path)) return path;
  }
  return "";
}

bool Netrc_has_password(const std::string& path, const std::string& host, const std::string& user) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> tokens;
  std::string word;
  while (in >> word) tokens.push_back(word);
  // Entries: "machine <name>" or "default", then login/password/account pairs.
  struct Entry {
    bool matches = false;
    std::string login;
    bool password = false;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i];
    // The ++i consumes the name, so a host called "default" is not read as a keyword.
    if (t == "machine" && i + 1 < tokens.size()) {
      entries.push_back({tokens[++i] == host, "", false});
    } else if (t == "default") {
      entries.push_back({true, "", false});
    } else if (t == "macdef") {
      break;  // a macro runs to a blank line: nothing after it is read here
    } else if (!entries.empty() && i + 1 < tokens.size() && (t == "login" || t == "password" || t == "account")) {
      const std::string& value = tokens[++i];
      if (t == "login") entries.back().login = value;
      if (t == "password") entries.back().password = true;
    }
  }
  // An entry with another login is passed over and the search goes on: for user "ann", a password
  // under "bob" does not count.
  for (const Entry& entry : entries)
    if (entry.matches && entry.password && (user.empty() || entry.login.empty() || entry.login == user)) return true;
  return false;
}
