/*
 * Turns the files of PacketDir into a sorted list of entries, and an entry into its 80-character
 * row. Build_packet_list fills each entry from the directory and the packet's stored record, then
 * gives it a text key that expresses the configured order. One descending comparison serves every
 * order, so a new order needs only a new kind of key. BBS names are looked up last, since no key
 * uses them.
 */
#include "frame/packet_list.h"

#include <algorithm>

#include <cmath>
#include <ctime>

#include "host/dos_files.h"
#include "records/bbs_record.h"
#include "records/packet_info.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/text_utils.h"

namespace {

// Cuts at the first dot, as Packet_base does, so the two parts never overlap: A.B.C splits into A
// and B.C.
std::string Extension(const std::string& name) {
  std::size_t dot = name.find('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// x + 100000000 in decimal, so that text order is number order.
std::string Ordered(long x) { return std::to_string(x + 100000000L); }

// Year first and zero-padded, so text order is date order. The time of day is left out; Sort_key
// appends the extension to order packets of one local day.
std::string Date_key(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char key[40];
  std::snprintf(key, sizeof key, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return key;
}

std::string Sort_key(const PacketListEntry& e, int k, std::time_t time) {
  std::string name = e.FileName.str();
  std::string ext = Extension(name);
  switch (k) {
    case 0: return ext;
    // The sort is descending, so complementing the bytes makes bases run from A to Z: A (65)
    // becomes 190, B becomes 189. Less must therefore compare bytes as unsigned.
    case 1: {
      std::string inverted = Packet_base(name);
      for (char& c : inverted) c = static_cast<char>(~static_cast<unsigned char>(c));
      return inverted + ext;
    }
    case 2: return Date_key(time) + ext;
    case 3: return Ordered(e.Size);
    case 4: return Ordered(e.MessageCount) + ext;
    case 5: return Ordered(e.FromCount) + ext;
    case 6: return Ordered(e.ToCount) + ext;
    // ToCount against FromCount in ten-thousandths: 3 and 40 give 30000 / 40 = 750, key 100000750.
    // A FromCount of 0 would divide by zero, so it ranks as 0.
    default: return Ordered(e.FromCount == 0 ? 0 : static_cast<long>(e.ToCount) * 10000 / e.FromCount) + ext;
  }
}

// The BBS name of the .inf file named after the packet, if there is one.
std::string Bbs_name_of(const std::string& base) {
  DosFile file(Config.ProgramDir.str() + "/" + Safe_bbs_id(base) + ".inf", DosFile::Mode::Read);
  BbsRecordData record;
  if (!file.is_open() || file.read(&record, sizeof record) != sizeof record) return "Unknown BBS";
  return record.BbsRecordName.str();
}

bool Less(const Text<20>& a, const Text<20>& b) {
  std::string_view x = a.view(), y = b.view();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  });
}

// Inserting pushes the rest of the row right and the resize cuts it at 80, so fields have to go in
// from left to right; a later insert further left would shift those already placed.
void Insert(std::string& row, int column, const std::string& text) {
  row.insert(static_cast<std::size_t>(column - 1), text);
  row.resize(80);
}

std::string Right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string Packet_base(const std::string& name) { return name.substr(0, name.find('.')); }

std::vector<PacketListEntry> Build_packet_list() {
  std::vector<PacketListEntry> list;
  std::vector<std::time_t> times;
  for (const DirEntry& file : Find_files(Config.PacketDir, "*.*")) {
    PacketListEntry e{};
    e.FileName = file.Name;
    std::string base = Packet_base(file.Name);
    e.ShownName = base + Blanks(9 - static_cast<int>(base.size())) + Extension(file.Name);
    e.Size = static_cast<int32_t>(file.Size);
    e.Date = File_date_text(Config.PacketDir.str() + "/" + file.Name);
    PacketInfo info{};
    Load_packet_info(file.Name, info);
    e.FromCount = static_cast<uint16_t>(info.InfoFromOrTo - info.InfoToYou);
    e.ToCount = info.InfoToYou;
    e.MessageCount = info.InfoMessages;
    e.ReadCount = info.InfoReadCount;
    list.push_back(e);
    times.push_back(file.Time);
  }
  int k = Config.PacketSortKey > 7 ? 7 : Config.PacketSortKey;
  // times matches list index for index only until the sort, so the keys are made before it.
  for (std::size_t i = 0; i < list.size(); ++i) list[i].SortKey = Sort_key(list[i], k, times[i]);
  Sort_packet_list(list);
  for (auto& e : list) e.BbsName = Bbs_name_of(Packet_base(e.FileName.str()));
  return list;
}

void Sort_packet_list(std::vector<PacketListEntry>& list) {
  // Newest key first; packets with equal keys keep the directory's order.
  std::stable_sort(list.begin(), list.end(),
                   [](const PacketListEntry& a, const PacketListEntry& b) { return Less(b.SortKey, a.SortKey); });
}

std::string Packet_row(const PacketListEntry& e) {
  std::string row(80, ' ');
  Insert(row, 4, e.ShownName.str());
  Insert(row, 18, std::to_string(e.Size));
  Insert(row, 27, e.Date.str());
  Insert(row, 38, Right_aligned(std::to_string(e.FromCount), 2) + "/");
  Insert(row, 41, std::to_string(e.ToCount));
  // Closing marks the message the reader stopped on as read, so one read
  // message tells nothing, unless the packet has no other.
  long percent = 0;
  bool read_some = e.ReadCount > 1 || (e.ReadCount == 1 && e.MessageCount == 1);
  // Rounded to the nearest whole: 5 read of 8 is 62.5 and shows as 63.
  if (e.MessageCount != 0 && read_some) percent = std::lround(e.ReadCount * 100.0 / e.MessageCount);
  Insert(row, 45, Right_aligned(std::to_string(percent), 3) + "%");
  Insert(row, 51, e.BbsName.str().substr(0, 26));
  return row;
}
