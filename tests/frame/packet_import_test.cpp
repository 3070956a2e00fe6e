// Packets in: the packet masks, the BASE.NNN names of stored packets, the
// import dialogue on the headless screen with the files it moves, and
// stored packets unpacked into TempDir by the real archivers.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "frame/packet_import.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/process.h"
#include "host/video.h"
#include "qwk/archivers.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

// The shell looks the program up on the PATH, and status 0 means it was found. The name goes into
// the command unquoted, so pass plain program names only.
bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The characters of a screen from column, row on, length cells long.
std::string Cells(const VideoMemory& screen, int column, int row, std::size_t length) {
  // Each cell is turned back into its one CP437 byte, so a result of length n covers exactly n
  // columns and frame glyphs can be compared as bytes such as 0xB3. The column comes before the
  // row here and in at().
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += Cp437_byte(screen.at(column + static_cast<int>(i), row).Char);
  return text;
}

// Being a set, the result does not depend on the order the file system lists names in. Hidden
// files and subdirectories are included, which lets a test see a leftover such as
// ".MYBBS.000.new". A directory that does not exist throws.
std::set<std::string> Names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

constexpr uint8_t Vertical = 0xB3;  // the window frame's side

// Runs every test from inside a fresh home directory, with the default configuration and a
// headless backend. Tests script the answers, call the import code directly, then compare the
// screen cells and the contents of the directories. Several tests also check that the code under
// test comes back to this directory.
struct PacketImport : ::testing::Test {
  TempDir home;
  TempDir scratch;  // where test archives are made
  // Taken when the fixture is constructed, so before SetUp changes directory; TearDown needs it to
  // get back.
  std::string before = fs::current_path();
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    Set_default_values();
    // Set after the defaults so that they cannot replace it. PacketDir and TempDir stay as the
    // defaults give them.
    Config.DownloadDir = home.file("DOWNLOAD");
    for (const std::string& dir : {Config.DownloadDir.str(), Config.PacketDir.str(), Config.TempDir.str()})
      fs::create_directories(dir);
    Set_screenmode(0);
    Reset_video();
  }
  // Runs before the members are destroyed: the process leaves home before TempDir goes, and the
  // global backend pointer is cleared before the backend it points to ends.
  void TearDown() override {
    ASSERT_EQ(::chdir(before.c_str()), 0);
    Set_backend(nullptr);
  }

  std::string download(const std::string& name) const { return Config.DownloadDir.str() + "/" + name; }
  std::string stored(const std::string& name) const { return Config.PacketDir.str() + "/" + name; }

  // The window the packet manager draws before it looks for downloads.
  void Manager_window() {
    // The frame takes columns 17 to 63 and rows 8 to 12, with text from column 19. The cell
    // positions in the tests below follow from these numbers: messages on rows 10 and 11, the
    // right side at column 63.
    Draw_window(17, 8, 63, 12, Config.WindowBg, Config.WindowFg, "");
    Write_at(19, 9, "Checking new files from download directory.");
  }

  // A packet of one BBS packed by the real archiver of the type as path.
  void Make_packet(const std::string& path, const std::string& bbs_id, uint8_t type) {
    // Built under scratch, not home, so that the sources never show up among the files a test
    // lists. They stay there afterwards, and a test can compare what was unpacked with them.
    std::string dir = scratch.file(bbs_id);
    fs::create_directories(dir);
    PacketBuilder().bbs("BBS " + bbs_id, bbs_id).message({.Text = "From " + bbs_id}).write(dir);
    // Type 2 packs with arj and any other value with zip, the same numbers the tests expect in
    // PacketArchiveType.
    std::string command = type == 2 ? "arj a -y packet.tmp control.dat messages.dat 000.ndx"
                                    : "zip -q packet.tmp control.dat messages.dat 000.ndx";
    // The cd happens in the shell that system() starts, so the test's own current directory does
    // not move.
    ASSERT_EQ(std::system(("cd " + Shell_quote(dir) + " && " + command + " >/dev/null 2>&1").c_str()), 0);
    // Renamed afterwards: the packers take some characters in names as wildcards.
    fs::rename(dir + "/packet.tmp", path);
  }
};

}  // namespace

