/*
 * Lifts the control lines off the top of each message text and files their values under the
 * message's block number. Load_body_kludges walks the packet's index and hands the first text
 * blocks of each message to Read_body_kludges. That splits them into lines and offers each to
 * Take_kludge, which fills a BodyKludges or turns the line down, and the first one turned down
 * ends the block. Start_after_lines turns a line count back into an offset.
 */
#include "qwk/body_kludges.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"

namespace {

constexpr char LineEnd = QwkLineEnd;
constexpr std::size_t FieldBytes = 25;
constexpr std::size_t MaxKludgeBytes = 128;
// Enough text blocks for three long fields and the @ lines.
constexpr int32_t KludgeBlocks = 12;

constexpr std::string_view AtKludges[] = {"@VIA:", "@MSGID:", "@REPLY:", "@TZ:", "@REPLYTO:"};

// substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
bool Starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// An empty line counts as blank too, since all_of holds for an empty range.
bool Blank_line(std::string_view line) {
  return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\0' || c == '\r'; });
}

// The trailing \r goes as well: where LF ends lines, a CR LF pair leaves its CR on the line.
std::string_view Trimmed(std::string_view value) {
  std::size_t first = value.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::size_t last = value.find_last_not_of(" \r");
  return value.substr(first, last - first + 1);
}

// The casts matter for bytes above 7Fh, as toupper is undefined for negative values.
bool Same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// Takes one kludge line into `kludges`; false when the line is text.
bool Take_kludge(std::string_view line, const QwkHeader& header, BodyKludges& kludges) {
  // Asked of every text: most first lines start with none of the names.
  if (line.empty() || (line[0] != '@' && line[0] != 'F' && line[0] != 'T' && line[0] != 'S')) return false;
  // The colon is part of each name, so "@REPLYTO:" is not taken for "@REPLY:".
  for (std::string_view name : AtKludges) {
    if (!Starts_with(line, name)) continue;
    std::string_view value = Trimmed(line.substr(name.size()));
    // Without a blank, find gives npos and the whole value stays; "abc def" becomes "abc". A
    // repeated line overwrites the earlier value.
    value = value.substr(0, value.find(' '));
    if (name == "@MSGID:") kludges.MessageId = value;
    if (name == "@REPLY:") kludges.Reply = value;
    if (name == "@VIA:") kludges.Via = value;
    if (name == "@TZ:") kludges.Zone = value;
    if (name == "@REPLYTO:") kludges.ReplyTo = value;
    return true;
  }
  struct Field {
    std::string_view Name;
    const char* Header;
    std::string* Value;
  };
  const Field fields[] = {{"From:", header.From, &kludges.From},
                          {"To:", header.To, &kludges.To},
                          {"Subject:", header.Subject, &kludges.Subject}};
  for (const Field& field : fields) {
    if (!Starts_with(line, field.Name)) continue;
    std::string_view value = Trimmed(line.substr(field.Name.size())).substr(0, MaxKludgeBytes);
    // The header holds the first 25 bytes of the value a BBS writes here.
    if (value.size() <= FieldBytes || !Same_letters(value.substr(0, FieldBytes), {field.Header, FieldBytes}))
      return false;
    *field.Value = value;
    return true;
  }
  return false;
}

}  // namespace

BodyKludges Read_body_kludges(std::string_view text, const QwkHeader& header, bool lf_ends_lines) {
  BodyKludges kludges;
  std::size_t at = 0;
  int32_t lines = 0;
  std::string_view line;
  std::size_t next = 0;
  // Leaves `at` alone: callers move it to `next` only once they accept the line, so a refused line
  // stays in the text.
  auto read_line = [&] {
    std::size_t end = lf_ends_lines ? text.find_first_of("\xE3\n", at) : text.find(LineEnd, at);
    next = end == std::string_view::npos ? text.size() : end + 1;
    line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
  };
  auto skip_blank_lines = [&] {
    while (at < text.size()) {
      read_line();
      if (!Blank_line(line)) break;
      at = next;
      ++lines;
    }
  };
  skip_blank_lines();
  bool any = false;
  while (at < text.size()) {
    read_line();
    if (!Take_kludge(line, header, kludges)) break;
    any = true;
    at = next;
    ++lines;
  }
  // A fresh result drops the blank lines counted so far, so an ordinary text keeps its leading
  // ones.
  if (!any) return BodyKludges{};
  skip_blank_lines();
  kludges.TextStart = at;
  kludges.Lines = lines;
  return kludges;
}

// Counting past the last line stops at the text's size; two lines into "a", E3h, "b", E3h, "c"
// gives 4.
std::size_t Start_after_lines(std::string_view text, int32_t lines) {
  std::size_t at = 0;
  for (int32_t i = 0; i < lines && at < text.size(); ++i) {
    std::size_t end = text.find(LineEnd, at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return at;
}

void Load_body_kludges() {
  MessagesFile messages("messages.dat");
  if (!messages.is_open()) return;
  for (const MessageIndexEntry& entry : Packet.MessageIndex) {
    QwkHeader header;
    if (!Read_message_header(messages, entry.Block, header)) continue;
    // The count includes the header block, hence the + 1 here and the - 1 below: 40 blocks become
    // 13, of which 12 are text.
    const int32_t blocks = std::min(Qwk_number(header.Blocks, sizeof header.Blocks), KludgeBlocks + 1);
    if (blocks < 2) continue;
    std::string_view text = messages.view(static_cast<int64_t>(entry.Block) * QwkBlockSize,
                                          static_cast<std::size_t>(blocks - 1) * QwkBlockSize);
    const bool lf = Charset_of(Long_header(entry.Block)) == TextCharset::Utf8;
    BodyKludges kludges = Read_body_kludges(text, header, lf);
    // Asked after parsing but before anything is stored, so a failed check adds nothing from this
    // message; those before it keep their values.
    if (!messages.intact(text)) return;
    if (kludges.Lines == 0) continue;
    Add_long_fields(entry.Block, kludges.From, kludges.To, kludges.Subject);
    Add_message_ids(entry.Block, kludges.MessageId, kludges.Reply);
    Add_route_fields(entry.Block, kludges.Via, kludges.Zone, kludges.ReplyTo);
  }
}
