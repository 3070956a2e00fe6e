// The window spans (5, DialogTop + 2) to (75, DialogTop + 9); item i on row
// DialogTop + 4 + i from column 7, values in their brackets from column 23
// (conference) or 24. Subject and receiver are stored as typed: they take
// 50 characters as in the compose dialog, the bracket shows the 25 the
// header keeps, and the reply's long fields hold the whole ones.
#include "replies/reply_header_dialog.h"

#include <cstring>
#include <string>

#include "host/charsets.h"
#include "host/fatal.h"
#include "qwk/qwk_header.h"
#include "reader/area_selection.h"
#include "reader/reader_screen.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

constexpr int ItemCount = 4;
constexpr int FieldColumn = 24;
constexpr std::size_t FieldWidth = 25;
constexpr int LongFieldWidth = 50;
constexpr int BracketEnd = 50;

struct HeaderFields {
  std::string Receiver, Subject;
  uint16_t Conference;
  bool Public;
};

std::string Right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void Draw_item(int item, bool selected, const HeaderFields& f) {
  Text_color(selected ? Config.WindowHighlight : Config.WindowFg);
  Text_background(Config.WindowBg);
  const int row = DialogTop + 4 + item;
  switch (item) {
    case 0:
      Write_at(7, row, "Conference     [    ]");
      Write_at(23, row, Right_aligned(std::to_string(f.Conference), 3));
      break;
    case 1:
      Write_at(7, row, "Subject        [                           ]");
      Write_at(FieldColumn, row, f.Subject.substr(0, FieldWidth));
      break;
    case 2:
      Write_at(7, row, "Receiver       [                           ]");
      Write_at(FieldColumn, row, f.Receiver.substr(0, FieldWidth));
      break;
    case 3: Write_at(7, row, f.Public ? "Public " : "Private"); break;
  }
}

void Draw_items(int selected, const HeaderFields& f) {
  for (int item = 0; item < ItemCount; ++item) Draw_item(item, item == selected, f);
}

void Draw_dialog(int selected, const HeaderFields& f) {
  Draw_window(5, DialogTop + 2, 75, DialogTop + 9, Config.WindowBg, Config.WindowFg, "Edit header");
  Draw_items(selected, f);
}

// A subject or receiver edited whole, typed over the bracket up to the
// window's edge; a field left as it was keeps even more than the edit shows.
std::string Edit_text(int row, const std::string& value) {
  Text_color(Config.WindowHighlight);
  Text_background(Config.WindowBg);
  const std::string before = value.substr(0, LongFieldWidth);
  const std::string answer = Text_field(FieldColumn, row, LongFieldWidth, before);
  Text_color(Config.WindowFg);
  Write_at(BracketEnd + 1, row, Blanks(FieldColumn + LongFieldWidth - BracketEnd - 1));
  return answer == before ? value : answer;
}

// The long field where the reply has one, else the header's; in CP437
// for the edit, as the header holds the stand-ins of a UTF-8 one.
std::string Whole(const std::string& long_field, bool in_utf8, const char* field, std::size_t width) {
  if (long_field.empty()) return Qwk_field_text(field, width);
  return in_utf8 ? Utf8_text_to_cp437(long_field) : long_field;
}

void Write_header(const ReplyHeader& entry) {
  if (!Write_reply_header(entry)) Run_time_error("write", Reply_header_path(entry.Number));
}

}  // namespace

void Edit_replyheader(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= ReplyIndex.size()) return;
  ReplyHeader copy = ReplyIndex[static_cast<std::size_t>(index)];
  QwkHeader& h = copy.Block;
  ReplyLongFields long_fields = Load_reply_long_fields(copy.Number);
  const bool in_utf8 = long_fields.TextUtf8;
  HeaderFields f{Whole(long_fields.To, in_utf8, h.To, sizeof h.To),
                 Whole(long_fields.Subject, in_utf8, h.Subject, sizeof h.Subject), h.Conference, h.Status != '+'};
  const HeaderFields before = f;
  int selected = 0;
  Draw_dialog(selected, f);
  for (bool done = false; !done;) {
    switch (Read_key()) {
      case Key::Esc: done = true; break;
      case Key::Down:
        if (selected < ItemCount - 1) ++selected;
        break;
      case Key::Up:
        if (selected > 0) --selected;
        break;
      case Key::Enter:
      case ' ':
        switch (selected) {
          case 0: {
            int chosen = Select_conference(10, DialogTop + 1, f.Conference);
            // A reply moved to another conference refers to nothing there.
            if (chosen >= 0 && chosen != f.Conference) {
              f.Conference = static_cast<uint16_t>(chosen);
              std::memset(h.Reference, ' ', sizeof h.Reference);
            }
            Redraw_text();
            Draw_dialog(selected, f);
            break;
          }
          case 1: f.Subject = Edit_text(DialogTop + 5, f.Subject); break;
          case 2: f.Receiver = Edit_text(DialogTop + 6, f.Receiver); break;
          case 3: f.Public = !f.Public; break;
        }
        break;
      default: continue;
    }
    Draw_items(selected, f);
  }
  Put_qwk_field(h.To, sizeof h.To, f.Receiver);
  Put_qwk_field(h.Subject, sizeof h.Subject, f.Subject);
  h.Conference = f.Conference;
  Put_qwk_field(h.Number, sizeof h.Number, std::to_string(f.Conference));
  h.Status = f.Public ? ' ' : '+';
  ReplyIndex[static_cast<std::size_t>(index)] = copy;
  // A field the user changed is as typed: the header keeps its first 25
  // characters, the long field the whole when the header cannot.
  auto long_one = [in_utf8](const std::string& typed) {
    if (in_utf8) return Cp437_text_to_utf8(typed);
    return typed.size() > FieldWidth ? typed : std::string();
  };
  if (f.Subject != before.Subject) long_fields.Subject = long_one(f.Subject);
  if (f.Receiver != before.Receiver) long_fields.To = long_one(f.Receiver);
  Store_reply_long_fields(copy.Number, long_fields);
  Write_header(copy);
  Load_replyindex();
  Redraw_screen();
}
