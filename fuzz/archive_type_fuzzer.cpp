// Fuzzes telling a packet's archive format from its first bytes, and naming
// a new packet beside the stored ones.
//
// Input: a files input (fuzz_files.h), stored in PacketDir. Each file's
// format must follow from its first bytes, and the name a new packet of
// that name gets must be free in every letter case.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "state/config_record.h"
#include "qwk/archivers.h"
#include "frame/packet_import.h"
#include "frame/packet_list.h"
#include "fuzz_files.h"
#include "ui/text_utils.h"

namespace {

bool Lha_method(std::string_view bytes) {
  if (bytes.size() < 7 || bytes.substr(2, 3) != "-lh" || bytes[6] != '-') return false;
  return std::strchr("01234567d", bytes[5]) != nullptr && bytes[5] != '\0';
}

bool Lz_method(std::string_view bytes) {
  return bytes.size() >= 7 && (bytes.substr(2, 5) == "-lzs-" || bytes.substr(2, 5) == "-lz4-" ||
                               bytes.substr(2, 5) == "-lz5-");
}

uint8_t Expected_type(std::string_view bytes) {
  if (bytes.substr(0, 2) == "PK") return 1;
  if (bytes.substr(0, 2) == "\x60\xEA") return 2;
  if (Lha_method(bytes) || Lz_method(bytes)) return 3;
  if (bytes.substr(0, 4) == "Rar!") return 4;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  const std::string packets = Config.PacketDir.str();
  std::vector<FuzzFile> files = Parse_files(As_text(data, size));
  Replace_files(packets, files);
  std::set<std::string> stored;
  for (const FuzzFile& file : files) stored.insert(Upper_text(file.Name));

  for (const FuzzFile& file : files) {
    // A later file of the same name replaced this one's bytes.
    std::string path = packets + "/" + file.Name;
    uint8_t type = Detect_archive_type(path);
    bool last_of_name = true;
    for (const FuzzFile& other : files)
      if (&other > &file && other.Name == file.Name) last_of_name = false;
    if (last_of_name && type != Expected_type(file.Bytes)) std::abort();
    Matches_packet_mask(file.Name);
    Packet_base(file.Name);
    std::string fresh = Next_packet_name(file.Name);
    if (fresh.empty() || stored.count(Upper_text(fresh))) std::abort();
  }
  return 0;
}
