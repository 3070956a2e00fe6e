// The first-run questions, asked on the plain console before the full screen
// starts: the download and upload directories (which cannot be guessed) and
// the eight archiver command lines (which keep their defaults on Enter).
// Reads and writes Config.DownloadDir, Config.UploadDir and
// Config.ArchiverCommands[0..7]; Set_defaults has filled the rest.
//
// Typed directories are kept as typed: upper-casing them is a DOS habit that
// would break names on a case-sensitive file system. The terminal shows its
// own cursor on the console, so there is no cursor to switch on and off here.
#include "config/first_run.h"

#include <string>

#include "config/config_file.h"
#include "host/backend.h"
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

// Only y or Y takes a directory that is not there; the key is echoed when it
// is a character. The console holds no type-ahead of its own to discard: the
// next question reads the keys that follow as its answer.
bool Use_anyway() {
  Write("Directory not found. Use anyway? (y/n) ");
  uint8_t key = Current_backend().console_read_key().Code;
  if (key >= 32 && key <= 165) Write(std::string(1, static_cast<char>(key)));
  Line("");
  return key == 'y' || key == 'Y';
}

// Asks until the directory exists or the user takes it anyway.
std::string Ask_directory(const std::string& prompt) {
  for (;;) {
    Write(prompt);
    std::string dir = Console_text_field(AnswerWidth, "");
    Line("");
    if (Directory_exists(dir) || Use_anyway()) return dir;
  }
}

}  // namespace

void First_run_dialogue() {
  Line("");
  Line(std::string("Welcome to Zantrel ") + ProgramVersion + "!");
  Line("Before entering the reader, you have to define download and");
  Line("upload directories. Simply enter the directories you normally");
  Line("use with your terminal program. Download dir. is where new");
  Line("packets are copied from, and finished reply packets will appear");
  Line("in upload dir., waiting for uploading.");
  Line("");
  Program.HelpContext = 1;

  Config.DownloadDir = Ask_directory("Enter your download directory: ");
  Config.UploadDir = Ask_directory("Enter your upload directory: ");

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
