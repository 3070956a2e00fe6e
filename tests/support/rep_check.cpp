#include "support/rep_check.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string_view>

#include "host/charsets.h"

namespace {

constexpr std::size_t Block = 128;

// A CR is taken off the end alone, which lets lines ending in CR LF parse like those ending in LF.
std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return std::string(s);
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed: std::tolower is undefined for the negative values that
  // bytes from 80h up have in a signed char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A field of digits from its first byte, then blanks only; -1 otherwise.
// A blank field reads as 0 when `blank_is_zero`.
long Left_justified(std::string_view field, bool blank_is_zero) {
  // "17" followed by blanks gives 17, while " 17" and "17 3" give -1. The fields passed in are at
  // most 8 characters long, so std::stol can't overflow.
  std::size_t digits = 0;
  while (digits < field.size() && std::isdigit(static_cast<unsigned char>(field[digits]))) ++digits;
  for (std::size_t k = digits; k < field.size(); ++k)
    if (field[k] != ' ') return -1;
  if (digits == 0) return blank_is_zero ? 0 : -1;
  return std::stol(std::string(field.substr(0, digits)));
}

// A '9' in the shape stands for a digit, and other characters stand for themselves. Ranges are not
// looked at: "99-99-99" takes "13-45-99" too.
bool Shaped(std::string_view text, std::string_view shape) {
  if (text.size() != shape.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (shape[k] == '9' ? !std::isdigit(static_cast<unsigned char>(text[k])) : text[k] != shape[k]) return false;
  return true;
}

// The offset in minutes a zone code says; false for 0 or a code of no zone.
bool Zone_minutes(unsigned zone, long& minutes) {
  if (zone == 0) return false;
  // Read as a signed 16-bit number, a code from -1000 to 1000 is the offset itself: FFC4h is -60.
  int16_t plain = static_cast<int16_t>(zone);
  if (plain >= -1000 && plain <= 1000) {
    minutes = plain;
    return true;
  }
  // Otherwise the low 12 bits are the minutes, 2000h or 4000h makes them negative, and 8000h adds
  // an hour. C12Ch gives 300, then -300, then -240.
  minutes = static_cast<long>(zone & 0xFFF);
  if (zone & (0x2000 | 0x4000)) minutes = -minutes;
  if (zone & 0x8000) minutes += 60;
  return true;
}

// Returns an empty string when the value holds up. "19990102120000-0500 412c" does: -0500 is -300
// minutes, and zone 412Ch says -300 as well.
std::string When_fault(const std::string& value) {
  // CCYYMMDDhhmmss+hhmm, then the zone code in hexadecimal.
  if (value.size() < 19 || !Shaped(value.substr(0, 14), "99999999999999") ||
      (value[14] != '+' && value[14] != '-') || !Shaped(value.substr(15, 4), "9999"))
    return "WhenWritten is no local time with its offset: " + value;
  std::string zone_text = Trim(value.substr(19));
  unsigned zone = 0;
  if (zone_text.empty() || zone_text.size() > 4 || std::sscanf(zone_text.c_str(), "%x", &zone) != 1)
    return "WhenWritten has no zone code: the BBS would put its import time in its place";
  long minutes = 0;
  if (!Zone_minutes(zone, minutes)) return "WhenWritten's zone code is 0: the BBS would put its import time in its place";
  long offset = std::stol(value.substr(15, 2)) * 60 + std::stol(value.substr(17, 2));
  // The sign is applied after hours and minutes are added, so -0330 becomes -210 and not -150.
  if (value[14] == '-') offset = -offset;
  if (offset != minutes) return "WhenWritten's zone code says another offset than its time: " + value;
  return "";
}

using Section = std::vector<std::pair<std::string, std::string>>;

// Section names are kept as written, and the callers look them up by lower-case hexadecimal
// offset. A header without its closing bracket, or with nothing between the brackets, gets the
// empty name. Keys stay in a list rather than a map so that the callers can still see a key given
// twice.
std::map<std::string, Section> Sections(const std::string& file, std::vector<std::string>& faults) {
  std::map<std::string, Section> sections;
  Section* section = nullptr;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find('\n', at);
    // A last line without a line end is read too; at then passes the end of the file and stops the
    // loop.
    if (end == std::string::npos) end = file.size();
    std::string line = Trim(std::string_view(file).substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::string name = line.size() > 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "";
      if (sections.count(name)) faults.push_back("HEADERS.DAT names section [" + name + "] twice");
      // std::map does not move its elements on insertion, so this pointer stays good while more
      // sections are added. A section named twice collects the keys of both places.
      section = &sections[name];
      continue;
    }
    // The first ':' or '=' splits the line, so later ones stay in the value: "In-Reply-To:
    // <a=b@c>" keeps its id whole.
    std::size_t split = line.find_first_of(":=");
    if (!section || split == std::string::npos) {
      faults.push_back("HEADERS.DAT line outside a section or without a key: " + line);
      continue;
    }
    section->emplace_back(Trim(line.substr(0, split)), Trim(line.substr(split + 1)));
  }
  return sections;
}

// The sections of a VOTING.DAT in file order, named as written.
struct NamedSection {
  std::string Name;
  Section Keys;
  // Set by Check_vote when a vote claims the section; those left false are reported at the end of
  // the walk.
  bool Used = false;
};

// A list and not a map, because Check_vote depends on which section comes right after another. A
// name used twice gives two entries, and the second shows up as unused unless a vote claims it.
std::vector<NamedSection> Ordered_sections(const std::string& file, std::vector<std::string>& faults) {
  std::vector<NamedSection> sections;
  std::size_t at = 0;
  while (at < file.size()) {
    std::size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = Trim(std::string_view(file).substr(at, end - at));
    at = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      sections.push_back({line.size() > 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : ""});
      continue;
    }
    std::size_t split = line.find_first_of(":=");
    if (sections.empty() || split == std::string::npos) {
      faults.push_back("VOTING.DAT line outside a section or without a key: " + line);
      continue;
    }
    // Reached through back() and not through a kept pointer, since push_back may move the
    // sections.
    sections.back().Keys.emplace_back(Trim(line.substr(0, split)), Trim(line.substr(split + 1)));
  }
  return sections;
}

