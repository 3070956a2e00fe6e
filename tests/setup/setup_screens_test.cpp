// The Setup screens over the reader, opened the way the menu opens them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "config/config_file.h"
#include "qwk/packet_model.h"
#include "reader/command_interpreter.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

// The screens open from test words, as menu items would open them.
const CommandWord OpenWords[] = {
    {"t_programs", [](const std::string&, const std::string&) { Programs_setup(); }},
    {"t_packet", [](const std::string&, const std::string&) { Packet_setup(); }},
    {"t_misc", [](const std::string&, const std::string&) { Miscellaneous_setup(); }},
    {"t_strings", [](const std::string&, const std::string&) { Strings_setup(DialogTop + 2); }},
    {"t_fkeys", [](const std::string&, const std::string&) { Function_key_macros(DialogTop + 1); }},
    {"t_custom", [](const std::string&, const std::string&) { Custom_macros(DialogTop + 1); }},
    {"t_colors", [](const std::string&, const std::string&) { Color_setup(DialogTop + 2); }},
};

// Packet order is ZED, ANN, MIA and author order ANN, MIA, ZED, so sorting by author moves every
// message to another index. The sort test relies on that.
PacketBuilder Messages() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ZED", .Subject = "First"});
  p.message({.From = "ANN", .Subject = "Second"});
  p.message({.From = "MIA", .Subject = "Third"});
  return p;
}

// The test words are added once the reader exists and before start(), which plays the queued keys.
// A test therefore queues its whole script first and reads snapshots and settings after start()
// returns.
struct SetupRun : ReaderRun {
  SetupRun() : ReaderRun(Messages()) { Add_command_words(OpenWords); }
  // Only queues keys: Tab opens the command line, then the word and Enter run it. The screen
  // itself opens later, inside start().
  void open(const std::string& word) { keys().type("<Tab>" + word + "<Enter>"); }
};

// count characters of a screen row from column, as CP437 bytes.
std::string Cells(const VideoMemory& screen, int row, int column, int count) {
  std::string text;
  // Columns count from 1 and stop at 80, so a range running over the right edge gives fewer than
  // count characters. Row comes before column in the parameters, but at() takes the column first.
  for (int c = column; c < column + count && c <= 80; ++c) text += Cp437_byte(screen.at(c, row).Char);
  return text;
}

// Strips trailing blanks only; leading ones stay, so a text that starts in the wrong column still
// fails its comparison. A row of blanks becomes the empty string.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string File_bytes(const std::string& path) {
  // Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string,
  // which is why callers check the size or read with at().
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// width bytes of a record from offset, as a little-endian number.
uint32_t Stored(const std::string& record, std::size_t offset, int width) {
  uint32_t value = 0;
  // Works from the highest byte down: the bytes 00 80 give 0x80 first, then 0x8000, which is
  // 32768. at() throws if the record ends before the field does. A width above 4 would shift the
  // top bytes out.
  for (int k = width - 1; k >= 0; --k)
    value = value << 8 | static_cast<uint8_t>(record.at(offset + static_cast<std::size_t>(k)));
  return value;
}

}  // namespace

TEST(SetupScreens, SortPacketsByStepsThroughEveryNameAndWraps) {
  SetupRun run;
  // The eighth press must bring this key back, so "date", the last name in the list, is the name
  // of key 2 and "size" is the one after it.
  Config.PacketSortKey = 2;
  run.open("t_packet");
  const char* names[] = {"size", "msg amount", "msg from", "msg to", "msg to/fr", "extension", "bbs", "date"};
  for (int press = 0; press < 8; ++press) {
    // Even presses use Space and odd ones Enter, so both keys are shown to step the line. Each
    // press needs its own snapshot because the line shows only the current name.
    run.keys().type(press % 2 ? "<Enter>" : " ");  // Enter or Space
    run.keys().snap("press " + std::to_string(press));
  }
  run.keys().type("<Esc>");
  run.start();
  for (int press = 0; press < 8; ++press)
    EXPECT_EQ(Trimmed(Cells(run.snapshot("press " + std::to_string(press)), DialogTop + 2, 22, 38)),
              std::string("Sort packets by         : ") + names[press]);
  // Eight presses through eight names come round to the starting key, which proves the wrap in the
  // setting as well as on screen.
  EXPECT_EQ(Config.PacketSortKey, 2);
}

