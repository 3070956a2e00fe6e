// Fuzzes the program's own record files, which a crash, a full disk or an
// older version may have left in any state: packinfo.dat with the packet
// list, a BBS's .inf file with its filters, a bookmark file, zantrel.cnf.
//
// Input: one selector byte, then a files input (fuzz_files.h).
//   0: the files are PacketDir's packets, but packinfo.dat and *.inf files
//      go to the program directory; the packet manager's list is built.
//   1: the first file is FUZZBBS.inf (laid over a default record unless
//      selector bit 2 is set), the others an unpacked packet whose
//      messages the filters are tried on.
//   2: the first file is the bookmark file of a packet of as many messages
//      as the selector's high bits and the second file's size say.
//   3: the first file is zantrel.cnf, laid over the default settings and
//      its directories set to the scratch home,, the others an unpacked packet whose first message is shown.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "config/config_file.h"
#include "state/config_record.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "records/packet_info.h"
#include "frame/packet_list.h"
#include "state/program_state.h"
#include "fuzz_files.h"
#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_state.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

bool Ends_with(const std::string& name, const std::string& tail) {
  return name.size() >= tail.size() && Upper_text(name.substr(name.size() - tail.size())) == tail;
}

bool Load_temp_packet(const std::vector<FuzzFile>& files) {
  const std::string temp = Config.TempDir.str();
  Replace_files(temp, files);
  if (::chdir(temp.c_str()) != 0) std::abort();
  Packet.ConferenceMessageCounts.fill(0);
  return Load_qwk_packet() == 0;
}

void Packet_list(const std::vector<FuzzFile>& files) {
  std::vector<FuzzFile> packets, own;
  for (const FuzzFile& file : files)
    (Ends_with(file.Name, "PACKINFO.DAT") || Ends_with(file.Name, ".INF") ? own : packets).push_back(file);
  Replace_files(Config.PacketDir.str(), packets);
  for (const FuzzFile& file : own) Put_file(Config.ProgramDir.str() + "/" + file.Name, file.Bytes);
  for (int pass = 0; pass < 2; ++pass) {
    for (const PacketListEntry& entry : Build_packet_list()) {
      if (Packet_row(entry).size() != 80) std::abort();
      PacketInfo info{};
      Load_packet_info(entry.FileName.str(), info);
      info.InfoName = entry.FileName.str();
      info.InfoReadCount = static_cast<uint16_t>(info.InfoReadCount + 1);
      Save_packet_info(info);
    }
  }
  for (const FuzzFile& file : own) ::unlink((Config.ProgramDir.str() + "/" + file.Name).c_str());
  ::unlink((Config.ProgramDir.str() + "/packinfo.dat").c_str());
}

// The bytes over those of a record as the program writes it, so short
// inputs are near what real files hold; longer ones run on past it.
template <typename Record>
std::string Overlaid(const Record& record, std::string_view bytes) {
  std::string file(reinterpret_cast<const char*>(&record), sizeof record);
  file.replace(0, std::min(bytes.size(), file.size()), bytes.substr(0, file.size()));
  if (bytes.size() > file.size()) file += bytes.substr(file.size());
  return file;
}

void Bbs_file(uint8_t selector, const std::vector<FuzzFile>& files) {
  if (files.empty()) return;
  const std::string path = Config.ProgramDir.str() + "/FUZZBBS.inf";
  Packet.BbsId = "FUZZBBS";
  BbsFilters.clear();
  Default_bbs_record();
  Put_file(path, (selector & 4) ? std::string(files[0].Bytes) : Overlaid(BbsRecord, files[0].Bytes));
  Load_bbs_record(path);
  Load_bbs_filters(path);
  for (int i = -1; i <= static_cast<int>(BbsFilters.size()); ++i) Get_bbs_filter(i);
  if (Load_temp_packet({files.begin() + 1, files.end()})) {
    Config.SkipReadMessages = 0;
    MessageFlags.assign(Packet.MessageCount, 0);
    for (int32_t i = 0; i < Packet.MessageCount && i < 32; ++i) Is_skipped(i);
    Free_packet_model();
  }
  // What was loaded is what is saved, and reads back the same.
  if (Save_bbs_record(path) != 0) std::abort();
  BbsRecordData saved = BbsRecord;
  std::vector<BbsFilter> live;
  for (int i = 0; i < static_cast<int>(BbsFilters.size()); ++i) {
    BbsFilter f = Get_bbs_filter(i);
    if (f.Type != 0 && !f.Text.empty()) live.push_back(f);
  }
  BbsFilters.clear();
  Load_bbs_record(path);
  Load_bbs_filters(path);
  if (std::memcmp(&saved.BbsRecordName, &BbsRecord.BbsRecordName, offsetof(BbsRecordData, BbsFilterCount)) != 0)
    std::abort();
  if (BbsRecord.BbsFilterCount != live.size()) std::abort();
  BbsFilters.clear();
  ::unlink(path.c_str());
}