TEST_F(PacketImport, MasksMatchCaseSensitivelyAndTheStarStopsEarly) {
  struct Case {
    std::vector<std::string> Masks;
    std::string Name;
    bool Matches;
  };
  const std::vector<Case> cases = {
      {{"*.QW?"}, "MYBBS.QWK", true},
      {{"*.QW?"}, "MYBBS.QW", true},  // the last mask character need not be used
      {{"*.QW?"}, "MYBBS.ZIP", false},
      {{"*.QW?"}, "A.B.QWK", false},  // the star stops at the first dot
      {{"*.QW?"}, "mybbs.qwk", false},
      {{"*.QW?"}, "MYBBS.QWKX", false},
      {{"*.QW?"}, "MYBBS", false},
      {{"*.QW?", "*.qw?"}, "mybbs.qwk", true},
      {{"", "", "*.qw?"}, "mybbs.qwk", true},  // empty masks are skipped
      {{"", ""}, "MYBBS.QWK", false},
      {{"*"}, "anything at all", true},
      {{"*?X"}, "A?X", true},  // "?" after "*" is a plain character
      {{"*?X"}, "ABX", false},
      {{"*.Q"}, "A.QWK", false},  // beyond the end of the mask nothing matches
      {{"MY?BS.QWK"}, "MYBBS.QWK", true},
      {{"MY?BS.QWK"}, "MYBS.QWK", false},
  };
  for (const Case& c : cases) {
    // All slots are cleared first; otherwise a default mask or one from the case before could
    // match and hide a wrong result.
    for (auto& mask : Config.PacketMasks) mask = "";
    for (std::size_t i = 0; i < c.Masks.size(); ++i) Config.PacketMasks[i] = c.Masks[i];
    EXPECT_EQ(Matches_packet_mask(c.Name), c.Matches) << c.Name << " against " << c.Masks.back();
  }
}

// The next number is one above the highest in use, not the first gap: with 000 and 007 present the
// new packet becomes 008. Only names with the same base and an all-digit extension count, so
// MYBBSX.005 and MYBBS.1A leave MYBBS at 000.
TEST_F(PacketImport, StoredNameTakesTheNextNumberOfItsBase) {
  struct Case {
    std::vector<std::string> Present;
    std::string Name;
    std::string Stored;
  };
  const std::vector<Case> cases = {
      {{}, "MYBBS.QWK", "MYBBS.000"},
      {{"MYBBS.000", "MYBBS.007"}, "MYBBS.QWK", "MYBBS.008"},
      {{"mybbs.003"}, "MYBBS.QWK", "MYBBS.004"},  // another case would be replaced
      {{"OTHER.005", "MYBBSX.005", "MY.005", "MYBBS.QWK", "MYBBS.1A"}, "MYBBS.QWK", "MYBBS.000"},
      {{"MYBBS.999"}, "MYBBS.QWK", "MYBBS.1000"},  // past 999 a fourth digit, never a reused name
      {{"MYBBS.999", "MYBBS.1000"}, "MYBBS.QWK", "MYBBS.1001"},
      {{"MYBBS.004"}, "MYBBS", "MYBBS.005"},  // no extension: the whole name is the base
      {{}, "MY.QW", "MY.000"},
      {{"A.B.002"}, "A.B.QWK", "A.B.003"},
      {{}, "my_bbs_2024.QWK", "my_bbs_2.000"},  // eight characters before the dot, as DOS had
  };
  for (const Case& c : cases) {
    // Each case needs an empty directory, since any stored packet left from the case before would
    // raise the number.
    fs::remove_all(Config.PacketDir.str());
    fs::create_directories(Config.PacketDir.str());
    for (const std::string& name : c.Present) Write_file(stored(name), "x");
    EXPECT_EQ(Next_packet_name(c.Name), c.Stored) << c.Name;
    EXPECT_EQ(Current_directory(), home.path());
  }
}

TEST_F(PacketImport, CountsOnlyVisiblePlainFiles) {
  std::string dir = home.file("count");
  fs::create_directories(dir + "/SUB.DIR");
  Write_file(dir + "/CONTROL.DAT", "c");
  Write_file(dir + "/README", "r");
  Write_file(dir + "/.hidden", "h");
  fs::create_symlink(dir + "/CONTROL.DAT", dir + "/LINK.DAT");
  // CONTROL.DAT and README make the two; the subdirectory, the dot file and the symbolic link are
  // left out, although the link leads to a plain file.
  EXPECT_EQ(Count_dir_files(dir), 2);
  EXPECT_EQ(Current_directory(), home.path());
}

