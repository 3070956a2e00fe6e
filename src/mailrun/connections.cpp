// connections.ini: sections of "key = value" lines, ";" or "#" begin a
// comment line. The file is read into blocks, one per section, so that a
// write keeps the comments and the keys of other programs where they stood.
#include "mailrun/connections.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "state/program_state.h"
#include "state/config_record.h"

namespace {

constexpr const char* FileName = "connections.ini";

// Strips spaces and tabs from both ends, but a CR only from the right end.
std::string Trimmed(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(begin, end - begin));
}

// Folds ASCII letters only; other bytes stay as they are, whatever the locale.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One line of the file as it was read.
struct Line {
  // The line without its LF or CR LF, otherwise untouched, so that Write_connections can put it
  // back as it stood.
  std::string text;
  std::string key;  // lower case; "" for comments and blank lines
  std::string value;
};

struct Section {
  std::string id;
  int line_number = 0;
  std::vector<Line> lines;  // after the [id] line
};

struct Parsed_file {
  std::vector<Line> preamble;  // before the first section
  std::vector<Section> sections;
  // Set by a password key with a value in any section; Read_connections then insists on private
  // permission bits.
  bool holds_password = false;
};

// Splits the text into the preamble and the sections, and stops at the first bad line with its
// number in the error. Comments and blank lines belong to the section above them, or to the
// preamble when there is none yet.
bool Parse(const std::string& text, Parsed_file& file, std::string& error) {
  // An editor's byte order mark is no part of the first line.
  std::size_t at = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  int number = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without LF ends at the end of the text; `at` then moves one past the size, which
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string raw = text.substr(at, end - at);
    // The CR goes from the kept text too, so a file with CR LF line ends is written back with LF
    // alone.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    at = end + 1;
    ++number;
    std::string line = Trimmed(raw);
    std::string where = std::string(FileName) + " line " + std::to_string(number) + ": ";
    if (line.empty() || line[0] == ';' || line[0] == '#') {
      (file.sections.empty() ? file.preamble : file.sections.back().lines).push_back({raw, "", ""});
      continue;
    }
    if (line[0] == '[') {
      if (line.back() != ']') {
        error = where + "a section name ends with ]";
        return false;
      }
      // The line begins with [ and ends with ], so it has at least two characters and size() - 2
      // cannot wrap. "[]" gives an empty id, which the check below refuses.
      std::string id = Trimmed(std::string_view(line).substr(1, line.size() - 2));
      if (std::string problem = Check_connection_id(id); !problem.empty()) {
        error = where + problem;
        return false;
      }
      // Ids must differ by more than case, because Write_connections finds a BBS's old section by
      // its id ignoring case.
      for (const Section& section : file.sections)
        if (Same_name_ignoring_case(section.id, id)) {
          error = where + "the BBS " + id + " has a section already";
          return false;
        }
      file.sections.push_back({id, number, {}});
      continue;
    }
    // Only the first = divides the line, so a value may hold more of them: "password = a=b" gives
    // the value "a=b".
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      error = where + "a line is a [BBS id], a key = value, or a comment";
      return false;
    }
    if (file.sections.empty()) {
      error = where + "a key before the first [BBS id]";
      return false;
    }
    // The raw line is kept beside the parsed key and value: reading needs the parts, rewriting
    // needs the line as it stood.
    Line entry{raw, Lower(Trimmed(std::string_view(line).substr(0, equals))),
               Trimmed(std::string_view(line).substr(equals + 1))};
    if (entry.key == "password" && !entry.value.empty()) file.holds_password = true;
    file.sections.back().lines.push_back(entry);
  }
  return true;
}

// The file's text, or false when it is there and cannot be read. A missing
// file reads as empty. `mode` is the file's permission bits.
bool Read_text(const std::string& path, std::string& text, mode_t& mode, bool& missing, std::string& error) {
  // The type and the permission bits are taken from the open descriptor, not from the path, so
  // they describe the same file the text comes from, even if the path is replaced meanwhile.
  text.clear();
  missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
      return true;
    }
    error = "Cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  // Opening a directory for reading succeeds, so the file type has to be checked here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = path + " is not a file";
    return false;
  }
  mode = st.st_mode & 07777;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read is no failure; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before the close, which may change errno.
      error = "Cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