// The shortest id has one character between the brackets, as in "<a>".
bool Is_id(const std::string& id) {
  return id.size() >= 3 && id.front() == '<' && id.back() == '>' && id.find(' ') == std::string::npos;
}

// A ballot as the BBS takes it: the section named by the header's offset,
// empty, and right after it the ballot's own, named by a unique id, with
// what it casts, on what, by whom, in which conference and when.
void Check_vote(const std::string& where, const std::string& hex, long conference, std::vector<NamedSection>& voting,
                std::set<std::string>& ballot_ids, std::set<std::string>& targets, std::vector<std::string>& faults) {
  // hex comes from "%zx" and is in lower case, so the section name is lowered before comparing.
  // The first match counts.
  std::size_t k = 0;
  while (k < voting.size() && Lower(voting[k].Name) != hex) ++k;
  if (k == voting.size()) {
    faults.push_back(where + "a vote without its section in VOTING.DAT");
    return;
  }
  voting[k].Used = true;
  if (!voting[k].Keys.empty()) faults.push_back(where + "the vote's offset section holds keys");
  // The ballot has to be the very next section: [80], then [vote:<a@b>]. If something else
  // follows, it is not marked as used here, so it can be reported a second time as belonging to no
  // vote.
  if (k + 1 == voting.size() || Lower(voting[k + 1].Name).rfind("vote:", 0) != 0) {
    faults.push_back(where + "no [vote:<id>] section follows the vote's offset section");
    return;
  }
  NamedSection& ballot = voting[k + 1];
  ballot.Used = true;
  // Skips the 5 characters of "vote:".
  const std::string id = ballot.Name.substr(5);
  if (!Is_id(id)) faults.push_back(where + "the ballot's id is no Message-ID: " + id);
  // ballot_ids and targets are shared by the votes of one message file, which is how a repeat in a
  // later vote is noticed.
  if (!ballot_ids.insert(id).second) faults.push_back(where + "ballot id " + id + " twice: the BBS takes it for a dupe");
  std::map<std::string, std::string> keys;
  for (const auto& [key, value] : ballot.Keys)
    if (!keys.emplace(Lower(key), value).second) faults.push_back(where + "VOTING.DAT key " + key + " twice");
  // Each count is 0 or 1 because the keys are in a map, so the sum is 1 just when one kind of vote
  // is present.
  const int casts = static_cast<int>(keys.count("upvote") + keys.count("downvote") + keys.count("votes"));
  if (casts != 1) faults.push_back(where + "the ballot casts not exactly one of UpVote, DownVote and Votes");
  if (keys.count("upvote") && keys["upvote"] != "true") faults.push_back(where + "UpVote other than true");
  if (keys.count("downvote") && keys["downvote"] != "true") faults.push_back(where + "DownVote other than true");
  // Base 0 takes decimal as well as 0x numbers. A text that is no number gives 0 and fails like a
  // plain "0".
  if (keys.count("votes") && std::strtoul(keys["votes"].c_str(), nullptr, 0) == 0)
    faults.push_back(where + "Votes chooses no answer: " + keys["votes"]);
  for (const char* needed : {"in-reply-to", "sender", "conference", "whenwritten"})
    if (!keys.count(needed) || keys[needed].empty()) faults.push_back(where + "the ballot lacks " + needed);
  // keys[...] would insert a missing key with an empty value, so it is used behind a count() test.
  if (keys.count("in-reply-to")) {
    if (!Is_id(keys["in-reply-to"])) faults.push_back(where + "In-Reply-To is no Message-ID: " + keys["in-reply-to"]);
    if (!targets.insert(keys["in-reply-to"]).second)
      faults.push_back(where + "a second ballot on " + keys["in-reply-to"] + ": the BBS counts it an error");
  }
  if (keys.count("conference") && keys["conference"] != std::to_string(conference))
    faults.push_back(where + "the ballot's Conference differs from bytes 1-7: the BBS rejects it");
  if (keys.count("whenwritten")) {
    std::string fault = When_fault(keys["whenwritten"]);
    if (!fault.empty()) faults.push_back(where + fault);
  }
}

}  // namespace

