// The CD player over the reader, on a simulated drive.
#include <gtest/gtest.h>

#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/simulated_cdrom.h"
#include "tools/cd_player.h"

namespace {

// Drives the CD player through scripted keys and checks what it draws, what it asks of the drive
// and what it leaves in the global Cd. A test first changes the simulated drive if it needs
// another disc, then queues keys and named snapshots; nothing is played until run.start(), and
// only afterwards are the snapshots and the drive's records compared. One plain message is enough
// of a packet, since the player is opened from the reader's command line with cdplay.
PacketBuilder One_message() {
  PacketBuilder p;
  p.conference(0, "Main").message({.Subject = "Music"});
  return p;
}

struct CdPlayerTest : ::testing::Test {
  SimulatedCdrom drive;
  void SetUp() override {
    // Cd is global and outlives a test, so the playing track or status of one test would otherwise
    // show up in the next.
    Cd = CdState{};
    Set_cdrom(&drive);
  }
  // The drive is a member of the fixture and dies with it, so the global pointer must be cleared
  // before that.
  void TearDown() override { Set_cdrom(nullptr); }
};

// The player window sits at rows DialogTop + 2 .. DialogTop + 9 (7 .. 14).
std::string Row(const VideoMemory& screen, int row) { return Screen_row(screen, row); }

// The characters from column 22 of a row, where the player writes its lines.
std::string Line(const VideoMemory& screen, int row, int length) {
  std::string text;
  for (int c = 22; c < 22 + length; ++c) text += Cp437_byte(screen.at(c, row).Char);
  return text;
}

bool Shows(const VideoMemory& screen, int row, const std::string& text) {
  return Row(screen, row).find(text) != std::string::npos;
}

}  // namespace

TEST_F(CdPlayerTest, ListsTheDiscAndPlaysFromTheChosenTrackToTheEnd) {
  ReaderRun run(One_message());
  run.keys().type("<Tab>cdplay<Enter>");
  run.keys().snap("player");
  run.keys().type("<Enter>");
  run.keys().snap("tracks");
  run.keys().type("<Enter>");  // track 1 is data: nothing happens
  // The list starts on track 1, so two steps down reach track 3, drawn on row 8 + 2 = 10.
  run.keys().type("<Down><Down>");
  run.keys().snap("track 3");
  run.keys().type("<Enter>");
  run.keys().snap("closed");
  // Opening the player a second time shows that playing goes on after its window has closed: the
  // status is then Playing.
  run.keys().type("<Tab>cdplay<Enter>");
  run.keys().snap("again");
  run.keys().type("<Esc>");
  run.start();

  const VideoMemory& player = run.snapshot("player");
  EXPECT_TRUE(Shows(player, 7, "CD-player"));
  EXPECT_EQ(Line(player, 8, 12), "Play track..");
  EXPECT_EQ(Line(player, 9, 12), "Stop playing");
  EXPECT_EQ(Line(player, 10, 15), "Open/Close door");
  // Tracks end one sector before the next begins; the last at the lead-out.
  EXPECT_EQ(Line(player, 12, 33), "Audio tracks: 4/5 - length: 11:59");
  EXPECT_EQ(Line(player, 13, 15), "Status: Stopped");
  // The low four bits of the attribute are the foreground colour; the highlight starts on the
  // first entry.
  EXPECT_EQ(player.at(22, 8).Attr & 0x0F, Config.WindowHighlight);

  const VideoMemory& tracks = run.snapshot("tracks");
  EXPECT_EQ(Line(tracks, 8, 19), "Track 1 (data)     ");
  // A CD has 75 sectors a second. Track 2 has 13500 - 1 = 13499 sectors, just under 180 seconds,
  // and the fraction is dropped: 02:59.
  EXPECT_EQ(Line(tracks, 9, 19), "Track 2 (02:59)    ");
  EXPECT_EQ(Line(tracks, 12, 15), "Track 5 (03:00)");
  EXPECT_EQ(Row(tracks, 13).find("Track"), std::string::npos);  // five lines, no more
  EXPECT_EQ(run.snapshot("track 3").at(22, 10).Attr & 0x0F, Config.WindowHighlight);

  // One play in all proves that Enter on the data track sent nothing to the drive.
  ASSERT_EQ(drive.Plays.size(), 1u);
  EXPECT_EQ(drive.Plays[0].Start, 20000u + 13500);  // the second audio track
  // The count runs to the lead-out, not to the end of track 3, so the tracks after it are played
  // too.
  EXPECT_EQ(drive.Plays[0].Count, drive.Disc.LeadOut - drive.Plays[0].Start);
  EXPECT_EQ(Cd.CdPlayingTrack, 3);
  EXPECT_FALSE(Shows(run.snapshot("closed"), 7, "CD-player"));
  EXPECT_EQ(Line(run.snapshot("again"), 13, 15), "Status: Playing");
}

