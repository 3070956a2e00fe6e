// zantrel.cnf on disk: the record's bytes at their offsets, the defaults of
// a new configuration, what loading accepts, upgrades and rejects, and the
// working directories it makes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/process.h"
#include "qwk/archivers.h"
#include "support/child_run.h"
#include "support/env_setting.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Where the fields lie in the file.
constexpr std::size_t kVersion = 0, kProgramDir = 2, kPacketDir = 83, kReplyDir = 164, kTempDir = 245,
                      kRepWorkDir = 326, kBookmarkDir = 407, kDownloadDir = 488, kUploadDir = 569,
                      kArchivers = 650, kEditor = 1060, kTaglineFile = 1101, kReaderSig = 1142,
                      kDefaultSig = 1223, kReserved1 = 1264, kFunctionKeys = 1348, kMacroNames = 1758,
                      kMacroTexts = 1888, kPacketMasks = 2298, kHeaderBg = 2428, kListShowBookmark = 2464,
                      kSelectTagline = 2469, kReserved2 = 2470, kPackInfoCount = 2715, kFileSize = 2717;


// The meaningful characters of the text at `offset`.
std::string Text_at(const std::string& file, std::size_t offset) {
  // A text is stored as a length byte followed by its characters. The cast keeps a length above
  // 127 from turning negative.
  return file.substr(offset + 1, static_cast<uint8_t>(file[offset]));
}

void Put_text(std::string& file, std::size_t offset, const std::string& s) {
  // Replaces exactly as many bytes as s has, so the file keeps its size, and bytes of a longer old
  // text stay behind the new one. The caller must make sure s fits the field, or it runs into the
  // next one.
  file[offset] = static_cast<char>(s.size());
  file.replace(offset + 1, s.size(), s);
}

void Put_word(std::string& file, std::size_t offset, uint16_t value) {
  // Words are stored low byte first: 1234h becomes 34h, then 12h.
  file[offset] = static_cast<char>(value & 0xFF);
  file[offset + 1] = static_cast<char>(value >> 8);
}

uint16_t Word_at(const std::string& file, std::size_t offset) {
  return static_cast<uint16_t>(static_cast<uint8_t>(file[offset]) | static_cast<uint8_t>(file[offset + 1]) << 8);
}

// A version 2 file whose directories lie below program_dir under their own names.
std::string Config_bytes(const std::string& program_dir) {
  // Zero bytes make the texts not set below empty, since their length byte is 0; that includes the
  // archiver lines and the download and upload directories.
  std::string file(kFileSize, '\0');
  Put_word(file, kVersion, 2);
  Put_text(file, kProgramDir, program_dir);
  Put_text(file, kPacketDir, program_dir + "/pk");
  Put_text(file, kReplyDir, program_dir + "/rp");
  Put_text(file, kTempDir, program_dir + "/tm");
  Put_text(file, kRepWorkDir, program_dir + "/rw");
  Put_text(file, kBookmarkDir, program_dir + "/bm");
  // The editor, and the HeaderBg of 12 below, differ from the defaults, so tests can tell a loaded
  // file from one replaced by defaults.
  Put_text(file, kEditor, "joe");
  file[kHeaderBg] = 12;
  file[kListShowBookmark] = 1;
  // Stays 0 so that the version 1 test can see the upgrade turn it into 1.
  file[kSelectTagline] = 0;
  return file;
}

// Answers the first-run questions: both directories left empty and taken
// anyway, every archiver line kept.
// /tmp for the download directory, the same for the upload one, and every
// archiver kept.
void Answer_first_run(HeadlessBackend& backend) {
  // Ten answers: the first Enter ends the typed /tmp, the second takes it for uploads, and eight
  // more keep the archiver lines. The keys must be queued before the call that asks the questions.
  backend.type("/tmp<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>");
}

bool Starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