TEST(SetupScreens, NumberLinesKeepTheirLimits) {
  SetupRun run;
  BbsRecord.BbsMaxQuoteLength = 70;
  BbsRecord.BbsEmailArea = 5;
  BbsRecord.BbsMessagesWritten = 12;
  Config.ScreensaverDelayMinutes = 3;
  run.open("t_packet");
  run.keys().type("<Down><Down><Enter>65535<Enter>");  // messages written: no answer
  run.keys().type("<End><Up><Up><Up><Up><Up><Enter>99<Enter>");  // quote length
  run.keys().type("<Down><Enter>40000<Enter>");        // e-mail area
  run.keys().snap("packet");
  run.keys().type("<Esc>");
  run.open("t_misc");
  // The first Enter opens the field and the second closes it with nothing typed; the delay must
  // stay 3 and not become 0.
  run.keys().type("<Enter><Enter>");  // nothing typed
  run.keys().snap("misc unchanged");
  run.keys().type("<Enter>25<Enter>");
  run.keys().type("<Down><Down><Down><Down><Down><Down><Enter>250<Enter>");
  run.keys().snap("misc");
  run.keys().type("<Esc>");
  run.start();

  // EXPECT_EQ takes its arguments by reference, which a packed field wider than a byte does not
  // allow, so the braces make a copy. The one-byte quote length below needs none.
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 12);
  EXPECT_EQ(BbsRecord.BbsMaxQuoteLength, 80);
  EXPECT_EQ(uint16_t{BbsRecord.BbsEmailArea}, 32768);
  const VideoMemory& packet = run.snapshot("packet");
  EXPECT_EQ(Trimmed(Cells(packet, DialogTop + 13, 22, 38)), "Maximum quote length (B): 80");
  EXPECT_EQ(Trimmed(Cells(packet, DialogTop + 14, 22, 38)), "Email area number (B)   : off");
  EXPECT_EQ(Trimmed(Cells(run.snapshot("misc unchanged"), DialogTop + 2, 22, 38)), "Screensaver delay in min    : 3");
  EXPECT_EQ(Config.ScreensaverDelayMinutes, 10);
  // The delay is kept a second time in timer ticks, 1092 to the minute (18.2 a second), so 10
  // minutes are 10920. Changing the setting must update both.
  EXPECT_EQ(Program.ScreensaverDelayTicks.load(), 10920);
  EXPECT_EQ(Config.AutoscrollDelay, 100);
  EXPECT_EQ(Trimmed(Cells(run.snapshot("misc"), DialogTop + 8, 22, 38)), "Autoscroll delay (1/10 sec) : 100");
}