TEST_F(CdPlayerTest, TheDoorOpensAndTheNewDiscIsReadWhenItCloses) {
  SimulatedDisc eight;
  // Each track is 4500 sectors, 60 seconds, from the next one's start.
  for (uint32_t t = 0; t < 8; ++t) eight.Tracks.push_back(CdromTrack{t * 4500, false});
  eight.LeadOut = 8 * 4500;
  // The disc waits here until the door closes; until then the drive still has its first one.
  drive.NextDiscs.push_back(eight);

  ReaderRun run(One_message());
  // The third entry works both ways: this Enter opens the door, and the next one, with the
  // highlight unmoved, closes it.
  run.keys().type("<Tab>cdplay<Enter><Down><Down><Enter>");
  run.keys().snap("open");
  run.keys().type("<Enter>");
  run.keys().snap("closed");
  run.keys().type("<Up><Up><Enter>");
  run.keys().snap("new tracks");
  run.keys().type("<Esc><Esc>");
  run.start();

  EXPECT_EQ(drive.Ejects, 1);
  EXPECT_EQ(Line(run.snapshot("open"), 13, 15), "Status: Ejected");
  EXPECT_EQ(drive.Closes, 1);
  // Seven tracks of 4499 sectors and a last one of 4500 make 35993, or 479 whole seconds: 07:59.
  // With no data track the count is a single number, not a pair such as 4/5.
  EXPECT_EQ(Line(run.snapshot("closed"), 12, 31), "Audio tracks: 8 - length: 07:59");
  EXPECT_EQ(Line(run.snapshot("closed"), 13, 15), "Status: Stopped");
  // Track 8 is on row 8 + 7 = 15, below the player's own last row, so the list may be taller than
  // the window it covers.
  EXPECT_TRUE(Shows(run.snapshot("new tracks"), 15, "Track 8 (01:00)"));
}

TEST_F(CdPlayerTest, ADataDiscIgnoresPlay) {
  drive.Disc = SimulatedDisc{{CdromTrack{0, true}}, 300000};
  ReaderRun run(One_message());
  // The second Enter is on Play track, which must do nothing when the disc has no audio track.
  run.keys().type("<Tab>cdplay<Enter><Enter>");
  run.keys().snap("after play");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& screen = run.snapshot("after play");
  EXPECT_EQ(Line(screen, 13, 15), "Status: Data CD");
  EXPECT_EQ(Line(screen, 9, 12), "Stop playing");  // no track list over it
  EXPECT_TRUE(drive.Plays.empty());
}

TEST_F(CdPlayerTest, WithoutADriveTheUserIsTold) {
  drive.Drives = 0;
  ReaderRun run(One_message());
  run.keys().type("<Tab>cdplay<Enter>");
  run.keys().snap("box");
  run.keys().type(" ");
  run.keys().snap("after");
  run.start();
  bool found = false;
  // The row of the box is not part of the test, so the whole screen is searched.
  for (int row = 1; row <= 25; ++row) found = found || Shows(run.snapshot("box"), row, "CD-ROM error (no MSCDEX)");
  EXPECT_TRUE(found);
  EXPECT_EQ(Cd.CdState, CdNoDrive);
  EXPECT_FALSE(Shows(run.snapshot("after"), 7, "CD-player"));
}

TEST_F(CdPlayerTest, ATableOfContentsRunningBackwardsGivesTracksOfNoLength) {
  // Track 2 starts at 9000 but track 3 at 4500, so a plain subtraction would give 4499 - 9000 =
  // -4501 sectors. Track 3 has 13500 - 4500 = 9000 sectors, 02:00, which is also the total.
  drive.Disc = SimulatedDisc{{CdromTrack{0, true}, CdromTrack{9000, false}, CdromTrack{4500, false}}, 13500};
  ReaderRun run(One_message());
  run.keys().type("<Tab>cdplay<Enter>");
  run.keys().snap("player");
  run.keys().type("<Enter>");
  run.keys().snap("tracks");
  run.keys().type("<Esc><Esc>");
  run.start();
  // Track 2 would end before it starts: no length; track 3 runs to the lead-out.
  EXPECT_EQ(Line(run.snapshot("player"), 12, 33), "Audio tracks: 2/3 - length: 02:00");
  EXPECT_EQ(Line(run.snapshot("tracks"), 9, 19), "Track 2 (00:00)    ");
}
