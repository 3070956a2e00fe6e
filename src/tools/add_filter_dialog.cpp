// The window (12, DialogTop + 4)-(68, DialogTop + 9): subject, sender,
// sender to recipient, and "to" the sender, each a template of @-codes
// expanded with the message on screen.
#include "tools/add_filter_dialog.h"

#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/reply_prefix.h"
#include "reader/list_lines.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/macro_expansion.h"
#include "state/config_record.h"
#include "tools/help_viewer.h"
#include "ui/keyboard.h"
#include "ui/file_utils.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int ChoiceColumn = 14;
constexpr int ChoiceWidth = 64 - ChoiceColumn + 1;  // to column 64, inside the frame
constexpr std::size_t FilterTextLength = 45;

struct Choice {
  const char* Template;
  uint8_t Type;
};

const Choice Choices[4] = {
    {"@SUBJ@", 1},
    {"@FROM@ =>", 2},
    {"@FROM@ => @TO@", 2},
    {"=> @FROM@", 2},
};

// A header-block field of the message on screen in the characters of its
// charset (empty Chars for CP437).
MessageChars Own_field(const char* field) {
  const std::size_t i = static_cast<std::size_t>(Reader.CurrentMessage);
  if (i >= Packet.MessageIndex.size()) return {};
  return Short_field_chars(Packet.MessageIndex[i].Block, Qwk_field_text(field, 25));
}

// The fields the choices show: the header block's, as the filter stores
// them, in their own characters where the message has others.
struct ChoiceFields {
  std::string Subject, From, To;
  MessageChars OwnSubject, OwnFrom, OwnTo;
};

ChoiceFields Fields_of_message() {
  const MessageViewData& view = Reader.MessageView;
  ChoiceFields f{view.Subject.str(), view.From.str(), view.To.str(), Own_field(view.Header.Subject),
                 Own_field(view.Header.From), Own_field(view.Header.To)};
  if (!f.OwnSubject.Chars.empty())
    f.Subject = Config.StripRe == 1 ? Strip_reply_prefix(f.OwnSubject.Cp437) : f.OwnSubject.Cp437;
  if (!f.OwnFrom.Chars.empty()) f.From = Name_as_shown(f.OwnFrom.Cp437);
  if (!f.OwnTo.Chars.empty()) f.To = Name_as_shown(f.OwnTo.Cp437);
  return f;
}

std::string Choice_label(int k, const ChoiceFields& f) {
  switch (k) {
    case 0: return "Subject (" + f.Subject + ")";
    case 1: return "From " + f.From;
    case 2: return "From " + f.From + " to " + f.To;
    default: return "To " + f.From;
  }
}

void Draw_choices(int highlighted) {
  const ChoiceFields f = Fields_of_message();
  for (int k = 0; k < 4; ++k) {
    Text_color(k == highlighted ? Config.WindowHighlight : Config.WindowFg);
    const std::string label = Pad_text(Choice_label(k, f), ChoiceWidth);
    if (k == 0)
      Write_fields_at(ChoiceColumn, DialogTop + 5 + k, label, {&f.OwnSubject});
    else
      Write_fields_at(ChoiceColumn, DialogTop + 5 + k, label, {&f.OwnFrom, &f.OwnTo});
  }
}

}  // namespace

NewFilter Add_filter_dialog() {
  Draw_window(12, DialogTop + 4, 68, DialogTop + 9, Config.WindowBg, Config.WindowFg, "Add filter");
  int cursor = 0, row = 0, top = 0;
  for (;;) {
    Draw_choices(cursor);
    uint8_t key = Read_key();
    if (List_key(cursor, row, top, 4, 4, key) != 2) continue;
    if (key == Key::F1) {
      Show_help(60);
    } else if (key == Key::Esc) {
      return {0, ""};
    } else if (key == Key::Enter || key == ' ') {
      const Choice& choice = Choices[cursor];
      std::string text = Expand_macros(choice.Template);
      if (text.size() > FilterTextLength) text.resize(FilterTextLength);
      return {choice.Type, text};
    }
  }
}

void Add_filter(const NewFilter& filter) {
  if (filter.Type == 0) return;
  if (int error = Add_bbs_filter(filter.Type, filter.Text))
    Message_box(Failure_text("Cannot add the filter", "the filter", error));
}