std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers) {
  return Rep_faults(bbs_id, msg, headers, std::string());
}

std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers,
                                    const std::string& voting_file) {
  std::vector<std::string> faults;
  // The walk below relies on whole blocks, so nothing further is checked when this fails.
  if (msg.size() < Block || msg.size() % Block != 0) {
    faults.push_back("the message file is not whole blocks");
    return faults;
  }
  // The first non-blank after the identifier may not come before byte 128. If there is none, npos
  // is larger than Block and the test passes.
  if (Lower(msg.substr(0, bbs_id.size())) != Lower(bbs_id) ||
      msg.find_first_not_of(' ', bbs_id.size()) < Block)
    faults.push_back("block 0 is not the BBS identifier padded with blanks");
  std::map<std::string, Section> sections = Sections(headers, faults);
  std::vector<NamedSection> voting = Ordered_sections(voting_file, faults);
  std::set<std::string> ballot_ids, targets;
  // Offsets of the ordinary messages met in the walk. Votes are left out, so a HEADERS.DAT section
  // for a vote counts as naming no message.
  std::set<std::string> named;
  for (std::size_t at = Block; at + Block <= msg.size();) {
    char hex[24];
    // The first header is at byte 128, named "80". If that message has 2 blocks, the next header
    // is at 384, named "180".
    std::snprintf(hex, sizeof hex, "%zx", at);
    const std::string where = "message [" + std::string(hex) + "]: ";
    std::string_view h(msg.data() + at, Block);
    const long conference = Left_justified(h.substr(1, 7), false);
    const bool vote = h[0] == 'V';
    if (h[0] != ' ' && h[0] != '+' && h[0] != '*' && !vote)
      faults.push_back(where + "status is not \" \", \"+\", \"*\" or \"V\"");
    if (conference < 0) faults.push_back(where + "bytes 1-7 are no left-justified conference number");
    // Low byte first: conference 300 is 2Ch 01h.
    const unsigned binary = static_cast<unsigned char>(h[123]) | static_cast<unsigned char>(h[124]) << 8;
    if (conference >= 0 && binary != static_cast<unsigned long>(conference))
      faults.push_back(where + "bytes 123-124 name another conference than bytes 1-7");
    if (!Shaped(h.substr(8, 8), "99-99-99") || !Shaped(h.substr(16, 5), "99:99"))
      faults.push_back(where + "no date mm-dd-yy and time hh:mm");
    // A blank reference is allowed and reads as 0; a blank conference or block count is not, and
    // reads as -1.
    const long reference = Left_justified(h.substr(108, 8), true);
    if (reference < 0 || reference > 0x7FFFFF) faults.push_back(where + "reference is no number the BBS keeps");
    if (static_cast<unsigned char>(h[122]) != 0xE1) faults.push_back(where + "byte 122 is not E1h");
    const long blocks = Left_justified(h.substr(116, 6), false);
    if (vote) {
      // The BBS takes a vote only from a header of exactly one block.
      if (blocks != 1) {
        faults.push_back(where + "a vote's block count is not 1");
        break;
      }
      // at moves on before the check, while hex and where still name this vote's header. The
      // continue skips the HEADERS.DAT checks, which are for ordinary messages.
      at += Block;
      Check_vote(where, hex, conference, voting, ballot_ids, targets, faults);
      continue;
    }
    // The count includes the header, so 2 is the least for a message with text. Testing the end
    // here also keeps substr and the next header inside the file. After the break, sections of
    // later messages are reported as naming no message, a consequence of this fault.
    if (blocks < 2 || at + static_cast<std::size_t>(blocks) * Block > msg.size()) {
      faults.push_back(where + "block count is not one the file holds");
      break;
    }
    const std::string text = msg.substr(at + Block, static_cast<std::size_t>(blocks - 1) * Block);
    at += static_cast<std::size_t>(blocks) * Block;

    named.insert(hex);
    auto found = sections.find(hex);
    if (found == sections.end()) {
      faults.push_back(where + "has no section in HEADERS.DAT");
      continue;
    }
    // Keys are compared in lower case, and the first of two equal keys is the one judged below.
    std::map<std::string, std::string> keys;
    for (const auto& [key, value] : found->second)
      if (!keys.emplace(Lower(key), value).second) faults.push_back(where + "key " + key + " twice");
    for (const char* stranger : {"message-id", "sender", "whenimported", "whenexported", "exportedfrom"})
      if (keys.count(stranger)) faults.push_back(where + "carries " + stranger + ", which the BBS sets itself");
    for (const char* needed : {"conference", "whenwritten", "to", "subject", "editor"})
      if (!keys.count(needed)) faults.push_back(where + "section lacks " + needed);
    if (keys.count("conference") && keys["conference"] != std::to_string(conference))
      faults.push_back(where + "Conference differs from bytes 1-7: the BBS rejects the message");
    if (keys.count("whenwritten")) {
      std::string fault = When_fault(keys["whenwritten"]);
      if (!fault.empty()) faults.push_back(where + fault);
    }
    const bool utf8 = keys.count("utf8") > 0;
    if (utf8 && keys["utf8"] != "true") faults.push_back(where + "Utf8 other than true");
    // Compared just for texts not marked Utf8. Both sides are trimmed again after the cut, because
    // the 25th character of a longer name may be a blank that can't be told from the header's
    // padding.
    if (!utf8) {
      if (keys.count("to") && Trim(keys["to"].substr(0, 25)) != Trim(h.substr(21, 25)))
        faults.push_back(where + "the header's To is not the first 25 characters of the section's");
      if (keys.count("subject") && Trim(keys["subject"].substr(0, 25)) != Trim(h.substr(71, 25)))
        faults.push_back(where + "the header's Subject is not the first 25 characters of the section's");
    }
    if (keys.count("in-reply-to")) {
      const std::string& id = keys["in-reply-to"];
      if (id.size() < 3 || id.front() != '<' || id.back() != '>' || id.find(' ') != std::string::npos)
        faults.push_back(where + "In-Reply-To is no Message-ID: " + id);
    }
    if (text.find('\r') != std::string::npos) faults.push_back(where + "a CR in the text");
    if (!utf8 && text.find('\n') != std::string::npos) faults.push_back(where + "an LF in a text that is not UTF-8");
    // Blanks and line ends before the first visible character are skipped, so an @ on a later line
    // still counts if nothing comes before it.
    std::size_t first = text.find_first_not_of(std::string(" \xE3\n", 3));
    if (first != std::string::npos && text[first] == '@') faults.push_back(where + "the text starts with @");
    std::string lines = text;
    // Trimmed first, which takes off the blanks that fill the last block.
    if (utf8 && !Is_valid_utf8(Trim(lines))) faults.push_back(where + "Utf8 with a text that is not UTF-8");
  }
  // What is left over is reported after the walk, when it is known which offsets held messages and
  // which sections the votes claimed.
  for (const auto& [name, keys] : sections)
    if (!named.count(name)) faults.push_back("HEADERS.DAT section [" + name + "] names no message");
  for (const NamedSection& section : voting)
    if (!section.Used) faults.push_back("VOTING.DAT section [" + section.Name + "] belongs to no vote");
  return faults;
}