TEST_F(PacketImport, AnswerDecidesWhetherTheDownloadIsStored) {
  struct Case {
    std::string Key;
    bool Stored;
  };
  // Only y in either case stores the packet. Enter counts as no, so a download is never taken in
  // by a mere confirmation.
  for (const Case& c : std::vector<Case>{{"y", true}, {"Y", true}, {"n", false}, {"<Esc>", false}, {"<Enter>", false}}) {
    for (const std::string& dir : {Config.DownloadDir.str(), Config.PacketDir.str()}) {
      fs::remove_all(dir);
      fs::create_directories(dir);
    }
    Write_file(download("MYBBS.QWK"), "PK packet!!");
    Write_file(stored("MYBBS.000"), "old");
    Write_file(stored("MYBBS.007"), "older");
    // A backend for each key, so that the snapshot and the script checked below belong to this
    // answer alone.
    HeadlessBackend keys;
    Set_backend(&keys);
    // Queued ahead of the key, so the picture shows the question still unanswered.
    keys.snap("asked");
    keys.type(c.Key);

    Manager_window();
    Check_downloads();

    const Snapshot* asked = keys.snapshot("asked");
    ASSERT_NE(asked, nullptr);
    // The 11 is the length of "PK packet!!" written above. The blanks after the text are part of
    // the check.
    EXPECT_EQ(Cells(asked->Screen, 19, 10, 37), "File: MYBBS.QWK Size: 11 bytes.      ");
    EXPECT_EQ(Cells(asked->Screen, 19, 11, 30), "Handle as a new packet (y/n)? ");
    EXPECT_EQ(asked->Screen.at(63, 10).Char, Cp437Glyphs[Vertical]);
    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(Current_directory(), home.path());
    EXPECT_EQ(File_is_regular(download("MYBBS.QWK")), !c.Stored) << c.Key;
    // 008 follows the 007 already stored. After a refusal the file does not exist, and Read_file
    // is expected to give an empty string for it.
    EXPECT_EQ(Read_file(stored("MYBBS.008")), c.Stored ? "PK packet!!" : "") << c.Key;
    // The two older packets must survive in both cases; a third name appears only after a yes.
    EXPECT_EQ(Names_in(Config.PacketDir.str()).size(), c.Stored ? 3u : 2u) << c.Key;
  }
}

TEST_F(PacketImport, EachMatchingDownloadIsOfferedInTurn) {
  // Each file holds its own name, so its size is the length of the name, 9 for ALPHA.QWK, and the
  // content later proves which download became which stored packet.
  for (const char* name : {"ALPHA.QWK", "BETA.qwk", "CASE.QWK", "MYBBS.Qwk", "case.qwk", "notes.txt"})
    Write_file(download(name), name);
  // Names in byte order; MYBBS.Qwk and notes.txt match no mask.
  const std::vector<std::string> offered = {"ALPHA.QWK", "BETA.qwk", "CASE.QWK", "case.qwk"};
  // One answer per offered name, in the same order: ALPHA.QWK is refused and stays, the other
  // three are stored.
  const std::string answers = "nyyy";
  for (std::size_t i = 0; i < offered.size(); ++i) {
    backend.snap(offered[i]);
    backend.type(std::string(1, answers[i]));
  }

  Manager_window();
  Check_downloads();

  for (const std::string& name : offered) {
    const Snapshot* shot = backend.snapshot(name);
    ASSERT_NE(shot, nullptr) << name;
    std::string line = "File: " + name + " Size: " + std::to_string(name.size()) + " bytes.      ";
    EXPECT_EQ(Cells(shot->Screen, 19, 10, line.size()), line);
  }
  EXPECT_TRUE(backend.script_done());
  // Storing CASE.QWK leaves case.qwk, a file of its own, to be offered; its
  // stored name does not replace CASE.000.
  EXPECT_EQ(Names_in(Config.DownloadDir.str()), (std::set<std::string>{"ALPHA.QWK", "MYBBS.Qwk", "notes.txt"}));
  // The base is compared without regard to case, so after CASE.000 the file case.qwk gets number
  // 001 while keeping its own spelling.
  EXPECT_EQ(Names_in(Config.PacketDir.str()), (std::set<std::string>{"BETA.000", "CASE.000", "case.001"}));
  EXPECT_EQ(Read_file(stored("CASE.000")), "CASE.QWK");
  EXPECT_EQ(Read_file(stored("case.001")), "case.qwk");
}

