// The DOS-like file layer on a real directory: names found whatever their
// case, DOS wildcard searches, and coming back to the current directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "host/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the disk through std::filesystem rather than the layer under test, so it shows the true
// spelling of names. The iterator's order is unspecified, hence the sort before lists are
// compared.
std::vector<std::string> Names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the order in which Find_files returned the entries, so the expected lists check the order
// too: byte order, with upper case before lower case.
std::vector<std::string> Found(const std::string& dir, const std::string& mask, FindKind kind = FindKind::Files) {
  std::vector<std::string> names;
  for (const DirEntry& e : Find_files(dir, mask, kind)) names.push_back(e.Name);
  return names;
}

// Resolves symbolic links, because the temporary directory may be reached through one while the
// current directory is reported by its real path. It throws when the path does not exist.
std::string Canonical(const std::string& path) { return fs::canonical(path).string(); }

}  // namespace

TEST(DosNames, UpperCaseFileFoundByLowerCaseName) {
  TempDir dir;
  Write_file(dir.file("CONTROL.DAT"), "BBS NAME\r\n");
  EXPECT_EQ(Resolve_path(dir.file("control.dat")), dir.file("CONTROL.DAT"));
  EXPECT_TRUE(File_is_regular(dir.file("control.dat")));
  // Eight characters of "BBS NAME" plus CR and LF make 10 bytes, so line ends are counted
  // untranslated.
  EXPECT_EQ(File_size(dir.file("Control.Dat")), 10);
  EXPECT_EQ(Read_whole_file(dir.file("control.dat")), "BBS NAME\r\n");
  ASSERT_TRUE(File_time(dir.file("control.dat")).has_value());
}

TEST(DosNames, DirectoryInAnotherCase) {
  TempDir dir;
  Write_file(dir.file("PACKET/Sub/001.NDX"), "index");
  EXPECT_EQ(Resolve_path(dir.file("packet/sub/001.ndx")), dir.file("PACKET/Sub/001.NDX"));
  EXPECT_EQ(Read_whole_file(dir.file("packet/SUB/001.ndx")), "index");
  EXPECT_TRUE(Directory_is_there(dir.file("packet/sub")));
  // A trailing slash survives the lookup; only the spelling of the directory changes.
  EXPECT_EQ(Resolve_path(dir.file("packet/")), dir.file("PACKET/"));
}

TEST(DosNames, CreatingANameThatExistsInAnotherCaseReplacesIt) {
  TempDir dir;
  // The old contents are longer than the new ones, so a write that failed to truncate would leave
  // a visible tail.
  Write_file(dir.file("WORK/MESSAGES.DAT"), "old contents, longer");
  ASSERT_TRUE(Write_whole_file(dir.file("work/messages.dat"), "new"));
  EXPECT_EQ(Names_in(dir.file("WORK")), std::vector<std::string>{"MESSAGES.DAT"});
  EXPECT_EQ(Read_file(dir.file("WORK/MESSAGES.DAT")), "new");
}

// Lookups remember directories; every change, through this layer or behind
// its back, in the same instant or later, is seen by the next lookup.
TEST(DosNames, LookupsSeeEveryChangeOfTheDirectory) {
  TempDir dir;
  Write_file(dir.file("MESSAGES.DAT"), "x");
  // The steps build on each other, so their order matters. After the third, Messages.Dat and
  // MESSAGES.dat exist side by side, and 'E' sorts before 'e', so MESSAGES.dat wins. Removing it
  // brings Messages.Dat back. Once that is renamed to OLD.DAT nothing matches, and the lookup
  // returns the name as asked, messages.dat. The last step creates the file from a child process,
  // which the layer cannot notice by itself.
  struct Step {
    std::function<void()> Change;
    std::string Found;
  } steps[] = {
      {[] {}, "MESSAGES.DAT"},
      {[&] { fs::rename(dir.file("MESSAGES.DAT"), dir.file("Messages.Dat")); }, "Messages.Dat"},
      {[&] { Write_file(dir.file("MESSAGES.dat"), "y"); }, "MESSAGES.dat"},  // the smaller name wins
      {[&] { fs::remove(dir.file("MESSAGES.dat")); }, "Messages.Dat"},
      {[&] { ASSERT_TRUE(Rename_file(dir.file("messages.dat"), dir.file("OLD.DAT"))); }, "messages.dat"},
      {[&] { Write_file(dir.file("MESSAGES.DAT"), "y"); }, "MESSAGES.DAT"},
      {[&] { ASSERT_TRUE(Delete_file(dir.file("messages.dat"))); }, "messages.dat"},
      {[&] { ASSERT_EQ(Run_command("echo z >" + Shell_quote(dir.file("MeSSAGES.DAT")), ChildMode::Quiet), 0); },
       "MeSSAGES.DAT"},
  };
  for (Step& step : steps) {
    step.Change();
    // Besides checking the step, this lookup gives the layer a chance to remember the directory
    // just before the next change, which is what makes a stale answer possible.
    EXPECT_EQ(Resolve_path(dir.file("messages.dat")), dir.file(step.Found));
  }
}

