// Fuzzes the packet loader with packets from strangers.
//
// Input: one flags byte (bit 0: EuropeanDates), one byte naming the
// conference of the index file, then control.dat, messages.dat and the .ndx
// bytes, separated by Separator. A part that is not there is a file that is
// not there. The files go into one temporary directory per process, which
// is the current directory while the loader runs; every header the index
// names is then read as the reader would.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_files.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "state/config_record.h"

namespace {

constexpr std::string_view Separator = "\xFF\xFE\xFD\xFC";

std::string PacketDir;
volatile char Sink;  // keeps the header reads from being optimised away
std::string LastIndexName;

void Remove_packet_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(PacketDir, ignored);
}

void Enter_packet_dir() {
  if (!PacketDir.empty()) return;
  char pattern[] = "/tmp/zantrel-fuzz-XXXXXX";
  if (!::mkdtemp(pattern) || ::chdir(pattern) != 0) ::abort();
  PacketDir = pattern;
  std::atexit(Remove_packet_dir);
}

void Put_file(const std::string& name, std::string_view bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) ::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) ::abort();
  std::fclose(f);
}

std::vector<std::string_view> Split(std::string_view data) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    std::size_t at = data.find(Separator);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + Separator.size());
  }
  parts.push_back(data);
  return parts;
}

// What every user of the model relies on; a broken promise is a crash here.
void Check_model(int64_t messages_size) {
  if (Packet.ConferenceTable.size() != static_cast<std::size_t>(Packet.LastConferenceIndex) + 1) ::abort();
  if (Packet.MessageCount != Packet.MessageIndex.size() || Packet.MessageIndex.size() > MaxMessages) ::abort();
  if (Packet.HighestConference > MaxConferenceNumber) ::abort();
  std::size_t counted = 0;
  for (uint16_t count : Packet.ConferenceMessageCounts) counted += count;
  if (counted != Packet.MessageIndex.size()) ::abort();
  uint16_t previous = 0;
  for (const auto& entry : Packet.MessageIndex) {
    if (entry.Conference < previous || entry.Conference > Packet.HighestConference) ::abort();
    if (entry.Block < 2 || static_cast<int64_t>(entry.Block) * 128 > messages_size) ::abort();
    previous = entry.Conference;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Enter_packet_dir();
  Config.EuropeanDates = data[0] & 1;
  std::string index_name = Index_file_name(data[1]);
  auto parts = Split(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));

  std::remove("control.dat");
  std::remove("messages.dat");
  if (!LastIndexName.empty()) std::remove(LastIndexName.c_str());
  Put_file("control.dat", parts[0]);
  if (parts.size() > 1) Put_file("messages.dat", parts[1]);
  if (parts.size() > 2) Put_file(index_name, parts[2]);
  LastIndexName = index_name;

  if (Load_qwk_packet() == 0) {
    if (parts.size() < 2) ::abort();  // loaded without a messages.dat
    Check_model(static_cast<int64_t>(parts[1].size()));
    DosFile messages("messages.dat", DosFile::Mode::Read);
    for (const auto& entry : Packet.MessageIndex) {
      QwkHeader header;
      if (!Read_message_header(messages, entry.Block, header)) ::abort();
      Sink = header.Blocks[0];
    }
  } else if (!Packet.MessageIndex.empty() || !Packet.ConferenceTable.empty()) {
    ::abort();
  }
  Free_packet_model();
  return 0;
}
