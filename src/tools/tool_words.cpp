// The tools' command words. Each opens its screen over the reader; the
// screens that leave the reader covered are followed by a redraw here.
#include "tools/tool_words.h"

#include "reader/reader_screen.h"
#include "tools/filters_dialog.h"
#include "tools/help_viewer.h"
#include "tools/packet_info_screen.h"
#include "tools/top_list.h"

namespace {

using Line = const std::string&;
using Word = const std::string&;

const CommandWord Words[] = {
    {"bbs", [](Line, Word) { Show_packet_info(); }},
    {"filter",
     [](Line, Word) {
       Filters_dialog();
       Redraw_screen();
     }},
    {"help", [](Line, Word) { Show_help(0); }},
    {"?", [](Line, Word) { Show_help(0); }},
    {"topw",
     [](Line, Word) {
       Top_list(TopKind::Writers);
       Redraw_screen();
     }},
    {"tops",
     [](Line, Word) {
       Top_list(TopKind::Subjects);
       Redraw_screen();
     }},
};

}  // namespace

CommandTable Tool_command_words() { return Words; }
