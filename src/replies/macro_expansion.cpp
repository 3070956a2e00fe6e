// The @-code table. A token is compared in upper case with the codes in a
// fixed order; the first match gives the replacement. Values come from the
// open packet (Packet), the message on screen (Reader.MessageView), the
// per-BBS record, the reply store, the settings and the local clock.
//
// Two counters guard the recursion that custom macros and taglines allow:
// how deep custom macros are nested, and how deep taglines drawn from
// inside taglines are.
#include "replies/macro_expansion.h"

#include <cstdint>
#include <string>

#include "config/config_file.h"
#include "host/random.h"
#include "qwk/packet_model.h"
#include "reader/conference_name.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/reply_store.h"
#include "replies/taglines.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t MaxText = 255;
// A macro that names itself, or two that name each other, would never end;
// past this depth a custom macro's name stays as written.
constexpr int MaxMacroNesting = 8;

// A tagline file that names itself would never end either; past this depth
// a tagline code inside a tagline stays as written.
constexpr int MaxTaglineNesting = 8;

int macro_nesting = 0;
int tagline_nesting = 0;

std::time_t Local_clock() { return std::time(nullptr); }

std::tm Local_now() {
  std::time_t now = Macro_clock();
  std::tm local{};
  ::localtime_r(&now, &local);
  return local;
}

std::string Two_digits(int value) {
  std::string s = std::to_string(value);
  return s.size() < 2 ? "0" + s : s;
}

// The text before the first blank, or all of it.
std::string First_word(const std::string& name) { return name.substr(0, name.find(' ')); }

// The text after the last blank, or all of it.
std::string Last_word(const std::string& name) {
  std::size_t blank = name.rfind(' ');
  return blank == std::string::npos ? name : name.substr(blank + 1);
}

// What follows "@TAG_" or "@RND_" up to the token's closing "@"; npos-safe.
bool Code_argument(const std::string& code, const char* prefix, std::string& argument) {
  if (code.size() <= 5) return false;
  std::size_t at = code.find(prefix);
  if (at == std::string::npos) return false;
  std::size_t from = at + 5;
  std::size_t to = code.size() - 1;
  argument = from < to ? code.substr(from, to - from) : std::string();
  return true;
}

std::string Random_number(const std::string& argument) {
  int32_t n = 0;
  // Random_int draws below a 16-bit count.
  if (!Read_number(argument, n) || n < 1 || n > 65535) return "0";
  return std::to_string(Random_int(static_cast<uint16_t>(n)) + 1);
}

std::string Custom_macro(const std::string& token, int k) {
  if (macro_nesting >= MaxMacroNesting) return token;
  ++macro_nesting;
  std::string result = Expand_macros(Config.CustomMacroTexts[k].str());
  --macro_nesting;
  return result;
}

const char* const DayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

std::time_t (*Macro_clock)() = Local_clock;

std::string Expand_macros(const std::string& text) {
  std::string result;
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Nothing past 255 characters survives, so expanding stops there.
  while (i < n && result.size() < MaxText) {
    if (text[i] == '@' && i + 2 < n) {
      std::size_t end = text.find('@', i + 1);
      if (end == std::string::npos) end = n - 1;
      result += Expand_code(text.substr(i, end - i + 1));
      i = end + 1;
    } else {
      result += text[i++];
    }
  }
  if (result.size() > MaxText) result.resize(MaxText);
  return result;
}

std::string Expand_code(const std::string& token) {
  if (token.size() < 2 || token.front() != '@' || token.back() != '@') return token;
  const std::string code = Upper_text(token);
  const MessageViewData& view = Reader.MessageView;

  if (code == "@SP@") return " ";
  if (code == "@ENTER@") return "\r\n";
  if (code == "@TAGENTER@") return "\r\n... ";
  if (code == "@TAG@") return tagline_nesting >= MaxTaglineNesting ? token : Random_tagline(Config.TaglineFile.str());
  if (code == "@SIGFILE@") return Program.CurrentSigFile.str();
  if (code == "@TAGFILE@") return Config.TaglineFile.str();
  if (code == "@EDITOR@") return Editor_in_use();
  if (code == "@VER@") return ProgramVersion;
  if (code == "@BBS@") return Packet.BbsName.str();
  if (code == "@SYSOP@") return Capitalize_name(Packet.SysopName.str());
  if (code == "@USER@") return Capitalize_name(Packet.UserName.str());
  if (code == "@AREA@") return Conference_name(view.Header.Conference);
  if (code == "@AREANUM@") return std::to_string(view.Header.Conference);
  if (code == "@MSGS@") return std::to_string(Packet.MessageCount);
  if (code == "@REPLY@") return std::to_string(ReplyCount);
  if (code == "@MSGWRITTEN@") return std::to_string(BbsRecord.BbsMessagesWritten);
  if (code == "@SUBJ@") return view.Subject.str();
  if (code == "@FROM@") return Capitalize_name(view.From.str());
  if (code == "@FROM_FN@") return Capitalize_name(First_word(view.From.str()));
  if (code == "@FROM_LN@") return Capitalize_name(Last_word(view.From.str()));
  if (code == "@TO@") return Capitalize_name(view.To.str());
  if (code == "@TO_FN@") return Capitalize_name(First_word(view.To.str()));
  if (code == "@TO_LN@") return Capitalize_name(Last_word(view.To.str()));
  if (code == "@DATE@") {
    std::tm now = Local_now();
    return std::to_string(now.tm_mday) + "." + std::to_string(now.tm_mon + 1) + "." +
           std::to_string(now.tm_year + 1900);
  }
  if (code == "@TIME@") {
    std::tm now = Local_now();
    return Two_digits(now.tm_hour) + ":" + Two_digits(now.tm_min);
  }
  if (code == "@YEAR@") return std::to_string(Local_now().tm_year + 1900);
  if (code == "@DOW@") return DayNames[Local_now().tm_wday % 7];

  std::string argument;
  if (Code_argument(code, "@TAG_", argument))
    return tagline_nesting >= MaxTaglineNesting ? token : Random_tagline(argument);
  if (Code_argument(code, "@RND_", argument)) return Random_number(argument);

  for (int k = 0; k < 10; ++k) {
    if (Config.CustomMacroNames[k] == code) return Custom_macro(token, k);
  }
  return token;
}

std::string Expand_tagline(const std::string& line) {
  ++tagline_nesting;
  std::string result = Expand_macros(line);
  --tagline_nesting;
  return result;
}
