// Archive formats and the archiver programs, with Debian's real archivers:
// formats known by their first bytes, the default commands packing and
// unpacking, and nothing of a stranger's archive escaping the destination or
// staying there as anything but a plain file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/process.h"
#include "qwk/archivers.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

// The ZIP unpacker as a command line, beside the built-in one.
const std::string ExternalUnzip = "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'";

bool Have(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs shell text in dir; true when it exited with 0.
bool Shell_in(const std::string& dir, const std::string& text) {
  return std::system(("cd " + Shell_quote(dir) + " && (" + text + ") >/dev/null 2>&1").c_str()) == 0;
}

// Every entry below dir, by path relative to it, with what it is.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    fs::file_status st = fs::symlink_status(e.path());
    std::string kind = fs::is_symlink(st) ? "link" : fs::is_directory(st) ? "dir" : fs::is_regular_file(st) ? "file" : "other";
    entries[fs::relative(e.path(), dir).string()] = kind;
  }
  return entries;
}

std::string Repeated(const std::string& piece, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += piece;
  return all;
}

struct Archivers : ::testing::Test {
  TempDir home;
  std::string before = fs::current_path();
  HeadlessBackend backend;
  std::string dest, work;

  void SetUp() override {
    Set_backend(&backend);
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    Set_default_values();
    dest = home.file("dest");
    work = home.file("work");
    fs::create_directories(dest);
    fs::create_directories(work);
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(before.c_str()), 0);
    Set_backend(nullptr);
  }
};

}  // namespace

TEST_F(Archivers, KnowsTheFormatByItsFirstBytes) {
  struct Case {
    std::string Name;
    std::string Tool;  // needed to make the file; empty: made by hand
    std::string Make;  // shell text run in work, making Name
    uint8_t Type;
  };
  Write_file(work + "/in.txt", std::string(4000, 'x') + "varied text to make the packer compress it");
  const std::vector<Case> cases = {
      {"real.zip", "zip", "zip -q real.zip in.txt", 1},
      {"real.arj", "arj", "arj a -y real.arj in.txt", 2},
      {"real.lzh", "jlha", "jlha aq real.lzh in.txt", 3},
      {"hand.lzh", "", "printf 'xx-lh5-rest' > hand.lzh", 3},
      {"hand.rar", "", "printf 'Rar!\\032\\007\\000' > hand.rar", 4},
      {"pk.bin", "", "printf PK > pk.bin", 1},
      {"arj.bin", "", "printf '\\140\\352' > arj.bin", 2},
      {"one.bin", "", "printf P > one.bin", 0},
      {"empty.bin", "", ": > empty.bin", 0},
      {"short.lzh", "", "printf 'xx-lh5' > short.lzh", 0},
      {"stored first member", "", "printf 'xx-lh0-rest' > 'stored first member'", 3},
      {"lh7.lzh", "", "printf 'xx-lh7-rest' > lh7.lzh", 3},
      {"lhd.lzh", "", "printf 'xx-lhd-rest' > lhd.lzh", 3},
      {"lzs.lzh", "", "printf 'xx-lzs-rest' > lzs.lzh", 3},
      {"lh9.lzh", "", "printf 'xx-lh9-rest' > lh9.lzh", 0},
      {"lhx.lzh", "", "printf 'xx-lhx-rest' > lhx.lzh", 0},
      {"text.txt", "", "printf 'Hello' > text.txt", 0},
      {"fifo", "", "mkfifo fifo", 0},  // must not wait for a writer
  };
  for (const Case& c : cases) {
    if (!c.Tool.empty() && !Have(c.Tool)) {
      std::cout << "skipped " << c.Name << ": " << c.Tool << " is not installed\n";
      continue;
    }
    ASSERT_TRUE(Shell_in(work, c.Make)) << c.Name;
    EXPECT_EQ(Detect_archive_type(work + "/" + c.Name), c.Type) << c.Name;
  }
  EXPECT_EQ(Detect_archive_type(work + "/missing.zip"), 0);
  EXPECT_EQ(Detect_archive_type(work), 0);
}

