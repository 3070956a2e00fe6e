// The window (10, DialogTop + 2)-(71, DialogTop + 15): ten filter lines at
// column 12 from DialogTop + 3, each 59 characters (the text, and its kind
// from position 50), the highlighted one in the highlight colour.
#include "tools/filters_dialog.h"

#include <algorithm>

#include "records/bbs_record.h"
#include "state/config_record.h"
#include "tools/add_filter_dialog.h"
#include "tools/help_viewer.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr int PageRows = 10;
constexpr int LineWidth = 59;
constexpr int KindPosition = 50;

// As wide as the 16-bit filter count can reach, so no position wraps.
struct ListPosition {
  int Cursor = 0, Row = 0, Top = 0;
};

std::string Filter_line(int i) {
  std::string line = Blanks(LineWidth);
  if (i >= BbsRecord.BbsFilterCount) return line;
  BbsFilter filter = Get_bbs_filter(i);
  line.replace(0, filter.Text.size(), filter.Text.str());
  const std::string kind = filter.Type == 1 ? "SUBJECT" : "PERSON";
  line.replace(KindPosition - 1, kind.size(), kind);
  return line;
}

void Draw_frame() {
  Draw_window(10, DialogTop + 2, 71, DialogTop + 15, Config.WindowBg, Config.WindowFg, "Filters");
  Write_centered("[ins] - add  *  [del] - kill", DialogTop + 14);
}

void Draw_lines(const ListPosition& at) {
  for (int r = 0; r < PageRows; ++r) {
    int i = at.Top + r;
    Text_color(i == at.Cursor && i < BbsRecord.BbsFilterCount ? Config.WindowHighlight : Config.WindowFg);
    Write_at(12, DialogTop + 3 + r, Filter_line(i));
  }
}

// After a deletion the highlight stays on a filter that is still there and
// the window stays full while there are enough filters.
void Keep_in_list(ListPosition& at) {
  const int count = BbsRecord.BbsFilterCount;
  int cursor = std::min<int>(at.Cursor, std::max(count - 1, 0));
  int top = std::clamp<int>(at.Top, 0, std::max(count - PageRows, 0));
  if (cursor < top) top = cursor;
  if (cursor - top >= PageRows) top = cursor - PageRows + 1;
  at.Cursor = cursor;
  at.Top = top;
  at.Row = cursor - top;
}

}  // namespace

void Filters_dialog() {
  ListPosition at;
  Draw_frame();
  for (;;) {
    Draw_lines(at);
    uint8_t key = Read_key();
    if (List_key(at.Cursor, at.Row, at.Top, BbsRecord.BbsFilterCount, PageRows, key) != 2) continue;
    if (key == Key::Esc) return;
    if (key == Key::F1) {
      Show_help(60);
    } else if (key == Key::Ins) {
      Add_filter(Add_filter_dialog());
      Draw_frame();
    } else if (key == Key::Del && BbsRecord.BbsFilterCount > 0) {
      if (int error = Remove_bbs_filter(at.Cursor))
        Message_box(Failure_text("Cannot delete the filter", "the filter", error));
      Keep_in_list(at);
      Draw_frame();
    }
  }
}
