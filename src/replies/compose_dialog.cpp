// The compose dialog on rows DialogTop + 2 .. DialogTop + 12: six items in
// column 7, the selected one in WindowHighlight, the values in their
// brackets from column 23 or 24; its keys centred on the status row.
#include "replies/compose_dialog.h"

#include <algorithm>
#include <string>

#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/video.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/reply_prefix.h"
#include "reader/message_render.h"
#include "reader/area_selection.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/macro_expansion.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

ComposeFields Compose;

namespace {

constexpr int ItemCount = 6;
constexpr int LastItem = ItemCount - 1;
constexpr int16_t ComposeHelpTopic = 70;
// A subject or receiver is typed over the bracket up to the window's edge;
// the bracket shows the 25 characters the header keeps.
constexpr int FieldColumn = 24;
constexpr int LongFieldWidth = 50;
constexpr int BracketEnd = 50;
constexpr const char* KeyHints = "[enter] - select  *  [del] - clear field  *  [f1] - help  *  [esc] - cancel";

int Item_row(int item) { return item == 0 ? DialogTop + 4 : DialogTop + 5 + item; }

void Set_colour(int foreground) {
  Text_color(foreground);
  Text_background(Config.WindowBg);
}

std::string Right_aligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// What a long field typed past the bracket left there.
void Clear_after_bracket(int row) {
  Set_colour(Config.WindowFg);
  Write_at(BracketEnd + 1, row, Blanks(FieldColumn + LongFieldWidth - BracketEnd - 1));
}

// A subject or receiver in its bracket: in the message's own characters
// while the field holds them (`own`, UTF-8), else as its CP437 glyphs.
void Write_field(int row, const std::string& field, const std::string& own) {
  Goto_xy(FieldColumn, row);
  const std::u32string chars = own.empty() ? std::u32string() : Field_in_chars(own, TextCharset::Utf8).Chars;
  if (chars.size() < field.size()) {
    Write_glyphs(field);
    return;
  }
  std::u32string shown = chars.substr(0, field.size());
  for (char32_t& c : shown)
    if (c < 0x20) c = Cp437Glyphs[c];
  // A wide character the bracket cuts in half keeps its stand-in.
  if (shown.size() < chars.size() && chars[shown.size()] == WideTail) shown.back() = U'?';
  Write_chars(shown);
}

void Draw_item(int item, bool selected, int isReply) {
  Set_colour(selected ? Config.WindowHighlight : Config.WindowFg);
  int row = Item_row(item);
  switch (item) {
    case 0:
      Write_at(7, row, isReply ? "Reply to current message" : "Enter a new message");
      break;
    case 1:
      Write_at(7, row, "Conference     [    ]");
      Write_at(23, row, Right_aligned(std::to_string(Compose.ComposeConference), 3));
      break;
    case 2:
      Write_at(7, row, "Subject        [                           ]");
      Write_field(row, Compose.ComposeSubject.str(), Compose.ComposeOwnSubject);
      Clear_after_bracket(row);
      break;
    case 3:
      Write_at(7, row, "Receiver       [                           ]");
      Write_field(row, Compose.ComposeReceiver.str(), Compose.ComposeOwnReceiver);
      Clear_after_bracket(row);
      break;
    case 4:
      Write_at(7, row, "File to paste  [                                          ]");
      Write_at(24, row, Compose.ComposePasteFile.str());
      break;
    case 5:
      Write_at(7, row, Compose.ComposePublic ? "Public " : "Private");
      break;
  }
}

void Draw_items(int selected, int isReply) {
  for (int item = 0; item < ItemCount; ++item) Draw_item(item, item == selected, isReply);
}

void Draw_dialog(int selected, int isReply) {
  Draw_window(5, DialogTop + 2, 75, DialogTop + 12, Config.WindowBg, Config.WindowFg, "");
  Draw_items(selected, isReply);
}

// A text item edited in its brackets; @-codes in the answer are expanded.
std::string Edit_text(int row, int width, const std::string& value) {
  Set_colour(Config.WindowHighlight);
  std::string answer = Expand_macros(Text_field(FieldColumn, row, width, value));
  return answer.substr(0, static_cast<std::size_t>(width));
}

// The header block of the message on screen, 0 when there is none.
int32_t Shown_block() {
  if (Reader.CurrentMessage < 0 || static_cast<std::size_t>(Reader.CurrentMessage) >= Packet.MessageIndex.size())
    return 0;
  return Packet.MessageIndex[static_cast<std::size_t>(Reader.CurrentMessage)].Block;
}

// A field of the dialog from the long one; the long one is kept only when
// the field cannot hold it.
void Start_field(Text<25>& field, std::string& long_field, std::string& own, const std::string& value,
                 const MessageChars& chars) {
  field = value;
  long_field = value.size() > field.str().size() ? value : std::string();
  own = Compose.ComposeCharset != TextCharset::Cp437 ? Line_in_own_utf8(value, {&chars}) : std::string();
}

// A subject or receiver edited whole, longer than the 25 characters of its
// field if need be; the field keeps the first 25, the long one the whole.
// A field left as it was keeps its long one, even one wider than the edit.
void Edit_field(int row, Text<25>& field, std::string& long_field, std::string& own) {
  const std::string whole = long_field.empty() ? field.str() : long_field;
  const std::string before = whole.substr(0, LongFieldWidth);
  const std::string answer = Edit_text(row, LongFieldWidth, before);
  if (answer == before) return;
  field = answer;
  long_field = answer.size() > field.str().size() ? answer : std::string();
  own.clear();
}

void Start_fields(int isReply) {
  const MessageViewData& view = Reader.MessageView;
  const int32_t block = Shown_block();
  Compose.ComposeConference = view.Header.Conference;
  // The subject and sender as the header rows show them.
  std::string subject = view.Subject.str();
  std::string long_subject = Long_subject(block, subject);
  if (long_subject != subject) {
    if (Config.StripRe == 1 && Has_long_subject(block)) long_subject = Strip_reply_prefix(long_subject);
    if (Reader.ConversionNeeded) long_subject = Fix_scand_chars(long_subject);
    subject = long_subject;
  }
  // A new message starts with the subject shown; one that CP437 cannot hold
  // is written in the message's charset too, so it does not turn into '?'.
  const std::u32string& own_subject = view.OwnSubject.Chars;
  const bool beyond_cp437 = std::any_of(own_subject.begin(), own_subject.end(),
                                        [](char32_t c) { return Cp437Glyphs[static_cast<unsigned char>(Nearest_cp437(c))] != c; });
  Compose.ComposeCharset = TextCharset::Cp437;
  if (block > 0 && (isReply || beyond_cp437))
    Compose.ComposeCharset = Reader.TextIsUtf8 ? TextCharset::Utf8 : Charset_of(Long_header(block));
  Start_field(Compose.ComposeSubject, Compose.ComposeLongSubject, Compose.ComposeOwnSubject, subject, view.OwnSubject);
  std::string receiver = "ALL";
  if (isReply) {
    receiver = view.From.str();
    // From the header block's bytes: view.From may hold the stand-ins of another charset.
    std::string long_from = Name_as_shown(Long_from(block, Qwk_field_text(view.Header.From, 25)));
    if (long_from != receiver) receiver = Reader.ConversionNeeded ? Name_as_shown(Fix_scand_chars(long_from)) : long_from;
  }
  // Mail that names where replies go is answered there.
  const bool reply_to = isReply && !view.ReplyTo.empty();
  if (reply_to) receiver = view.ReplyTo;
  Start_field(Compose.ComposeReceiver, Compose.ComposeLongReceiver, Compose.ComposeOwnReceiver, receiver,
              isReply && !reply_to ? view.OwnFrom : MessageChars{});
  Compose.ComposePasteFile = "";
  Compose.ComposeIsReply = Compose.ComposeQuote = isReply ? 1 : 0;
  Compose.ComposePublic = (view.Header.Status == '*' || view.Header.Status == '+') ? 0 : 1;
  Compose.ComposeConfChanged = 0;
}

}  // namespace

