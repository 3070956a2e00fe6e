// Counting reads the 25-byte from or subject field of each header block in
// messages.dat, in reading order; writers compare upper-cased, subjects
// exactly (without their reply prefix when "Strip RE from subject" is on).
// The window (20, DialogTop + 2)-(60, DialogTop + 16) lists ten entries from
// row DialogTop + 3 and the totals on rows DialogTop + 14 and + 15.
#include "tools/top_list.h"

#include <algorithm>
#include <cstdio>

#include "host/dos_files.h"
#include "qwk/messages_file.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/reply_prefix.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int32_t TableBytes = 64000;
constexpr int32_t EntryBytes = 28;
constexpr int PageRows = 10;

// block: where the header is, for the long fields of HEADERS.DAT.
std::string Field_name(const QwkHeader& header, TopKind kind, int32_t block) {
  // The list has room for 25 characters of a name.
  if (kind == TopKind::Writers) return Name_as_shown(Long_from(block, Qwk_field_text(header.From, 25))).substr(0, 25);
  std::string subject = Long_subject(block, Qwk_field_text(header.Subject, 25)).substr(0, 25);
  return Config.StripRe != 0 ? Strip_reply_prefix(subject) : subject;
}

// A letter and its capital are one letter to a writer's name: ASCII,
// Latin-1 and Cyrillic ones.
char32_t Capital(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F)) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

std::u32string Capitals(std::u32string text) {
  for (char32_t& c : text) c = Capital(c);
  return text;
}

bool Scan_is_limited() { return static_cast<int32_t>(Packet.MessageCount) * EntryBytes > TableBytes; }

std::string One_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

void Draw_entries(const std::vector<TopEntry>& entries, int first) {
  int shown = std::min<int>(PageRows, static_cast<int>(entries.size()));
  for (int r = 0; r < shown; ++r) {
    const TopEntry& entry = entries[static_cast<std::size_t>(first + r)];
    Goto_xy(22, DialogTop + 3 + r);
    Write_chars(entry.Shown + std::u32string(25 - std::min<std::size_t>(entry.Shown.size(), 25), U' '));
    std::string count = std::to_string(entry.Count);
    if (count.size() < 3) count = Blanks(3 - static_cast<int>(count.size())) + count;
    Write_at(56, DialogTop + 3 + r, count);
  }
}

}  // namespace

std::vector<TopEntry> Count_top(TopKind kind) {
  std::vector<TopEntry> entries;
  int32_t scanned = Packet.MessageCount;
  if (Scan_is_limited()) scanned = TopScanLimit;
  MessagesFile messages(Config.TempDir.str() + "/messages.dat");
  if (!messages.is_open()) return entries;
  for (int32_t m = 0; m < scanned; ++m) {
    QwkHeader header;
    const int32_t block = Packet.MessageIndex[static_cast<std::size_t>(m)].Block;
    if (!Read_message_header(messages, block, header)) continue;
    std::string name = Field_name(header, kind, block);
    const MessageChars own = kind == TopKind::Writers ? Long_from_chars(block, Qwk_field_text(header.From, 25))
                                                      : Long_subject_chars(block, Qwk_field_text(header.Subject, 25));
    std::u32string shown = Line_in_own_chars(name, {&own});
    // A writer is one writer in whatever letter case the name comes.
    const std::u32string key = kind == TopKind::Writers ? Capitals(shown) : shown;
    auto found = std::find_if(entries.begin(), entries.end(), [&](const TopEntry& e) {
      return (kind == TopKind::Writers ? Capitals(e.Shown) : e.Shown) == key;
    });
    if (found != entries.end())
      ++found->Count;
    else
      entries.push_back({1, name, std::move(shown)});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const TopEntry& a, const TopEntry& b) { return a.Count > b.Count; });
  return entries;
}

void Top_list(TopKind kind) {
  if (Scan_is_limited()) Message_box("Note: Too many messages for complete scan. Press any key.");
  std::vector<TopEntry> entries = Count_top(kind);
  const bool writers = kind == TopKind::Writers;
  const int n = static_cast<int>(entries.size());

  Draw_window(20, DialogTop + 2, 60, DialogTop + 16, Config.WindowBg, Config.WindowFg,
              writers ? "Top writers" : "Top subjects");
  Write_at(22, DialogTop + 14, "* Total " + std::to_string(n) + (writers ? " writers" : " subjects"));
  double average = n == 0 ? 0.0 : static_cast<double>(Packet.MessageCount) / n;
  Write_at(22, DialogTop + 15,
           "* Approximately " + One_decimal(average) + (writers ? " messages/writer" : " messages/subject"));

  int first = 0;
  for (;;) {
    Draw_entries(entries, first);
    uint8_t key = Read_key();
    if (key == Key::Enter || key == Key::Esc) return;
    View_key(first, n, PageRows, key);
  }
}
