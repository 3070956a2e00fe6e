#include "reader/command_interpreter.h"

#include "config/config_record.h"
#include "frame/bbs_record.h"
#include "frame/dos_shell.h"
#include "frame/message_flags.h"
#include "frame/program_state.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "qwk/packet_model.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "replies/compose_dialog.h"
#include "replies/macro_expansion.h"
#include "replies/reply_packet.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "replies/write_reply.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

InterpreterState Interpreter;

namespace {

// Every change of the current message: leave the old one, show the new one.
void Go_to_message(int32_t index) {
  Leave_message(Reader.CurrentMessage);
  Reader.CurrentMessage = index;
  Load_message();
}

int32_t Number_of(const char* field, int width) {
  int32_t value = 0;
  std::string text = Trim_right(std::string(field, static_cast<std::size_t>(width)), width);
  return Read_number(text, value) ? value : 0;
}

uint16_t Current_conference() { return Reader.MessageView.Header.Conference; }

// Words 1 .. n - 1 joined with single blanks.
std::string Arguments(const std::string& s) {
  std::string joined;
  for (int k = 1; k < Word_count(s); ++k) {
    if (!joined.empty()) joined += ' ';
    joined += Word_of(s, k);
  }
  return joined;
}

void Area_jump(const std::string& s) {
  int32_t number = 0;
  if (!Read_number(Word_of(s, 1), number)) number = -1;
  if (number == -1) {
    Redraw_text();
    return;
  }
  int32_t found = -1;
  for (int32_t i = 0; i < Packet.MessageCount; ++i) {
    if (Packet.MessageIndex[static_cast<std::size_t>(i)].Conference == number) {
      found = i;
      break;
    }
  }
  if (found < 0)
    Show_notice("Area not found.");
  else if (found == Reader.CurrentMessage)
    Redraw_text();
  else
    Go_to_message(found);
}

void Jump(const std::string& s) {
  int32_t number = 0;
  if (!Read_number(Word_of(s, 1), number)) {
    Redraw_text();
    return;
  }
  uint16_t value = static_cast<uint16_t>(number & 0xFFFF);
  if (value == 0xFFFF) {
    Redraw_text();
    return;
  }
  if (value == 0) value = 1;
  if (value > Packet.MessageCount) value = Packet.MessageCount;
  Go_to_message(value - 1);
}

void Show_follower() {
  int32_t found = Find_follower(Current_conference(), Interpreter.FollowNumber, Interpreter.FollowCount);
  if (found >= 0 && found != Reader.CurrentMessage) {
    Go_to_message(found);
    Show_status("");
  } else {
    Show_status("No followers found. (#" + std::to_string(Interpreter.FollowNumber) + ")");
  }
}

void Referenced_message() {
  int32_t reference = Number_of(Reader.MessageView.Header.Reference, 8);
  int32_t found = Find_by_number(Current_conference(), reference);
  if (found >= 0) {
    Go_to_message(found);
    Show_status("");
  } else {
    Show_status("Original message not found in this packet.");
  }
}

void Push_message() {
  auto& stack = Interpreter.MessageStack;
  std::size_t slot = 0;
  while (slot < stack.size() && stack[slot] != 0) ++slot;
  if (slot == stack.size()) slot = stack.size() - 1;
  stack[slot] = static_cast<uint16_t>(Reader.CurrentMessage + 1);
  Show_status("Message number pushed to stack.");
}

void Pop_message() {
  auto& stack = Interpreter.MessageStack;
  std::size_t top = 0;
  for (std::size_t slot = stack.size(); slot-- > 0;) {
    if (stack[slot] != 0) {
      top = slot;
      break;
    }
  }
  uint16_t value = stack[top];
  stack[top] = 0;
  if (value >= 1 && value <= Packet.MessageCount)
    Go_to_message(value - 1);
  else
    Show_status("Stack empty.");
}

void Exec(const std::string& s) {
  std::string command = Arguments(s);
  if (command.empty()) return;
  {
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Cursor_on();
    Run_command(command, ChildMode::Interactive);
    Cursor_off();
  }
  Redraw_screen();
}

void Shell() {
  {
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Dos_shell();
  }
  Redraw_screen();
}

void Screen_mode(const std::string& s) {
  int32_t mode = 0;
  if (!Read_number(Word_of(s, 1), mode)) mode = 0;
  if (mode < 0 || mode > 2) {
    Show_status("Invalid screen mode.");
    return;
  }
  Config.ReaderScreenMode = static_cast<uint8_t>(mode);
  Set_screenmode(mode);
  Show_status("");
  Cursor_off();
  Redraw_screen();
}

void Toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

// Every 500th message written earns a window of its own.
void Congratulate() {
  int32_t written = BbsRecord.BbsMessagesWritten;
  if (written <= 0 || written % 500 != 0) return;
  Draw_window(10, DialogTop + 2, 70, DialogTop + 6, 4, 7, "");
  Write_centered("Congratulations! You have written " + std::to_string(written) + " messages!", DialogTop + 4);
  Read_key();
  Skip_second_key();
  Redraw_screen();
}

void Reply(const std::string& s) {
  if (Reply_limit_reached()) {
    Show_status(ReplyLimitText);
    return;
  }
  if (Compose_dialog(Word_of(s, 1) == "e" ? 0 : 1) == 0) {
    Redraw_text();
  } else {
    Compose.ComposeStatus = Compose.ComposePublic ? ' ' : '+';
    // A reply sent to another conference refers to nothing there.
    Text<7> number = Reader.MessageView.Number;
    if (Compose.ComposeConfChanged) Reader.MessageView.Number = "0";
    Write_reply(Reader.TextBuffer, Reader.BufferSize, Compose.ComposeReceiver.str(), Compose.ComposeSubject.str(),
                Compose.ComposeConference, Compose.ComposePasteFile.str());
    Reader.MessageView.Number = number;
  }
  Congratulate();
}

void Reply_packet() {
  if (ReplyCount > 0) {
    Build_replypacket(Packet.BbsId.str());
  } else {
    Message_box("No replies written, can't create reply packet.");
    Redraw_screen();
  }
}

}  // namespace