TEST_F(PacketImport, SecondPendingKeyCodeIsThrownAway) {
  Write_file(download("A.QWK"), "a");
  Write_file(download("B.QWK"), "b");
  // Both keys are waiting before the first question. The first y stores A.QWK, and the second must
  // be dropped instead of answering for B.QWK, a question the user has not seen. The n typed next
  // is then what B.QWK gets; were the second y kept, B.000 would appear and the script would not
  // be used up.
  backend.type("yy", /*ahead=*/true);
  backend.type("n");

  Manager_window();
  Check_downloads();

  EXPECT_TRUE(backend.script_done());
  EXPECT_EQ(Names_in(Config.PacketDir.str()), (std::set<std::string>{"A.000"}));
  EXPECT_TRUE(File_is_regular(download("B.QWK")));
}

TEST_F(PacketImport, NothingToOfferOrNoDirectoryIsSaid) {
  struct Case {
    bool DirectoryThere;
    std::string Text;
  };
  for (const Case& c : std::vector<Case>{{true, "No new mail."}, {false, "Directory not found!"}}) {
    fs::remove_all(Config.DownloadDir.str());
    // The files are there to show that a directory with content still counts as no new mail when
    // no name matches a mask: "MYBBS.Qwk" is neither "*.QW?" nor "*.qw?".
    if (c.DirectoryThere) {
      Write_file(download("MYBBS.Qwk"), "x");
      Write_file(download("notes.txt"), "x");
    }
    HeadlessBackend keys;
    Set_backend(&keys);
    keys.snap("said");
    // Any key will do here; the message waits for one before Check_downloads returns.
    keys.type("x");

    Manager_window();
    Check_downloads();

    const Snapshot* said = keys.snapshot("said");
    ASSERT_NE(said, nullptr);
    // One cell more than the text is read, so that a longer message ending differently would not
    // pass.
    EXPECT_EQ(Cells(said->Screen, 19, 10, c.Text.size() + 1), c.Text + " ") << c.Text;
    EXPECT_EQ(Cells(said->Screen, 19, 9, 12), "Checking new");
    EXPECT_TRUE(keys.script_done());
    EXPECT_EQ(Current_directory(), home.path());
    EXPECT_TRUE(Names_in(Config.PacketDir.str()).empty());
  }
}

TEST_F(PacketImport, FailedCopyLeavesTheDownloadAndSaysWhy) {
  Write_file(download("MYBBS.QWK"), "packet");
  // With the target directory gone the copy fails, which is the simplest way to get a real system
  // error.
  fs::remove_all(Config.PacketDir.str());
  backend.type("y");
  backend.snap("said");
  backend.type("x");

  Manager_window();
  Check_downloads();

  EXPECT_TRUE(backend.script_done());
  const Snapshot* said = backend.snapshot("said");
  ASSERT_NE(said, nullptr);
  // 45 cells from column 19 end at column 63: 42 of message, two blanks and the frame's side. The
  // message must therefore fit inside the window without damaging the frame.
  EXPECT_EQ(Cells(said->Screen, 19, 11, 45), "Cannot store it: No such file or directory  " "\xB3");
  EXPECT_EQ(Read_file(download("MYBBS.QWK")), "packet");
}