TEST_F(Archivers, DefaultCommandsPackAndUnpack) {
  struct Case {
    uint8_t Type;
    std::vector<std::string> Tools;  // all needed for packing and unpacking
    std::string Archive;
  };
  const std::vector<Case> cases = {
      {1, {"zip", "unzip"}, "set.zip"},
      {2, {"arj"}, "set.arj"},
      {3, {"jlha", "lhasa"}, "set.lzh"},
  };
  const std::map<std::string, std::string> files = {
      {"control.dat", "Test BBS\r\nline 2\r\n"},
      {"messages.dat", std::string(256, 'm') + std::string("\x00\xff\xe3 binary", 10)},
      // Big enough for the packer to compress it; a small one is stored (-lh0-).
      {"000.ndx", Repeated(std::string("\x01\x00\x00\x82\x00", 5), 200)},
  };
  for (const Case& c : cases) {
    bool missing = false;
    for (const std::string& tool : c.Tools) missing = missing || !Have(tool);
    if (missing) {
      std::cout << "skipped type " << int(c.Type) << ": needs " << c.Tools.front() << "\n";
      continue;
    }
    std::string pack = home.file("pack" + std::to_string(c.Type));
    std::string out = home.file("out" + std::to_string(c.Type));
    fs::create_directories(pack);
    fs::create_directories(out);
    for (const auto& [name, bytes] : files) Write_file(pack + "/" + name, bytes);

    ASSERT_EQ(::chdir(pack.c_str()), 0);
    Run_packer(c.Archive, c.Type);
    ASSERT_TRUE(File_is_regular(c.Archive)) << c.Archive;
    EXPECT_EQ(Detect_archive_type(c.Archive), c.Type);
    ASSERT_EQ(::chdir(home.path().c_str()), 0);

    Run_unpacker(pack + "/" + c.Archive, out, work, c.Type);
    EXPECT_EQ(Current_directory(), home.path());
    std::map<std::string, std::string> unpacked;
    for (const auto& e : fs::directory_iterator(out)) unpacked[e.path().filename()] = Read_file(e.path());
    EXPECT_EQ(unpacked, files) << c.Archive;
  }
}

// The archive of a stranger, made by Python so that it can hold what no
// packer would write: climbing names, absolute names, a link.
TEST_F(Archivers, ZipFromAStrangerWritesOnlyPlainFilesIntoTheDestination) {
  if (!Have("unzip") || !Have("python3")) GTEST_SKIP() << "needs unzip and python3";
  fs::create_directories(home.file("outside"));
  Write_file(home.file("outside/secret"), "private key");
  std::string archive = work + "/evil.zip";
  std::string script =
      "import sys, zipfile, stat\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "z.writestr('../evil', 'climbed')\n"
      "z.writestr('../../evil2', 'climbed twice')\n"
      "z.writestr('sub/dir/x', 'deep')\n"
      "z.writestr(sys.argv[2] + '/outside/abs', 'absolute')\n"
      "link = zipfile.ZipInfo('MESSAGES.DAT')\n"
      "link.create_system = 3\n"
      "link.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
      "z.writestr(link, sys.argv[2] + '/outside/secret')\n"
      "z.close()\n";
  Write_file(work + "/make.py", script);
  ASSERT_TRUE(Shell_in(work, "python3 make.py " + Shell_quote(archive) + " " + Shell_quote(home.path())));

  for (const std::string& command : {std::string("internal"), ExternalUnzip}) {
    SCOPED_TRACE(command);
    Config.ArchiverCommands[0] = command;
    fs::remove_all(dest);
    fs::create_directories(dest);

    Run_unpacker(archive, dest, work, Detect_archive_type(archive));

    const std::map<std::string, std::string> expected = {
        {"evil", "file"}, {"evil2", "file"}, {"x", "file"}, {"abs", "file"}};
    EXPECT_EQ(Tree(dest), expected);
    EXPECT_EQ(Read_file(dest + "/x"), "deep");
    // Nothing new beside the destination or in the directory that was aimed at.
    const std::map<std::string, std::string> outside = {{"secret", "file"}};
    EXPECT_EQ(Tree(home.file("outside")), outside);
    EXPECT_EQ(Read_file(home.file("outside/secret")), "private key");
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.file("evil"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(home.file("sub"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(home.path()).parent_path() / "evil2")));
  }
}

