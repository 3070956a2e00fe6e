// The window (12, DialogTop + 4)-(68, DialogTop + 9): subject, sender,
// sender to recipient, and "to" the sender, each a template of @-codes
// expanded with the message on screen.
#include "tools/add_filter_dialog.h"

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

std::string Choice_label(int k) {
  const MessageViewData& view = Reader.MessageView;
  switch (k) {
    case 0: return "Subject (" + view.Subject.str() + ")";
    case 1: return "From " + view.From.str();
    case 2: return "From " + view.From.str() + " to " + view.To.str();
    default: return "To " + view.From.str();
  }
}

void Draw_choices(int highlighted) {
  for (int k = 0; k < 4; ++k) {
    Text_color(k == highlighted ? Config.WindowHighlight : Config.WindowFg);
    Write_at(ChoiceColumn, DialogTop + 5 + k, Pad_text(Choice_label(k), ChoiceWidth));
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
