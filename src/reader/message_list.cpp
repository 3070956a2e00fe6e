// The message list. Its position is the highlighted message (cursor), the
// message on the first line (top) and the highlight's line on the page
// (row); summaries come from the window of shortinfo around the cursor,
// reloaded only when the cursor comes near the window's edges.
#include "reader/message_list.h"

#include <algorithm>
#include <string>

#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/reply_prefix.h"
#include "qwk/shortinfo.h"
#include "reader/conference_name.h"
#include "reader/list_lines.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int PageLines = 15;
constexpr int LineWidth = 77;
// Load_summary_window loads at most this many messages.
constexpr int WindowReach = 98;

struct ListState {
  int32_t Count;
  int32_t Page;
  int32_t Cursor, Top, Row;
  bool ConferenceMode;
  int32_t First, Last;  // the starting message's conference, in conference mode
};

uint16_t Conference_of(int32_t i) { return Packet.MessageIndex[static_cast<std::size_t>(i)].Conference; }

void Reload(ListState& s) {
  SummaryBase = Load_summary_window(static_cast<uint16_t>(s.Cursor), 0, static_cast<uint16_t>(s.Count));
  s.Top = s.Cursor - s.Row;
}

// What a line shows of a message: the summary's fields, or the long ones
// of HEADERS.DAT where the packet has them; each in its own characters
// too, for a message in another charset.
struct ListFields {
  std::string From, To, Subject;
  MessageChars OwnFrom, OwnTo, OwnSubject;
};

ListFields Fields_of(const ShortInfo& info, int32_t block) {
  ListFields f{info.From.str(), info.To.str(), info.Subject.str(), {}, {}, {}};
  f.OwnFrom = Long_from_chars(block, f.From);
  f.OwnTo = Long_to_chars(block, f.To);
  f.OwnSubject = Long_subject_chars(block, f.Subject);
  f.From = Name_as_shown(Long_from(block, f.From));
  f.To = Name_as_shown(Long_to(block, f.To));
  std::string subject = Long_subject(block, f.Subject);
  if (subject != f.Subject) f.Subject = Config.StripRe && Has_long_subject(block) ? Strip_reply_prefix(subject) : subject;
  return f;
}

std::string Style_1(const ShortInfo& info, const ListFields& f, bool status) {
  std::string line(79, ' ');
  std::string first = "#" + std::to_string(info.Number) + " (" + std::to_string(info.Conference) + " " +
                      Conference_name(info.Conference);
  Insert_field(line, 1, first.substr(0, 20) + ")");
  Insert_field(line, 23, (f.From + " => " + f.To).substr(0, status ? 29 : 30));
  Insert_field(line, status ? 53 : 54, "S: " + f.Subject.substr(0, status ? 19 : 20));
  return line;
}

std::string Style_2(const ShortInfo& info, const ListFields& f, bool status) {
  std::string line(79, ' ');
  std::string first = "(" + std::to_string(info.Conference) + (info.Conference < 100 ? " " : "") + "#" +
                      std::to_string(info.Number);
  Insert_field(line, 1, first.substr(0, 10) + ")");
  Insert_field(line, 13, (f.From + " => " + f.To).substr(0, status ? 33 : 35));
  // With the bookmarks the subject ends before them, at column 75.
  Insert_field(line, status ? 47 : 49, ("S: " + f.Subject).substr(0, status ? 28 : std::string::npos));
  return line;
}

// Fields go in from the left, so one longer than its gap pushes its tail
// behind the next field. The line in its own characters where the
// message's fields have others.
std::u32string Line_of(int32_t i) {
  ShortInfo info = shortinfo[static_cast<std::size_t>(i - SummaryBase)];
  // A summary with an over-long field is damaged: nothing of it is shown.
  bool damaged = info.From.Length > 25 || info.To.Length > 25 || info.Subject.Length > 25;
  if (damaged) {
    info = ShortInfo{};
  }
  bool status = Config.ListShowBookmark != 0;
  const ListFields f = damaged ? ListFields{} : Fields_of(info, Packet.MessageIndex[static_cast<std::size_t>(i)].Block);
  std::string line = Config.MessageListLayout == 2 ? Style_2(info, f, status) : Style_1(info, f, status);
  line.resize(LineWidth);
  if (status) {
    uint8_t flags = MessageFlags[static_cast<std::size_t>(i)];
    if (flags & FlagMarked)
      line[75] = '!';
    else if (flags & FlagRead)
      line[75] = '\x0F';
    if (flags & FlagReplied) line[76] = 'R';
  }
  return Line_in_own_chars(line, {&f.OwnFrom, &f.OwnTo, &f.OwnSubject});
}

// What every redraw does first: the conference keeps the highlight, and
// the summary window follows the cursor.
void Settle(ListState& s) {
  if (s.ConferenceMode) {
    if (s.Cursor < s.First) {
      s.Cursor = s.Top = s.First;
      s.Row = 0;
    }
    if (s.Cursor > s.Last) {
      s.Cursor = s.Last;
      s.Row = s.Page - 1;
      s.Top = s.Cursor - s.Row;
    }
  }
  // A cursor before the window (a page up to the first message) reloads too.
  bool before = (s.Cursor <= SummaryBase && s.Cursor > 0) || s.Cursor < SummaryBase;
  bool after = s.Cursor >= SummaryBase + WindowReach && s.Cursor < s.Count;
  if (before || after) Reload(s);
  // A conference near the start of the packet cannot fill the page above it.
  if (s.Top < 0) {
    s.Top = 0;
    s.Row = s.Cursor;
  }
}