TEST_F(Archivers, StoredLinkIsRemovedNotFollowed) {
  if (!Have("zip") || !Have("unzip")) GTEST_SKIP() << "needs zip and unzip";
  Write_file(home.file("secret"), "private key");
  Write_file(work + "/CONTROL.DAT", "Test BBS\r\n");
  ASSERT_EQ(::symlink(home.file("secret").c_str(), (work + "/MESSAGES.DAT").c_str()), 0);
  ASSERT_TRUE(Shell_in(work, "zip -yq links.zip CONTROL.DAT MESSAGES.DAT"));

  for (const std::string& command : {std::string("internal"), ExternalUnzip}) {
    SCOPED_TRACE(command);
    Config.ArchiverCommands[0] = command;
    fs::remove_all(dest);
    fs::create_directories(dest);
    // A link already lying in the destination under the member's name, in another case.
    ASSERT_EQ(::symlink(home.file("secret").c_str(), (dest + "/control.dat").c_str()), 0);

    Run_unpacker(work + "/links.zip", dest, work, 1);

    EXPECT_EQ(Read_file(home.file("secret")), "private key");
    std::map<std::string, std::string> tree = Tree(dest);
    EXPECT_EQ(tree.count("MESSAGES.DAT"), 0u);
    for (const auto& [name, kind] : tree) EXPECT_EQ(kind, "file") << name;
  }
}

// The built-in unpacker finds a name already in the destination whatever its
// case, as every lookup of the program does, and writes over it.
TEST_F(Archivers, BuiltInUnpackerMatchesNamesWithoutRegardToCase) {
  if (!Have("zip")) GTEST_SKIP() << "needs zip";
  Write_file(work + "/MESSAGES.DAT", "new messages");
  Write_file(work + "/control.dat", "first");
  Write_file(work + "/sub/CONTROL.DAT", "second");
  ASSERT_TRUE(Shell_in(work, "zip -q both.zip MESSAGES.DAT control.dat sub/CONTROL.DAT"));
  Write_file(dest + "/messages.dat", "old messages");
  Config.ArchiverCommands[0] = "internal";

  EXPECT_EQ(Run_unpacker(work + "/both.zip", dest, work, 1), UnpackResult::Unpacked);

  const std::map<std::string, std::string> expected = {{"control.dat", "file"}, {"messages.dat", "file"}};
  EXPECT_EQ(Tree(dest), expected);
  EXPECT_EQ(Read_file(dest + "/messages.dat"), "new messages");
  EXPECT_EQ(Read_file(dest + "/control.dat"), "second");
}

