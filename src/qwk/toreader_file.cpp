// TOREADER.EXT and door.id's control lines, read once when a packet opens.
// Both come from strangers: every line is taken on its own, a line that
// makes no sense is passed over, and numbers that do not fit a conference
// number are dropped.
#include "qwk/toreader_file.h"

#include <optional>

#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "ui/text_utils.h"

PacketAreas Areas;

namespace {

// Lines of a text file, without their CR LF or LF.
template <typename Each>
void For_each_line(std::string_view file, Each each) {
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view line = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    each(line);
  }
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Next_word(std::string_view& line) {
  while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !Blank(line[end])) ++end;
  std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

// A conference number of digits only, within the numbers a packet may list.
std::optional<int> Conference_number(std::string_view word) {
  if (word.empty() || word.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > MaxConferenceNumber) return std::nullopt;
  return n;
}

std::optional<std::string> Read_file(const std::string& name) {
  if (!File_is_regular(name)) return std::nullopt;
  return Read_whole_file(name);
}

}  // namespace

std::map<int, AreaFlags> Parse_toreader(std::string_view file) {
  std::map<int, AreaFlags> areas;
  For_each_line(file, [&](std::string_view line) {
    if (Upper_text(std::string(Next_word(line))) != "AREA") return;
    std::optional<int> number = Conference_number(Next_word(line));
    if (!number) return;
    AreaFlags flags;
    for (char c : Next_word(line)) {
      // "a" says more than "g", and "g" more than "p".
      if (c == 'a' || (c == 'g' && flags.Subscribed != 'a') || (c == 'p' && flags.Subscribed == ' '))
        flags.Subscribed = c;
      else if (c == 'R')
        flags.ReadOnly = true;
      else if (c == 'F')
        flags.Forced = true;
    }
    areas.emplace(*number, flags);
  });
  return areas;
}

void Parse_door_controls(std::string_view file, PacketAreas& areas) {
  For_each_line(file, [&](std::string_view line) {
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string key = Upper_text(std::string(Trimmed(line.substr(0, equals))));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // The name goes into a reply's To field: 25 characters at most, no
    // control characters.
    if (key == "CONTROLNAME" && areas.ControlName.empty() && !value.empty() && value.size() <= 25) {
      for (char c : value)
        if (static_cast<unsigned char>(c) < 0x20) return;
      areas.ControlName = std::string(value);
    } else if (key == "CONTROLTYPE" && !value.empty()) {
      areas.ControlTypes.insert(Upper_text(std::string(value)));
    }
  });
}

void Load_packet_areas() {
  Free_packet_areas();
  if (std::optional<std::string> toreader = Read_file("toreader.ext")) {
    Areas.Toreader = true;
    Areas.Areas = Parse_toreader(*toreader);
  }
  if (std::optional<std::string> door = Read_file("door.id")) Parse_door_controls(*door, Areas);
}

void Free_packet_areas() { Areas = PacketAreas{}; }

const AreaFlags* Area_flags(int conference) {
  auto found = Areas.Areas.find(conference);
  return found == Areas.Areas.end() ? nullptr : &found->second;
}

bool Takes_control(const std::string& command) {
  return !Areas.ControlName.empty() && Areas.ControlTypes.count(command) > 0;
}
