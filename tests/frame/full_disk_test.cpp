// A disk that takes no more bytes while the program saves: the file being
// written keeps its old bytes whole, nothing is reported as done that was
// not, and replies stay where they were. The program runs in a child
// process whose writes stop at a size, as on a full disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "qwk/archivers.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

namespace {

PacketBuilder Forty_messages() {
  PacketBuilder p;
  p.bbs("My Own BBS", "MYBBS").user("JOHN SMITH");
  p.conference(0, "Main Board");
  for (int i = 0; i < 40; ++i) p.message({.From = "SYSOP", .To = "ALL", .Subject = "News " + std::to_string(i)});
  return p;
}

std::map<std::string, std::string> Contents(const TempDir& home, const std::vector<std::string>& names) {
  std::map<std::string, std::string> out;
  for (const std::string& name : names) out[name] = Read_file(home.file(name));
  return out;
}

}  // namespace

// Closing the packet and leaving the program write the bookmark file,
// packinfo.dat, the BBS file and zantrel.cnf in this order.
TEST(FullDisk, TheRecordBeingWrittenKeepsItsOldBytesAndTheProgramSaysWhy) {
  const std::vector<std::string> records = {"PACKET/BOOKMARK/MYBBS.000", "packinfo.dat", "MYBBS.inf", "zantrel.cnf"};
  const struct {
    long room;           // bytes the disk takes per file
    std::size_t failing; // index in records
    std::size_t stops;   // the record whose failure stops the program
  } cases[] = {{0, 0, 0}, {50, 1, 1}, {100, 2, 3}, {1000, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(records[c.failing]);
    TempDir home;
    Prepare_home(home.path());
    ASSERT_TRUE(Archive_packet(Forty_messages(), home.file("PACKET/MYBBS.000")));
    {
      HeadlessRun run(home.path());
      run.keys().type("<Enter><Enter><Enter><A-x><Esc>");
      ASSERT_EQ(run.start(), 0);
    }
    auto before = Contents(home, records);
    for (const auto& [name, bytes] : before) ASSERT_FALSE(bytes.empty()) << name;

    ChildEnd end = Run_in_child(
        home.path(),
        [&](HeadlessRun& run) {
          run.keys().type("<Enter><Enter><Enter><Enter><Enter>");
          run.keys().call([&] {
            // Every record changes in this session, so each is written.
            Config.HeaderBg ^= 1;
            BbsRecord.BbsMaxQuoteLength ^= 1;
            Limit_file_size(c.room);
          });
          // A BBS's settings that find no room are said and not saved,
          // and the program goes on to its own settings at the end.
          run.keys().type(c.stops != c.failing ? "<A-x><Esc><Esc>" : "<A-x><Esc>");
        });
    EXPECT_EQ(end.ExitCode, 1);
    EXPECT_EQ(end.Errors,
              "zantrel: write " + home.file(records[c.stops]) + ": File too large\n");
    auto after = Contents(home, records);
    EXPECT_EQ(after[records[c.failing]], before[records[c.failing]]);
    // The ones written before it are the new ones.
    if (c.failing > 0) {
      EXPECT_NE(after["PACKET/BOOKMARK/MYBBS.000"], before["PACKET/BOOKMARK/MYBBS.000"]);
    }
    for (const auto& entry : fs::directory_iterator(home.path()))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();  // no temporary left behind
  }
}

// The archiver still finds room for a large archive, but the copy into the
// upload or reply directory does not: the user is told, the old packet or
// set stays as it was, and so do the replies.
TEST(FullDisk, AnArchiveThatCannotBeCopiedIsReportedAndTheRepliesStay) {
  const struct {
    const char* name;
    const char* keys;  // after a reply is written
    std::string kept;  // the file that must keep its old bytes
    std::string made;  // a file that must not come into being
    const char* box;
  } cases[] = {
      {"reply packet", "<A-r>y", "upload/MYBBS.rep", "",
       "Failed to create reply pack! Restoring replies"},
      {"reply set", "<A-x>", "REPLY/backup/MYBBS.rpl", "REPLY/MYBBS.rpl",
       "Unexpected error: Failed to save replies. Files are left untouched."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Write_script(home.file("bin/edit"), "printf 'Kept answer\\n' >> \"$1\"\n");
    // An archive twice the room the program's own files get.
    Write_script(home.file("bin/pack"),
                 "ulimit -S -f unlimited\nzip -jq \"$1\" ./* && head -c 200000 /dev/zero >> \"$1\"\n");
    Prepare_home(home.path(), [&] {
      Config.EditorCommand = home.file("bin/edit");
      Config.ArchiverCommands[1] = home.file("bin/pack");
    });
    ASSERT_TRUE(Archive_packet(Forty_messages(), home.file("PACKET/MYBBS.000")));
    // The older reply packet a real one (no message in it), so that the
    // new one is built to take its place.
    if (c.kept.ends_with(".rep")) {
      Write_file(home.file("scratch/MYBBS.msg"), "MYBBS" + std::string(123, ' '));
      Output_of({"zip", "-jq", home.file(c.kept), home.file("scratch/MYBBS.msg")});
    } else {
      Write_file(home.file(c.kept), "old bytes");
    }
    const std::string kept = Read_file(home.file(c.kept));

    ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
      run.keys().type("<Enter>r<Enter>");
      run.keys().call([] { Limit_file_size(100000); });
      run.keys().type(c.keys);
      run.keys().call([&] { Write_file(home.file("screen"), Screen_text(run.screen())); });
    });
    EXPECT_FALSE(end.Killed);
    std::string screen = Read_file(home.file("screen"));
    EXPECT_NE(screen.find(c.box), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Reply pack created."), std::string::npos) << screen;
    EXPECT_TRUE(Read_file(home.file(c.kept)) == kept);
    if (!c.made.empty()) {
      EXPECT_FALSE(fs::exists(home.file(c.made)));
    }
    std::string text = Read_file(home.file("REPWORK/0.txt"));
    EXPECT_NE(text.find("Kept answer\n"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(home.file("REPWORK/0.hdr")));
    for (const char* dir : {"upload", "REPLY"})
      for (const auto& entry : fs::directory_iterator(home.file(dir)))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// A reply set that does not unpack whole (no room for it) is not taken in
// part, and it is still there for the next try once the packet is closed.
TEST(FullDisk, AReplySetThatDoesNotUnpackStaysForTheUser) {
  TempDir home;
  Write_script(home.file("bin/edit"), "head -c 20000 /dev/zero | tr '\\0' x >> \"$1\"\n");
  Prepare_home(home.path(), [&] { Config.EditorCommand = home.file("bin/edit"); });
  PacketBuilder packet;
  packet.bbs("My Own BBS", "MYBBS").user("JOHN SMITH").conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Hi", .Text = "Hello"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
  {
    HeadlessRun run(home.path());
    run.keys().type("<Enter>r<Enter><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
  }
  const std::string set = Read_file(home.file("REPLY/MYBBS.rpl"));
  ASSERT_FALSE(set.empty());

  const int64_t bound = UnpackMaxBytes;
  UnpackMaxBytes = 10000;  // the packet fits, the reply set does not
  HeadlessRun run(home.path());
  run.keys().type("<Enter>");
  run.keys().snap("open");
  run.keys().type("<Enter><A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  UnpackMaxBytes = bound;
  EXPECT_NE(Screen_text(run.snapshot("open")).find("Reply file corrupted! Check backup directory."), std::string::npos);
  EXPECT_TRUE(Read_file(home.file("REPLY/MYBBS.rpl")) == set);
  EXPECT_TRUE(fs::is_empty(home.file("REPWORK")));
}

// Storing a download and adding a filter say that the disk is full, and
// leave things as they were.
TEST(FullDisk, StoringADownloadOrAddingAFilterSaysThereIsNoRoom) {
  const struct {
    const char* name;
    const char* before;  // keys up to the step that needs the room
    long room;
    const char* after;
    std::string said;
    std::string kept;    // the file that keeps its bytes
  } cases[] = {
      {"download", "d", 50000, "y", "No room on the disk for the packet", "download/MYBBS.QWK"},
      {"filter", "<Enter>i<Ins>", 230, "<Enter>", "No room on the disk for the filter", "MYBBS.inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Prepare_home(home.path());
    if (std::string(c.name) == "download") {
      Write_file(home.file("download/MYBBS.QWK"), "PK" + std::string(100000, 'x'));
    } else {
      ASSERT_TRUE(Archive_packet(Forty_messages(), home.file("PACKET/MYBBS.000")));
      // The first opening writes the BBS file the filter goes to.
      HeadlessRun run(home.path());
      run.keys().type("<Enter><A-x><Esc>");
      ASSERT_EQ(run.start(), 0);
    }
    const std::string kept = Read_file(home.file(c.kept));

    Run_in_child(home.path(), [&](HeadlessRun& run) {
      run.keys().type(c.before);
      run.keys().call([&] { Limit_file_size(c.room); });
      run.keys().type(c.after);
      run.keys().call([&] {
        Lift_file_size_limit();
        Write_file(home.file("screen"), Screen_text(run.screen()));
      });
    });
    std::string screen = Read_file(home.file("screen"));
    EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
    EXPECT_TRUE(Read_file(home.file(c.kept)) == kept);
    for (const char* dir : {"", "PACKET"})
      for (const auto& entry : fs::directory_iterator(home.file(dir)))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// A session that changes no record writes none: with the disk taking no
// byte, opening the packet again at the same message and leaving ends well,
// and every record keeps its bytes.
TEST(FullDisk, RecordsThatDidNotChangeAreNotWritten) {
  const std::vector<std::string> records = {"PACKET/BOOKMARK/MYBBS.000", "packinfo.dat", "MYBBS.inf", "zantrel.cnf"};
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Forty_messages(), home.file("PACKET/MYBBS.000")));
  {
    HeadlessRun run(home.path());
    run.keys().type("<Enter><Enter><Enter><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
  }
  auto before = Contents(home, records);
  ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
    run.keys().type("<Enter>");
    run.keys().call([&] { Limit_file_size(0); });
    run.keys().type("<A-x><Esc>");
  });
  EXPECT_EQ(end.ExitCode, 0);
  EXPECT_EQ(end.Errors, "");
  EXPECT_EQ(Contents(home, records), before);
}
