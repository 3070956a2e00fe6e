// The "BBS/packet info" window: every line of it for one packet, and any
// key, F1 too, giving the reader back.
#include <gtest/gtest.h>

#include "qwk/archivers.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

// Columns 12 to 69 of a row, trailing blanks cut.
std::string Inside(const VideoMemory& s, int row) {
  std::string text;
  // Cells are turned into CP437 bytes one for one; cutting the blanks afterwards lets the expected
  // lines be written without padding.
  for (int c = 12; c <= 69; ++c) text += Cp437_byte(s.at(c, row).Char);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

PacketBuilder Twenty_conferences() {
  PacketBuilder p;
  // The date is given with the month first, 05-03-1999, while the window is expected to show the
  // day first, 03.05.1999.
  p.bbs("Night Owl BBS", "OWL").sysop("Ann Sysop").date("05-03-1999,14:05:00");
  for (int c = 0; c < 20; ++c) p.conference(c, "Area " + std::to_string(c));
  // One message is to JOHN SMITH, one is from him and one is neither, so the counts to and from
  // the user differ from the total of 3.
  p.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Hi"});
  p.message({.From = "JOHN SMITH", .To = "ALL", .Subject = "Hello"});
  p.message({.From = "ANN", .To = "ALL", .Subject = "Other"});
  return p;
}

}  // namespace

TEST(PacketInfo, ShowsThePacketAndItsBbs) {
  struct Case {
    uint8_t packer;
    const char* packer_line;
  };
  // Besides two known packers, 0 and 9 check that a number without a name gives "Unknown".
  const Case cases[] = {{1, "Packer type: Pkzip/pkunzip"}, {4, "Packer type: RAR"}, {0, "Packer type: Unknown"},
                        {9, "Packer type: Unknown"}};
  for (const Case& c : cases) {
    ReaderRun run(Twenty_conferences());
    // These globals are set after the ReaderRun is made and before start(), so the window must
    // show them as they stand.
    PacketArchiveType = c.packer;
    // The number does not fit in 16 bits, so a narrower counter would show another value.
    BbsRecord.BbsMessagesWritten = 70000;
    BbsRecord.BbsFixScand = 1;
    BbsFilters = {BbsFilter{1, {}}, BbsFilter{2, {}}};
    BbsFilters[0].Text = "x";
    BbsFilters[1].Text = "y =>";
    // The count is a field apart from the list and is set by hand to agree with its two entries.
    BbsRecord.BbsFilterCount = 2;
    Program.CurrentSigFile = "/Home/Ann/SIG.TXT";
    run.keys().snap("reader");
    run.keys().type("<Tab>bbs<Enter>");
    run.keys().snap("info");
    // F1 must close the window like another key, not open help; the next snapshot has to equal the
    // reader's screen.
    run.keys().type("<F1>");
    run.keys().snap("closed");
    run.start(1);
    const VideoMemory& s = run.snapshot("info");
    EXPECT_NE(Screen_row(s, 7).find(" BBS/packet info "), std::string::npos);
    const std::vector<std::string> expected = {
        "BBS name: Night Owl BBS",
        "Sysop: Ann Sysop",
        "Packet ID: OWL",
        "Date of packet: 03.05.1999,14:05:00",  // as the loader keeps it
        "Conferences: 20",
        "Messages: 3 (to you: 1, from you: 1)",
        "Messages written (BBS): 70000",
        "Replies written: 0",
        "Sigfile: /Home/Ann/SIG.TXT",  // as stored: a Linux name keeps its case
        c.packer_line,
        "Fix scands: on",
        "Strip net headers: off",
        "Number of filters: 2",
    };
    // The thirteen lines fill rows 9 to 21 in this order, so a line left out or added shifts the
    // rest and fails them too.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(Inside(s, 9 + static_cast<int>(i)), expected[i]) << "row " << 9 + i;
    EXPECT_EQ(Screen_text(run.snapshot("closed")), Screen_text(run.snapshot("reader")));
  }
}
