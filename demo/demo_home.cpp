// demo_home HOME: makes HOME a place to try Zantrel in: zantrel.cnf with
// the default settings and HOME/download and HOME/upload as the terminal
// program's directories, and, unless packets are there already, a small
// zipped QWK packet from the Zantrel Demo BBS waiting in HOME/download.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config_file.h"
#include "host/dos_files.h"
#include "host/process.h"
#include "state/config_record.h"
#include "support/packet_builder.h"

namespace fs = std::filesystem;

namespace {

// The lines of a longer text, numbered, so that scrolling shows where it is.
std::string Numbered_lines(const std::string& what, int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += what + " " + std::to_string(i) + " of " + std::to_string(count) + "\n";
  return text;
}

// About thirty messages in four conferences: a welcome to the demo user
// long enough to scroll, a thread with several followers, mail addressed
// to the user, and everyday traffic.
PacketBuilder Demo_packet() {
  // Numbers run from 1 to 30 in the order the messages are added, straight on across the
  // conferences. Reference holds the Number of the message being answered, or "0" where a message
  // starts a subject. The links are typed by hand: a message put in the middle means renumbering
  // those after it, every Reference to them, and the welcome text, which sends the user to message
  // 9.
  PacketBuilder p;
  // The user name has to match the To of the mail meant for the demo user, messages 1, 5, 17 and
  // 29. The packet's date lies just after its newest message, number 29 at 09:20 the same day.
  p.bbs("Zantrel Demo BBS", "DEMO").sysop("Demo Sysop").user("DEMO USER").date("12-22-2026,09:30:00");
  // These numbers are what each message's Conference refers to, so a message for a further
  // conference needs its entry here too.
  p.conference(0, "Main Board").conference(1, "Offline Readers").conference(2, "Modems").conference(3, "Retro Computing");

  // Main Board: numbers 1..8.
  p.message({.Conference = 0, .From = "DEMO SYSOP", .To = "DEMO USER", .Subject = "Welcome to Zantrel",
             .Number = "1", .Reference = "0", .Date = "12-22-26", .Time = "09:00",
             .Text = "Hello and welcome!\n\n"
                     "This packet came from the download directory of the demo home. It holds\n"
                     "about thirty messages in four conferences, so there is something to try\n"
                     "every key on.\n\n"
                     "Reading\n"
                     "  Enter or +     the next message\n"
                     "  -              the previous message\n"
                     "  Up, Down       scroll this text a line at a time\n"
                     "  PgUp, PgDn     scroll it a screen at a time\n"
                     "  Home, End      the start and the end of the text\n"
                     "  j              jump to a message by its place in the packet\n\n"
                     "Threads\n"
                     "  f              the next reply to the message on screen (try it on\n"
                     "                 \"Offline reading\" in Offline Readers, message 9)\n"
                     "  Tab, org       back to the message a reply answers\n\n"
                     "Answering\n"
                     "  r              reply to the message on screen, in your editor\n"
                     "  e              write a new message\n"
                     "  Tab, rep       pack your replies into the upload directory\n\n"
                     "Tab opens the command line for any command word. Alt-X closes the\n"
                     "packet, and Esc in the packet list leaves the program.\n\n"
                     "This text is longer than the screen: scroll down to see the end.\n\n"
                     "Have fun!\n\n"
                     "-- \nDemo Sysop"});
  // Starts a chain rather than a fan: 3 answers 2, and 4 answers 3. Going back from 4 therefore
  // takes two steps to reach this message.
  p.message({.Conference = 0, .From = "DEMO SYSOP", .To = "ALL", .Subject = "System news", .Number = "2",
             .Reference = "0", .Date = "12-21-26", .Time = "22:10",
             .Text = "The board will be down for an hour on Sunday night while the new\n"
                     "hard disk goes in. Mail sent before then is safe.\n\n-- \nDemo Sysop"});
  // The quote prefix is the initials of the writer being quoted, DS for DEMO SYSOP; the later
  // replies keep to the same form.
  p.message({.Conference = 0, .From = "ANNA-LIISA VIRTANEN", .To = "DEMO SYSOP", .Subject = "Re: System news",
             .Number = "3", .Reference = "2", .Date = "12-21-26", .Time = "23:02",
             .Text = "DS> The board will be down for an hour on Sunday night\n\n"
                     "Good luck with the disk! How big is the new one?"});
  p.message({.Conference = 0, .From = "DEMO SYSOP", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: System news",
             .Number = "4", .Reference = "3", .Date = "12-22-26", .Time = "07:45",
             .Text = "AV> How big is the new one?\n\n"
                     "Two gigabytes. The file area will finally fit on one drive."});
  p.message({.Conference = 0, .From = "JOHN SMITH", .To = "DEMO USER", .Subject = "Hello, new caller",
             .Number = "5", .Reference = "0", .Date = "12-22-26", .Time = "08:15",
             .Text = "Welcome aboard! Drop a line in Offline Readers when you have tried\n"
                     "the reader; we like to hear how people get on.\n\nJohn"});
  p.message({.Conference = 0, .From = "MODEM MIKE", .To = "ALL", .Subject = "Door games", .Number = "6",
             .Reference = "0", .Date = "12-20-26", .Time = "19:30",
             .Text = "Is anyone up for a game of Trade Wars this weekend? I have a few\n"
                     "turns left and nobody to trade with."});
  p.message({.Conference = 0, .From = "SARAH JONES", .To = "MODEM MIKE", .Subject = "Re: Door games",
             .Number = "7", .Reference = "6", .Date = "12-20-26", .Time = "21:05",
             .Text = "MM> Is anyone up for a game of Trade Wars this weekend?\n\nCount me in."});
  // Dated three weeks before the rest of the board's news yet numbered 8: the messages stand in
  // number order within a conference, not in date order.
  p.message({.Conference = 0, .From = "DEMO SYSOP", .To = "ALL", .Subject = "Rules of the board",
             .Number = "8", .Reference = "0", .Date = "12-01-26", .Time = "12:00",
             .Text = "1. Be kind.\n2. Real names in the Main Board.\n3. No files over 10 MB in the uploads.\n"
                     "4. Quote only what you answer.\n\n-- \nDemo Sysop"});

  // Offline Readers: a thread on message 9 with four followers, and more.
  p.message({.Conference = 1, .From = "ANNA-LIISA VIRTANEN", .To = "ALL", .Subject = "Offline reading",
             .Number = "9", .Reference = "0", .Date = "12-21-26", .Time = "18:12",
             .Text = "Does anyone still read mail offline?\n\n"
                     "I fetch a packet once a day and answer everything at my leisure.\n\n"
                     "Press f to see the answers to this message, one after another.\n\n"
                     "... Tagline: read now, reply later"});
  // Answers 9 and is itself answered by 14, so the thread has a second level below this message.
  p.message({.Conference = 1, .From = "JOHN SMITH", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: Offline reading",
             .Number = "10", .Reference = "9", .Date = "12-21-26", .Time = "20:45",
             .Text = "AV> Does anyone still read mail offline?\n\n"
                     "Every day. Tab and org take you from here back to the question."});
  p.message({.Conference = 1, .From = "MODEM MIKE", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: Offline reading",
             .Number = "11", .Reference = "9", .Date = "12-21-26", .Time = "21:30",
             .Text = "AV> I fetch a packet once a day\n\nTwice a day here, morning and night."});
  // Stands between the followers of 9 on purpose of the numbering: they are 10, 11, 13 and 15, so
  // the next reply is not always the next message, and only the Reference tells them apart.
  p.message({.Conference = 1, .From = "SARAH JONES", .To = "ALL", .Subject = "Tagline collections",
             .Number = "12", .Reference = "0", .Date = "12-21-26", .Time = "21:40",
             .Text = "I have two thousand taglines in one file now. Is that too many?"});
  p.message({.Conference = 1, .From = "SARAH JONES", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: Offline reading",
             .Number = "13", .Reference = "9", .Date = "12-21-26", .Time = "22:00",
             .Text = "AV> Does anyone still read mail offline?\n\n"
                     "Of course. Reading on the train is the best part of the day."});
  // Refers to 10, not 9, though it carries the same subject. It is thus not one of the four
  // followers of message 9; pointing it at 9 would make them five and leave 10 without an answer.
  p.message({.Conference = 1, .From = "ANNA-LIISA VIRTANEN", .To = "JOHN SMITH", .Subject = "Re: Offline reading",
             .Number = "14", .Reference = "10", .Date = "12-22-26", .Time = "06:50",
             .Text = "JS> Every day.\n\nGood to hear I am not the only one!"});
  p.message({.Conference = 1, .From = "DEMO SYSOP", .To = "ANNA-LIISA VIRTANEN", .Subject = "Re: Offline reading",
             .Number = "15", .Reference = "9", .Date = "12-22-26", .Time = "07:10",
             .Text = "AV> Does anyone still read mail offline?\n\n"
                     "Most of this board's mail goes out in packets these days."});
  // Its question is message 12, four places back, with replies of the other thread in between.
  p.message({.Conference = 1, .From = "JOHN SMITH", .To = "SARAH JONES", .Subject = "Re: Tagline collections",
             .Number = "16", .Reference = "12", .Date = "12-22-26", .Time = "08:00",
             .Text = "SJ> Is that too many?\n\nThere is no such thing as too many taglines."});
  p.message({.Conference = 1, .From = "ANNA-LIISA VIRTANEN", .To = "DEMO USER", .Subject = "Which reader?",
             .Number = "17", .Reference = "0", .Date = "12-22-26", .Time = "09:05",
             .Text = "Hi! Which reader are you trying? Tell us how you like it.\n\n"
                     "Press r to answer me; your editor opens with my text quoted."});

  // Modems.
  p.message({.Conference = 2, .From = "MODEM MIKE", .To = "ALL", .Subject = "Init strings", .Number = "18",
             .Reference = "0", .Date = "12-20-26", .Time = "07:30", .Text = "ATZ\nAT&F&C1&D2\nATDT555-1234\n\nCONNECT 33600"});
  p.message({.Conference = 2, .From = "SARAH JONES", .To = "MODEM MIKE", .Subject = "Re: Init strings",
             .Number = "19", .Reference = "18", .Date = "12-20-26", .Time = "09:12",
             .Text = "MM> AT&F&C1&D2\n\nAdd S0=0 if you do not want it to answer the phone."});
  // Two lines of heading and then forty numbered ones, more than a 25-line screen holds. The reply
  // in message 21 speaks of forty calls, so the count and that text go together.
  p.message({.Conference = 2, .From = "JOHN SMITH", .To = "ALL", .Subject = "A modem's log",
             .Number = "20", .Reference = "0", .Date = "12-19-26", .Time = "23:59",
             .Text = "A night of calls, one line per call:\n\n" + Numbered_lines("CONNECT 28800/ARQ/V34, call", 40)});
  p.message({.Conference = 2, .From = "MODEM MIKE", .To = "JOHN SMITH", .Subject = "Re: A modem's log",
             .Number = "21", .Reference = "20", .Date = "12-20-26", .Time = "08:30",
             .Text = "JS> A night of calls, one line per call\n\nForty calls in one night? Your phone bill!"});
  p.message({.Conference = 2, .From = "DEMO SYSOP", .To = "ALL", .Subject = "New number", .Number = "22",
             .Reference = "0", .Date = "12-18-26", .Time = "10:00",
             .Text = "The second line is live: 555-1235, up to 33600 bps.\n\n-- \nDemo Sysop"});
  p.message({.Conference = 2, .From = "SARAH JONES", .To = "ALL", .Subject = "Noisy line", .Number = "23",
             .Reference = "0", .Date = "12-18-26", .Time = "20:20",
             .Text = "My connections drop at random. Could it be the line?"});
  p.message({.Conference = 2, .From = "MODEM MIKE", .To = "SARAH JONES", .Subject = "Re: Noisy line",
             .Number = "24", .Reference = "23", .Date = "12-18-26", .Time = "21:00",
             .Text = "SJ> Could it be the line?\n\nTry another cable first, then call the phone company."});

  // Retro Computing.
  p.message({.Conference = 3, .From = "JOHN SMITH", .To = "ALL", .Subject = "My first computer",
             .Number = "25", .Reference = "0", .Date = "12-17-26", .Time = "17:00",
             .Text = "It had 64 KB of memory and a cassette recorder for a disk drive.\n"
                     "Loading a game took ten minutes, and failed half of the time.\n\n"
                     "What was yours?"});
  // Messages 26 and 27 both refer to 25, a small thread of two followers side by side.
  p.message({.Conference = 3, .From = "ANNA-LIISA VIRTANEN", .To = "JOHN SMITH", .Subject = "Re: My first computer",
             .Number = "26", .Reference = "25", .Date = "12-17-26", .Time = "18:30",
             .Text = "JS> What was yours?\n\nA PC with two floppy drives and a green screen."});
  p.message({.Conference = 3, .From = "SARAH JONES", .To = "JOHN SMITH", .Subject = "Re: My first computer",
             .Number = "27", .Reference = "25", .Date = "12-17-26", .Time = "19:45",
             .Text = "JS> What was yours?\n\nA kit I soldered together myself. It never quite worked."});
  p.message({.Conference = 3, .From = "MODEM MIKE", .To = "ALL", .Subject = "Memory map", .Number = "28",
             .Reference = "0", .Date = "12-16-26", .Time = "14:00",
             .Text = "Where things lived in a PC's first megabyte:\n\n" + Numbered_lines("Segment notes, line", 30)});
  p.message({.Conference = 3, .From = "DEMO SYSOP", .To = "DEMO USER", .Subject = "Your files", .Number = "29",
             .Reference = "0", .Date = "12-22-26", .Time = "09:20",
             .Text = "Your upload came through fine and is in the Retro files now. Thanks!\n\n-- \nDemo Sysop"});
  // The frame is written as single bytes of the PC character set, not as UTF-8, one byte for each
  // screen column. Ten bytes lie between the corners, matching the ten characters of " Zantrel  "
  // in the middle row. A hex escape swallows every hex digit that follows it, so the text after
  // one has to begin with something else, as the space does here.
  p.message({.Conference = 3, .From = "JOHN SMITH", .To = "ALL", .Subject = "Box-drawing characters", .Number = "30",
             .Reference = "0", .Date = "12-15-26", .Time = "16:40",
             .Text = "The PC's own characters still show:\n\n"
                     "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\n"
                     "\xBA Zantrel  \xBA\n"
                     "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\n\n"
                     "\xB0\xB1\xB2\xDB and a smile \x01"});
  // Up to here the packet has only been described; its files come into being when main calls write
  // on it.
  return p;
}

}  // namespace

