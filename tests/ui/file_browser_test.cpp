// The file browser and browsing from a text field with Alt-B, on real
// directories, read back from the screen cells and the answers.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"
#include "ui/file_browser.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace {

void Set_time(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  timeval times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// A directory holding subdirectories B and A and files Z.TXT and Y.TXT,
// under a home directory of its own; the test runs inside it.
struct BrowserFixture : ::testing::Test {
  TempDir root;
  std::string base = std::filesystem::canonical(root.path()).string();
  std::string work = base + "/work";
  EnvSetting home{"HOME", nullptr};
  DirGuard back;
  HeadlessBackend backend;

  void SetUp() override {
    ::setenv("HOME", (base + "/home").c_str(), 1);
    std::filesystem::create_directories(base + "/home");
    std::filesystem::create_directories(work + "/B");
    std::filesystem::create_directories(work + "/A");
    Write_file(work + "/Z.TXT", "z");
    Write_file(work + "/Y.TXT", std::string(1234, 'y'));
    Write_file(work + "/A/IN.TXT", "in a");
    Set_time(work + "/Y.TXT", 1999, 3, 5, 14, 5);
    ASSERT_TRUE(Change_directory(work));
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.WindowFg = 0;
    Config.WindowBg = 3;
    Config.WindowHighlight = 15;
    Config.ProgramDir = work;
    Set_screenmode(0);
    Program.InputBrowseEnabled = 1;
  }
  void TearDown() override {
    Set_backend(nullptr);
    Program.InputBrowseEnabled = 0;
  }

  std::string Browse(const std::string& keys) {
    EXPECT_TRUE(backend.type(keys)) << keys;
    return File_browser(20, 5, 0, 3, 15, 3, 17, "");
  }
  // The 41 cells of browser row i (0-based).
  std::string Row(const VideoMemory& s, int i) {
    std::string bytes;
    for (int c = 20; c < 61; ++c) bytes += Cp437_byte(s.at(c, 5 + i).Char);
    return bytes;
  }
};

std::string Pad(const std::string& text, std::size_t n) { return text + std::string(n - text.size(), ' '); }

}  // namespace

TEST_F(BrowserFixture, ListsPlacesThenDirectoriesThenFilesEachByName) {
  backend.snap("list");
  Browse("<Esc>");
  const VideoMemory& s = backend.snapshot("list")->Screen;
  const std::string dir = std::string(12, ' ') + "<dir>" + std::string(19, ' ');
  EXPECT_EQ(Row(s, 0), Pad("~/", 5) + dir);
  EXPECT_EQ(Row(s, 1), Pad("/", 5) + dir);
  EXPECT_EQ(Row(s, 2), Pad("..", 5) + dir);
  EXPECT_EQ(Row(s, 3), Pad("A", 5) + dir);
  EXPECT_EQ(Row(s, 4), Pad("B", 5) + dir);
  // The size ends in position 22, the date starts at 25, the time at 37.
  EXPECT_EQ(Row(s, 5), "Y.TXT             1234  05.03.1999  14:05");
  EXPECT_EQ(Row(s, 6).substr(0, 22), "Z.TXT                1");
  EXPECT_EQ(Row(s, 7), std::string(41, ' '));
  EXPECT_EQ(s.at(20, 5).Attr, 0x3F);  // the highlight on the first entry
  EXPECT_EQ(s.at(60, 5).Attr, 0x3F);
  EXPECT_EQ(s.at(20, 6).Attr, 0x30);
  EXPECT_EQ(s.at(20, 21).Attr, 0x30);  // all 17 rows are drawn
}

