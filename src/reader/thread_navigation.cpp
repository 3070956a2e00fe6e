#include "reader/thread_navigation.h"

#include <algorithm>
#include <cstring>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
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
  MessagesReader() : path_(Config.TempDir.str() + "/messages.dat"), file_(path_) {}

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
    if (file_.read(start, out, static_cast<std::size_t>(count))) return true;
    failed = file_.failed();
    return false;
  }

 private:
  std::string path_;
  MessagesFile file_;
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

// Whether a blank-padded name field, trailing blanks removed and in
// capitals, is `upper`; walks over every header, so it builds no string.
bool Field_is_name(const char* field, int width, const std::string& upper) {
  std::size_t length = static_cast<std::size_t>(width);
  while (length > 0 && field[length - 1] == ' ') --length;
  if (length != upper.size()) return false;
  for (std::size_t k = 0; k < length; ++k)
    if (Upper_char(field[k]) != upper[k]) return false;
  return true;
}

// Names compare without case, as BBSes treat them and as Find_addressed_to does.
bool Is_personal_header(const QwkHeader& header, const std::string& user) {
  return Field_is_name(header.From, 25, user) || Field_is_name(header.To, 25, user);
}

// Written by or to `user` (in capitals).
bool Is_personal(MessagesReader& messages, int32_t i, const std::string& user) {
  QwkHeader header;
  Header_of(messages, i, header);
  return Is_personal_header(header, user);
}

// Addressed to `wanted` (in capitals), whatever the case of the To field.
bool Is_addressed_to(MessagesReader& messages, int32_t i, const std::string& wanted) {
  char to[ToWidth];
  bool failed = false;
  if (!messages.read(i, ToOffset, to, ToWidth, failed)) std::memset(to, ' ', sizeof to);
  return Field_is_name(to, ToWidth, wanted);
}

// Whether the index alone tells which messages can be of a conference: so
// when every header inside the file names its index entry's conference.
// Found out once per packet; a read that fails leaves it to the search.
bool Index_tells_conference(MessagesReader& messages) {
  if (Packet.HeaderConferences == HeadersUnknown) {
    uint8_t found = HeadersMatchIndex;
    for (int32_t i = 0; i < Message_total() && found == HeadersMatchIndex; ++i) {
      QwkHeader header;
      bool failed = false;
      if (messages.read(i, 0, &header, QwkBlockSize, failed)) {
        if (header.Conference != Packet.MessageIndex[static_cast<std::size_t>(i)].Conference) found = HeadersDiffer;
      } else if (failed) {
        return false;
      }
    }
    Packet.HeaderConferences = found;
  }
  return Packet.HeaderConferences == HeadersMatchIndex;
}

// Whether the search for conference c can pass message i by without its header.
bool Passed_by(bool by_index, int32_t i, uint16_t conference) {
  return by_index && Packet.MessageIndex[static_cast<std::size_t>(i)].Conference != conference;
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
  const std::string user = Upper_text(Packet.UserName.str());
  for (int32_t i = std::max(start, 0); i < Message_total(); ++i)
    if (Is_personal(messages, i, user)) return i;
  return -1;
}

int32_t Find_addressed_to(int32_t start, const std::string& name) {
  MessagesReader messages;
  const std::string wanted = Upper_text(name);
  for (int32_t i = std::max(start, 0); i < Message_total(); ++i)
    if (Is_addressed_to(messages, i, wanted)) return i;
  return -1;
}

int32_t Count_personal() {
  MessagesReader messages;
  Require_open(messages);
  const std::string user = Upper_text(Packet.UserName.str());
  int32_t count = 0;
  for (int32_t i = 0; i < Message_total(); ++i) count += Is_personal(messages, i, user) ? 1 : 0;
  return count;
}

int32_t Count_addressed_to() {
  MessagesReader messages;
  const std::string wanted = Upper_text(Packet.UserName.str());
  int32_t count = 0;
  for (int32_t i = 0; i < Message_total(); ++i) count += Is_addressed_to(messages, i, wanted) ? 1 : 0;
  return count;
}

PersonalEntry Make_personal_entry(const QwkHeader& header, uint16_t index) {
  PersonalEntry entry{};
  entry.From = Qwk_field_text(header.From, 25);
  entry.To = Qwk_field_text(header.To, 25);
  std::string subject = Qwk_field_text(header.Subject, 25);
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
  const std::string wanted = Upper_text(Packet.UserName.str());
  MessagesReader messages;
  Require_open(messages);
  // The count was taken when the reader started; the table never grows past it.
  for (int32_t i = 0; i < Message_total() && PersonalTable.size() < count; ++i) {
    if (!Is_addressed_to(messages, i, wanted)) continue;
    QwkHeader header;
    Header_of(messages, i, header);
    PersonalTable.push_back(Make_personal_entry(header, static_cast<uint16_t>(i)));
  }
}