void Bookmarks(uint8_t selector, const std::vector<FuzzFile>& files) {
  if (files.empty()) return;
  const std::string name = files[0].Name;
  const std::string path = Config.BookmarkDir.str() + "/" + name;
  Put_file(path, files[0].Bytes);
  // The file's own size, one less, one more, or another file's size.
  std::size_t count = files.size() > 1 ? files[1].Bytes.size() : files[0].Bytes.size();
  if (files.size() == 1 && (selector & 4)) count += 1;
  if (files.size() == 1 && (selector & 8) && count > 0) count -= 1;
  Load_message_flags(name, count);
  if (MessageFlags.size() != count) std::abort();
  bool same_size = count > 0 && files[0].Bytes.size() == count;
  if (same_size && std::memcmp(MessageFlags.data(), files[0].Bytes.data(), count) != 0) std::abort();
  Save_message_flags(name, count);
  Load_message_flags(name, count);
  if (MessageFlags.size() != count) std::abort();
  MessageFlags.clear();
  ::unlink(path.c_str());
}

void Put_dir(std::string& record, std::size_t offset, const std::string& dir) {
  record[offset] = static_cast<char>(dir.size());
  std::memcpy(&record[offset + 1], dir.data(), dir.size());
}

void Config_file(const std::vector<FuzzFile>& files) {
  if (files.empty()) return;
  std::string record = Overlaid(Config, files[0].Bytes);
  const std::string home = Scratch_dir();
  if (home.size() + 20 > 80) std::abort();
  record[0] = static_cast<char>(1 + (record[0] & 1));  // version 1 or 2
  record[1] = 0;
  Put_dir(record, offsetof(ConfigRecord, ProgramDir), home);
  Put_dir(record, offsetof(ConfigRecord, PacketDir), home + "/PACKET");
  Put_dir(record, offsetof(ConfigRecord, ReplyDir), home + "/REPLY");
  Put_dir(record, offsetof(ConfigRecord, TempDir), home + "/TEMP");
  Put_dir(record, offsetof(ConfigRecord, RepWorkDir), home + "/REPWORK");
  Put_dir(record, offsetof(ConfigRecord, BookmarkDir), home + "/PACKET/BOOKMARK");
  Put_dir(record, offsetof(ConfigRecord, DownloadDir), home + "/DOWNLOAD");
  Put_dir(record, offsetof(ConfigRecord, UploadDir), home + "/UPLOAD");
  Put_file(home + "/zantrel.cnf", record);
  Load_config();
  ::unlink((home + "/zantrel.cnf").c_str());
  Config.BeepOnPersonals = 0;

  if (Load_temp_packet({files.begin() + 1, files.end()})) {
    Default_bbs_record();
    Set_screenmode(Config.ReaderScreenMode);
    MessageFlags.assign(Packet.MessageCount, 0);
    if (!Reader.MessagesFile.open("messages.dat", DosFile::Mode::Read)) std::abort();
    Reader.CurrentMessage = 0;
    Reader.Rot13Mode = 0;
    Program.EliteMode = 0;
    Load_message();
    Reader.MessagesFile.close();
    MessageFlags.clear();
    Free_packet_model();
    Set_screenmode(0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Enter_fuzz_home();
  const uint8_t selector = data[0];
  std::vector<FuzzFile> files = Parse_files(As_text(data + 1, size - 1));
  switch (selector & 3) {
    case 0: Packet_list(files); break;
    case 1: Bbs_file(selector, files); break;
    case 2: Bookmarks(selector, files); break;
    case 3: Config_file(files); break;
  }
  return 0;
}