TEST_F(BrowserFixture, EnterAnswersTheHighlightedName) {
  struct Case {
    const char* keys;
    std::string answer;
  };
  const Case cases[] = {
      {"<Enter>", base + "/home/"}, {"<Down><Enter>", "/"},       {"<Down><Down><Enter>", "../"},
      {"<Down><Down><Down><Enter>", "A/"},                      {"<End><Up><Enter>", "Y.TXT"},
      {"<End><Enter>", "Z.TXT"},   {"<Down><Esc>", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Browse(c.keys), c.answer) << c.keys;
}

TEST_F(BrowserFixture, NoParentAtTheRootAndAMaskThatMatchesNothingListsNothing) {
  EXPECT_EQ(File_browser(20, 5, 0, 3, 15, 3, 17, "*.xyz"), "");
  EXPECT_TRUE(backend.script_done());
  ASSERT_TRUE(Change_directory("/"));
  std::vector<BrowserEntry> entries = Browser_entries("*.*", true);
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[1].Name, "/");
  for (std::size_t i = 2; i < entries.size(); ++i) EXPECT_NE(entries[i].Name, "..");
}

// Alt-B in a text field: directories are walked until a file is chosen.
TEST_F(BrowserFixture, TextFieldBrowsesToAFile) {
  struct Case {
    const char* keys;
    std::string answer;
    std::string directory_after;
  };
  const Case cases[] = {
      {"<A-b><End><Enter>", "Z.TXT", "/work"},                         // in the program directory: bare name
      {"<A-b><Down><Down><Down><Enter><End><Enter>", base + "/work/A/IN.TXT", "/work/A"},
      {"<A-b><Down><Down><Enter><Esc>", "start", ""},                  // Esc keeps the text, stays where it went
      {"<A-b><Down><Enter><Esc>", "start", "/"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Change_directory(work));
    ASSERT_TRUE(backend.type(c.keys));
    EXPECT_EQ(Text_field(7, 10, 67, "start"), c.answer) << c.keys;
    EXPECT_EQ(Current_directory(), c.directory_after == "/" ? "/" : base + c.directory_after) << c.keys;
  }
}

TEST_F(BrowserFixture, AltBWithoutBrowsingDoesNothing) {
  Program.InputBrowseEnabled = 0;
  ASSERT_TRUE(backend.type("<A-b>c<Enter>"));
  EXPECT_EQ(Text_field(7, 10, 67, "ab"), "abc");
}

// Names in letters the code page lacks, or in no UTF-8 at all, still show
// as many characters as they have.
TEST_F(BrowserFixture, EveryNameShowsAllItsCharacters) {
  Write_file(work + "/\xE6\x97\xA5\xE6\x9C\xAC.txt", "utf-8 letters CP437 lacks");
  Write_file(work + "/caf\xE9.txt", "a Latin-1 name");
  backend.snap("list");
  Browse("<Esc>");
  const VideoMemory& s = backend.snapshot("list")->Screen;
  EXPECT_EQ(Row(s, 7).substr(0, 8), "caf\xE9.txt");
  EXPECT_EQ(Row(s, 8).substr(0, 6), "??.txt");
}