// Names a shell would split, quote or expand, in directories named so too.
TEST_F(PacketImport, OddNamesImportAndUnpack) {
  if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "needs zip and unzip";
  bool arj = Have("arj");
  if (!arj) std::cout << "arj is not installed: ZIP packets only\n";
  Config.PacketDir = home.file("Packets 'mine' $HOME;");
  Config.TempDir = home.file("Temp \"work\" `date`");
  fs::create_directories(Config.PacketDir.str());
  fs::create_directories(Config.TempDir.str());
  const std::vector<std::string> names = {
      "my bbs.QWK", "it's.QWK", "say \"hi\".QWK", "a;b$c.QWK", "$(touch PWNED).QWK", "`touch PWNED`.QWK",
      "\x84\x94\x86.QWK", "-x.QWK",
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With arj installed the odd entries become ARJ packets and the even ones ZIP, so the names
    // pass through both unpack commands.
    Make_packet(download(names[i]), "BBS" + std::to_string(i), arj && i % 2 == 1 ? 2 : 1);
    backend.type("y");
  }

  Manager_window();
  Check_downloads();

  EXPECT_TRUE(backend.script_done());
  EXPECT_TRUE(Names_in(Config.DownloadDir.str()).empty());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Drops the four characters of ".QWK" and keeps at most eight of the rest: "$(touch
    // PWNED).QWK" becomes "$(touch .000". No two names share a base, so each gets number 000.
    std::string name = names[i].substr(0, std::min<std::size_t>(names[i].size() - 4, 8)) + ".000";
    ASSERT_TRUE(File_is_regular(stored(name))) << name;
    ASSERT_EQ(Unpack_packet(name), UnpackResult::Unpacked) << name;
    EXPECT_EQ(PacketArchiveType, arj && i % 2 == 1 ? 2 : 1) << name;
    std::string built = scratch.file("BBS" + std::to_string(i));
    // An exact match, so files left from the packet unpacked just before would also fail it.
    EXPECT_EQ(Names_in(Config.TempDir.str()), (std::set<std::string>{"000.ndx", "control.dat", "messages.dat"}));
    EXPECT_EQ(Read_file(Config.TempDir.str() + "/control.dat"), Read_file(built + "/control.dat")) << name;
    EXPECT_EQ(Read_file(Config.TempDir.str() + "/messages.dat"), Read_file(built + "/messages.dat")) << name;
  }
  // A file of this name could only come from a shell that ran the touch inside one of the packet
  // names. Both home and the directory the tests were started from are searched.
  for (const auto& e : fs::recursive_directory_iterator(home.path()))
    EXPECT_NE(e.path().filename(), "PWNED") << e.path();
  EXPECT_FALSE(fs::exists(before + "/PWNED"));
}

TEST_F(PacketImport, UnpackingEmptiesTempDirAndNeedsFilesToComeOut) {
  bool zip = Have("zip") && Have("unzip");
  struct Case {
    std::string What;
    bool Archive;  // a real ZIP packet, else the bytes of a text
    std::string UnpackCommand;
    bool Unpacked;
    uint8_t Type;
  };
  // The type is found from the content before any unpacker runs: a missing archiver still reports
  // 1, while a text reports 0.
  const std::vector<Case> cases = {
      {"zip packet", true, "", true, 1},
      {"not an archive", false, "", false, 0},
      {"archiver missing", true, "no-such-unzipper", false, 1},
  };
  for (const Case& c : cases) {
    if (c.Archive && !zip) {
      std::cout << "skipped " << c.What << ": zip is not installed\n";
      continue;
    }
    // Brings back the normal unpack command, which an earlier case may have replaced.
    Set_default_values();
    if (!c.UnpackCommand.empty()) Config.ArchiverCommands[0] = c.UnpackCommand;
    fs::remove(stored("MYBBS.000"));
    if (c.Archive)
      Make_packet(stored("MYBBS.000"), "MYBBS", 1);
    else
      Write_file(stored("MYBBS.000"), "Just some text, no archive.");
    // Must vanish in every case, also when unpacking fails; otherwise the old packet's files could
    // be taken for the new one's.
    Write_file(Config.TempDir.str() + "/OLD.NDX", "from the packet read before");
    // No case expects 9, so a type that was never set shows up as a failure.
    PacketArchiveType = 9;
    Reset_video();

    EXPECT_EQ(Unpack_packet("MYBBS.000") == UnpackResult::Unpacked, c.Unpacked) << c.What;

    EXPECT_EQ(PacketArchiveType, c.Type) << c.What;
    std::set<std::string> expected;
    if (c.Unpacked) expected = {"000.ndx", "control.dat", "messages.dat"};
    EXPECT_EQ(Names_in(Config.TempDir.str()), expected) << c.What;
    EXPECT_EQ(Cells(Video, 30, 9, 21), "Unpacking MYBBS.000..");
    EXPECT_EQ(Video.at(25, 9).Char, Cp437Glyphs[Vertical]);
    EXPECT_EQ(Video.at(55, 9).Char, Cp437Glyphs[Vertical]);
    EXPECT_EQ(Current_directory(), home.path());
  }
}

namespace {

// A download made on 5 March 2023, to the nanosecond.
constexpr timespec PacketMade = {1678017600, 123456789};

// PacketMade is noon UTC, which keeps the local date on 5 March in time zones less than twelve
// hours away from it. Access and modification time are both set.
void Date_download(const std::string& path) {
  const timespec times[2] = {PacketMade, PacketMade};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string& path) {
  // Zeroed first, so a missing file gives time 0, which cannot equal PacketMade.
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mtim;
}

// A packet's bytes, large enough to be cut in the middle.
std::string Packet_bytes() {
  std::string bytes = "PK";
  // The text starts "PK0;7919;5831;" and is the same on every call. Its changing numbers make a
  // missing or repeated stretch show up in a comparison, which a run of one character would not.
  for (int i = 0; bytes.size() < 100000; ++i) bytes += std::to_string(i * 7919 % 10007) + ";";
  return bytes;
}

}  // namespace