// Every number line of the settings screens: a number past the line's
// limit takes the limit, one past 65535 is refused with a word in the status
// row and the setting keeps its value, in memory and in its file.
TEST(SetupScreens, NumbersPastTheLimitTakeItAndPast65535AreRefused) {
  // Begins with a blank because the number as typed is put in front of it to form the whole status
  // row.
  const std::string refused = " is too large a number; the setting keeps its value.";
  struct Case {
    const char* screen;  // "t_packet" or "t_misc"
    // Counted from 0 at the top of the screen; it serves both as the number of Downs and as the
    // row offset in the check.
    int line;
    const char* typed;
    bool bbs;  // stored in the BBS's .inf, else in zantrel.cnf
    // Offset in the record struct and also in the file, since both files begin with the record and
    // have no header before it.
    std::size_t offset;
    // The field's size in bytes. It must match the record's type, or Stored() would mix in
    // neighbouring fields.
    int width;
    uint32_t stored;
    const char* shown;
    // True only where the status row must show the refusal. 65535 keeps the old value too, but
    // silently, so it is false there.
    bool refuses;
  };
  // The numbers sit on both sides of each border: 65534 is still a number and takes the line's
  // limit, 65535 is no answer, and anything above is refused. 70000 cut to 16 bits would be 4464,
  // a valid e-mail area, so a wrapped number would show up here as a wrong value.
  const Case cases[] = {
      {"t_packet", 2, "99999", true, offsetof(BbsRecordData, BbsMessagesWritten), 4, 12,
       "Messages written to BBS : 12", true},
      {"t_packet", 2, "65534", true, offsetof(BbsRecordData, BbsMessagesWritten), 4, 65534,
       "Messages written to BBS : 65534", false},
      {"t_packet", 2, "65535", true, offsetof(BbsRecordData, BbsMessagesWritten), 4, 12,
       "Messages written to BBS : 12", false},
      {"t_packet", 11, "99", true, offsetof(BbsRecordData, BbsMaxQuoteLength), 1, 80,
       "Maximum quote length (B): 80", false},
      {"t_packet", 12, "70000", true, offsetof(BbsRecordData, BbsEmailArea), 2, 5, "Email area number (B)   : 5", true},
      {"t_packet", 12, "65534", true, offsetof(BbsRecordData, BbsEmailArea), 2, 32768,
       "Email area number (B)   : off", false},
      {"t_packet", 12, "32767", true, offsetof(BbsRecordData, BbsEmailArea), 2, 32767,
       "Email area number (B)   : 32767", false},
      {"t_misc", 0, "25", false, offsetof(ConfigRecord, ScreensaverDelayMinutes), 1, 10,
       "Screensaver delay in min    : 10", false},
      {"t_misc", 6, "70000", false, offsetof(ConfigRecord, AutoscrollDelay), 1, 7, "Autoscroll delay (1/10 sec) : 7",
       true},
      {"t_misc", 6, "65534", false, offsetof(ConfigRecord, AutoscrollDelay), 1, 100,
       "Autoscroll delay (1/10 sec) : 100", false},
      {"t_misc", 7, "99999", false, offsetof(ConfigRecord, AutoscrollRows), 1, 4, "Autoscroll rows to wait     : 4",
       true},
      {"t_misc", 7, "250", false, offsetof(ConfigRecord, AutoscrollRows), 1, 100, "Autoscroll rows to wait     : 100",
       false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.screen) + " line " + std::to_string(c.line) + ": " + c.typed;
    // A new reader for each case, so a refusal left in the status row by one case cannot satisfy
    // the next.
    SetupRun run;
    // Config and BbsRecord are globals that outlive a run, so all six settings are set again for
    // each case. The values differ from every limit, which tells a kept setting from a limited
    // one.
    BbsRecord.BbsMessagesWritten = 12;
    BbsRecord.BbsMaxQuoteLength = 70;
    BbsRecord.BbsEmailArea = 5;
    Config.ScreensaverDelayMinutes = 3;
    Config.AutoscrollDelay = 7;
    Config.AutoscrollRows = 4;
    run.open(c.screen);
    for (int k = 0; k < c.line; ++k) run.keys().type("<Down>");
    run.keys().type(std::string("<Enter>") + c.typed + "<Enter>");
    // Taken before Esc, while both the settings line and the refusal in the status row are still
    // on screen.
    run.keys().snap("typed");
    run.keys().type("<Esc>");
    run.start();

    const VideoMemory& screen = run.snapshot("typed");
    EXPECT_EQ(Trimmed(Cells(screen, DialogTop + 2 + c.line, 22, 38)), c.shown) << name;
    // Compares two truth values, so the refusal must be there when expected and must be absent
    // otherwise.
    EXPECT_EQ(Screen_row(screen, 25) == c.typed + refused, c.refuses) << name << ": " << Screen_row(screen, 25);
    std::string record;
    if (c.bbs) {
      // The save is called directly, after the run, so what is read back is the setting as it
      // stands in memory. A failed ASSERT leaves the test function and skips the remaining cases.
      ASSERT_EQ(Save_bbs_record(run.home() + "/TEST.inf"), 0);
      record = File_bytes(run.home() + "/TEST.inf");
    } else {
      Save_config();
      record = File_bytes(Config.ProgramDir.str() + "/zantrel.cnf");
      ASSERT_EQ(record.size(), ConfigFileSize) << name;
    }
    EXPECT_EQ(Stored(record, c.offset, c.width), c.stored) << name;
  }
}