void Count_personal_mail() {
  PersonalTable.clear();
  // Untouched room costs no memory; growing by copies would.
  PersonalTable.reserve(MaxPersonalCount);
  MessagesReader messages;
  Require_open(messages);
  const std::string user = Upper_text(Packet.UserName.str());
  int32_t total = 0, addressed = 0;
  uint8_t conferences = HeadersMatchIndex;
  // messages.dat is read forward whatever order the packet holds its
  // messages in; the table is put in reading order after.
  for (int32_t i : Index_in_file_order(0, Message_total())) {
    QwkHeader header;
    bool inside = Header_of(messages, i, header);
    if (Is_personal_header(header, user)) ++total;
    if (inside && header.Conference != Packet.MessageIndex[static_cast<std::size_t>(i)].Conference)
      conferences = HeadersDiffer;
    // A header outside the file reads as blanks, as Is_addressed_to would.
    if (!Field_is_name(header.To, ToWidth, user)) continue;
    ++addressed;
    if (addressed <= MaxPersonalCount) PersonalTable.push_back(Make_personal_entry(header, static_cast<uint16_t>(i)));
  }
  std::sort(PersonalTable.begin(), PersonalTable.end(),
            [](const PersonalEntry& a, const PersonalEntry& b) { return a.Index < b.Index; });
  Packet.HeaderConferences = conferences;
  Reader.PersonalTotal = static_cast<uint16_t>(total);
  Reader.PersonalCount = static_cast<uint16_t>(addressed);
  if (Reader.PersonalCount > MaxPersonalCount) {
    Reader.PersonalCount = 0;
    Reader.PersonalTotal = 0;
    std::vector<PersonalEntry>().swap(PersonalTable);
  }
}

int32_t Conference_start(uint16_t conference) {
  for (int32_t i = 0; i < Message_total(); ++i)
    if (Packet.MessageIndex[static_cast<std::size_t>(i)].Conference == conference) return i;
  return -1;
}

int32_t Find_follower(uint16_t conference, int32_t number, int32_t k, const std::string& message_id) {
  int32_t start = Conference_start(conference);
  if (start < 0) return -1;
  MessagesReader messages;
  Require_open(messages);
  const bool by_index = Index_tells_conference(messages);
  int32_t found = 0;
  for (int32_t i = start; i < Message_total(); ++i) {
    if (Passed_by(by_index, i, conference)) continue;
    QwkHeader header;
    if (!Header_of(messages, i, header) || header.Conference != conference) continue;
    const int32_t reference = Qwk_number(header.Reference, sizeof header.Reference);
    bool follows = reference == number;
    // A reference of the packet wins over the id, as the BBS threads them.
    if (!follows && !message_id.empty() &&
        In_reply_to(Packet.MessageIndex[static_cast<std::size_t>(i)].Block) == message_id)
      follows = reference == 0 || Find_by_number(conference, reference) < 0;
    if (follows && ++found > k) return i;
  }
  return -1;
}

int32_t Find_by_number(uint16_t conference, int32_t number) {
  int32_t start = Conference_start(conference);
  if (start < 0) return -1;
  MessagesReader messages;
  Require_open(messages);
  const bool by_index = Index_tells_conference(messages);
  for (int32_t i = start; i < Message_total(); ++i) {
    if (Passed_by(by_index, i, conference)) continue;
    QwkHeader header;
    if (!Header_of(messages, i, header) || header.Conference != conference) continue;
    if (Qwk_number(header.Number, sizeof header.Number) == number) return i;
  }
  return -1;
}

int32_t Find_by_block(uint16_t conference, int32_t block) {
  for (int32_t i = 0; i < Message_total(); ++i) {
    const MessageIndexEntry& entry = Packet.MessageIndex[static_cast<std::size_t>(i)];
    if (entry.Block == block && entry.Conference == conference) return i;
  }
  return -1;
}

int32_t Find_original(int32_t i) {
  if (i < 0 || i >= Message_total()) return -1;
  MessagesReader messages;
  Require_open(messages);
  QwkHeader header;
  if (!Header_of(messages, i, header)) return -1;
  const uint16_t conference = header.Conference;
  const int32_t reference = Qwk_number(header.Reference, sizeof header.Reference);
  int32_t found = Find_by_number(conference, reference);
  if (found >= 0) return found;
  int32_t parent = Block_of_message_id(In_reply_to(Packet.MessageIndex[static_cast<std::size_t>(i)].Block));
  return parent > 0 ? Find_by_block(conference, parent) : -1;
}

std::string Message_id_of(int32_t i) {
  if (i < 0 || i >= Message_total()) return "";
  return Message_id(Packet.MessageIndex[static_cast<std::size_t>(i)].Block);
}