// A line break inside a value would start a new line of the file, to be read back as another key
// or section. The unsigned type keeps bytes from 128 up from counting as negative and so as below
// 32.
bool Has_control_character(const std::string& text) {
  for (unsigned char c : text)
    if (c < 32 || c == 127) return true;
  return false;
}

void Append_key(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += " = ";
  out += value;
  out += '\n';
}

}  // namespace

std::string Connections_path() {
  // With no program directory set, the file is looked for in the current directory.
  std::string home = Config.ProgramDir.str();
  if (home.empty()) home = Current_directory();
  return home + "/" + FileName;
}

// The length is counted in bytes, which equals characters for every id that passes, since only
// ASCII is allowed. Both Parse and Write_connections ask here, so an id that is written can also
// be read back.
std::string Check_connection_id(const std::string& id) {
  if (id.empty()) return "The BBS id is empty";
  if (id.size() > 8) return "The BBS id " + Printable_text(id) + " is longer than 8 characters";
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return "The BBS id " + Printable_text(id) + " may hold only letters, digits, - and _";
  return "";
}

// Takes the URL apart from the left: scheme, then host and port up to the first slash, then the
// path. On failure `error` holds the reason and `parts` may be half filled, so callers must look
// at the result first.
bool Parse_connection_url(const std::string& url, Connection_url& parts, std::string& error) {
  parts = Connection_url{};
  error.clear();
  if (url.empty()) {
    error = "The URL is empty";
    return false;
  }
  for (unsigned char c : url)
    if (c <= ' ' || c == 127) {
      error = "The URL holds a space or a control character";
      return false;
    }
  std::size_t colon = url.find("://");
  // Without "://" the scheme stays empty and is refused just below, so colon + 3 further down
  // always starts from a real position.
  std::string scheme = colon == std::string::npos ? "" : Lower(url.substr(0, colon));
  if (scheme != "ftp" && scheme != "ftpes" && scheme != "http" && scheme != "https") {
    error = "The URL begins with ftp://, ftpes://, http:// or https://";
    return false;
  }
  if (url.find_first_of("?#") != std::string::npos) {
    error = "The URL may not hold ? or #";
    return false;
  }
  std::string rest = url.substr(colon + 3);
  std::size_t slash = rest.find('/');
  // Without a slash the whole rest is the authority and the path is empty. For host:8080/qwk the
  // authority is "host:8080" and the path "/qwk".
  std::string authority = rest.substr(0, slash);
  parts.path = slash == std::string::npos ? "" : rest.substr(slash);
  // Only the part before the first slash is searched, so an @ in the path is allowed.
  if (authority.find('@') != std::string::npos) {
    error = "The user and the password have their own fields, not the URL";
    return false;
  }
  std::string port;
  // A host in brackets holds colons of its own, so the port is looked for only after the closing
  // bracket. The brackets stay part of the host.
  if (!authority.empty() && authority[0] == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string::npos) {
      error = "The URL's host has no closing ]";
      return false;
    }
    parts.host = authority.substr(0, close + 1);
    std::string after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') {
      error = "The URL's host is not a name or an address";
      return false;
    }
    if (!after.empty()) port = after.substr(1);
    // A colon with nothing after it must not pass for "no port given", which is what an empty
    // string means below. The "-" is no digit and so fails the port check.
    if (after == ":") port = "-";
  } else {
    std::size_t port_colon = authority.find(':');
    parts.host = authority.substr(0, port_colon);
    if (port_colon != std::string::npos) port = port_colon + 1 < authority.size() ? authority.substr(port_colon + 1) : "-";
    for (char c : parts.host)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.')) {
        error = "The URL's host is not a name or an address";
        return false;
      }
  }
  if (parts.host.empty()) {
    error = "The URL names no host";
    return false;
  }
  if (!port.empty()) {
    int value = 0;
    bool digits = port.size() <= 5;
    for (char c : port) {
      if (c < '0' || c > '9') digits = false;
      else value = value * 10 + (c - '0');
    }
    // A port of 0 is refused because 0 in parts.port means that none was given; 65535 is the
    // highest that passes.
    if (!digits || value < 1 || value > 65535) {
      error = "The port is a number from 1 to 65535";
      return false;
    }
    parts.port = value;
  }
  // The scheme is stored last, so after a failed parse it is still empty.
  parts.scheme = scheme;
  return true;
}

