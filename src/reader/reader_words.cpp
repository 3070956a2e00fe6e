// The reader's own command words: moving between messages, the message
// stack, threads, display toggles, the search switches and the screen mode.
// Their table goes to the interpreter at start-up.
#include "reader/reader_words.h"

#include "host/dos_files.h"
#include "host/process.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/area_selection.h"
#include "reader/command_interpreter.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

// Carries out typed reader commands by changing the shared Reader, Interpreter, Config, Program
// and BbsRecord state and then redrawing only what the change touched. The interpreter gets the
// word table and calls a handler with the command line and the command word. Handlers that move
// work out a message index first and then go through Go_to_message, while failed lookups leave the
// current message in place and report it. Following a thread and the message stack keep their
// state in Interpreter between commands.
InterpreterState Interpreter;

namespace {


// Every change of the current message: leave the old one, show the new one.
void Go_to_message(int32_t index) {
  // The old index must be handed over before CurrentMessage is overwritten. Load_message takes no
  // index, so CurrentMessage has to be set before it runs. Nothing here checks the range; callers
  // pass a valid index.
  Leave_message(Reader.CurrentMessage);
  Reader.CurrentMessage = index;
  Load_message();
}

uint16_t Current_conference() { return Reader.MessageView.Header.Conference; }

// Goes to the first message, in packet order, whose conference is the given number. If that
// message is already on screen, the text is redrawn without leaving and loading it again.
void Area_jump(const std::string& s) {
  int32_t number = 0;
  // -1 stands for no choice, whether typed, unreadable or passed on by the "areas" command, and
  // only redraws the text.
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

// Takes a 1-based message number and clamps it to the packet: 0 becomes 1, and 900 in a packet of
// 250 goes to index 249.
void Jump(const std::string& s) {
  int32_t number = 0;
  if (!Read_number(Word_of(s, 1), number)) {
    Redraw_text();
    return;
  }
  // Only the low 16 bits count, so -1 becomes 0xFFFF and is turned away below, while 65537 means
  // message 1.
  uint16_t value = static_cast<uint16_t>(number & 0xFFFF);
  if (value == 0xFFFF) {
    Redraw_text();
    return;
  }
  if (value == 0) value = 1;
  if (value > Packet.MessageCount) value = Packet.MessageCount;
  Go_to_message(value - 1);
}

// Looks in the conference of the message now on screen, with the number, count and id kept in
// Interpreter. Finding the current message again counts as finding none.
void Show_follower() {
  int32_t found =
      Find_follower(Current_conference(), Interpreter.FollowNumber, Interpreter.FollowCount, Interpreter.FollowId);
  if (found >= 0 && found != Reader.CurrentMessage) {
    Go_to_message(found);
    Show_status("");
  } else {
    Show_status("No followers found. (#" + std::to_string(Interpreter.FollowNumber) + ")");
  }
}

void Referenced_message() {
  int32_t found = Find_original(Reader.CurrentMessage);
  if (found >= 0) {
    Go_to_message(found);
    Show_status("");
  } else {
    Show_status("Original message not found in this packet.");
  }
}

// Slots hold the message number plus nothing else, counted from 1, so that 0 can mark a free slot:
// index 0 is stored as 1.
void Push_message() {
  auto& stack = Interpreter.MessageStack;
  std::size_t slot = 0;
  while (slot < stack.size() && stack[slot] != 0) ++slot;
  // On a full stack the last slot is overwritten; the older entries stay.
  if (slot == stack.size()) slot = stack.size() - 1;
  stack[slot] = static_cast<uint16_t>(Reader.CurrentMessage + 1);
  Show_status("Message number pushed to stack.");
}

// Takes the highest used slot. With all slots free, top stays 0 and the value read is 0, which the
// range check below reports as an empty stack.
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
  // A number beyond this packet's count is also refused, and its slot has already been freed.
  if (value >= 1 && value <= Packet.MessageCount)
    Go_to_message(value - 1);
  else
    Show_status("Stack empty.");
}

void Exec(const std::string& s) {
  std::string command = Command_arguments(s);
  if (command.empty()) return;
  {
    // The inner block ends the guard's lifetime before the screen is redrawn.
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Cursor_on();
    Run_command(command, ChildMode::Interactive);
    Cursor_off();
  }
  Redraw_screen();
}

// A missing or unreadable mode counts as 0. The mode is set before the redraw, since the screen
// must be drawn in the new one.
void Screen_mode(const std::string& s) {
  int32_t mode = 0;
  if (!Read_number(Word_of(s, 1), mode)) mode = 0;
  if (mode < 0 || mode > WindowScreenMode) {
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

using Line = const std::string&;
using Word = const std::string&;

void Follow_new(Line, Word) {
  Interpreter.FollowNumber = Qwk_number(Reader.MessageView.Header.Number, sizeof(QwkHeader::Number));
  Interpreter.FollowCount = 0;
  Interpreter.FollowId = Message_id_of(Reader.CurrentMessage);
  Show_follower();
}

// The next follower of the thread being followed; without one, a new thread
// starts at the message on screen.
void Follow(Line s, Word word) {
  // FollowNumber 0 means no thread is being followed. The first call searches with count 0, the
  // next with 1, then 2, so the search moves on through the followers of the same message.
  if (Interpreter.FollowNumber == 0) {
    Follow_new(s, word);
  } else {
    ++Interpreter.FollowCount;
    Show_follower();
  }
}

// Skips the command word and one separator: "echo hi" has 7 characters, more than 4 + 1, so the
// text from offset 5, "hi", is shown. A bare "echo" clears the status row.
void Echo(Line s, Word word) { Show_status(s.size() > word.size() + 1 ? s.substr(word.size() + 1) : ""); }

void Elite(Line, Word) {
  Toggle(Program.EliteMode);
  Load_message();
  if (Program.EliteMode) Show_status("Elite mode ON.");
}

// XOR flips only the marked bit and leaves the read and replied flags alone. The header is redrawn
// because it shows the mark.
void Mark(Line, Word) {
  MessageFlags[static_cast<std::size_t>(Reader.CurrentMessage)] ^= FlagMarked;
  Draw_header();
}

// An amount that is not a number leaves the stored count unchanged, without a message.
void Messages_written(Line s, Word) {
  std::string amount = Word_of(s, 1);
  int32_t value = 0;
  if (amount.empty())
    Show_status("No amount given.");
  else if (Read_number(amount, value))
    BbsRecord.BbsMessagesWritten = static_cast<uint16_t>(value);
}

// The search starts after the current message, so repeating the command steps forward through the
// packet.
void Personal(Line, Word) {
  int32_t found = Find_personal(Reader.CurrentMessage + 1);
  if (found >= 0)
    Go_to_message(found);
  else
    Show_notice("No more personal messages found.");
}

// Cuts the name to 80 characters and sets both the BBS record and the name in current use, so the
// two agree. Without an argument both become empty.
void Signature_file(Line s, Word) {
  std::string name = Word_of(s, 1).substr(0, 80);
  BbsRecord.BbsSigFile = name;
  Program.CurrentSigFile = name;
  Show_status("Sigfile set to " + name);
}

void Skip_read(Line, Word) {
  Toggle(Config.SkipReadMessages);
  Show_status("Skip read messages: " + On_off(Config.SkipReadMessages));
}

// Toggles that show the message again in its new form.
void Reload_after(uint8_t& flag) {
  Toggle(flag);
  Load_message();
}

// The switches for rendering go through Reload_after, since the text must be rendered again; the
// search switches only flip their setting and draw nothing. Autoscroll turns on only with a delay
// above 0. "areas" passes the chosen number on as an "a" command line, so both share one lookup.
const CommandWord Words[] = {
    {"a", [](Line s, Word) { Area_jump(s); }},
    {"ansi", [](Line, Word) { Reload_after(Reader.AnsiOff); }},
    {"areas", [](Line, Word) { Area_jump("a " + std::to_string(Area_list(5, DialogTop + 1, Current_conference()))); }},
    {"as", [](Line, Word) { Reader.AutoscrollOn = (Reader.AutoscrollOn == 0 && Config.AutoscrollDelay > 0) ? 1 : 0; }},
    {"echo", Echo},
    {"elite", Elite},
    {"exec", [](Line s, Word) { Exec(s); }},
    {"f", Follow},
    {"fn", Follow_new},
    {"j", [](Line s, Word) { Jump(s); }},
    {"mark", Mark},
    {"msgwritten", Messages_written},
    {"netstrip", [](Line, Word) { Reload_after(BbsRecord.BbsStripNetHeaders); }},
    {"org", [](Line, Word) { Referenced_message(); }},
    {"p", Personal},
    {"pop", [](Line, Word) { Pop_message(); }},
    {"push", [](Line, Word) { Push_message(); }},
    {"rot", [](Line, Word) { Reload_after(Reader.Rot13Mode); }},
    {"s_case", [](Line, Word) { Toggle(Config.SearchCaseSensitive); }},
    {"s_loc", [](Line, Word) { Toggle(Config.SearchLocate); }},
    {"s_word", [](Line, Word) { Toggle(Config.SearchWholeWords); }},
    {"scand", [](Line, Word) { Reload_after(BbsRecord.BbsFixScand); }},
    {"scrmode", [](Line s, Word) { Screen_mode(s); }},
    {"scrsaver", [](Line, Word) { Run_screensaver(); }},
    {"sig", Signature_file},
    {"skipread", Skip_read},
};

}  // namespace

// A zero number makes the next "f" start from the message on screen instead of searching this
// packet for a thread of the previous one.
void Reset_interpreter_for_packet() {
  Interpreter.FollowNumber = 0;
  Interpreter.FollowCount = 0;
  Interpreter.FollowId.clear();
}

CommandTable Reader_command_words() { return Words; }