void Draw_page(const ListState& s, int column, int top) {
  for (int k = 0; k < s.Page; ++k) {
    int32_t i = s.Top + k;
    Text_color(i == s.Cursor ? Config.WindowHighlight : Config.WindowFg);
    bool loaded = i >= SummaryBase && i < SummaryBase + WindowReach && i < s.Count;
    Goto_xy(column + 1, top + 1 + k);
    if (!loaded) {
      Write_glyphs(std::string(LineWidth, ' '));
      continue;
    }
    Write_chars(Line_of(i));
  }
}

void Next_conference(ListState& s) {
  if (s.Cursor < s.Count - 1) {
    uint16_t here = Conference_of(s.Cursor);
    int32_t i = s.Cursor + 1;
    while (i < s.Count - 1 && Conference_of(i) == here) ++i;
    if (Conference_of(i) != here) {
      s.Cursor = s.Top = i;
      s.Row = 0;
    } else {
      s.Cursor = s.Count - 1;
      s.Row = s.Page - 1;
      s.Top = s.Cursor - s.Row;
    }
  }
  Reload(s);
}

void Previous_conference(ListState& s) {
  uint16_t here = Conference_of(s.Cursor);
  int32_t i = s.Cursor;
  while (i > 0 && Conference_of(i) == here) --i;
  if (Conference_of(i) != here) {
    s.Cursor = s.Top = i;
  } else {
    s.Cursor = s.Top = 0;
  }
  s.Row = 0;
  Reload(s);
}

// Handles one key; false when nothing needs drawing.
bool Handle_key(ListState& s, uint8_t key) {
  bool at_first = s.ConferenceMode && s.Cursor == s.First;
  bool at_last = s.ConferenceMode && s.Cursor == s.Last;
  switch (key) {
    case Key::Up:
      if (at_first || s.Cursor == 0) return false;
      --s.Cursor;
      if (--s.Row < 0) {
        --s.Top;
        s.Row = 0;
      }
      return true;
    case Key::Down:
      if (at_last || s.Cursor >= s.Count - 1) return false;
      ++s.Cursor;
      if (++s.Row > s.Page - 1) {
        ++s.Top;
        --s.Row;
      }
      return true;
    case Key::Home:
      if (at_first) return true;
      s.Cursor = s.Top = s.Row = 0;
      Reload(s);
      return true;
    case Key::PgUp:
      if (at_first || s.Cursor == 0) return true;
      if (s.Page > s.Cursor) {
        s.Cursor = s.Top = s.Row = 0;
      } else {
        s.Cursor -= s.Page;
        s.Row -= s.Page;
        if (s.Row < 0) {
          s.Top = std::max(s.Top - s.Page, 0);
          s.Row = s.Cursor - s.Top;
        }
      }
      if (s.Cursor - s.Row <= SummaryBase && s.Cursor > 0) Reload(s);
      return true;
    case Key::PgDn:
      if (at_last) return true;
      s.Cursor = std::min(s.Cursor + s.Page, s.Count - 1);
      s.Top = s.Cursor - s.Row;
      if (s.Top > s.Cursor) {
        s.Top = s.Cursor - 1;
        s.Row = s.Cursor - s.Top;
      }
      if (s.Top > s.Count - s.Page) {
        s.Top = s.Count - s.Page;
        s.Row = s.Cursor - s.Top;
      }
      if (s.Cursor + s.Page >= SummaryBase + WindowReach && s.Cursor < s.Count) Reload(s);
      return true;
    case Key::End:
      if (at_last) return true;
      s.Row = s.Page - 1;
      s.Cursor = s.Count - 1;
      s.Top = s.Cursor - s.Row;
      Reload(s);
      return true;
    case '1':
    case '2':
      Config.MessageListLayout = static_cast<uint8_t>(key - '0');
      return true;
    case '+': Next_conference(s); return true;
    case '-': Previous_conference(s); return true;
    default: return true;
  }
}

}  // namespace

int32_t Message_list(int32_t start, int column, int top, int mode) {
  ListState s{};
  s.Count = std::min<int32_t>(Packet.MessageCount, static_cast<int32_t>(Packet.MessageIndex.size()));
  if (s.Count == 0) return -1;
  start = std::clamp(start, 0, s.Count - 1);
  s.Page = std::min(PageLines, s.Count);
  s.ConferenceMode = mode == 1;
  s.First = s.Last = start;
  if (s.ConferenceMode) {
    uint16_t conference = Conference_of(start);
    while (s.First > 0 && Conference_of(s.First - 1) == conference) --s.First;
    while (s.Last < s.Count - 1 && Conference_of(s.Last + 1) == conference) ++s.Last;
  }

  s.Cursor = s.Top = start;
  s.Row = 0;
  if (s.Top > s.Count - s.Page) {
    s.Top = s.Count - s.Page;
    s.Row = s.Cursor - s.Top;
  }
  // The window left by an earlier list belongs to other messages.
  SummaryBase = Load_summary_window(static_cast<uint16_t>(s.Cursor), 0, static_cast<uint16_t>(s.Count));

  std::string title = s.ConferenceMode ? "Message list (" + Conference_name(Conference_of(start)) + ")" : "Message list";
  Draw_window(1, top, 80, top + 16, Config.WindowBg, Config.WindowFg, title);
  Settle(s);
  Draw_page(s, column, top);
  for (;;) {
    uint8_t key = Read_key();
    if (key == Key::Esc) return -1;
    if (key == Key::Enter) return s.Cursor;
    if (!Handle_key(s, key)) continue;
    Settle(s);
    Draw_page(s, column, top);
  }
}