bool Is_directory(const std::string& path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link to a directory does not count as one here.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives each test an empty home directory, a cleared global Config and a scripted backend. The
// members' order matters: home_ is computed from dir_, and user_home_ from home_, so both must be
// declared after what they use. The path is made canonical because tests compare it with
// directories the program reads back from the system.
class ConfigFileTest : public ::testing::Test {
 protected:
  ConfigFileTest()
      : start_(fs::current_path()), home_(fs::canonical(dir_.path()).string()), user_home_("HOME", home_.c_str()) {
    // Config is global, so values left by an earlier test would otherwise show up in this one.
    std::memset(&Config, 0, sizeof Config);
    Set_backend(&backend_);
  }
  ~ConfigFileTest() override {
    // Runs before the members are destroyed: the backend is detached while it still exists, and
    // the process leaves the temporary directory before dir_ goes.
    Set_backend(nullptr);
    fs::current_path(start_);
  }

  void Enter(const std::string& dir) { fs::current_path(dir); }

  fs::path start_;
  TempDir dir_;
  std::string home_;
  EnvSetting user_home_;  // nothing the first run offers lands in the real home
  HeadlessBackend backend_;
};

TEST_F(ConfigFileTest, SavedFileHoldsEveryFieldAtItsOffset) {
  // A version other than 2 shows that saving sets the number itself, in the file and in the
  // record.
  Config.ConfigVersion = 7;
  Config.ProgramDir = home_;
  Config.UploadDir = "/up/load";
  // The last slot of an array shows that the slots before it have the right size; the other arrays
  // below are mostly tested the same way.
  Config.ArchiverCommands[9] = "tenth";
  Config.EditorCommand = "ed";
  Config.DefaultSigFile = "sig.txt";
  Config.Reserved1[0] = 0x5A;
  Config.SearchLocate = 1;
  Config.FunctionKeyMacros[9] = "scrsaver";
  Config.CustomMacroNames[0] = "name";
  Config.CustomMacroTexts[9] = "text";
  Config.PacketMasks[9] = "*.Q?K";
  Config.HeaderBg = 9;
  Config.SelectTagline = 1;
  Config.Reserved2[244] = 0xA5;
  Config.PackInfoCount = 0x1234;
  Save_config();

  std::string file = Read_file(home_ + "/zantrel.cnf");
  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(Word_at(file, kVersion), 2) << "always written as version 2";
  EXPECT_EQ(Config.ConfigVersion, 2);
  struct {
    std::size_t Offset;
    std::string Text;
  } texts[] = {
      {kProgramDir, home_},
      {kUploadDir, "/up/load"},
      {kArchivers + 9 * 41, "tenth"},
      {kEditor, "ed"},
      {kDefaultSig, "sig.txt"},
      {kFunctionKeys + 9 * 41, "scrsaver"},
      {kMacroNames, "name"},
      {kMacroTexts + 9 * 41, "text"},
      {kPacketMasks + 9 * 13, "*.Q?K"},
  };
  for (const auto& t : texts) EXPECT_EQ(Text_at(file, t.Offset), t.Text) << "at " << t.Offset;
  EXPECT_EQ(static_cast<uint8_t>(file[kReserved1]), 0x5A);
  // SearchLocate is the single byte right before the function keys at 1348.
  EXPECT_EQ(file[1347], 1);
  EXPECT_EQ(file[kHeaderBg], 9);
  EXPECT_EQ(file[kSelectTagline], 1);
  // Index 244 is the last reserved byte, at 2714, directly before the word at kPackInfoCount.
  EXPECT_EQ(static_cast<uint8_t>(file[kReserved2 + 244]), 0xA5);
  EXPECT_EQ(Word_at(file, kPackInfoCount), 0x1234);
}

TEST_F(ConfigFileTest, SaveIntoMissingProgramDirWritesNothing) {
  Config.ProgramDir = home_ + "/gone";
  Save_config();
  EXPECT_FALSE(fs::exists(home_ + "/gone"));
  // Saving must neither create the missing directory nor fall back to another place under home_.
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(ConfigFileTest, MissingFileGivesDefaultsSavedInCurrentDirectory) {
  // An empty PATH directory makes the default editor independent of what the machine has
  // installed: no sensible-editor is found, so the fallback is vi.
  TempDir no_programs;
  EnvSetting path("PATH", no_programs.path().c_str());
  Enter(home_);
  Answer_first_run(backend_);
  Load_config();
  // Only the start is compared, because the first run goes on to write its questions to the same
  // console.
  EXPECT_TRUE(Starts_with(backend_.console_text(), "Config file not found. Setting everything to default.\n"));

  std::string file = Read_file(home_ + "/zantrel.cnf");
  ASSERT_EQ(file.size(), kFileSize);
  EXPECT_EQ(Word_at(file, kVersion), 2);
  // The record in memory has the same layout as the file, so one comparison covers all 2717 bytes.
  EXPECT_EQ(0, std::memcmp(file.data(), &Config, kFileSize)) << "the file is the record";

  struct TextDefault {
    std::size_t Offset;
    // The field's size without its length byte. Checking the expected value against it catches a
    // default that could not be stored whole.
    std::size_t Capacity;
    std::string Value;
  };
  std::vector<TextDefault> texts = {
      {kProgramDir, 80, home_},
      {kPacketDir, 80, home_ + "/PACKET"},
      {kReplyDir, 80, home_ + "/REPLY"},
      {kTempDir, 80, home_ + "/TEMP"},
      {kRepWorkDir, 80, home_ + "/REPWORK"},
      {kBookmarkDir, 80, home_ + "/PACKET/BOOKMARK"},
      {kDownloadDir, 80, "/tmp"},
      {kUploadDir, 80, "/tmp"},
      {kArchivers + 0 * 41, 40, "internal"},
      {kArchivers + 1 * 41, 40, "internal"},
      {kArchivers + 2 * 41, 40, "arj e -y"},
      {kArchivers + 3 * 41, 40, "arj a -y"},
      {kArchivers + 4 * 41, 40, "internal"},
      {kArchivers + 5 * 41, 40, "sh -c 'jlha aq \"$0\" ./*'"},
      {kArchivers + 6 * 41, 40, "internal"},
      {kArchivers + 7 * 41, 40, "rar a -ep -y"},
      {kArchivers + 8 * 41, 40, ""},
      {kArchivers + 9 * 41, 40, ""},
      {kEditor, 40, "${VISUAL:-${EDITOR:-vi}}"},
      {kTaglineFile, 40, ""},
      {kReaderSig, 80, "___ Zantrel @VER@"},
      {kDefaultSig, 40, ""},
  };
  const char* keys[10] = {"help", "echo", "", "", "skipread", "", "", "view whatsnew.txt", "scand", "scrsaver"};
  // Adds the four ten-slot arrays to the table: 41-byte slots for commands and macro texts,
  // 13-byte slots for macro names and packet masks.
  for (int i = 0; i < 10; ++i) {
    texts.push_back({kFunctionKeys + i * 41u, 40, keys[i]});
    texts.push_back({kMacroNames + i * 13u, 12, ""});
    texts.push_back({kMacroTexts + i * 41u, 40, ""});
    texts.push_back({kPacketMasks + i * 13u, 12, i == 0 ? "*.QW?" : i == 1 ? "*.qw?" : ""});
  }
  for (const auto& t : texts) {
    EXPECT_LE(t.Value.size(), t.Capacity) << "default at " << t.Offset << " does not fit";
    EXPECT_EQ(Text_at(file, t.Offset), t.Value) << "at " << t.Offset;
  }

  // The one-byte settings: three in front of the function keys, then the unbroken run from 2428 to
  // 2469.
  struct {
    std::size_t Offset;
    int Value;
  } bytes[] = {
      {1345, 0},  {1346, 0},  {1347, 1},  {2428, 7},  {2429, 0},  {2430, 1}, {2431, 7},  {2432, 15},
      {2433, 3},  {2434, 1},  {2435, 20}, {2436, 5},  {2437, 3},  {2438, 1}, {2439, 1},  {2440, 2},
      {2441, 0},  {2442, 1},  {2443, 0},  {2444, 1},  {2445, 0},  {2446, 0}, {2447, 3},  {2448, 1},
      {2449, 5},  {2450, 5},  {2451, 1},  {2452, 0},  {2453, 3},  {2454, 0}, {2455, 15}, {2456, 7},
      {2457, 0},  {2458, 4},  {2459, 1},  {2460, 7},  {2461, 15}, {2462, 4}, {2463, 15}, {2464, 1},
      {2465, 3},  {2466, 3},  {2467, 1},  {2468, 1},  {2469, 1},
  };
  for (const auto& b : bytes) EXPECT_EQ(static_cast<uint8_t>(file[b.Offset]), b.Value) << "at " << b.Offset;
  EXPECT_EQ(Word_at(file, kPackInfoCount), 0);
  // The 81 bytes from 1264 end just before the settings at 1345, and the 245 from 2470 end just
  // before kPackInfoCount. With the tables above, every field of the file has now been looked at.
  EXPECT_EQ(file.substr(kReserved1, 81), std::string(81, '\0'));
  EXPECT_EQ(file.substr(kReserved2, 245), std::string(245, '\0'));
}

// The default editor is shell text that looks at $VISUAL, then $EDITOR,
// then the fallback found at the first run, whenever the editor runs: what
// the environment says then is what runs, not what it said at the first run.
TEST_F(ConfigFileTest, EditorFollowsVisualThenEditorWhenItRuns) {
  TempDir with_sensible, without, editors;
  for (const char* name : {"first", "visual", "editor"})
    Write_script(editors.file(name), std::string("echo ") + name + " \"$@\" > " + Shell_quote(editors.file("ran")));
  // This script exists in one directory only, so the PATH of a case decides which fallback is
  // stored.
  Write_script(with_sensible.file("sensible-editor"), "echo sensible-editor \"$@\" > " + Shell_quote(editors.file("ran")));
  const std::string visual = editors.file("visual"), editor = editors.file("editor"), first = editors.file("first");
  const std::string visual_with_flag = visual + " -w";
  // The shell's ":-" takes the fallback for an empty variable as well as an unset one, which is
  // why an empty VISUAL leads to EDITOR.
  struct {
    const char* Name;
    std::string Path;  // at the first run and when the editor runs
    std::string Stored;
    const char* Visual;  // when the editor runs
    const char* Editor;
    std::string Ran;
  } cases[] = {
      {"visual first", with_sensible.path(), "${VISUAL:-${EDITOR:-sensible-editor}}", visual.c_str(), editor.c_str(),
       "visual"},
      {"visual with arguments", without.path(), "${VISUAL:-${EDITOR:-vi}}", visual_with_flag.c_str(), nullptr,
       "visual -w"},
      {"empty visual", with_sensible.path(), "${VISUAL:-${EDITOR:-sensible-editor}}", "", editor.c_str(), "editor"},
      {"editor alone", with_sensible.path(), "${VISUAL:-${EDITOR:-sensible-editor}}", nullptr, editor.c_str(),
       "editor"},
      {"neither", with_sensible.path(), "${VISUAL:-${EDITOR:-sensible-editor}}", nullptr, nullptr,
       "sensible-editor"},
  };
  Enter(home_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EnvSetting path("PATH", c.Path.c_str());
    {
      // What the first run sees is forgotten once the setting is made.
      EnvSetting at_first_run("VISUAL", first.c_str());
      // Set_defaults asks the first-run questions again in every round, so the answers are queued
      // each time.
      Answer_first_run(backend_);
      Set_defaults();
    }
    std::string stored = Text_at(Read_file(home_ + "/zantrel.cnf"), kEditor);
    EXPECT_EQ(stored, c.Stored);
    EnvSetting visual_now("VISUAL", c.Visual);
    EnvSetting editor_now("EDITOR", c.Editor);
    // Removes the previous round's result; otherwise a case whose editor never started could pass
    // on old output.
    fs::remove(editors.file("ran"));
    // The shell expands the stored text when the command runs. The expansion is unquoted, so a
    // value with " -w" splits into program and flag, while the file name is quoted separately.
    Run_command(stored + " " + Shell_quote(home_ + "/1.txt"), ChildMode::Quiet);
    EXPECT_EQ(Read_file(editors.file("ran")), c.Ran + " " + home_ + "/1.txt\n");
  }
}

// A user whose command interpreter is a shell that cannot read ${VISUAL:-...} (fish,
// csh) still gets $VISUAL: the default is resolved before the shell runs it.
TEST_F(ConfigFileTest, DefaultEditorRunsUnderAShellThatCannotExpandIt) {
  TempDir tools;
  Write_script(tools.file("visual"), "echo visual \"$@\" > " + Shell_quote(tools.file("ran")));
  // Stands in for a shell that cannot read the syntax: called as "fish -c command", it fails with
  // 127 when the command contains "${" and passes anything else to sh.
  Write_script(tools.file("fish"), "case \"$2\" in *'${'*) exit 127 ;; esac\nexec sh -c \"$2\"");
  Enter(home_);
  Set_default_values();
  ASSERT_EQ(Config.EditorCommand.str().rfind("${VISUAL:-", 0), 0u);
  EnvSetting comspec("COMSPEC", tools.file("fish").c_str());
  EnvSetting visual("VISUAL", tools.file("visual").c_str());
  // Handed to that shell as stored, the default runs nothing.
  Run_command(Config.EditorCommand.str() + " " + Shell_quote(home_ + "/my reply.txt"), ChildMode::Quiet);
  EXPECT_FALSE(fs::exists(tools.file("ran")));
  Run_command(Editor_command(home_ + "/my reply.txt"), ChildMode::Quiet);
  EXPECT_EQ(Read_file(tools.file("ran")), "visual " + home_ + "/my reply.txt\n");
}

TEST_F(ConfigFileTest, VersionOneAtFullLengthIsUpgradedAndKept) {
  std::string file = Config_bytes(home_);
  Put_word(file, kVersion, 1);
  Write_file(home_ + "/zantrel.cnf", file);
  // The upgrade notice waits for one key; script_done below checks that this key was taken.
  backend_.type("x");
  Enter(home_);
  Load_config();

  EXPECT_EQ(backend_.console_text(), "Config file updated to version 2.\n");
  EXPECT_TRUE(backend_.script_done()) << "waits for a key";
  EXPECT_EQ(Config.ConfigVersion, 2);
  // The file holds 0 here, so the 1 can only come from the upgrade; the values after it must
  // arrive as stored.
  EXPECT_EQ(Config.SelectTagline, 1);
  EXPECT_EQ(Config.HeaderBg, 12);
  EXPECT_EQ(Config.EditorCommand.str(), "joe");
  EXPECT_EQ(Config.PacketDir.str(), home_ + "/pk");
  // The file still has version 1 on disk: loading changes the record alone.
  EXPECT_EQ(Read_file(home_ + "/zantrel.cnf"), file) << "saved only at shutdown";
}

// A configuration made before the built-in unpacker keeps the command lines
// it holds; saved again, its file is the same to the byte.
TEST_F(ConfigFileTest, StoredArchiverCommandsAreKept) {
  const char* const stored[8] = {
      "sh -c 'unzip -ojqq \"$0\" -d \"$1\"'", "sh -c 'zip -jq \"$0\" ./*'", "arj e -y", "arj a -y",
      "sh -c 'lhasa xqifw=\"$1\" \"$0\"'",     "sh -c 'jlha aq \"$0\" ./*'", "unrar-free -f --extract-no-paths",
      "rar a -ep -y"};
  std::string file = Config_bytes(home_);
  // Slots 8 and 9 stay empty, as Config_bytes left them.
  for (int i = 0; i < 8; ++i) Put_text(file, kArchivers + i * 41u, stored[i]);
  Write_file(home_ + "/zantrel.cnf", file);
  Enter(home_);
  Load_config();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Config.ArchiverCommands[i].str(), stored[i]) << i;
  Save_config();
  // The whole file can match because it is already version 2 and its ProgramDir is home_, so the
  // save writes to the same place with nothing to upgrade.
  EXPECT_EQ(Read_file(home_ + "/zantrel.cnf"), file);
}

TEST_F(ConfigFileTest, ShortOrWrongVersionFileIsReplacedByDefaults) {
  // Size and version are tested apart: a known version with one byte missing is refused, and so is
  // a full-length file with an unknown version.
  struct {
    const char* Name;
    uint16_t Version;
    std::size_t Size;
  } cases[] = {
      {"one byte short", 2, kFileSize - 1},
      {"version 1, one byte short", 1, kFileSize - 1},
      {"version 3", 3, kFileSize},
      {"version 0", 0, kFileSize},
      {"empty", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case gets its own directory and backend, so neither the file saved by the previous
    // case nor its console text and leftover keys can affect the result.
    TempDir dir;
    std::string home = fs::canonical(dir.path()).string();
    std::string file = Config_bytes(home);
    Put_word(file, kVersion, c.Version);
    // Cuts the file to the size of the case; a size of 0 leaves an existing but empty file.
    Write_file(home + "/zantrel.cnf", file.substr(0, c.Size));
    HeadlessBackend backend;
    Set_backend(&backend);
    Enter(home);
    Answer_first_run(backend);
    Load_config();

    EXPECT_TRUE(
        Starts_with(backend.console_text(), "Invalid config file format (too old), setting everything to default.\n"));
    std::string saved = Read_file(home + "/zantrel.cnf");
    ASSERT_EQ(saved.size(), kFileSize);
    EXPECT_EQ(Word_at(saved, kVersion), 2);
    EXPECT_EQ(Text_at(saved, kProgramDir), home);
    EXPECT_EQ(Text_at(saved, kPacketDir), home + "/PACKET");
    EXPECT_EQ(saved[kHeaderBg], 7);
    // The exact default editor depends on the PATH of the machine, so it is enough that the old
    // value is gone.
    EXPECT_NE(Text_at(saved, kEditor), "joe");
    // The process must leave the directory before it is removed at the end of the round, and the
    // fixture's backend must be set again before the local one is destroyed.
    fs::current_path(start_);
    Set_backend(&backend_);
  }
}

TEST_F(ConfigFileTest, BookmarkDirSameAsPacketDirMovesBelowIt) {
  std::string file = Config_bytes(home_);
  // Bookmarks and packets now share one directory; loading must give the bookmarks a BOOKMARK
  // directory below it.
  Put_text(file, kBookmarkDir, home_ + "/pk");
  Write_file(home_ + "/zantrel.cnf", file);
  Enter(home_);
  Load_config();

  EXPECT_EQ(Config.BookmarkDir.str(), home_ + "/pk/BOOKMARK");
  EXPECT_TRUE(Is_directory(home_ + "/pk/BOOKMARK"));
  // The change is made silently, without a notice or a question.
  EXPECT_EQ(backend_.console_text(), "");
}

// Loading reduces the byte to 0 or 1: 7 and 255 both become 1. The file is rewritten before each
// load, so the rounds do not depend on each other.
TEST_F(ConfigFileTest, ListShowBookmarkAboveOneReadsAsOn) {
  struct {
    uint8_t InFile;
    uint8_t Loaded;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}, {255, 1}};
  for (const auto& c : cases) {
    std::string file = Config_bytes(home_);
    file[kListShowBookmark] = static_cast<char>(c.InFile);
    Write_file(home_ + "/zantrel.cnf", file);
    Enter(home_);
    Load_config();
    EXPECT_EQ(Config.ListShowBookmark, c.Loaded) << "byte " << int(c.InFile);
  }
}

TEST_F(ConfigFileTest, ReadsFromCurrentDirectoryButSavesIntoProgramDir) {
  TempDir started, program;
  std::string started_dir = fs::canonical(started.path()).string();
  std::string program_dir = fs::canonical(program.path()).string();
  // The file lies in one directory while its ProgramDir names the other, which separates the place
  // read from the place written.
  std::string file = Config_bytes(program_dir);
  Write_file(started_dir + "/zantrel.cnf", file);
  Enter(started_dir);
  Load_config();
  EXPECT_EQ(Config.EditorCommand.str(), "joe");
  EXPECT_EQ(backend_.console_text(), "");

  // A changed value marks the new file, so it cannot be mistaken for a plain copy of the one that
  // was read.
  Config.HeaderBg = 2;
  Save_config();
  std::string saved = Read_file(program_dir + "/zantrel.cnf");
  ASSERT_EQ(saved.size(), kFileSize);
  EXPECT_EQ(saved[kHeaderBg], 2);
  EXPECT_EQ(Text_at(saved, kEditor), "joe");
  // The file that was read stays as it was, to the byte.
  EXPECT_EQ(Read_file(started_dir + "/zantrel.cnf"), file);
  EXPECT_FALSE(fs::exists(home_ + "/zantrel.cnf"));
}

TEST_F(ConfigFileTest, MissingProgramDirStartsOverInCurrentDirectory) {
  // The file is valid apart from a program directory that does not exist, so that alone must cause
  // the restart with defaults.
  Write_file(home_ + "/zantrel.cnf", Config_bytes(home_ + "/moved away"));
  Enter(home_);
  Answer_first_run(backend_);
  Load_config();

  EXPECT_TRUE(Starts_with(backend_.console_text(), "Error: Program directory was not found.\n"));
  EXPECT_EQ(Config.ProgramDir.str(), home_);
  EXPECT_EQ(Config.PacketDir.str(), home_ + "/PACKET");
  EXPECT_EQ(Config.HeaderBg, 7);
  std::string saved = Read_file(home_ + "/zantrel.cnf");
  EXPECT_EQ(Text_at(saved, kProgramDir), home_);
  EXPECT_NE(Text_at(saved, kEditor), "joe");
  // The stale directory is given up and not created.
  EXPECT_FALSE(fs::exists(home_ + "/moved away"));
}

TEST_F(ConfigFileTest, WorkingDirectoriesAreCreatedAndExistingOnesKept) {
  Write_file(home_ + "/zantrel.cnf", Config_bytes(home_));
  // Puts a file into the reply directory before loading, so one working directory already exists
  // and its content has to survive.
  Write_file(home_ + "/rp/old.rep", "kept");
  Enter(home_);
  Load_config();

  // "/rp/backup" has no field of its own in the record; loading derives it from the reply
  // directory.
  for (const char* dir : {"/pk", "/rp", "/rp/backup", "/tm", "/rw", "/bm"})
    EXPECT_TRUE(Is_directory(home_ + dir)) << dir;
  EXPECT_EQ(Read_file(home_ + "/rp/old.rep"), "kept");
}

TEST_F(ConfigFileTest, DefaultWorkingDirectoriesAreCreated) {
  Enter(home_);
  Answer_first_run(backend_);
  Load_config();
  for (const char* dir : {"/PACKET", "/REPLY", "/REPLY/backup", "/TEMP", "/REPWORK", "/PACKET/BOOKMARK"})
    EXPECT_TRUE(Is_directory(home_ + dir)) << dir;
}

TEST_F(ConfigFileTest, WorkingDirectoryThatCannotBeMadeStops) {
  std::string file = Config_bytes(home_);
  // The parent levels are missing as well, so the directory cannot be made by creating its last
  // level.
  Put_text(file, kTempDir, home_ + "/no/such/parent");
  Write_file(home_ + "/zantrel.cnf", file);
  Enter(home_);
  // The call runs in a child process, so its exit does not end the test run; the text is matched
  // against the child's error output.
  EXPECT_EXIT(Load_config(), ::testing::ExitedWithCode(1), "no/such/parent");
}

TEST_F(ConfigFileTest, ProgramDirTooLongForTheWorkingDirectoriesStops) {
  // 64 characters is the most that leaves room for "/PACKET/BOOKMARK".
  std::string deep = home_ + "/" + std::string(80 - 16 - home_.size() - 1, 'd');
  // The 64 characters plus the 16 of "/PACKET/BOOKMARK" fill the field's 80 exactly. The "/e"
  // added below makes 66 + 16 = 82, which no longer fits.
  ASSERT_EQ(deep.size(), 64u);
  fs::create_directories(deep + "/e");
  Enter(deep);
  Answer_first_run(backend_);
  Set_defaults();
  EXPECT_EQ(Config.BookmarkDir.str(), deep + "/PACKET/BOOKMARK");

  Enter(deep + "/e");
  EXPECT_EXIT(Set_defaults(), ::testing::ExitedWithCode(1), "/e");
  // The stop comes before anything is saved, so no configuration is left behind.
  EXPECT_FALSE(fs::exists(deep + "/e/zantrel.cnf"));
}

TEST_F(ConfigFileTest, DirectoryExistsNeedsSlashAndLeavesCurrentDirectory) {
  fs::create_directories(home_ + "/sub");
  Write_file(home_ + "/plain.txt", "x");
  // "/SUB" is expected to exist although the directory was made as "sub", because the lookup
  // ignores case; a plain file is not accepted as a directory.
  struct {
    std::string Path;
    bool Exists;
  } cases[] = {
      {"", false},
      {"sub", false},  // there, but names no directory path
      {"./sub", true},
      {home_, true},
      {home_ + "/sub", true},
      {home_ + "/SUB", true},
      {home_ + "/missing", false},
      {home_ + "/plain.txt", false},
  };
  Enter(home_);
  for (const auto& c : cases) {
    EXPECT_EQ(Directory_exists(c.Path), c.Exists) << "'" << c.Path << "'";
    // Repeated after each path, since a check that enters the directory would have to return from
    // it, whether the path exists or not.
    EXPECT_EQ(fs::current_path().string(), home_);
  }
}

TEST(UpperCaseDir, UpperCasesLettersAndCutsAt64) {
  // Only a-z is mapped here: the byte 84h stays, whereas Upper_text would turn it into 8Eh. The 70
  // letters are cut to 64.
  struct {
    std::string In;
    std::string Out;
  } cases[] = {
      {"", ""},
      {"c:/mail/in", "C:/MAIL/IN"},
      {"/home/ann/Down-Load_1", "/HOME/ANN/DOWN-LOAD_1"},
      {"/m\x84il", "/M\x84IL"},
      {std::string(70, 'a'), std::string(64, 'A')},
  };
  for (const auto& c : cases) EXPECT_EQ(Upper_case_dir(c.In), c.Out);
}

bool On_path(const std::string& program) {
  // "command -v" is the shell's own lookup and exits with 0 when the program is found; its output
  // is thrown away.
  return Run_command("command -v " + program + NulRedirect, ChildMode::Quiet) == 0;
}

// The default archiver lines, the program's own or a command, keep the
// contract the importer and the reply packer rely on: pack everything in the
// current directory into the named archive; unpack into the given directory,
// paths inside the archive dropped.
TEST_F(ConfigFileTest, DefaultArchiversPackAndUnpackWithoutPaths) {
  struct {
    const char* Type;
    // The index of the unpack line in ArchiverCommands; the matching pack line comes right after
    // it.
    int Unpack;
    // All of these must be installed for the case to run, since the nested archive below is built
    // with an outside tool even where the default line is the built-in one.
    std::vector<std::string> Tools;
    std::string NestedPack;  // the tool's own way to store a path
  } cases[] = {
      {"zip", 0, {"zip", "unzip"}, "zip -qr"},
      {"arj", 2, {"arj"}, "arj a -r -y"},
      {"lzh", 4, {"jlha", "lhasa"}, "jlha aq"},
  };
  Enter(home_);
  Answer_first_run(backend_);
  Set_defaults();
  // Config is put back from this copy at the start of each case, so a change made during one does
  // not reach the next.
  const ConfigRecord defaults = Config;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    bool present = true;
    for (const auto& tool : c.Tools) present = present && On_path(tool);
    if (!present) {
      std::cout << "[ SKIPPED  ] " << c.Type << ": archiver not installed\n";
      continue;
    }
    TempDir work;
    std::string packed = work.file("in");
    Write_file(packed + "/MESSAGES.DAT", "hello\r\n");
    Write_file(packed + "/CONTROL.DAT", "bbs\r\n");
    std::string archive = work.file(std::string("REPLY.") + c.Type);
    // Every archive type owns two lines, so the indexes 0, 2 and 4 give the types 1, 2 and 3.
    const uint8_t type = static_cast<uint8_t>(c.Unpack / 2 + 1);
    Config = defaults;

    // The packer takes everything in the current directory; the archive itself is named outside
    // it, so it cannot be packed into itself.
    fs::current_path(packed);
    Run_packer(archive, type);
    ASSERT_EQ(Detect_archive_type(archive), type);
    // The blank in the name checks that the target directory reaches the unpacker as one argument.
    std::string out = work.file("out dir");
    fs::create_directories(out);
    ASSERT_EQ(Run_unpacker(archive, out, work.path(), type), UnpackResult::Unpacked);
    EXPECT_EQ(Read_whole_file(out + "/MESSAGES.DAT"), "hello\r\n");
    EXPECT_EQ(Read_whole_file(out + "/CONTROL.DAT"), "bbs\r\n");

    // Builds an archive that stores deep/down/NOTE.TXT with its path, to show that unpacking puts
    // the file directly into the target.
    std::string nested_dir = work.file("nested");
    Write_file(nested_dir + "/deep/down/NOTE.TXT", "note\r\n");
    std::string nested = work.file(std::string("NESTED.") + c.Type);
    fs::current_path(nested_dir);
    // The exit code is asserted so that a failure of the outside tool is not taken for a failure
    // of the unpacker.
    ASSERT_EQ(Run_command(c.NestedPack + " " + Shell_quote(nested) + " deep" + NulRedirect, ChildMode::Quiet), 0);
    std::string flat = work.file("flat");
    fs::create_directories(flat);
    ASSERT_EQ(Run_unpacker(nested, flat, work.path(), type), UnpackResult::Unpacked);
    EXPECT_EQ(Read_whole_file(flat + "/NOTE.TXT"), "note\r\n");
    EXPECT_FALSE(fs::exists(flat + "/deep"));
  }
}

}  // namespace