TEST(SetupScreens, ChangingTheMessageOrderKeepsTheMessageAndItsFlags) {
  SetupRun run;
  Config.MessageSortKey = 0;
  // Moving off the first message matters: the marked message then has index 1 before the sort and
  // 0 after it, so an index that was not carried along is noticed.
  run.keys().type("<Enter>");  // to "Second" by ANN
  run.keys().type("<Tab>mark<Enter>");
  run.open("t_packet");
  run.keys().type("<Down><Enter>");
  run.keys().snap("sorted");
  run.keys().type("<Esc>");
  run.start();
  // By author: ANN, MIA, ZED; the message on screen is still ANN's.
  EXPECT_EQ(Config.MessageSortKey, 1);
  // ANN's message went from index 1 to 0. Had the index stayed at 1, the reader would now show
  // MIA's.
  EXPECT_EQ(Reader.CurrentMessage, 0);
  EXPECT_EQ(Screen_row(run.snapshot("sorted"), 4), " Subject: Second");
  EXPECT_EQ(Trimmed(Cells(run.snapshot("sorted"), DialogTop + 3, 22, 38)), "Sort messages by        : author");
  // Flags are stored by index and have to move with their messages. Left in place, the mark would
  // sit at index 1, on MIA's message.
  EXPECT_EQ(MessageFlags[0] & FlagMarked, FlagMarked);  // ANN's message, marked before
  EXPECT_EQ(MessageFlags[2] & FlagMarked, 0);           // ZED's, first before
}

TEST(SetupScreens, ProgramsAndDirsTakesOnlyEnterAndCutsLongLines) {
  SetupRun run;
  Config.EditorCommand = std::string(40, 'e');
  run.open("t_programs");
  // Two Downs reach the editor line. The Space there must neither open the field nor change the
  // command.
  run.keys().type("<Down><Down> ");
  run.keys().snap("space");
  run.keys().type("<Up><Up><Enter>");
  run.keys().snap("field");
  run.keys().type("/srv/mail<Enter><Esc>");
  run.start();
  // Label (21) and command (40) are 61 characters: cut to 60, nothing after
  // (the line runs on past the window's edge, as it always has).
  const VideoMemory& space = run.snapshot("space");
  EXPECT_EQ(Cells(space, DialogTop + 4, 14, 60), "Editor             : " + std::string(39, 'e'));
  // Columns 14 to 67 are compared with themselves, so the check is really on column 68: the
  // window's right edge is intact on a row whose text does not run over it.
  EXPECT_EQ(Cells(space, DialogTop + 3, 14, 55), Cells(space, DialogTop + 3, 14, 54) + "\xB3");
  EXPECT_EQ(Config.EditorCommand, std::string(40, 'e'));
  EXPECT_EQ(Config.DownloadDir, "/srv/mail");
}

// Each archiver line takes as many characters as its record holds (40), so
// a command line that fills 32 characters can still be lengthened.
TEST(SetupScreens, ArchiverLinesTakeTheirWholeCapacity) {
  const int archivers[8] = {1, 0, 3, 2, 7, 6, 5, 4};  // lines 4 to 11
  // 45 characters, more than a field holds, so every line ends up exactly full whatever it held
  // before.
  const std::string typed = " " + std::string(44, 'z');
  SetupRun run;
  Config.ArchiverCommands[0] = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'";
  // Copied before start(), since the run overwrites the commands and the expected values are built
  // from the old ones.
  std::string defaults[8];
  for (int k = 0; k < 8; ++k) defaults[k] = Config.ArchiverCommands[archivers[k]].str();
  ASSERT_GE(defaults[1].size(), 32u);  // ZIP decompressor
  run.keys().snap("reader");
  run.open("t_programs");
  run.keys().type("<Down><Down><Down><Down>");
  for (int k = 0; k < 8; ++k) {
    // End puts the cursor behind the existing command, so the typed text lengthens it.
    run.keys().type("<Enter><End>" + typed);
    if (k == 1) run.keys().snap("typing");
    run.keys().type("<Enter>");
    if (k == 1) run.keys().snap("typed");
    run.keys().type("<Down>");
  }
  run.keys().type("<Esc>");
  run.start();

  const int row = DialogTop + 2 + 5;
  const std::string zip = (defaults[1] + typed).substr(0, 40);
  // The field starts at column 35, after the 21-character label at column 14, and its 40 cells
  // reach column 74, beyond the window's edge at 68.
  EXPECT_EQ(Cells(run.snapshot("typing"), row, 35, 40), zip);
  // Shown cut to 60 characters with its label; the field's last cell, past
  // the window, shows the reader again.
  const VideoMemory& after = run.snapshot("typed");
  EXPECT_EQ(Cells(after, row, 14, 60), ("ZIP decompressor   : " + zip).substr(0, 60));
  EXPECT_EQ(after.at(74, row).Char, run.snapshot("reader").at(74, row).Char);
  EXPECT_EQ(after.at(74, row).Attr, run.snapshot("reader").at(74, row).Attr);
  EXPECT_EQ(Cells(after, row + 1, 68, 1), "\xB3");  // the window's edge

  Save_config();
  const std::string cnf = File_bytes(Config.ProgramDir.str() + "/zantrel.cnf");
  ASSERT_EQ(cnf.size(), ConfigFileSize);
  for (int k = 0; k < 8; ++k) {
    // Each entry takes 41 bytes: a length byte and 40 characters.
    const std::size_t at = offsetof(ConfigRecord, ArchiverCommands) + 41 * static_cast<std::size_t>(archivers[k]);
    // The length byte is 0x28, that is 40. As every entry is full, all 41 bytes are determined and
    // can be compared.
    EXPECT_EQ(cnf.substr(at, 41), std::string(1, '\x28') + (defaults[k] + typed).substr(0, 40)) << "line " << 4 + k;
  }
}