TEST(DosNames, NamesThatMatchNothingAreKept) {
  TempDir dir;
  fs::create_directory(dir.file("REP"));
  EXPECT_EQ(Resolve_path(dir.file("NoSuch/File.Txt")), dir.file("NoSuch/File.Txt"));
  // Each part is looked up in turn: rep becomes REP because it exists, while the unmatched last
  // part keeps the caller's spelling. A new file therefore lands in the existing directory under
  // the name given.
  EXPECT_EQ(Resolve_path(dir.file("rep/New.Msg")), dir.file("REP/New.Msg"));
  ASSERT_TRUE(Write_whole_file(dir.file("rep/New.Msg"), "x"));
  EXPECT_EQ(Names_in(dir.file("REP")), std::vector<std::string>{"New.Msg"});
  EXPECT_FALSE(File_is_regular(dir.file("rep/other.msg")));
}

TEST(DosNames, DeleteAndRenameIgnoreCaseButNeverDeleteADirectory) {
  TempDir dir;
  Write_file(dir.file("OLD.REP"), "r");
  fs::create_directory(dir.file("DIR"));
  EXPECT_TRUE(Rename_file(dir.file("old.rep"), dir.file("NEW.REP")));
  EXPECT_EQ(Names_in(dir.path()), (std::vector<std::string>{"DIR", "NEW.REP"}));
  EXPECT_TRUE(Delete_file(dir.file("new.rep")));
  // DIR is empty, so a plain C remove() would have deleted it. The layer must refuse directories
  // itself, and the listing at the end confirms that DIR is still there.
  EXPECT_FALSE(Delete_file(dir.file("dir")));
  EXPECT_FALSE(Delete_file(dir.file("missing")));
  EXPECT_EQ(Names_in(dir.path()), std::vector<std::string>{"DIR"});
}

TEST(DosMask, MatchesNameAndExtensionSeparately) {
  // A '?' at the end of a part may also match nothing, so "A?" takes A and AB but not ABC, and
  // "*.QW?" takes DEMO.QW. A name without a dot has an empty extension, which "*" accepts, so
  // README fits "*.*". A mask without a dot asks for an empty extension, so "A" rejects A.B.
  const struct {
    const char* Name;
    const char* Mask;
    bool Matches;
  } rows[] = {
      {"DEMO.QWK", "*.QW?", true}, {"demo.qwk", "*.QW?", true}, {"DEMO.QW", "*.QW?", true},
      {"DEMO.QWKK", "*.QW?", false}, {"DEMO.REP", "*.QW?", false}, {"README", "*.*", true},
      {"BASE", "BASE.*", true},    {"BASE.ID", "base.*", true},  {"BASEX.ID", "BASE.*", false},
      {"AB", "A?", true},          {"A", "A?", true},            {"ABC", "A?", false},
      {"A.B", "A", false},         {"A", "A.", true},            {"x.hdr", "*.HDR", true},
  };
  for (const auto& row : rows)
    EXPECT_EQ(Matches_dos_mask(row.Name, row.Mask), row.Matches) << row.Name << " vs " << row.Mask;
}

TEST(DosFind, WildcardSearches) {
  TempDir dir;
  // The set mixes cases, extensions that are too short or too long, and two names starting with a
  // dot, which no search below returns.
  for (const char* name : {"A.QWK", "b.qwk", "C.QW", "D.QWKX", "d.hdr", "E.HDR", "BASE", "BASE.ID", "base.hdr",
                           ".hidden.qwk", ".hdr"})
    Write_file(dir.file(name), "x");
  fs::create_directory(dir.file("SUB.QWK"));
  // Both links have names that fit "*.QW?", yet neither is expected in a result, not even when
  // directories are asked for.
  fs::create_symlink(dir.file("A.QWK"), dir.file("link.qwk"));
  fs::create_directory_symlink(dir.file("SUB.QWK"), dir.file("linkdir.qwk"));

  using V = std::vector<std::string>;
  EXPECT_EQ(Found(dir.path(), "*.QW?"), (V{"A.QWK", "C.QW", "b.qwk"}));
  EXPECT_EQ(Found(dir.path(), "*.hdr"), (V{"E.HDR", "base.hdr", "d.hdr"}));
  EXPECT_EQ(Found(dir.path(), "BASE.*"), (V{"BASE", "BASE.ID", "base.hdr"}));
  // The '?' matches nothing here, so the result equals that of "BASE.*".
  EXPECT_EQ(Found(dir.path(), "BASE?.*"), (V{"BASE", "BASE.ID", "base.hdr"}));
  EXPECT_EQ(Found(dir.path(), "*.*"),
            (V{"A.QWK", "BASE", "BASE.ID", "C.QW", "D.QWKX", "E.HDR", "b.qwk", "base.hdr", "d.hdr"}));
  EXPECT_EQ(Found(dir.path(), "*.QW?", FindKind::FilesAndDirectories), (V{"A.QWK", "C.QW", "SUB.QWK", "b.qwk"}));
  // A directory that does not exist gives an empty list, not an exception.
  EXPECT_EQ(Found(dir.file("nosuch"), "*.*"), V{});
}