void Reset_interpreter_for_packet() {
  Interpreter.FollowNumber = 0;
  Interpreter.FollowCount = 0;
}

void Show_notice(const std::string& text) {
  Draw_window(10, DialogTop + 2, 70, DialogTop + 6, Config.WindowBg, Config.WindowFg, "");
  Write_centered(text, DialogTop + 4);
  Read_key();
  Skip_second_key();
  Redraw_text();
}

void Run_macro(const std::string& line) {
  std::string expanded = Expand_macros(line);
  int count = Field_count(expanded);
  if (count == 1) {
    CommandInterpreter(expanded);
  } else {
    for (int k = 0; k < count; ++k) CommandInterpreter(Field_of(expanded, k));
  }
}

void CommandInterpreter(const std::string& line) {
  const std::string s = Expand_macros(line);
  std::string word = Lower_text(Word_of(s, 0));
  bool matched = false;
  auto is = [&](const char* name) {
    bool hit = word == name;
    matched = matched || hit;
    return hit;
  };

  if (is("a")) Area_jump(s);
  if (is("as")) Reader.AutoscrollOn = (Reader.AutoscrollOn == 0 && Config.AutoscrollDelay > 0) ? 1 : 0;
  if (is("echo")) Show_status(s.size() > word.size() + 1 ? s.substr(word.size() + 1) : "");
  if (is("elite")) {
    Toggle(Program.EliteMode);
    Load_message();
    if (Program.EliteMode) Show_status("Elite mode ON.");
  }
  if (is("exec")) Exec(s);
  if (is("f")) {
    if (Interpreter.FollowNumber == 0) {
      word = "fn";
    } else {
      ++Interpreter.FollowCount;
      Show_follower();
    }
  }
  if (is("fn")) {
    Interpreter.FollowNumber = Number_of(Reader.MessageView.Header.Number, 7);
    Interpreter.FollowCount = 0;
    Show_follower();
  }
  if (is("j")) Jump(s);
  if (is("mark")) {
    MessageFlags[static_cast<std::size_t>(Reader.CurrentMessage)] ^= FlagMarked;
    Draw_header();
  }
  if (is("msgwritten")) {
    std::string amount = Word_of(s, 1);
    int32_t value = 0;
    if (amount.empty())
      Show_status("No amount given.");
    else if (Read_number(amount, value))
      BbsRecord.BbsMessagesWritten = static_cast<uint16_t>(value);
  }
  if (is("netstrip")) {
    Toggle(BbsRecord.BbsStripNetHeaders);
    Load_message();
  }
  if (is("openrep")) Open_reply_packet();
  if (is("org")) Referenced_message();
  if (is("p")) {
    int32_t found = Find_personal(Reader.CurrentMessage + 1);
    if (found >= 0)
      Go_to_message(found);
    else
      Show_notice("No more personal messages found.");
  }
  if (is("pop")) Pop_message();
  if (is("push")) Push_message();
  if (is("r")) Reply(s);
  if (is("rep")) Reply_packet();
  if (is("rot")) {
    Toggle(Reader.Rot13Mode);
    Load_message();
  }
  if (is("s_case")) Toggle(Config.SearchCaseSensitive);
  if (is("s_loc")) Toggle(Config.SearchLocate);
  if (is("s_word")) Toggle(Config.SearchWholeWords);
  if (is("scand")) {
    Toggle(BbsRecord.BbsFixScand);
    Load_message();
  }
  if (is("scrmode")) Screen_mode(s);
  if (is("scrsaver")) Run_screensaver();
  if (is("shell")) Shell();
  if (is("sig")) {
    std::string name = Word_of(s, 1).substr(0, 80);
    BbsRecord.BbsSigFile = name;
    Program.CurrentSigFile = name;
    Show_status("Sigfile set to " + name);
  }
  if (is("skipread")) {
    Toggle(Config.SkipReadMessages);
    Show_status("Skip read messages: " + On_off(Config.SkipReadMessages));
  }

  if (!matched) Show_status("Unknown command (" + s + ")");
}
