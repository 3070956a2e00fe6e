// A home the program cannot write (mounted read-only, or its rights taken
// away): opening a packet says which file or directory could not be
// written, instead of showing the files left in TEMP or calling the packet
// corrupted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t Nobody = 65534;

int Shell(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

TEST(ReadOnlyHome, OpeningAPacketNamesWhatCannotBeWritten) {
  const struct {
    const char* name;
    bool leftovers;  // an earlier run left a packet's files in TEMP
    std::string error;
  } cases[] = {
      {"files left in TEMP", true, "zantrel: delete /TEMP/000.ndx: Permission denied\n"},
      {"empty TEMP", false, "zantrel: unpack into /TEMP: Permission denied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Prepare_home(home.path());
    PacketBuilder packet;
    packet.bbs("My Own BBS", "MYBBS").conference(0, "Main").message({.Subject = "Hello"});
    ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
    if (c.leftovers) {
      std::string unzip = "unzip -qq " + Shell_quote(home.file("PACKET/MYBBS.000")) + " -d ";
      ASSERT_EQ(Shell(unzip + Shell_quote(home.file("TEMP"))), 0);
    }
    // Rights bind root only through another user.
    if (::geteuid() == 0) {
      ASSERT_EQ(Shell("chown -R 65534:65534 " + Shell_quote(home.path())), 0);
    }
    ASSERT_EQ(Shell("chmod -R a-w " + Shell_quote(home.path())), 0);

    ChildEnd end = Run_in_child(home.path(), [](HeadlessRun& run) {
      if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(99);
      run.keys().type("<Enter>");
    });
    Shell("chmod -R u+w " + Shell_quote(home.path()));
    std::string error = c.error;
    error.insert(error.find("/TEMP"), home.path());
    EXPECT_EQ(end.ExitCode, 1);
    EXPECT_EQ(end.Errors, error);
  }
}

namespace {

// The home's files become another user's where the test runs as root, for
// whom rights bind nothing.
void Own_home(const std::string& home) {
  if (::geteuid() == 0) {
    ASSERT_EQ(Shell("chown -R 65534:65534 " + Shell_quote(home)), 0);
  }
}

void Become_nobody() {
  if (::geteuid() == 0 && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(99);
}

// The screen as the child saw it, written where the child may write.
void Keep_screen(HeadlessRun& run, const std::string& path) {
  run.keys().call([&run, path] { Write_file(path, Screen_text(run.screen())); });
}

}  // namespace

TEST(ReadOnlyHome, DeletingAPacketThatCannotGoSaysWhyAndKeepsIt) {
  const struct {
    const char* name;
    const char* read_only;  // under the home
  } cases[] = {{"read-only home", "."}, {"read-only packet directory", "PACKET"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home, out;
    ::chmod(out.path().c_str(), 0777);
    Prepare_home(home.path());
    PacketBuilder packet;
    packet.bbs("My Own BBS", "MYBBS").conference(0, "Main").message({.Subject = "Hello"});
    ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
    {
      HeadlessRun run(home.path());
      run.keys().type("<Enter><A-x><Esc>");
      ASSERT_EQ(run.start(), 0);
    }
    const std::string record = Read_file(home.file("packinfo.dat"));
    Own_home(home.path());
    ASSERT_EQ(Shell("chmod -R a-w " + Shell_quote(home.file(c.read_only))), 0);

    ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
      Become_nobody();
      run.keys().type("<Del>y");
      Keep_screen(run, out.file("screen"));
      run.keys().type("x");
      Keep_screen(run, out.file("list"));
      run.keys().type("<Esc>");
    });
    Shell("chmod -R u+w " + Shell_quote(home.path()));
    EXPECT_EQ(end.ExitCode, 0) << end.Errors;
    std::string screen = Read_file(out.file("screen"));
    EXPECT_NE(screen.find("Cannot delete MYBBS.000: Permission denied"), std::string::npos) << screen;
    EXPECT_NE(Read_file(out.file("list")).find("My Own BBS"), std::string::npos);
    EXPECT_TRUE(fs::exists(home.file("PACKET/MYBBS.000")));
    EXPECT_TRUE(fs::exists(home.file("PACKET/BOOKMARK/MYBBS.000")));
    EXPECT_TRUE(Read_file(home.file("packinfo.dat")) == record);  // still read as far as it was
  }
}

// A download directory the program may not delete from: the packet is
// stored, the user is told the download stays, and a second import finds
// the copy it made instead of storing the packet twice.
TEST(ReadOnlyHome, ADownloadThatCannotBeDeletedIsSaidAndNotStoredTwice) {
  TempDir home, out;
  ::chmod(out.path().c_str(), 0777);
  Prepare_home(home.path());
  Write_file(home.file("download/MYBBS.QWK"), "PK packet");
  Own_home(home.path());
  ASSERT_EQ(Shell("chmod a-w " + Shell_quote(home.file("download"))), 0);

  ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
    Become_nobody();
    run.keys().type("dy");
    Keep_screen(run, out.file("screen"));
    run.keys().type("x<Esc>");
  });
  Shell("chmod u+w " + Shell_quote(home.file("download")));
  EXPECT_EQ(end.ExitCode, 0) << end.Errors;
  std::string screen = Read_file(out.file("screen"));
  EXPECT_NE(screen.find("Cannot delete it: Permission denied"), std::string::npos) << screen;
  EXPECT_EQ(Read_file(home.file("PACKET/MYBBS.000")), "PK packet");

  HeadlessRun run(home.path());
  run.keys().type("dy<Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_FALSE(fs::exists(home.file("download/MYBBS.QWK")));
  EXPECT_FALSE(fs::exists(home.file("PACKET/MYBBS.001")));
  EXPECT_EQ(Read_file(home.file("PACKET/MYBBS.000")), "PK packet");
}

// The BBS file of filters made read-only: deleting a filter says why the
// filter stays, and the dialog still lists it.
TEST(ReadOnlyHome, DeletingAFilterThatCannotGoSaysWhy) {
  TempDir home, out;
  ::chmod(out.path().c_str(), 0777);
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("My Own BBS", "MYBBS").conference(0, "Main").message({.From = "SYSOP", .Subject = "Hello"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
  {
    HeadlessRun run(home.path());
    run.keys().type("<Enter>i<Ins><Enter><Esc><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
  }
  const std::string filters = Read_file(home.file("MYBBS.inf"));
  ASSERT_EQ(filters.size(), 219u + 47u);
  Own_home(home.path());
  ASSERT_EQ(Shell("chmod a-w " + Shell_quote(home.file("MYBBS.inf"))), 0);

  ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
    Become_nobody();
    run.keys().type("<Enter>i<Del>");
    Keep_screen(run, out.file("said"));
    run.keys().type("x");
    Keep_screen(run, out.file("dialog"));
  });
  Shell("chmod u+w " + Shell_quote(home.file("MYBBS.inf")));
  EXPECT_EQ(end.Errors, "");
  std::string said = Read_file(out.file("said"));
  EXPECT_NE(said.find("Cannot delete the filter: Permission denied"), std::string::npos) << said;
  EXPECT_NE(Read_file(out.file("dialog")).find("Hello"), std::string::npos);
  EXPECT_TRUE(Read_file(home.file("MYBBS.inf")) == filters);
}

// A BBS file that cannot be made at the close: the user is told the
// settings were not saved, and the packet manager goes on instead of the
// program stopping.
TEST(ReadOnlyHome, ClosingAPacketWhoseSettingsCannotBeSavedSaysSoAndGoesOn) {
  TempDir home, out;
  ::chmod(out.path().c_str(), 0777);
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("My Own BBS", "MYBBS").conference(0, "Main").message({.Subject = "Hello"}).message({.Subject = "Again"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
  {
    HeadlessRun run(home.path());
    run.keys().type("<Enter><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
  }
  fs::remove(home.file("MYBBS.inf"));
  Own_home(home.path());
  ASSERT_EQ(Shell("chmod a-w " + Shell_quote(home.path())), 0);

  ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) {
    Become_nobody();
    run.keys().type("<Enter><Right><A-x>");
    Keep_screen(run, out.file("said"));
    run.keys().type("x");
    Keep_screen(run, out.file("list"));
    run.keys().type("<Esc>");
  });
  Shell("chmod u+w " + Shell_quote(home.path()));
  EXPECT_EQ(end.ExitCode, 0) << end.Errors;
  EXPECT_EQ(end.Errors, "");
  std::string said = Read_file(out.file("said"));
  EXPECT_NE(said.find("Cannot save the settings of MYBBS: Permission denied"), std::string::npos) << said;
  std::string list = Read_file(out.file("list"));
  EXPECT_NE(list.find("MYBBS    000"), std::string::npos) << list;
  EXPECT_NE(list.find("Select mail packet"), std::string::npos) << list;
  EXPECT_FALSE(fs::exists(home.file("MYBBS.inf")));
}