// The parser clears the error first and sets it on each failure, so the text alone tells good from
// bad.
std::string Check_connection_url(const std::string& url) {
  Connection_url parts;
  std::string error;
  Parse_connection_url(url, parts, error);
  return error;
}

bool Sends_password_in_clear(const std::string& url) {
  Connection_url parts;
  std::string error;
  if (!Parse_connection_url(url, parts, error)) {
    std::string lower = Lower(url);
    return lower.rfind("ftp://", 0) == 0 || lower.rfind("http://", 0) == 0;
  }
  return parts.scheme == "ftp" || parts.scheme == "http";
}

// The list is filled only after the whole file has parsed and its permissions have passed, so a
// failure leaves it empty, never partly filled.
bool Read_connections(const std::string& path, std::vector<Connection>& list, std::string& error) {
  list.clear();
  error.clear();
  std::string text;
  mode_t mode = 0;
  bool missing = false;
  if (!Read_text(path, text, mode, missing, error)) return false;
  if (missing) return true;
  Parsed_file file;
  if (!Parse(text, file, error)) return false;
  // Anyone who may read the file may call the BBS as its owner.
  if (file.holds_password && (mode & 077) != 0) {
    // The mask 077 covers the bits of group and others: 0640 leaves 040 and is refused, 0600
    // leaves 0 and passes. A file without any password is accepted with either mode.
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    error = std::string(FileName) + " holds passwords but others may read it (" + octal + "): chmod 600 " + FileName;
    return false;
  }
  for (const Section& section : file.sections) {
    Connection connection;
    connection.id = section.id;
    for (const Line& line : section.lines) {
      // When a key is repeated in a section its last value counts. Other keys are passed over
      // here; Write_connections carries them along.
      if (line.key == "url") connection.url = line.value;
      else if (line.key == "user") connection.user = line.value;
      else if (line.key == "password") connection.password = line.value;
    }
    list.push_back(connection);
  }
  return true;
}

// Checks the whole list before touching the file, then merges it with what the file holds. The
// list decides which sections exist and in what order: an old section whose id is not in it goes,
// together with its comments.
bool Write_connections(const std::string& path, const std::vector<Connection>& list, std::string& error) {
  error.clear();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Connection& connection = list[i];
    if (std::string problem = Check_connection_id(connection.id); !problem.empty()) {
      error = problem;
      return false;
    }
    // Each entry is compared with those before it, which covers every pair once; Parse would
    // refuse a file with the same id twice.
    for (std::size_t j = 0; j < i; ++j)
      if (Same_name_ignoring_case(list[j].id, connection.id)) {
        error = "The BBS " + connection.id + " is in the list twice";
        return false;
      }
    if (Has_control_character(connection.url) || Has_control_character(connection.user) ||
        Has_control_character(connection.password)) {
      error = "The connection to " + connection.id + " holds a control character";
      return false;
    }
  }
  // What the file holds now: its comments and other keys stay.
  Parsed_file old;
  {
    std::string text, ignored;
    mode_t mode = 0;
    bool missing = false;
    if (Read_text(path, text, mode, missing, ignored)) Parse(text, old, ignored);
  }
  std::string out;
  for (const Line& line : old.preamble) out += line.text + "\n";
  for (const Connection& connection : list) {
    // Points into old.sections, which must not change while this loop runs.
    const Section* before = nullptr;
    for (const Section& section : old.sections)
      if (Same_name_ignoring_case(section.id, connection.id)) before = &section;
    out += "[" + connection.id + "]\n";
    Append_key(out, "url", connection.url);
    Append_key(out, "user", connection.user);
    // No password means no line at all, so one removed from the list also leaves the file.
    if (!connection.password.empty()) Append_key(out, "password", connection.password);
    if (!before) continue;
    // The three keys just written are left out, or they would stand twice. Comments and blank
    // lines have an empty key and so are kept; they now follow the url, user and password lines,
    // even if they stood above them.
    for (const Line& line : before->lines)
      if (line.key != "url" && line.key != "user" && line.key != "password") out += line.text + "\n";
  }
  ReplaceFile file;
  // Only the owner may read the passwords, also of the file being written.
  if (!file.open(path, NameCase::AsWritten) || !file.restrict_to_owner()) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  file.write(out.data(), out.size());
  if (!file.commit()) {
    error = "Cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