// The directories take the row up to column 80, the editor and the default
// signature their record's 40; the cells past the window come back.
TEST(SetupScreens, DirectoryEditorAndSignatureLinesTakeTheirRoom) {
  struct Line {
    std::size_t Offset, Capacity;
    // Characters the field accepts. From column 35 to column 80 there are 46 cells, so the
    // directories stop there although their record holds 80.
    int Room;
  };
  const Line lines[4] = {{offsetof(ConfigRecord, DownloadDir), 80, 46},
                         {offsetof(ConfigRecord, UploadDir), 80, 46},
                         {offsetof(ConfigRecord, EditorCommand), 40, 40},
                         {offsetof(ConfigRecord, DefaultSigFile), 40, 40}};
  // 53 characters, longer than either room: the directories keep 46, up to the slash after "mail",
  // and the other two keep 40, up to "/of".
  const std::string typed = "/home/someone/a/rather/deep/directory/of/mail/packets";
  SetupRun run;
  run.keys().snap("reader");
  run.open("t_programs");
  for (int k = 0; k < 4; ++k) {
    run.keys().type("<Enter><Home>");
    // Forty Dels empty a field of at most 40 characters. A longer starting value would leave its
    // tail behind the typed text.
    for (int i = 0; i < 40; ++i) run.keys().type("<Del>");
    run.keys().type(typed + "<Enter>");
    if (k == 0) run.keys().snap("typed");
    run.keys().type("<Down>");
  }
  run.keys().type("<Esc>");
  run.start();

  const VideoMemory& after = run.snapshot("typed");
  // The line itself shows 60 characters with its label, to column 73.
  for (int c = 74; c <= 80; ++c) {
    EXPECT_EQ(after.at(c, DialogTop + 2).Char, run.snapshot("reader").at(c, DialogTop + 2).Char) << c;
    EXPECT_EQ(after.at(c, DialogTop + 2).Attr, run.snapshot("reader").at(c, DialogTop + 2).Attr) << c;
  }
  Save_config();
  const std::string cnf = File_bytes(Config.ProgramDir.str() + "/zantrel.cnf");
  ASSERT_EQ(cnf.size(), ConfigFileSize);
  for (int k = 0; k < 4; ++k) {
    const std::string stored = typed.substr(0, static_cast<std::size_t>(lines[k].Room));
    // The length byte is checked with the text, so it has to count the characters kept, 46 or 40,
    // and not the 53 typed.
    EXPECT_EQ(cnf.substr(lines[k].Offset, 1 + stored.size()), std::string(1, static_cast<char>(stored.size())) + stored)
        << "line " << k;
  }
}