// Exit codes: 2 for wrong usage, 1 when the home cannot be entered or the packet cannot be zipped,
// 0 when the packet was made or the home already had something in its packet directories.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_home HOME\n");
    return 2;
  }
  // Passing an error_code keeps these calls from throwing. The value itself is not looked at: a
  // home that could not be made shows up as the failed directory change that follows.
  std::error_code error;
  fs::create_directories(argv[1], error);
  if (!Change_directory(argv[1])) {
    std::fprintf(stderr, "demo_home: cannot change into %s\n", argv[1]);
    return 1;
  }
  // HOME may be given as a relative path, and after the change "demo" would mean demo/demo. The
  // paths below are therefore built from the directory now current, not from argv[1].
  const std::string home = Current_directory();
  // The name is relative, so this test depends on the directory change above. An existing
  // configuration is left untouched, which lets the program run again on a home whose settings the
  // user has changed.
  if (!fs::exists("zantrel.cnf")) {
    // The defaults come first, so that the two directories set after them stand when the record is
    // saved.
    Set_default_values();
    Config.DownloadDir = home + "/download";
    Config.UploadDir = home + "/upload";
    Save_config();
  }
  // Made on every run, also beside an existing configuration. The is_empty call below takes no
  // error_code and would throw if the download directory were missing.
  fs::create_directories(home + "/download", error);
  fs::create_directories(home + "/upload", error);
  // Whatever lies in either directory counts, not just packets. PACKET may not exist yet, so it is
  // tested before it is looked into. A second run finds the DEMO.QWK of the first and ends here
  // with 0, adding nothing.
  if (!fs::is_empty(home + "/download") || (fs::exists(home + "/PACKET") && !fs::is_empty(home + "/PACKET"))) return 0;

  // The loose files are gathered outside the download directory, so that only the finished archive
  // appears there.
  const std::string work = home + "/.demo-packet";
  fs::create_directories(work, error);
  Demo_packet().write(work);
  std::string zip = "cd " + Shell_quote(work) + " && zip -jq " + Shell_quote(home + "/download/DEMO.QWK") + " ./*";
  int status = std::system(zip.c_str());
  // The work directory goes whether or not zip succeeded, and a failed removal does not change the
  // exit code.
  fs::remove_all(work, error);
  // The raw status of system() does not fit an exit code, so anything but 0, such as a shell that
  // finds no zip command, becomes 1.
  return status == 0 ? 0 : 1;
}