// A directory of more names than 16 bits can count: End shows the last
// names, Home the places again, and Enter answers the last name.
TEST_F(BrowserFixture, EndAndHomeInADirectoryOfFortyThousandNames) {
  const std::string many = work + "/many";
  std::filesystem::create_directory(many);
  for (int n = 0; n < 40000; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/f%05d", n);
    std::FILE* f = std::fopen((many + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ASSERT_TRUE(Change_directory(many));
  backend.type("<End>");
  backend.snap("end");
  backend.type("<Home>");
  backend.snap("home");
  EXPECT_EQ(Browse("<End><Enter>"), "f39999");
  // Entries: "~/", "/", "..", then the files; the last 17 are f39983..f39999.
  const VideoMemory& end = backend.snapshot("end")->Screen;
  for (int i = 0; i < 17; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d", 39983 + i);
    EXPECT_EQ(Row(end, i).substr(0, 22), Pad(name, 21) + "0") << i;
    EXPECT_EQ(end.at(20, 5 + i).Attr, i == 16 ? 0x3F : 0x30) << i;
  }
  const VideoMemory& home = backend.snapshot("home")->Screen;
  EXPECT_EQ(Row(home, 0).substr(0, 5), "~/   ");
  EXPECT_EQ(home.at(20, 5).Attr, 0x3F);
  EXPECT_EQ(Row(home, 3).substr(0, 6), "f00000");
}

// Links in the user's directories are listed as what they point to: a
// link to a directory among the directories, a link to a file with the
// file's size and date; a link to nothing is not listed.
TEST_F(BrowserFixture, LinksAreListedAsWhatTheyPointTo) {
  Write_file(base + "/home/H.TXT", "in home");
  std::filesystem::create_directory_symlink(base + "/home", work + "/LDIR");
  std::filesystem::create_symlink(work + "/Y.TXT", work + "/LFILE");
  std::filesystem::create_symlink(base + "/nothing", work + "/GONE");
  backend.snap("list");
  Browse("<Esc>");
  const VideoMemory& s = backend.snapshot("list")->Screen;
  const std::string dir = std::string(12, ' ') + "<dir>" + std::string(19, ' ');
  EXPECT_EQ(Row(s, 3), Pad("A", 5) + dir);
  EXPECT_EQ(Row(s, 4), Pad("B", 5) + dir);
  EXPECT_EQ(Row(s, 5), Pad("LDIR", 5) + dir);
  EXPECT_EQ(Row(s, 6), "LFILE             1234  05.03.1999  14:05");
  EXPECT_EQ(Row(s, 7).substr(0, 5), "Y.TXT");
  EXPECT_EQ(Row(s, 8).substr(0, 5), "Z.TXT");
  EXPECT_EQ(Row(s, 9), std::string(41, ' '));

  // Through the text field: into the linked directory and to its file.
  ASSERT_TRUE(backend.type("<A-b><Down><Down><Down><Down><Down><Enter><End><Enter>"));
  EXPECT_EQ(Text_field(7, 10, 67, "start"), base + "/home/H.TXT");

  // On Debian /bin, /lib and /sbin are links into /usr: they are directories.
  ASSERT_TRUE(Change_directory("/"));
  std::vector<BrowserEntry> root = Browser_entries("*.*", true);
  for (const char* name : {"bin", "lib", "sbin"}) {
    if (!std::filesystem::is_directory(std::string("/") + name)) continue;
    auto it = std::find_if(root.begin(), root.end(), [&](const BrowserEntry& e) { return e.Name == name; });
    ASSERT_NE(it, root.end()) << name;
    EXPECT_TRUE(it->IsDirectory) << name;
  }
}

// Sizes of nine digits and more take the size column's seven characters
// in units of 1024, so a name of 14 characters stays whole before them.
TEST_F(BrowserFixture, LargeSizesLeaveTheNameWhole) {
  const std::string big = work + "/big";
  std::filesystem::create_directory(big);
  struct Case {
    const char* name;
    std::uintmax_t size;
    const char* shown;  // positions 1 to 22 of the row
  };
  const Case cases[] = {
      {"a-99999999.txt", 99999999, "a-99999999.txt99999999"},
      {"b-123456789.xy", 123456789, "b-123456789.xy 120564K"},
      {"c-one-GiB.data", 1073741824, "c-one-GiB.data   1024M"},
  };
  for (const Case& c : cases) {
    Write_file(big + "/" + c.name, "");
    std::filesystem::resize_file(big + "/" + c.name, c.size);  // sparse
  }
  ASSERT_TRUE(Change_directory(big));
  backend.snap("list");
  Browse("<Esc>");
  const VideoMemory& s = backend.snapshot("list")->Screen;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Row(s, 3 + i).substr(0, 22), cases[i].shown) << cases[i].name;

  struct Shown {
    int64_t size;
    const char* text;
  };
  const Shown sizes[] = {
      {100000000, "  97657K"},   {999999999, " 976563K"},  {1024000000, "    977M"},
      {int64_t{1} << 40, "   1024G"}, {INT64_MAX, "   8192P"},
  };
  for (const Shown& z : sizes) {
    BrowserEntry entry{"x", "abcdefghijklm~", false, z.size, 0};
    EXPECT_EQ(Browser_row(entry).substr(14, 8), z.text) << z.size;
  }
}