TEST(SetupScreens, MacroNamesAndTheFunctionKeyLines) {
  // A name is upper-cased, cut to ten characters and put between two @ signs; an @ already typed
  // is not doubled. An empty name stays empty and does not become "@@", which is how a name can be
  // cleared.
  const std::pair<const char*, const char*> names[] = {
      {"sig", "@SIG@"}, {"@sig", "@SIG@"}, {"ABCDEFGHIJK", "@ABCDEFGHIJ@"}, {"abcdefghijkl", "@ABCDEFGHIJ@"}, {"", ""},
  };
  for (const auto& [typed, stored] : names) EXPECT_EQ(Macro_name(typed), stored) << typed;

  SetupRun run;
  Config.CustomMacroNames[1] = "@OLD@";
  Config.CustomMacroTexts[1] = "old text";
  Config.FunctionKeyMacros[1] = "";
  Config.FunctionKeyMacros[9] = "echo ten";
  run.open("t_custom");
  run.keys().type("<Enter>sig<Enter>my signature<Enter>");
  // Five backspaces delete "@OLD@". The next Enter confirms the empty name and moves to the text
  // field, and the last leaves the text as it is, so "old text" outlives its name.
  run.keys().type("<Down><Enter><End><BS><BS><BS><BS><BS><Enter><Enter>");  // name cleared
  run.keys().snap("custom");
  run.keys().type("<Esc>");
  run.open("t_fkeys");
  run.keys().type("<Enter>");  // F1 cannot change
  run.keys().type("<Down><Enter>j 5<Enter>");
  run.keys().snap("fkeys");
  run.keys().type("<Esc>");
  run.start();

  EXPECT_EQ(Config.CustomMacroNames[0], "@SIG@");
  EXPECT_EQ(Config.CustomMacroTexts[0], "my signature");
  EXPECT_EQ(Config.CustomMacroNames[1], "");
  EXPECT_EQ(Config.CustomMacroTexts[1], "old text");
  // 62 cells: the name field has 12, ten characters and two @ signs, and the text field has 40;
  // the rest are brackets, blanks and the colon.
  EXPECT_EQ(Cells(run.snapshot("custom"), DialogTop + 2, 10, 62),
            "[ @SIG@        ]: [ my signature                             ]");
  const VideoMemory& fkeys = run.snapshot("fkeys");
  EXPECT_EQ(Trimmed(Cells(fkeys, DialogTop + 2, 14, 54)), "Macro F1 : (reserved for help)");
  EXPECT_EQ(Trimmed(Cells(fkeys, DialogTop + 3, 14, 54)), "Macro F2 : j 5");
  // Index 9 of the macros is F10, on row DialogTop + 2 + 9.
  EXPECT_EQ(Trimmed(Cells(fkeys, DialogTop + 11, 14, 54)), "Macro F10: echo ten");
  EXPECT_EQ(Config.FunctionKeyMacros[1], "j 5");
}

TEST(SetupScreens, ColorNumbersAndColorSets) {
  SetupRun run;
  Config.MessageBg = 1;
  Config.QuoteFg = 15;
  run.open("t_colors");
  run.keys().type("<Down><Down><Down><Down><Enter>12<Enter>");  // message background
  run.keys().type("<Enter>7<Enter>");
  run.keys().type("<Down><Enter>16<Enter>");  // quote
  run.keys().snap("numbers");
  // Moving through the list of color sets already applies them to the screen, before Enter has
  // chosen one.
  run.keys().type("<Home><Enter><Down><Down><Down>");  // Black theme, previewed
  run.keys().snap("black");
  run.keys().type("<Esc>");
  run.keys().snap("restored");
  // After the Esc the list starts at the top again, so the same three Downs reach the Black theme,
  // and this time Enter keeps it.
  run.keys().type("<Enter><Down><Down><Down><Enter>");  // chosen
  run.keys().type("<End>");
  run.keys().snap("scrolled");
  run.keys().type("<Esc>");
  run.start();

  EXPECT_EQ(Cells(run.snapshot("numbers"), DialogTop + 7, 22, 24), "Message - background: 7 ");
  EXPECT_EQ(Cells(run.snapshot("numbers"), DialogTop + 8, 22, 25), "Message - quote     : 15 ");
  // The text area behind the window: message background black in the preview.
  EXPECT_EQ(run.snapshot("black").at(1, 22).Attr >> 4, 0);
  // The high four bits of an attribute are the background. Esc must bring back the 7 typed in this
  // run, not the 1 the test started with.
  EXPECT_EQ(run.snapshot("restored").at(1, 22).Attr >> 4, 7);
  EXPECT_EQ(Config.MessageBg, 0);  // Black theme kept
  EXPECT_EQ(Config.HeaderFg, 14);
  // The list is longer than its window; End scrolls it so that its last line stands on the bottom
  // row.
  EXPECT_EQ(Trimmed(Cells(run.snapshot("scrolled"), DialogTop + 16, 22, 38)), "P-Man. - upper bg   : 1");
}

