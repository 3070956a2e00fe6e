// Packets in: new packets found in DownloadDir are copied into PacketDir as
// BASE.NNN (BASE the download's name without its extension, NNN the next
// free sequence number of that BASE), keeping their date, and a stored
// packet is unpacked into an emptied TempDir.
//
// The import dialogue writes into the window the packet manager has drawn
// (columns 17..63, rows 8..12): the offered file on row 10, the question on
// row 11.
#include "frame/packet_import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "qwk/archivers.h"
#include "qwk/packet_masks.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int MessageColumn = 19;
constexpr int FileRow = 10;
constexpr int QuestionRow = 11;
constexpr std::size_t LineWidth = 44;  // to the window's right side
constexpr std::size_t CopyPiece = 16000;
constexpr std::size_t MaxNumberDigits = 18;  // fits int64 with room for + 1

// One key; the second code an old keyboard sent with an extended key goes too.
uint8_t Read_answer() {
  uint8_t key = Read_key();
  Skip_second_key();
  return key;
}

// The name without its extension: before the last dot, or all of it.
std::string Base_of(const std::string& name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The sequence number of a stored BASE.NNN, or -1 when the name is not one.
int64_t Sequence_number(const std::string& stored, const std::string& base) {
  if (stored.size() <= base.size() + 1 || stored[base.size()] != '.') return -1;
  if (!Same_name_ignoring_case(stored.substr(0, base.size()), base)) return -1;
  std::string digits = stored.substr(base.size() + 1);
  if (digits.size() > MaxNumberDigits) return -1;
  int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

std::string Three_digits(int64_t number) {
  std::string text = std::to_string(number);
  return text.size() < 3 ? std::string(3 - text.size(), '0') + text : text;
}

std::optional<struct stat> Status_of(const std::string& path) {
  struct stat st;
  if (::stat(Resolve_path(path).c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool Same_bytes(const std::string& a, const std::string& b) {
  DosFile fa(a, DosFile::Mode::Read), fb(b, DosFile::Mode::Read);
  if (!fa.is_open() || !fb.is_open()) return false;
  std::vector<char> ba(CopyPiece), bb(CopyPiece);
  for (;;) {
    std::size_t na = fa.read(ba.data(), ba.size());
    std::size_t nb = fb.read(bb.data(), bb.size());
    if (na != nb || !std::equal(ba.begin(), ba.begin() + static_cast<std::ptrdiff_t>(na), bb.begin())) return false;
    if (na == 0) return true;
  }
}

// A stored packet that is this download, as the copy that kept its date
// leaves it: a run ended between the copy and the download's deletion finds
// it so, and the download then goes without a second copy.
bool Stored_already(const DirEntry& download) {
  std::optional<struct stat> source = Status_of(download.Name);
  if (!source) return false;
  std::string base = Base_of(download.Name).substr(0, 8);
  for (const DirEntry& entry : Find_files(Config.PacketDir, "*.*", FindKind::Files)) {
    if (Sequence_number(entry.Name, base) < 0 || entry.Size != source->st_size) continue;
    std::string stored = Config.PacketDir.str() + "/" + entry.Name;
    std::optional<struct stat> copy = Status_of(stored);
    if (!copy || copy->st_mtim.tv_sec != source->st_mtim.tv_sec || copy->st_mtim.tv_nsec != source->st_mtim.tv_nsec)
      continue;
    if (Same_bytes(download.Name, stored)) return true;
  }
  return false;
}

// The answer line tells why the download stays where it is, until a key.
void Say_on_question_row(const std::string& text) {
  std::string line = text.substr(0, LineWidth);
  Write_at(MessageColumn, QuestionRow, line + std::string(LineWidth - line.size(), ' '));
  Read_answer();
}

}  // namespace

std::string Import_download(const std::string& name) {
  DirGuard back;
  if (!Change_directory(Config.DownloadDir)) return "Directory not found: " + Config.DownloadDir.str();
  // The name as it is, not as a mask: "*" and "?" are letters of a Linux name.
  std::optional<DirEntry> found;
  for (const DirEntry& entry : Find_files("", "*.*", FindKind::Files))
    if (entry.Name == name) found = entry;
  if (!found) return "Cannot store it: " + name + " is gone";
  const DirEntry& entry = *found;
  if (!Stored_already(entry)) {
    std::string stored = Config.PacketDir.str() + "/" + Next_packet_name(entry.Name);
    if (int error = Copy_file_keeping_date(entry.Name, stored)) return Failure_text("Cannot store it", "the packet", error);
  }
  // Only this file goes: its name as a mask could catch others (other
  // case, or "*" and "?" in a Linux name) not yet imported.
  if (!Delete_file(entry.Name)) return Failure_text("Cannot delete it", "it", errno);
  return "";
}

std::vector<std::string> Downloaded_packets() {
  std::vector<std::string> names;
  for (const DirEntry& entry : Find_files(Config.DownloadDir, "*.*", FindKind::Files))
    if (Matches_packet_mask(entry.Name)) names.push_back(entry.Name);
  return names;
}

std::string Next_packet_name(const std::string& name) {
  // A DOS name has at most eight characters before its dot; the stored name
  // (and the BBS identifier taken from it) must fit the records' 13.
  std::string base = Base_of(name).substr(0, 8);
  int64_t highest = -1;
  // Every case counts: a new file would replace one that differs only in case.
  for (const DirEntry& entry : Find_files(Config.PacketDir, "*.*", FindKind::Files)) {
    int64_t number = Sequence_number(entry.Name, base);
    if (number > highest) highest = number;
  }
  // Past 999 the number takes more digits: a reused one would overwrite a packet.
  return base + "." + Three_digits(highest + 1);
}

uint16_t Count_dir_files(const std::string& directory) {
  DirGuard back;
  if (!Change_directory(directory)) Run_time_error("change directory to", directory);
  std::size_t count = Count_plain_files("");
  return static_cast<uint16_t>(count > UINT16_MAX ? UINT16_MAX : count);
}

void Check_downloads() {
  DirGuard back;
  if (!Change_directory(Config.DownloadDir)) {
    Write_at(MessageColumn, FileRow, "Directory not found!");
    // Which one, so that the user knows what to put right in Setup; a long
    // name keeps its end, where it differs from the one meant.
    constexpr std::size_t Room = 43;
    std::string dir = Config.DownloadDir.str();
    if (dir.size() > Room) dir = "..." + dir.substr(dir.size() - (Room - 3));
    Write_at(MessageColumn, QuestionRow, dir);
    Read_answer();
    return;
  }

  bool offered = false;
  for (const DirEntry& entry : Find_files("", "*.*", FindKind::Files)) {
    if (!Matches_packet_mask(entry.Name)) continue;
    offered = true;
    Write_at(MessageColumn, FileRow, "File: " + entry.Name + " Size: " + std::to_string(entry.Size) + " bytes.      ");
    Write_at(MessageColumn, QuestionRow, "Handle as a new packet (y/n)? ");
    uint8_t key = Read_answer();
    if (key == 'y' || key == 'Y') {
      if (std::string problem = Import_download(entry.Name); !problem.empty()) Say_on_question_row(problem);
    }
  }

  if (!offered) {
    Write_at(MessageColumn, FileRow, "No new mail.");
    Read_answer();
  }
}

void Check_downloads_window() {
  Draw_window(17, 8, 63, 12, Config.WindowBg, Config.WindowFg, "");
  Write_at(19, 9, "Checking new files from download directory.");
  Check_downloads();
}

UnpackResult Unpack_packet(const std::string& name) {
  // Files left in TempDir would pass for the packet's own: a directory that
  // cannot be emptied or written (a read-only home) stops the program with
  // its reason rather than showing another packet or calling this one broken.
  if (std::string stayed = Delete_plain_files(Config.TempDir.str()); !stayed.empty()) Run_time_error("delete", stayed);
  if (::access(Resolve_path(Config.TempDir.str()).c_str(), W_OK) != 0)
    Run_time_error("unpack into", Config.TempDir.str());
  std::string packet = Config.PacketDir.str() + "/" + name;
  PacketArchiveType = Detect_archive_type(packet);
  Draw_window(25, 8, 55, 10, Config.WindowBg, Config.WindowFg, "");
  Write_centered("Unpacking " + name + "..", 9);
  UnpackResult result = Run_unpacker(packet, Config.TempDir, Config.PacketDir, PacketArchiveType);
  if (result != UnpackResult::Unpacked) return result;
  return Count_dir_files(Config.TempDir) > 0 ? UnpackResult::Unpacked : UnpackResult::Empty;
}