bool Email_area_in_force() {
  uint16_t area = BbsRecord.BbsEmailArea;
  return area < 32768 && area == Reader.MessageView.Header.Conference;
}

namespace {

// The dialog's own key loop; Compose_dialog sets up and puts back what the
// screen around it shows.
int Run_compose_dialog(int isReply) {
  int selected = 0;
  Draw_dialog(selected, isReply);
  for (;;) {
    uint8_t key = Read_key();
    switch (key) {
      case Key::Esc:
        return 0;
      case Key::F1:
        Open_help(Program.HelpContext);
        continue;
      case Key::Down:
        if (selected < LastItem) ++selected;
        break;
      case Key::Up:
        if (selected > 0) --selected;
        break;
      case Key::Home:
      case Key::PgUp:
        selected = 0;
        break;
      case Key::End:
      case Key::PgDn:
        selected = LastItem;
        break;
      case Key::Del:
        if (selected == 2) Compose.ComposeSubject = "", Compose.ComposeLongSubject.clear(), Compose.ComposeOwnSubject.clear();
        if (selected == 3)
          Compose.ComposeReceiver = "", Compose.ComposeLongReceiver.clear(), Compose.ComposeOwnReceiver.clear();
        if (selected == 4) Compose.ComposePasteFile = "";
        break;
      case Key::Enter:
      case ' ':
        switch (selected) {
          case 0:
            return 1;
          case 1: {
            int chosen = Select_conference(10, DialogTop + 1, Compose.ComposeConference);
            if (chosen != -1) {
              Compose.ComposeConference = static_cast<uint16_t>(chosen);
              Compose.ComposeConfChanged = 1;
            }
            Clear_text_tail();
            Draw_text();
            Draw_dialog(selected, isReply);
            break;
          }
          case 2:
            Edit_field(DialogTop + 7, Compose.ComposeSubject, Compose.ComposeLongSubject, Compose.ComposeOwnSubject);
            break;
          case 3:
            Edit_field(DialogTop + 8, Compose.ComposeReceiver, Compose.ComposeLongReceiver, Compose.ComposeOwnReceiver);
            break;
          case 4: {
            {
              // Relative names, and the browser, start where the program lives.
              DirGuard back;
              Change_directory(Config.ProgramDir);
              Program.InputBrowseEnabled = 1;
              Compose.ComposePasteFile = Edit_text(DialogTop + 9, 40, Compose.ComposePasteFile.str());
              Program.InputBrowseEnabled = 0;
            }
            Clear_text_tail();
            Draw_text();
            Draw_header();
            Draw_dialog(selected, isReply);
            break;
          }
          case 5:
            Compose.ComposePublic = Compose.ComposePublic ? 0 : 1;
            break;
        }
        break;
      default:
        continue;
    }
    Draw_items(selected, isReply);
  }
}

}  // namespace

int Compose_dialog(int isReply) {
  Start_fields(isReply);
  const int16_t help_before = Program.HelpContext;
  const std::string status_before = StatusText;
  Program.HelpContext = ComposeHelpTopic;
  // Kept in StatusText, so that a redraw of the reader under the dialog
  // shows them again.
  const std::string hints = KeyHints;
  Show_status(std::string(static_cast<std::size_t>(40 - static_cast<int>(hints.size()) / 2 - 1), ' ') + hints);
  int result = Run_compose_dialog(isReply);
  Program.HelpContext = help_before;
  Show_status(status_before);
  return result;
}