// Replies packed by the program itself are a plain ZIP that unzip reads:
// every file of the directory but hidden ones, without paths.
TEST_F(Archivers, BuiltInPackerWritesAZipThatUnzipReads) {
  if (!Have("unzip")) GTEST_SKIP() << "needs unzip";
  const std::map<std::string, std::string> files = {
      {"MYBBS.MSG", Repeated("Reply text\r\n", 500)},
      {"MYBBS.id", "id"},
      {"empty", ""},
      {"binary", std::string("\x00\xff\xe3 bytes", 9)},
  };
  for (const auto& [name, bytes] : files) Write_file(work + "/" + name, bytes);
  Write_file(work + "/.hidden", "not packed");
  fs::create_directories(work + "/subdir");
  Write_file(work + "/subdir/inside", "not packed");
  Config.ArchiverCommands[1] = " internal ";
  ASSERT_EQ(::chdir(work.c_str()), 0);

  Run_packer("MYBBS.REP", 1);

  ASSERT_EQ(::chdir(home.path().c_str()), 0);
  EXPECT_EQ(Detect_archive_type(work + "/MYBBS.REP"), 1);
  EXPECT_TRUE(Shell_in(work, "unzip -tqq MYBBS.REP"));
  ASSERT_TRUE(Shell_in(work, "unzip -Z1 MYBBS.REP > ../listing && unzip -qq MYBBS.REP -d ../out"));
  EXPECT_EQ(Read_file(home.file("listing")), "MYBBS.MSG\nMYBBS.id\nbinary\nempty\n");
  std::map<std::string, std::string> unpacked;
  for (const auto& e : fs::directory_iterator(home.file("out"))) unpacked[e.path().filename()] = Read_file(e.path());
  EXPECT_EQ(unpacked, files);
}

// What the built-in unpacker cannot read leaves nothing, as an archiver
// that fails does; so does a type it has no reader for.
TEST_F(Archivers, BuiltInUnpackerLeavesNothingOfWhatItCannotRead) {
  Write_file(work + "/broken.zip", "PK\x03\x04 but nothing of a zip after it");
  Write_file(work + "/packet.arj", std::string("\x60\xea", 2) + "an ARJ header");
  for (int i = 0; i < 8; i += 2) Config.ArchiverCommands[i] = "internal";
  EXPECT_EQ(Run_unpacker(work + "/broken.zip", dest, work, 1), UnpackResult::Unpacked);
  EXPECT_EQ(Run_unpacker(work + "/packet.arj", dest, work, 2), UnpackResult::Unpacked);
  EXPECT_TRUE(fs::is_empty(dest));
}

// Whatever an unpacking command leaves, only plain files of its own stay.
TEST_F(Archivers, LeftoversThatAreNotPlainFilesAreRemoved) {
  Write_file(home.file("secret"), "private key");
  fs::create_directories(home.file("keep_dir"));
  Write_file(home.file("keep_dir/inside"), "mine");
  std::string secret = Shell_quote(home.file("secret"));
  std::string keep_dir = Shell_quote(home.file("keep_dir"));
  struct Case {
    std::string What;
    std::string Leaves;  // shell text run in the destination
  };
  const std::vector<Case> cases = {
      {"link to a file", "ln -s " + secret + " MESSAGES.DAT"},
      {"dangling link", "ln -s /nonexistent/file 000.NDX"},
      {"link to a directory", "ln -s " + keep_dir + " linked"},
      {"directory holding a link", "mkdir -p sub/deeper && ln -s " + keep_dir + " sub/deeper/l && echo x > sub/f"},
      {"fifo", "mkfifo pipe"},
      {"hard link to a file elsewhere", "ln " + secret + " SECRET.TXT"},
  };
  // The command runs in the working directory; the script stands in for an archiver.
  Config.ArchiverCommands[0] = "sh ./leave.sh";
  for (const Case& c : cases) {
    fs::remove_all(dest);
    fs::create_directories(dest);
    Write_file(work + "/leave.sh", "cd \"$2\" && echo ok > KEEP.DAT && " + c.Leaves + "\n");

    Run_unpacker(work + "/any.zip", dest, work, 1);

    const std::map<std::string, std::string> expected = {{"KEEP.DAT", "file"}};
    EXPECT_EQ(Tree(dest), expected) << c.What;
    EXPECT_EQ(Read_file(home.file("secret")), "private key") << c.What;
    EXPECT_EQ(Read_file(home.file("keep_dir/inside")), "mine") << c.What;
  }
}