// The list shows the day the BBS made the packet, not the day it came in.
TEST(PacketImportRun, TheStoredPacketKeepsItsDate) {
  TempDir home;
  Prepare_home(home.path());
  Write_file(home.file("download/MYBBS.QWK"), "PK packet");
  Date_download(home.file("download/MYBBS.QWK"));
  HeadlessRun run(home.path());
  // Here the whole program runs: d looks for downloads and y accepts the one it offers.
  run.keys().type("dy");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);

  // The 9 is the size of "PK packet" in bytes; day and month are shown without leading zeros.
  EXPECT_EQ(Screen_row(run.snapshot("list"), 8).substr(3, 31), "MYBBS    000  9        5.3.2023");
  timespec stored = Modified(home.file("PACKET/MYBBS.000"));
  EXPECT_EQ(stored.tv_sec, PacketMade.tv_sec);
  EXPECT_EQ(stored.tv_nsec, PacketMade.tv_nsec);
}

// The program is killed at each step that changes a file from the answer
// on; started again, it stores the packet once, whole and with its date,
// and leaves nothing half written.
TEST(PacketImportRun, AKillAtAnyStepOfStoringLeavesThePacketInOnePlace) {
  const std::string bytes = Packet_bytes();
  // Record whether some kill really fell into the two delicate moments: while the copy still had
  // its temporary name, and after the packet was stored but before the download was removed.
  bool half_copied = false, in_both_places = false;
  // No upper limit is needed: each round kills one step later, until the child finishes by itself
  // because there are no steps left.
  for (int step = 1;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    TempDir home;
    Prepare_home(home.path());
    Write_file(home.file("download/MYBBS.QWK"), bytes);
    Date_download(home.file("download/MYBBS.QWK"));
    const std::string answered = home.file("answered");

    ChildEnd end = Run_in_child_killed_at(
        home.path(),
        [&](HeadlessRun& run) {
          run.keys().type("d");
          // Runs between the two keys, when the question is already up. The file it creates marks
          // the point from which steps are counted, so start-up is not part of the count.
          run.keys().call([&] { Write_file(answered, ""); });
          run.keys().type("y<Esc>");
        },
        answered, step);
    if (!end.Killed) {
      EXPECT_EQ(end.ExitCode, 0);
      break;
    }
    std::set<std::string> packets = Names_in(home.file("PACKET"));
    half_copied = half_copied || packets.count(".MYBBS.000.new") > 0;
    in_both_places = in_both_places || (packets.count("MYBBS.000") > 0 && fs::exists(home.file("download/MYBBS.QWK")));

    HeadlessRun run(home.path());
    // Queued before any key, so it looks at the directory as start-up left it, before d could tidy
    // anything.
    run.keys().call([&] {
      EXPECT_EQ(Names_in(home.file("PACKET")).count(".MYBBS.000.new"), 0u);  // gone at start-up
    });
    // If the kill came after the download was removed, nothing is offered and the y merely
    // dismisses the message.
    run.keys().type("dy");
    run.keys().snap("list");
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);

    // A packet stored a second time would appear as MYBBS.001, so the exact set proves it was
    // stored once, even when the kill left it in both places.
    EXPECT_EQ(Names_in(home.file("PACKET")), (std::set<std::string>{"BOOKMARK", "MYBBS.000"}));
    // Compared inside EXPECT_TRUE so that a failure does not print both 100000-byte strings.
    EXPECT_TRUE(Read_file(home.file("PACKET/MYBBS.000")) == bytes);
    EXPECT_EQ(Modified(home.file("PACKET/MYBBS.000")).tv_nsec, PacketMade.tv_nsec);
    EXPECT_TRUE(Names_in(home.file("download")).empty());
    EXPECT_EQ(Screen_row(run.snapshot("list"), 8).substr(3, 12), "MYBBS    000");
    EXPECT_EQ(Screen_row(run.snapshot("list"), 9), "");
  }
  // Without these two the loop could pass while never having interrupted the copy or the removal.
  EXPECT_TRUE(half_copied);
  EXPECT_TRUE(in_both_places);
}
