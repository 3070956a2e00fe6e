// The read, replied and marked flags of the open packet's messages and their
// bookmark file in BookmarkDir: byte i is the flags of MessageIndex position i.
#include "records/message_flags.h"

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "state/config_record.h"

std::vector<uint8_t> MessageFlags;

namespace {

std::string Bookmark_path(const std::string& packet_name) { return Config.BookmarkDir.str() + "/" + packet_name; }

}  // namespace

void Load_message_flags(const std::string& packet_name, std::size_t count) {
  MessageFlags.assign(count, 0);
  DosFile file(Bookmark_path(packet_name), DosFile::Mode::Read);
  if (!file.is_open()) return;
  // A file of another size belongs to another packet of that name.
  if (file.size() != static_cast<int64_t>(count)) return;
  if (file.read(MessageFlags.data(), count) != count) MessageFlags.assign(count, 0);
}

void Save_message_flags(const std::string& packet_name, std::size_t count) {
  std::string path = Bookmark_path(packet_name);
  // The file must hold exactly count bytes to be read back; missing flags are clear.
  std::vector<uint8_t> bytes(count, 0);
  for (std::size_t i = 0; i < count && i < MessageFlags.size(); ++i) bytes[i] = MessageFlags[i];
  // A failed write keeps the old flags rather than an emptied file.
  if (!Replace_file(path, std::string(bytes.begin(), bytes.end()))) Run_time_error("write", path);
}
