// The first-run questions, asked on the plain console before the full screen
// starts: the download and upload directories (which cannot be guessed) and
// the eight archiver command lines (which keep their defaults on Enter).
// Reads and writes Config.DownloadDir, Config.UploadDir and
// Config.ArchiverCommands[0..7]; Set_defaults has filled the rest.
//
// Typed directories are kept as typed: upper-casing them is a DOS habit that
// would break names on a case-sensitive file system. "~" and $VARIABLES in
// them are expanded as a shell would, without running one; a directory that
// is not there is offered to be made. An empty answer keeps the default
// shown in brackets: ~/Downloads for the download directory, the download
// directory for the upload one. The terminal shows its own cursor on the
// console, so there is no cursor to switch on and off here.
#include "config/first_run.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/config_file.h"
#include "host/backend.h"
#include "host/user_text.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/console_field.h"

namespace {

constexpr int AnswerWidth = 40;

// Asked pack first within each archive type; the record keeps unpack first.
struct ArchiverQuestion {
  int Index;
  const char* Prompt;
};
constexpr ArchiverQuestion ArchiverQuestions[8] = {
    {1, "ZIP compressor: "}, {0, "ZIP decompressor: "}, {3, "ARJ compressor: "}, {2, "ARJ decompressor: "},
    {5, "LHA compressor: "}, {4, "LHA decompressor: "}, {7, "RAR compressor: "}, {6, "RAR decompressor: "},
};

void Write(const std::string& text) { Current_backend().console_write(text); }
void Line(const std::string& text) { Write(text + "\n"); }

std::string Environment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

bool Is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// "~" or "~/" at the start is $HOME; $NAME and ${NAME} are the variable's
// value, nothing when it is unset. Anything else stays as typed.
std::string Expand_directory(const std::string& typed) {
  std::string out;
  std::size_t i = 0;
  if ((typed == "~" || typed.rfind("~/", 0) == 0) && !Environment("HOME").empty()) {
    out = Environment("HOME");
    i = 1;
  }
  while (i < typed.size()) {
    if (typed[i] == '$') {
      bool braced = i + 1 < typed.size() && typed[i + 1] == '{';
      std::size_t start = i + (braced ? 2 : 1), end = start;
      while (end < typed.size() && Is_name_char(typed[end])) ++end;
      bool closed = !braced || (end < typed.size() && typed[end] == '}');
      if (end > start && closed) {
        out += Environment(typed.substr(start, end - start));
        i = braced ? end + 1 : end;
        continue;
      }
    }
    out += typed[i++];
  }
  return out;
}

// Y is the default: only n, N or Esc say no. The key is echoed when it is
// a character.
bool Create_directory(const std::string& dir) {
  Write("Create " + Path_for_console(dir) + "? (Y/n) ");
  uint8_t key = Current_backend().console_read_key().Code;
  if (key >= 32 && key <= 165) Write(std::string(1, static_cast<char>(key)));
  Line("");
  if (key == 'n' || key == 'N' || key == 27) return false;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error && Directory_exists(dir)) return true;
  Line("Cannot create " + Path_for_console(dir) + ": " + (error ? error.message() : "not a directory"));
  return false;
}

// Asks until the directory exists or has been made.
std::string Ask_directory(const std::string& prompt, const std::string& default_dir) {
  constexpr std::size_t Capacity = decltype(Config.DownloadDir)::Capacity;
  for (;;) {
    Write(prompt);
    if (!default_dir.empty()) Write("[" + Path_for_console(default_dir) + "] ");
    std::string typed = Console_text_field(AnswerWidth, "");
    Line("");
    std::string dir = typed.empty() ? default_dir : Expand_directory(typed);
    if (dir.empty()) continue;
    if (dir.size() > Capacity) {
      Line("Directory name too long: " + Path_for_console(dir) + " (at most " + std::to_string(Capacity) + " characters)");
      continue;
    }
    if (dir[0] != '/') {
      // The program works from its own home, so a relative name would
      // point somewhere else than where it was typed.
      Line("Directory not found: " + Path_for_console(dir) + " (give the whole path, from / or ~)");
      continue;
    }
    if (Directory_exists(dir) || Create_directory(dir)) return dir;
  }
}

// ~/Downloads, where the desktop and browsers put downloads too.
std::string Default_download_dir() {
  std::string home = Environment("HOME");
  return home.empty() || home[0] != '/' ? "" : (home == "/" ? "" : home) + "/Downloads";
}

}  // namespace

void First_run_dialogue() {
  Line("");
  Line(std::string("Welcome to Zantrel ") + ProgramVersion + "!");
  Line("Zantrel keeps its settings and mail in " + Path_for_console(Config.ProgramDir.str()) + ".");
  Line("Before entering the reader, you have to define download and");
  Line("upload directories. Simply enter the directories you normally");
  Line("use with your terminal program. Download dir. is where new");
  Line("packets are copied from, and finished reply packets will appear");
  Line("in upload dir., waiting for uploading.");
  Line("");
  Program.HelpContext = 1;

  Config.DownloadDir = Ask_directory("Enter your download directory: ", Default_download_dir());
  Config.UploadDir = Ask_directory("Enter your upload directory: ", Config.DownloadDir.str());

  Line("");
  Line("Also, information about your archiver programs is needed.");
  Line("You probably don't need to change the defaults, so just");
  Line("press enter.");
  Line("");
  for (const ArchiverQuestion& q : ArchiverQuestions) {
    Write(q.Prompt);
    Config.ArchiverCommands[q.Index] = Console_text_field(AnswerWidth, Config.ArchiverCommands[q.Index]);
    Line("");
  }
  Program.HelpContext = 0;
}