TEST(DosFind, EntriesTellDirectorySizeAndReadOnly) {
  TempDir dir;
  Write_file(dir.file("READ.ME"), "12345");
  // This replaces the whole mode, leaving no write permission for anyone, which is what ReadOnly
  // has to report.
  fs::permissions(dir.file("READ.ME"), fs::perms::owner_read);
  fs::create_directory(dir.file("DIR"));
  auto found = Find_files(dir.path(), "*.*", FindKind::FilesAndDirectories);
  // An ASSERT, because the lines below index both entries and would read past the end of a shorter
  // list.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].Name, "DIR");
  EXPECT_TRUE(found[0].IsDirectory);
  EXPECT_EQ(found[1].Name, "READ.ME");
  EXPECT_FALSE(found[1].IsDirectory);
  EXPECT_TRUE(found[1].ReadOnly);
  EXPECT_EQ(found[1].Size, 5);
}

TEST(DosDirectories, DirGuardChangesBack) {
  TempDir dir;
  fs::create_directory(dir.file("Work"));
  std::string before = Current_directory();
  {
    // The guard takes the current directory when constructed and returns there when its block
    // ends, however many changes were made in between. The check after the block depends on that
    // scope.
    DirGuard guard;
    EXPECT_EQ(guard.saved(), before);
    ASSERT_TRUE(Change_directory(dir.file("work")));  // found in another case
    EXPECT_EQ(Current_directory(), Canonical(dir.file("Work")));
    ASSERT_TRUE(Change_directory(".."));
    EXPECT_EQ(Current_directory(), Canonical(dir.path()));
  }
  EXPECT_EQ(Current_directory(), before);
}

TEST(DosDirectories, ChangeAndMakeDirectory) {
  TempDir dir;
  // Declared after dir, so it is destroyed first and the process has left the temporary directory
  // before dir goes away.
  DirGuard back;
  ASSERT_TRUE(Change_directory(dir.path()));
  EXPECT_TRUE(Make_directory("REPLIES"));
  EXPECT_FALSE(Make_directory("replies"));  // already there in another case
  EXPECT_TRUE(Change_directory("replies"));
  EXPECT_EQ(Current_directory(), Canonical(dir.file("REPLIES")));
  EXPECT_FALSE(Change_directory(dir.file("nowhere")));
  EXPECT_FALSE(Change_directory(""));
  // Neither failed change, to a missing directory or to an empty name, may move the process.
  EXPECT_EQ(Current_directory(), Canonical(dir.file("REPLIES")));
}

TEST(DosFileHandle, ModesAndSize) {
  TempDir dir;
  std::string name = dir.file("REPLY.TXT");
  {
    // Each handle lives in its own block, so it is gone before the next one opens the same file.
    // Create makes the file, Append adds at its end, and ReadWrite must keep what is there.
    DosFile f(name, DosFile::Mode::Create);
    ASSERT_TRUE(f.is_open());
    EXPECT_TRUE(f.write("hello", 5));
    EXPECT_EQ(f.size(), 5);
  }
  {
    DosFile f(dir.file("reply.txt"), DosFile::Mode::Append);
    EXPECT_TRUE(f.write(" world", 6));
  }
  {
    DosFile f(dir.file("reply.txt"), DosFile::Mode::ReadWrite);
    ASSERT_TRUE(f.seek(0));
    // Overwrites only the first byte, turning "hello world" into "Jello world"; a mode that
    // truncated would leave just "J".
    EXPECT_TRUE(f.write("J", 1));
  }
  EXPECT_EQ(Read_file(name), "Jello world");
  // The system allows a directory to be opened for reading, so the handle has to reject it
  // explicitly.
  DosFile directory(dir.path(), DosFile::Mode::Read);
  EXPECT_FALSE(directory.is_open());
  DosFile missing(dir.file("missing"), DosFile::Mode::Read);
  EXPECT_FALSE(missing.is_open());
  char byte;
  // Reading from a handle that never opened yields zero bytes, the same as at the end of a file.
  EXPECT_EQ(missing.read(&byte, 1), 0u);
}
