#include "reader/thread_navigation.h"

#include <algorithm>
#include <cstring>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/reply_prefix.h"
#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/text_utils.h"

std::vector<PersonalEntry> PersonalTable;

namespace {

constexpr int ToOffset = 21;
constexpr int ToWidth = 25;

// messages.dat of the open packet, as one search sees it.
class MessagesReader {
 public:
  MessagesReader() : path_(Config.TempDir.str() + "/messages.dat") { file_.open(path_, DosFile::Mode::Read); }

  bool is_open() const { return file_.is_open(); }
  const std::string& path() const { return path_; }

  // Reads count bytes at `offset` into message i's header block. False
  // when the index or its block points outside messages.dat (a stranger's
  // packet may do that); a failed read inside the file sets `failed`.
  bool read(int32_t i, int offset, void* out, int count, bool& failed) {
    failed = false;
    if (!file_.is_open() || i < 0 || static_cast<std::size_t>(i) >= Packet.MessageIndex.size()) return false;
    int32_t block = Packet.MessageIndex[static_cast<std::size_t>(i)].Block;
    if (block < 2) return false;
    int64_t start = static_cast<int64_t>(block - 1) * QwkBlockSize + offset;
    if (size_ < 0) size_ = file_.size();
    if (start + count > size_) return false;
    failed = !file_.seek(start) || file_.read(out, static_cast<std::size_t>(count)) != static_cast<std::size_t>(count);
    return !failed;
  }

 private:
  std::string path_;
  DosFile file_;
  int64_t size_ = -1;
};

int32_t Message_total() {
  return static_cast<int32_t>(std::min<std::size_t>(Packet.MessageCount, Packet.MessageIndex.size()));
}

// The searches that must see every header stop the program on a real read error.
void Require_open(const MessagesReader& messages) {
  if (!messages.is_open()) Run_time_error("open", messages.path());
}

// Message i's whole header; false (and blank fields) when it lies outside the file.
bool Header_of(MessagesReader& messages, int32_t i, QwkHeader& header) {
  bool failed = false;
  if (messages.read(i, 0, &header, QwkBlockSize, failed)) return true;
  if (failed) Run_time_error("read", messages.path());
  std::memset(&header, ' ', sizeof header);
  header.Conference = 0;
  header.LogicalNumber = 0;
  return false;
}

std::string Field(const char* field, int width) {
  return Trim_right(std::string(field, static_cast<std::size_t>(width)), width);
}

}  // namespace

void Leave_message(int32_t i) {
  auto& history = Program.MessageHistory;
  if (history[0] != i) {
    std::copy_backward(history.begin(), history.end() - 1, history.end());
    history[0] = i;
  }
  if (i >= 0 && static_cast<std::size_t>(i) < MessageFlags.size()) MessageFlags[static_cast<std::size_t>(i)] |= FlagRead;
  Reader.Rot13Mode = 0;
}

int32_t Find_personal(int32_t start) {
  MessagesReader messages;
  Require_open(messages);
  // Names compare without case, as BBSes treat them and as Find_addressed_to does.
  const std::string user = Upper_text(Packet.UserName.str());
  for (int32_t i = std::max(start, 0); i < Message_total(); ++i) {
    QwkHeader header;
    Header_of(messages, i, header);
    if (Upper_text(Field(header.From, 25)) == user || Upper_text(Field(header.To, 25)) == user) return i;
  }
  return -1;
}

int32_t Find_addressed_to(int32_t start, const std::string& name) {
  MessagesReader messages;
  const std::string wanted = Upper_text(name);
  for (int32_t i = std::max(start, 0); i < Message_total(); ++i) {
    char to[ToWidth];
    bool failed = false;
    if (!messages.read(i, ToOffset, to, ToWidth, failed)) std::memset(to, ' ', sizeof to);
    if (Upper_text(Field(to, ToWidth)) == wanted) return i;
  }
  return -1;
}

int32_t Count_personal() {
  int32_t count = 0;
  for (int32_t i = Find_personal(0); i >= 0; i = Find_personal(i + 1)) ++count;
  return count;
}

int32_t Count_addressed_to() {
  const std::string user = Packet.UserName.str();
  int32_t count = 0;
  for (int32_t i = Find_addressed_to(0, user); i >= 0; i = Find_addressed_to(i + 1, user)) ++count;
  return count;
}

PersonalEntry Make_personal_entry(const QwkHeader& header, uint16_t index) {
  PersonalEntry entry{};
  entry.From = Field(header.From, 25);
  entry.To = Field(header.To, 25);
  std::string subject = Field(header.Subject, 25);
  entry.Subject = Config.StripRe != 0 ? Strip_reply_prefix(subject) : subject;
  entry.Conference = header.Conference;
  entry.Number = Qwk_number(header.Number, sizeof header.Number);
  entry.Index = index;
  return entry;
}

void Build_personal_table() {
  PersonalTable.clear();
  const std::size_t count = Reader.PersonalCount;
  if (count == 0) return;
  PersonalTable.reserve(count);
  const std::string user = Packet.UserName.str();
  MessagesReader messages;
  Require_open(messages);
  // The count was taken when the reader started; the table never grows past it.
  for (int32_t i = Find_addressed_to(0, user); i >= 0 && PersonalTable.size() < count;
       i = Find_addressed_to(i + 1, user)) {
    QwkHeader header;
    Header_of(messages, i, header);
    PersonalTable.push_back(Make_personal_entry(header, static_cast<uint16_t>(i)));
  }
}

int32_t Conference_start(uint16_t conference) {
  for (int32_t i = 0; i < Message_total(); ++i)
    if (Packet.MessageIndex[static_cast<std::size_t>(i)].Conference == conference) return i;
  return -1;
}

int32_t Find_follower(uint16_t conference, int32_t number, int32_t k) {
  int32_t start = Conference_start(conference);
  if (start < 0) return -1;
  MessagesReader messages;
  Require_open(messages);
  int32_t found = 0;
  for (int32_t i = start; i < Message_total(); ++i) {
    QwkHeader header;
    if (!Header_of(messages, i, header) || header.Conference != conference) continue;
    if (Qwk_number(header.Reference, sizeof header.Reference) != number) continue;
    if (++found > k) return i;
  }
  return -1;
}

int32_t Find_by_number(uint16_t conference, int32_t number) {
  int32_t start = Conference_start(conference);
  if (start < 0) return -1;
  MessagesReader messages;
  Require_open(messages);
  for (int32_t i = start; i < Message_total(); ++i) {
    QwkHeader header;
    if (!Header_of(messages, i, header) || header.Conference != conference) continue;
    if (Qwk_number(header.Number, sizeof header.Number) == number) return i;
  }
  return -1;
}
