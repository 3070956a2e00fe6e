// A packet whose door.id says the BBS writes names in mixed case: From and
// To show, list, save and go into replies as written, and still compare
// blind to case; without that line they are upper-cased.
#include <gtest/gtest.h>

#include <string>

#include "records/bbs_record.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

PacketBuilder Named(const std::string& door_id) {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main");
  p.message({.From = "John Smith", .To = "Jane Doe", .Subject = "Courses", .Text = "Hello Jane"});
  p.message({.From = "JOHN SMITH", .To = "Bob", .Subject = "Other", .Text = "Hello Bob"});
  if (!door_id.empty()) p.raw_file("DOOR.ID", door_id);
  return p;
}

}  // namespace

TEST(MixedCaseNames, AsWrittenOnlyWhenTheDoorIdSaysSo) {
  struct Case {
    const char* Name;
    std::string DoorId;
    std::string From, To;
  } cases[] = {
      {"Synchronet's line", "DOOR = Synchronet\r\nVERSION = 3.21a\r\nMIXEDCASE = YES\r\n", "John Smith", "Jane Doe"},
      {"any case, no blanks", "DOOR = X\nmixedcase=yes\n", "John Smith", "Jane Doe"},
      {"said no", "DOOR = X\r\nMIXEDCASE = NO\r\n", "JOHN SMITH", "JANE DOE"},
      {"no such line", "DOOR = X\r\nCONTROLNAME = SBBS\r\n", "JOHN SMITH", "JANE DOE"},
      {"no door.id", "", "JOHN SMITH", "JANE DOE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReaderRun run(Named(c.DoorId));
    Write_file(run.home() + "/ed.sh", "printf 'Typed\\n' >> \"$1\"\n");
    Config.EditorCommand = "sh ed.sh";
    run.keys().snap("message");
    run.keys().type("l");
    run.keys().snap("list");
    run.keys().type("<Esc>sout.txt<Enter>r<Enter>");
    run.start();
    const std::string people = c.From + " => " + c.To;
    const VideoMemory& message = run.snapshot("message");
    EXPECT_EQ(Screen_row(message, 3), " " + people);
    // The name of the packet's user finds the message to her whatever its case.
    EXPECT_EQ(Screen_row(message, 25), "There is 1 message addressed to you.");
    EXPECT_NE(Screen_text(run.snapshot("list")).find(people), std::string::npos) << Screen_text(run.snapshot("list"));
    EXPECT_NE(Read_file(run.home() + "/out.txt").find("\r\n" + people + "\r\n"), std::string::npos);
    // The reply goes to the sender as the reader showed him.
    std::string header = Read_file(run.home() + "/REPWORK/0.hdr");
    ASSERT_GE(header.size(), 46u);
    EXPECT_EQ(header.substr(21, 25), c.From + std::string(25 - c.From.size(), ' '));
  }
}