// An archive may unpack to far more than it is. With the bound lowered to
// 64 KB, stand-ins for the archiver write past it: they are stopped, the
// destination is emptied, and the reason comes back.
TEST_F(Archivers, UnpackingStopsAtTheBound) {
  struct Restore {
    int64_t Max = UnpackMaxBytes, Reserve = UnpackDiskReserve;
    ~Restore() {
      UnpackMaxBytes = Max;
      UnpackDiskReserve = Reserve;
    }
  } restore;
  struct Case {
    std::string What;
    std::string Writes;  // shell text run in the destination
    int64_t Reserve;
    UnpackResult Result;
  };
  const std::string endless = "i=0; while :; do head -c 4096 /dev/zero > f$i; i=$((i+1)); done";
  const std::vector<Case> cases = {
      {"one file past the bound", "head -c 1048576 /dev/zero > MESSAGES.DAT", 0, UnpackResult::TooLarge},
      {"small files without end", endless, 0, UnpackResult::TooLarge},
      {"within the bound", "head -c 32768 /dev/zero > MESSAGES.DAT", 0, UnpackResult::Unpacked},
      {"no room left on the disk", "echo x > CONTROL.DAT", INT64_MAX / 4, UnpackResult::NoRoom},
  };
  Config.ArchiverCommands[0] = "sh ./bomb.sh";
  for (const Case& c : cases) {
    UnpackMaxBytes = 64 << 10;
    UnpackDiskReserve = c.Reserve;
    fs::remove_all(dest);
    fs::create_directories(dest + "/sub");
    Write_file(work + "/bomb.sh", "cd \"$2\" && " + c.Writes + "\n");

    EXPECT_EQ(Run_unpacker(work + "/any.zip", dest, work, 1), c.Result) << c.What;

    if (c.Result == UnpackResult::Unpacked)
      EXPECT_EQ(fs::file_size(dest + "/MESSAGES.DAT"), 32768u) << c.What;
    else
      EXPECT_TRUE(fs::is_empty(dest)) << c.What;
  }
}

// The built-in unpacker keeps the same bound: a small ZIP of a megabyte of
// zeros, or of many small files, is stopped and leaves nothing.
TEST_F(Archivers, BuiltInUnpackerStopsAtTheBound) {
  if (!Have("zip")) GTEST_SKIP() << "needs zip";
  struct Restore {
    int64_t Max = UnpackMaxBytes, Reserve = UnpackDiskReserve;
    ~Restore() {
      UnpackMaxBytes = Max;
      UnpackDiskReserve = Reserve;
    }
  } restore;
  ASSERT_TRUE(Shell_in(work, "head -c 1048576 /dev/zero > MESSAGES.DAT && zip -q big.zip MESSAGES.DAT"));
  ASSERT_TRUE(Shell_in(work, "mkdir many && cd many && for i in $(seq 40); do head -c 4096 /dev/zero > f$i; done && "
                             "zip -q ../many.zip * && head -c 32768 /dev/zero > MESSAGES.DAT && zip -q ../fits.zip MESSAGES.DAT"));
  struct Case {
    std::string Archive;
    int64_t Reserve;
    UnpackResult Result;
  };
  const std::vector<Case> cases = {
      {"big.zip", 0, UnpackResult::TooLarge},
      {"many.zip", 0, UnpackResult::TooLarge},
      {"fits.zip", 0, UnpackResult::Unpacked},
      {"fits.zip", INT64_MAX / 4, UnpackResult::NoRoom},
  };
  Config.ArchiverCommands[0] = "internal";
  for (const Case& c : cases) {
    UnpackMaxBytes = 64 << 10;
    UnpackDiskReserve = c.Reserve;
    fs::remove_all(dest);
    fs::create_directories(dest + "/sub");

    EXPECT_EQ(Run_unpacker(work + "/" + c.Archive, dest, work, 1), c.Result) << c.Archive;

    if (c.Result == UnpackResult::Unpacked)
      EXPECT_EQ(fs::file_size(dest + "/MESSAGES.DAT"), 32768u) << c.Archive;
    else
      EXPECT_TRUE(fs::is_empty(dest)) << c.Archive;
  }

  // A stored member whose header claims 64 MB more than its 8 bytes: the
  // file is the bytes that came, not a file of the size claimed.
  if (!Have("python3")) return;
  Write_file(work + "/claims.py",
             "import struct, sys, zlib\n"
             "data, name = b'Messages', b'MESSAGES.DAT'\n"
             "head = struct.pack('<4sHHHHHIIIHH', b'PK\\x03\\x04', 10, 0, 0, 0, 0, zlib.crc32(data), len(data),\n"
             "                   (64 << 20) + len(data), len(name), 0)\n"
             "open(sys.argv[1], 'wb').write(head + name + data)\n");
  ASSERT_TRUE(Shell_in(work, "python3 claims.py claims.zip"));
  UnpackMaxBytes = 64 << 10;
  UnpackDiskReserve = 0;
  fs::remove_all(dest);
  fs::create_directories(dest);
  Run_unpacker(work + "/claims.zip", dest, work, 1);
  for (const auto& e : fs::directory_iterator(dest)) EXPECT_LE(fs::file_size(e.path()), 8u) << e.path();
}

