// zantrel.cnf: the Config record stored whole, 2717 bytes, no header.
//
// Loading reads the file from the current directory (the program may be
// started from anywhere), accepts version 2 at full length, upgrades a
// full-length version 1 and replaces anything else by the defaults. Saving
// always writes into ProgramDir. The working directories hang below
// ProgramDir by default and are created when missing.
#include "config/config_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "config/first_run.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/process.h"
#include "host/replace_file.h"

namespace {

const char* const ConfigFileName = "zantrel.cnf";

// Archiver command lines. `internal` is the program's own unpacker and ZIP
// packer. The others are Debian's programs: unpacking gets the archive and
// the destination directory (with a trailing "/") appended; packing gets the
// archive name and runs in the directory whose files all go in. Paths inside
// archives are junked. RAR has no free packer: the command names RARLAB's
// rar, which the user may install, and otherwise fails cleanly.
const char* const DefaultArchivers[8] = {
    "internal",                          // ZIP unpack
    "internal",                          // ZIP pack
    "arj e -y",                          // ARJ unpack
    "arj a -y",                          // ARJ pack
    "internal",                          // LHA unpack
    "sh -c 'jlha aq \"$0\" ./*'",        // LHA pack
    "internal",                          // RAR unpack
    "rar a -ep -y",                      // RAR pack
};

const char* const DefaultFunctionKeys[10] = {
    "help", "echo", "", "", "skipread", "", "", "view whatsnew.txt", "scand", "scrsaver",
};

// The longest default directory is ProgramDir + "/PACKET/BOOKMARK".
constexpr std::size_t LongestDefaultTail = sizeof "/PACKET/BOOKMARK" - 1;

void Console_line(const std::string& text) { Current_backend().console_write(text + "\n"); }

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// True when an executable of that name lies in one of the PATH directories.
bool On_path(const std::string& program) {
  std::string path = Environment("PATH");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    if (::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The host's choice of editor, as a user of any Linux program expects it:
// shell text that looks at $VISUAL and $EDITOR each time the editor runs,
// so a change of either reaches a home made earlier. Only the last resort
// is chosen now.
const std::string DefaultEditorStart = "${VISUAL:-${EDITOR:-", DefaultEditorEnd = "}}";

std::string Default_editor() {
  std::string fallback = On_path("sensible-editor") ? "sensible-editor" : "vi";
  return DefaultEditorStart + fallback + DefaultEditorEnd;
}

// A missing working directory is made; one that cannot be made stops us.
void Make_working_directory(const std::string& dir) {
  if (Change_directory(dir)) return;
  if (!Make_directory(dir)) Run_time_error("create directory", dir);
}

}  // namespace

void Load_config() {
  DosFile file;
  if (!file.open(ConfigFileName, DosFile::Mode::Read)) {
    Console_line("Config file not found. Setting everything to default.");
    Set_defaults();
  } else {
    std::size_t got = file.read(&Config, sizeof Config);
    bool failed = std::ferror(file.handle()) != 0;
    file.close();
    if (!failed && Config.ConfigVersion == 1 && got == ConfigFileSize) {
      Console_line("Config file updated to version " + std::to_string(ConfigCurrentVersion) + ".");
      Current_backend().console_read_key();
      Config.SelectTagline = 1;
      Config.ConfigVersion = ConfigCurrentVersion;
    }
    if (failed || Config.ConfigVersion != ConfigCurrentVersion || got < ConfigFileSize) {
      Console_line("Invalid config file format (too old), setting everything to default.");
      Set_defaults();
    }
  }

  if (Config.ListShowBookmark > 1) Config.ListShowBookmark = 1;

  if (!Change_directory(Config.ProgramDir)) {
    Console_line("Error: Program directory was not found.");
    Set_defaults();
  }

  if (Config.BookmarkDir == Config.PacketDir) Config.BookmarkDir = Config.PacketDir.str() + "/BOOKMARK";

  Make_working_directory(Config.PacketDir);
  Make_working_directory(Config.ReplyDir);
  Make_working_directory(Config.ReplyDir.str() + "/backup");
  Make_working_directory(Config.TempDir);
  Make_working_directory(Config.RepWorkDir);
  Make_working_directory(Config.BookmarkDir);
}

void Save_config() {
  Config.ConfigVersion = ConfigCurrentVersion;
  std::string path = Config.ProgramDir.str() + "/" + ConfigFileName;
  // Settings that did not change stay as they are on the disk.
  if (File_holds(path, std::string(reinterpret_cast<const char*>(&Config), sizeof Config))) return;
  ReplaceFile file;
  if (!file.open(path)) return;
  // Until the whole record is on the disk the old settings stay in place.
  file.write(&Config, sizeof Config);
  if (!file.commit()) Run_time_error("write", path);
}

void Set_default_values() {
  Config = ConfigRecord{};
  Config.ConfigVersion = ConfigCurrentVersion;

  // Cut directory names would point the packet and temporary directories
  // somewhere else, possibly at ProgramDir itself, whose files the temporary
  // directory's clean-up would then delete.
  std::string program_dir = Current_directory();
  constexpr std::size_t longest = decltype(Config.ProgramDir)::Capacity - LongestDefaultTail;
  if (program_dir.size() > longest)
    Fatal_error("the program directory " + program_dir + " is longer than " + std::to_string(longest) +
                " characters: set ZANTREL_HOME to a shorter directory");
  Config.ProgramDir = program_dir;
  Config.PacketDir = program_dir + "/PACKET";
  Config.ReplyDir = program_dir + "/REPLY";
  Config.TempDir = program_dir + "/TEMP";
  Config.RepWorkDir = program_dir + "/REPWORK";
  Config.BookmarkDir = Config.PacketDir.str() + "/BOOKMARK";

  Config.HeaderBg = 7;
  Config.HeaderFg = 0;
  Config.MessageBg = 1;
  Config.MessageFg = 7;
  Config.QuoteFg = 15;
  Config.InfoBg = 3;
  Config.InfoFg = 1;
  Config.TextRows = 20;
  Config.TextTop = 5;
  Config.ReaderScreenMode = 3;  // "window": as many rows as the terminal has
  Config.EuropeanDates = 1;
  Config.StripRe = 1;
  Config.PacketSortKey = 2;
  Config.MarginInReplies = 0;
  Config.LeftRightKeys = 1;
  Config.BeepOnPersonals = 0;
  Config.CutSpacesFromReplies = 1;
  Config.ShowReadBookmark = 0;
  Config.MessageSortKey = 0;
  Config.ScreensaverDelayMinutes = 3;
  Config.ReservedFlag = 1;
  Config.AutoscrollDelay = 5;
  Config.AutoscrollRows = 5;
  Config.ShowAutoscrollInfo = 1;
  Config.SkipReadMessages = 0;
  Config.WindowBg = 3;
  Config.WindowFg = 0;
  Config.WindowHighlight = 15;
  Config.MenuBg = 7;
  Config.MenuFg = 0;
  Config.MenuHotkey = 4;
  Config.ManagerBg = 1;
  Config.ManagerFg = 7;
  Config.ManagerHighlight = 15;
  Config.ManagerTitleBg = 4;
  Config.ManagerTitleFg = 15;
  Config.ListShowBookmark = 1;
  Config.SpecialFg = 3;
  Config.TaglineFg = 3;
  Config.MessageListLayout = 1;
  Config.AutoScandAction = 1;
  Config.SelectTagline = 1;
  Config.SearchWholeWords = 0;
  Config.SearchCaseSensitive = 0;
  Config.SearchLocate = 1;
  Config.PackInfoCount = 0;

  for (int i = 0; i < 8; ++i) Config.ArchiverCommands[i] = DefaultArchivers[i];
  Config.EditorCommand = Default_editor();
  Config.TaglineFile = "";
  Config.ReaderSig = "___ Zantrel @VER@";
  Config.DefaultSigFile = "";

  for (int i = 0; i < 10; ++i) {
    Config.FunctionKeyMacros[i] = DefaultFunctionKeys[i];
    Config.CustomMacroNames[i] = "";
    Config.CustomMacroTexts[i] = "";
    Config.PacketMasks[i] = "";
  }
  // The masks match case-sensitively, and packets come named either way.
  Config.PacketMasks[0] = "*.QW?";
  Config.PacketMasks[1] = "*.qw?";
}

void Set_defaults() {
  Set_default_values();
  First_run_dialogue();
  Save_config();
}

std::string Editor_in_use() {
  std::string command = Config.EditorCommand.str();
  const std::size_t fixed = DefaultEditorStart.size() + DefaultEditorEnd.size();
  if (command.size() <= fixed || command.rfind(DefaultEditorStart, 0) != 0 ||
      command.compare(command.size() - DefaultEditorEnd.size(), DefaultEditorEnd.size(), DefaultEditorEnd) != 0)
    return command;
  for (const char* name : {"VISUAL", "EDITOR"})
    if (std::string value = Environment(name); !value.empty()) return value;
  return command.substr(DefaultEditorStart.size(), command.size() - fixed);
}

std::string Editor_command(const std::string& file) { return Editor_in_use() + " " + Shell_quote(file); }

bool Directory_exists(const std::string& path) {
  if (path.empty() || path.find('/') == std::string::npos) return false;
  DirGuard back;
  return Change_directory(path);
}

std::string Upper_case_dir(const std::string& s) {
  std::string upper = s.substr(0, 64);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}