TEST(SetupScreens, ChangedSettingsReachTheirFilesByteForByte) {
  SetupRun run;
  // The starting value is not set by the test, so it is remembered here to tell which way the flip
  // must go.
  const uint8_t left_right = Config.LeftRightKeys;
  BbsRecord.BbsReplyHeaderLine = "";
  run.open("t_strings");
  // 23 characters, 0x17 as the length byte. The @ words are stored as typed; nothing is filled in
  // when the setting is saved.
  run.keys().type("<Enter>On @DATE@ @FROM@ wrote:<Enter>");
  run.keys().snap("strings");
  run.keys().type("<Esc>");
  run.open("t_misc");
  run.keys().type("<Down><Enter>");  // left/right keys flip
  run.keys().type("<Esc>");
  run.open("t_packet");
  run.keys().type("<End><Up><Up><Up><Up><Up><Enter>42<Enter><Esc>");
  run.start();
  EXPECT_EQ(Trimmed(Cells(run.snapshot("strings"), DialogTop + 3, 4, 75)), "Reply header line: On @DATE@ @FROM@ wrote:");
  EXPECT_EQ(Config.LeftRightKeys, left_right ? 0 : 1);
  Save_config();
  std::ifstream file(Config.ProgramDir.str() + "/zantrel.cnf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), ConfigFileSize);
  EXPECT_EQ(static_cast<uint8_t>(bytes[offsetof(ConfigRecord, LeftRightKeys)]), Config.LeftRightKeys);

  ASSERT_EQ(Save_bbs_record(run.home() + "/TEST.inf"), 0);
  std::ifstream inf(run.home() + "/TEST.inf", std::ios::binary);
  std::string record((std::istreambuf_iterator<char>(inf)), std::istreambuf_iterator<char>());
  // Guards the index in the next check: a record too short to hold the field ends the test here.
  ASSERT_GT(record.size(), offsetof(BbsRecordData, BbsMaxQuoteLength));
  EXPECT_EQ(static_cast<uint8_t>(record[offsetof(BbsRecordData, BbsMaxQuoteLength)]), 42);
  // A text field: its length byte, then the characters.
  EXPECT_EQ(record.substr(offsetof(BbsRecordData, BbsReplyHeaderLine), 24), "\x17" "On @DATE@ @FROM@ wrote:");
}

TEST(SetupScreens, TheSetupMenuOpensEachScreen) {
  const std::pair<const char*, const char*> items[] = {
      {"P", "Download directory : "}, {"a", "Sort packets by         : "}, {"i", "Screensaver delay in min    : "},
      {"F", "Macro F1 : (reserved for help)"}, {"C", "[ "}, {"o", "Predefined color sets"}, {"r", "Reply header line: "},
  };
  for (const auto& [hotkey, text] : items) {
    SetupRun run;
    run.keys().type(std::string("<A-4>") + hotkey);
    // Taken before Esc; the snapshot after it shows that a single Esc leads from the screen
    // straight back to the reader, with no menu left open.
    run.keys().snap("screen");
    run.keys().type("<Esc>");
    run.keys().snap("closed");
    run.start();
    bool shown = false;
    // The screens do not begin on the same row: their first line is on DialogTop + 2 or + 3, so a
    // few rows are searched.
    for (int row = DialogTop; row <= DialogTop + 4; ++row)
      shown = shown || Screen_row(run.snapshot("screen"), row).find(text) != std::string::npos;
    EXPECT_TRUE(shown) << hotkey;
    EXPECT_EQ(Screen_row(run.snapshot("closed"), 5), "Hello") << hotkey;  // the reader again
  }
}

// The packet screen's help says what "Cut spaces from replies" does to a
// reply: the quoted lines lose their leading blanks.
TEST(SetupScreens, HelpSaysWhatCutSpacesDoes) {
  SetupRun run;
  run.open("t_packet");
  run.keys().type("<F1><End>");
  run.keys().snap("help");
  // The first Esc closes the help and the second the packet screen under it.
  run.keys().type("<Esc><Esc>");
  run.start();
  const std::string help = Screen_text(run.snapshot("help"));
  EXPECT_NE(help.find("Cut spaces from replies  remove the leading blanks of quoted lines"), std::string::npos)
      << help;
  // Looks at the same page of help, which must not promise that trailing blanks are cut as well.
  EXPECT_EQ(help.find("trailing"), std::string::npos);
}