TEST_F(Archivers, NothingRunsForAnUnknownTypeOrAnEmptyCommand) {
  // The archive is itself a script: an empty command would make the shell run it.
  std::string archive = work + "/packet.000";
  Write_file(archive, "#!/bin/sh\ntouch " + home.file("ran") + "\n");
  ASSERT_EQ(::chmod(archive.c_str(), 0755), 0);
  for (int i = 0; i < 8; ++i) Config.ArchiverCommands[i] = "touch ran";
  Config.ArchiverCommands[0] = "";
  Config.ArchiverCommands[1] = "  ";
  struct Case {
    uint8_t Type;
    bool Pack;
  };
  for (const Case& c : std::vector<Case>{{0, false}, {0, true}, {1, false}, {1, true}, {5, false}, {9, true}}) {
    ASSERT_EQ(::chdir(work.c_str()), 0);
    if (c.Pack)
      Run_packer("packet.000", c.Type);
    else
      Run_unpacker(archive, dest, work, c.Type);
    EXPECT_FALSE(fs::exists(home.file("ran"))) << int(c.Type);
    EXPECT_FALSE(fs::exists(work + "/ran")) << int(c.Type);
  }
  // The same command where it is set does run: the cases above were not blind.
  Run_packer("packet.000", 2);
  EXPECT_TRUE(fs::exists(work + "/ran"));
}

TEST_F(Archivers, UnpackerRunsInTheWorkingDirectoryWithQuotedNames) {
  // Names a shell would split or expand, and a destination given in another case.
  std::string odd_work = home.file("work dir 'q' $HOME; x");
  std::string odd_dest = home.file("Dest \"D\" `x`");
  fs::create_directories(odd_work);
  fs::create_directories(odd_dest);
  Write_file(odd_work + "/My $BBS;'1'.000", "archive bytes");
  Write_file(odd_work + "/args.sh", "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" > \"$2args\"\n");
  Config.ArchiverCommands[2] = "sh ./args.sh";

  Run_unpacker("My $BBS;'1'.000", home.file("dest \"d\" `x`"), odd_work, 2);

  EXPECT_EQ(Current_directory(), home.path());
  EXPECT_EQ(Read_file(odd_dest + "/args"),
            odd_work + "\n2\nMy $BBS;'1'.000\n" + odd_dest + "/\n");
}

TEST_F(Archivers, PackerAppendsTheQuotedArchiveNameInTheCurrentDirectory) {
  Write_file(work + "/args.sh", "printf '%s\\n' \"$PWD\" \"$@\" > args\n");
  Config.ArchiverCommands[Pack_command_index(4)] = "sh ./args.sh";
  ASSERT_EQ(::chdir(work.c_str()), 0);
  Run_packer("MY BBS's $x.rep", 4);
  EXPECT_EQ(Read_file(work + "/args"), work + "\nMY BBS's $x.rep\n");
}