namespace {

// An empty word is no number.
bool Digits(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  // The added blank closes the last word, which would otherwise be lost.
  for (char c : line + " ") {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

// An empty file has no lines and no faults, but a blank line inside it has no keyword and is
// reported. A line end at the very end does not start another line.
void Todoor_faults(const std::string& todoor, std::vector<std::string>& faults) {
  std::size_t at = 0;
  while (at < todoor.size()) {
    std::size_t end = todoor.find('\n', at);
    if (end == std::string::npos) end = todoor.size();
    std::string line = todoor.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> w = Words(line);
    const std::string keyword = w.empty() ? "" : Lower(w[0]);
    bool ok = false;
    // The keyword's case does not matter, but that of the flags does: "area 17 D" passes and "AREA
    // 17 d" does not. One known letter is enough for the flags. A reset takes one number or two.
    if (keyword == "area" && w.size() == 3 && Digits(w[1]))
      ok = w[2].find_first_of("Dagp") != std::string::npos;
    else if (keyword == "reset" && (w.size() == 2 || w.size() == 3) && Digits(w[1]))
      ok = w.size() == 2 || Digits(w[2]);
    if (!ok) faults.push_back("TODOOR.EXT line the BBS does not take: " + line);
  }
}

}  // namespace

// Adds the checks on area commands, which are messages addressed to control_name, to the faults of
// the main check.
std::vector<std::string> Rep_faults(const std::string& bbs_id, const std::string& msg, const std::string& headers,
                                    const std::string& todoor, const std::string& control_name,
                                    const std::string& voting) {
  std::vector<std::string> faults = Rep_faults(bbs_id, msg, headers, voting);
  Todoor_faults(todoor, faults);
  // A file that is not whole blocks has already been reported, and without a control name there
  // are no commands to look for.
  if (control_name.empty() || msg.size() < Block || msg.size() % Block != 0) return faults;
  // The same text was parsed in the main check; its faults are dropped here so that they don't
  // appear twice.
  std::vector<std::string> ignored;
  std::map<std::string, Section> sections = Sections(headers, ignored);
  for (std::size_t at = Block; at + Block <= msg.size();) {
    std::string_view h(msg.data() + at, Block);
    const long blocks = Left_justified(h.substr(116, 6), false);
    if (h[0] == 'V' && blocks == 1) {  // a vote: no command
      at += Block;
      continue;
    }
    // Stops where the main check stopped, which has already reported the count.
    if (blocks < 2 || at + static_cast<std::size_t>(blocks) * Block > msg.size()) break;
    char hex[24];
    std::snprintf(hex, sizeof hex, "%zx", at);
    const std::string where = "message [" + std::string(hex) + "]: ";
    const std::string text = msg.substr(at + Block, static_cast<std::size_t>(blocks - 1) * Block);
    at += static_cast<std::size_t>(blocks) * Block;
    // Compared without case against the header's 25-character field, so a longer control_name
    // matches no message.
    if (Lower(Trim(h.substr(21, 25))) != Lower(control_name)) continue;
    const std::string subject = Trim(h.substr(71, 25));
    const std::vector<std::string> w = Words(subject);
    // The first word alone decides: "RESET 100" passes as "reset", and what follows it is not
    // judged.
    const std::string command = w.empty() ? "" : Lower(w[0]);
    if (command != "add" && command != "yours" && command != "drop" && command != "reset")
      faults.push_back(where + "a control message whose subject is no command: " + subject);
    // A malformed conference field reads as -1 and was reported before, so it is not taken for 0.
    if (Left_justified(h.substr(1, 7), false) == 0)
      faults.push_back(where + "an area command posted in conference 0, where it names no area");
    // A message that passed the block count has at least one text block, so "no text" means blanks
    // and E3h line ends alone.
    if (text.find_first_not_of(std::string(" \xE3", 2)) != std::string::npos)
      faults.push_back(where + "a control message with a text");
    auto found = sections.find(hex);
    // A missing section is not reported again. The section's Subject has to equal the header's,
    // apart from case, and to fit its 25 characters.
    if (found != sections.end())
      for (const auto& [key, value] : found->second)
        if (Lower(key) == "subject" && (value.size() > 25 || Lower(value) != Lower(subject)))
          faults.push_back(where + "the section's Subject is no command of at most 25 characters: " + value);
  }
  return faults;
}
