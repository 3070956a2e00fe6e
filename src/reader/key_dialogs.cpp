/*
 * Asks for one value in a small window over the message and hands it on as a command line, so a
 * dialog takes the same path as a typed command. Some dialogs redraw the text themselves; the
 * others pass the screen on as it is to the command they run.
 */
#include "reader/key_dialogs.h"

#include <string>

#include "qwk/packet_model.h"
#include "reader/area_selection.h"
#include "reader/command_interpreter.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace {

void Window(int left, int right, int bottom) {
  Draw_window(left, DialogTop + 2, right, bottom, Config.WindowBg, Config.WindowFg, "");
}

void Field_colour() { Text_color(Config.WindowHighlight); }

}  // namespace

void Command_line_dialog() {
  Window(3, 77, DialogTop + 7);
  Write_at(5, DialogTop + 4, "Enter a command line:");
  Program.HelpContext = 30;
  Field_colour();
  std::string line = Text_field(5, DialogTop + 5, 70, "");
  Clear_text_tail();
  // Redrawn before the line runs, so that what its commands draw is not painted over.
  Draw_text();
  Run_macro(line);
  Program.HelpContext = 0;
}

void Jump_dialog() {
  Window(15, 65, DialogTop + 6);
  std::string prompt = "Jump to message (1-" + std::to_string(Packet.MessageCount) + "):";
  Write_at(18, DialogTop + 4, prompt);
  Field_colour();
  // With 250 messages the prompt is 24 characters long, so the field starts at column 42.
  std::string number = Number_field(18 + static_cast<int>(prompt.size()), DialogTop + 4, 5);
  CommandInterpreter("j " + number);
}

void Save_dialog() {
  Window(15, 65, DialogTop + 6);
  Write_at(18, DialogTop + 4, "Save message to file: ");
  Field_colour();
  std::string name = Text_field(40, DialogTop + 4, 24, "");
  // An empty name sends nothing: a bare save word would write to message.txt.
  if (!name.empty()) CommandInterpreter("save " + name);
  Clear_text_tail();
  Draw_text();
}

void Search_dialog(bool with_help) {
  Window(5, 75, DialogTop + 6);
  Write_at(7, DialogTop + 4, "Search text:");
  if (with_help) Program.HelpContext = 62;
  Field_colour();
  std::string text = Text_field(7 + 12, DialogTop + 4, 54, Program.LastSearchText);
  if (with_help) Program.HelpContext = 0;
  if (!text.empty()) {
    Draw_window(15, DialogTop + 2, 65, DialogTop + 6, Config.WindowBg, Config.WindowFg, "");
    Write_centered("Searching..", DialogTop + 4);
    CommandInterpreter("z " + text);
  } else {
    // No command follows an empty text, so the window has to be cleared here.
    Clear_text_tail();
    Draw_text();
  }
}

void Continue_search(bool with_help) {
  if (!Program.LastSearchText.empty())
    CommandInterpreter("z " + Program.LastSearchText.str());
  else
    Search_dialog(with_help);
}

void Select_area_dialog() {
  // Esc in the list gives -1, which is sent on as "a -1".
  CommandInterpreter("a " + std::to_string(Area_jump_list(5, DialogTop + 1, Reader.MessageView.Header.Conference)));
}
