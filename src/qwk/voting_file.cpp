/*
 * Turns voting.dat into sections and works them into the open packet's data. Load_voting_file
 * drops the previous state, takes the voter's name from toreader.ext, parses the text and shares
 * out the sections: ballots and closures go to PacketBallots, polls with a "V" header to
 * PacketPolls and into Packet.MessageIndex. It edits that index and the conference counts in
 * place, so both must be filled before it runs. Ballots that give only a message number get their
 * target's Message-ID last, once the index is final. Parse_voting_file touches none of these
 * globals and works on the text alone.
 */
#include "qwk/voting_file.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "host/dos_files.h"
#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"

std::unordered_map<int32_t, VotingSection> PacketPolls;
std::vector<VotingSection> PacketBallots;

namespace {

// More than any packet holds; a larger file is not read at all.
constexpr int64_t MaxFileBytes = int64_t{64} << 20;
// A field longer than this is cut: nothing shows more of it.
constexpr std::size_t MaxFieldBytes = 1024;
// Comments numbered 64 and up are dropped, so a high number in a key cannot make the list grow.
constexpr std::size_t MaxComments = 64;

// Holds the alias, or the user name once Voter_name has had to fall back on it; Free_voting_file
// empties it so that the next packet does not inherit it.
std::string VoterName;

// The result is a view into the caller's bytes and lives no longer than they do. A carriage return
// is cut at the end only, which makes CRLF lines read like LF ones.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that bytes
  // above 127 have where char is signed.
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "[2580]" as the header block at that offset; 0 for any other name.
int32_t Offset_block(std::string_view name) {
  // Eight hex digits at most keep the offset within 32 bits, so the int64_t sum cannot overflow.
  if (name.empty() || name.size() > 8) return 0;
  int64_t offset = 0;
  for (char c : name) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return 0;
    offset = offset * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  // Offset 0 is refused as well, which leaves 0 free to mean "no block". Blocks count from 1: with
  // QWK's 128-byte blocks, "2580" is 9600, and 9600 / 128 + 1 gives block 76.
  if (offset < QwkBlockSize || offset % QwkBlockSize != 0) return 0;
  return static_cast<int32_t>(offset / QwkBlockSize + 1);
}

bool Yes(std::string_view value) {
  std::string v = Upper(value);
  if (v == "TRUE" || v == "YES" || v == "ON") return true;
  // Any number but zero counts as yes, in C notation; a word that is no number converts to 0 and
  // so means no.
  return std::strtol(std::string(value.substr(0, 20)).c_str(), nullptr, 0) != 0;
}

// A number as C writes it, "0x2", "2" or "02"; 0 for none.
uint32_t Number(std::string_view value) {
  return static_cast<uint32_t>(std::strtoul(std::string(value.substr(0, 20)).c_str(), nullptr, 0));
}

// The index n of a key "<prefix>n", or -1.
int Numbered(const std::string& key, std::string_view prefix) {
  // One to three digits may follow the prefix, so n stays below 1000 and cannot overflow:
  // "POLLANSWER12" gives 12, while "POLLANSWER" alone gives -1.
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 3 || key.compare(0, prefix.size(), prefix) != 0)
    return -1;
  int n = 0;
  for (std::size_t i = prefix.size(); i < key.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(key[i]))) return -1;
    n = n * 10 + (key[i] - '0');
  }
  return n;
}

// Places value at index n, filling any gap before it with empty strings. A place that already has
// text keeps it: "PollAnswer1" and "PollAnswer01" are different keys for the same place, and the
// first with text wins.
void Put_numbered(std::vector<std::string>& list, int n, std::size_t most, std::string_view value) {
  if (n < 0 || static_cast<std::size_t>(n) >= most) return;
  if (list.size() <= static_cast<std::size_t>(n)) list.resize(static_cast<std::size_t>(n) + 1);
  if (list[static_cast<std::size_t>(n)].empty()) list[static_cast<std::size_t>(n)] = value.substr(0, MaxFieldBytes);
}

// Expects key in upper case, since it is compared exactly. `seen` lists the keys the current
// section has had, and a repeated key is ignored even when its first value was empty. Numbers are
// capped while still unsigned, so a huge value becomes the cap instead of a negative int32_t.
void Take_key(VotingSection& s, std::vector<std::string>& seen, const std::string& key, std::string_view value) {
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.push_back(key);
  auto text = [&](std::string& to) { to = std::string(value.substr(0, MaxFieldBytes)); };
  if (key == "UTF8") s.Utf8 = Yes(value);
  else if (key == "MAXVOTES") s.MaxVotes = static_cast<int32_t>(std::min<uint32_t>(Number(value), 1000));
  else if (key == "RESULTS") s.Results = static_cast<int32_t>(std::min<uint32_t>(Number(value), 1000));
  else if (key == "SUBJECT") text(s.Subject);
  else if (key == "IN-REPLY-TO") text(s.InReplyTo);
  else if (key == "WHENWRITTEN") text(s.WhenWritten);
  else if (key == "SENDER") text(s.Sender);
  else if (key == "CONFERENCE") s.Conference = static_cast<int32_t>(std::min<uint32_t>(Number(value), 65535));
  else if (key == "VOTES") s.Votes = Number(value);
  else if (key == "UPVOTE") s.UpVote = Yes(value);
  else if (key == "DOWNVOTE") s.DownVote = Yes(value);
  else if (int n = Numbered(key, "POLLANSWER"); n >= 0) Put_numbered(s.Answers, n, MaxPollAnswers, value);
  else if (int c = Numbered(key, "COMMENT"); c >= 0) Put_numbered(s.Comments, c, MaxComments, value);
}

// A list with holes ("PollAnswer0", "PollAnswer2") keeps its places, so
// the bits of the ballots still name the right answers.
void Finish(VotingSection& s) {
  while (!s.Answers.empty() && s.Answers.back().empty()) s.Answers.pop_back();
  while (!s.Comments.empty() && s.Comments.back().empty()) s.Comments.pop_back();
}

// The open packet's VOTING.DAT was read for the user named here.
std::string Alias_of_toreader() {
  std::optional<std::string> file = Read_whole_file("toreader.ext");
  if (!file) return "";
  std::string_view rest = *file;
  // Only the first 4096 bytes are searched for the alias. `rest` is a view into *file, which
  // therefore has to stay alive through the loop.
  rest = rest.substr(0, 4096);
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = Trimmed(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // The line is trimmed already, so more than six characters means that a name follows "ALIAS ".
    // The first such line wins, and its name is cut to 64 bytes.
    if (line.size() > 6 && Upper(line.substr(0, 6)) == "ALIAS ") return std::string(Trimmed(line.substr(6)).substr(0, 64));
  }
  return "";
}

}  // namespace

std::vector<VotingSection> Parse_voting_file(std::string_view file) {
  std::vector<VotingSection> sections;
  VotingSection* section = nullptr;
  std::vector<std::string> seen;
  int32_t named_block = 0;  // the offset section just read
  // Ends the section being filled. It must run before the next emplace_back, which may move the
  // vector's elements and leave `section` pointing at freed memory.
  auto close = [&] {
    if (section) Finish(*section);
    section = nullptr;
  };
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view line = Trimmed(file.substr(0, end));
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    if (line == "!eof") break;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      close();
      // A header line without its closing bracket gets an empty name. It still ends the section
      // before it, so the keys that follow are dropped instead of landing in the wrong section.
      std::string_view name = line.back() == ']' ? Trimmed(line.substr(1, line.size() - 2)) : std::string_view();
      if (int32_t block = Offset_block(name)) {
        named_block = block;
        continue;
      }
      const std::size_t colon = name.find(':');
      // Without a colon the kind is empty and the section is passed over. Only the first colon
      // splits, so an id may contain more of them, and the id keeps its case.
      const std::string kind = Upper(name.substr(0, colon == std::string_view::npos ? 0 : colon));
      const std::string_view id = colon == std::string_view::npos ? std::string_view() : Trimmed(name.substr(colon + 1));
      // An offset counts for the very next section only. It is cleared even when that section is
      // of an unknown kind, or a later poll would take over a header that is not its own.
      const int32_t block = named_block;
      named_block = 0;
      if (id.empty() || (kind != "POLL" && kind != "VOTE" && kind != "CLOSE")) continue;
      VotingSection& added = sections.emplace_back();
      added.Kind = kind == "POLL" ? VotingKind::Poll : kind == "VOTE" ? VotingKind::Ballot : VotingKind::Closure;
      added.Block = block;
      added.Id = std::string(id.substr(0, MaxFieldBytes));
      section = &added;
      seen.clear();
      continue;
    }
    // A key line under the offset section breaks the pairing too; blank lines and ";" comments do
    // not, as they are skipped above.
    named_block = 0;
    if (!section) continue;
    // Whichever separator comes first splits the line, so "Subject: a=b" gives the key SUBJECT and
    // the value "a=b".
    const std::size_t split = line.find_first_of("=:");
    if (split == std::string_view::npos) continue;
    Take_key(*section, seen, Upper(Trimmed(line.substr(0, split))), Trimmed(line.substr(split + 1)));
  }
  close();
  return sections;
}

void Free_voting_file() {
  // Swapping with an empty container gives the memory back, which clear() need not do. Pointers
  // from Poll_at are invalid afterwards.
  std::unordered_map<int32_t, VotingSection>().swap(PacketPolls);
  std::vector<VotingSection>().swap(PacketBallots);
  VoterName.clear();
}

const VotingSection* Poll_at(int32_t block) {
  if (PacketPolls.empty()) return nullptr;
  auto found = PacketPolls.find(block);
  return found == PacketPolls.end() ? nullptr : &found->second;
}

// The fallback is looked up at the first call and then kept, so Packet.UserName must be set by
// then.
const std::string& Voter_name() {
  if (VoterName.empty()) VoterName = Packet.UserName.str();
  return VoterName;
}

namespace {

// The key of a message by its conference and its number on the BBS.
uint64_t Conference_and_number(uint16_t conference, int32_t number) {
  // The conference fills the upper 32 bits: conference 2, number 5 gives 0x200000005. The cast to
  // uint32_t keeps a negative number from spilling its sign bits into the conference.
  return (uint64_t{conference} << 32) | static_cast<uint32_t>(number);
}

// Gives each ballot of by_number the Message-ID of the message its header
// names, where the packet holds that message and it has one.
void Name_targets_by_number(const std::vector<std::pair<std::size_t, uint64_t>>& by_number) {
  MessagesFile messages("messages.dat");
  if (!messages.is_open()) return;
  std::unordered_map<uint64_t, int32_t> blocks;
  for (const MessageIndexEntry& e : Packet.MessageIndex) {
    const int32_t block = e.Block;  // packed: no reference to it
    QwkHeader header;
    if (!Read_message_header(messages, block, header)) continue;
    // emplace keeps the first entry, so where two messages share conference and number, the one
    // earlier in the index is the target.
    blocks.emplace(Conference_and_number(e.Conference, Qwk_number(header.Number, sizeof header.Number)), block);
  }
  for (const auto& [ballot, key] : by_number) {
    auto found = blocks.find(key);
    if (found != blocks.end()) PacketBallots[ballot].InReplyTo = Message_id(found->second);
  }
}

}  // namespace

void Load_voting_file() {
  Free_voting_file();
  // Set before the checks on voting.dat, so the alias is known even for a packet without votes.
  VoterName = Alias_of_toreader();
  if (!File_is_regular("voting.dat")) return;
  std::optional<int64_t> size = File_size("voting.dat");
  if (!size || *size > MaxFileBytes) return;
  std::optional<std::string> file = Read_whole_file("voting.dat");
  if (!file) return;

  // The polls whose headers are there, in conference then file order.
  std::vector<MessageIndexEntry> polls;
  // A ballot or closure is no message, even where a .ndx file lists its header.
  std::unordered_set<int32_t> not_messages;
  // Ballots that do not name their target by Message-ID: their header's
  // conference and reference number name it instead.
  std::vector<std::pair<std::size_t, uint64_t>> by_number;
  {
    MessagesFile messages("messages.dat");
    for (VotingSection& s : Parse_voting_file(*file)) {
      QwkHeader header;
      // `header` may be used only where v_header is true; otherwise it was not read or belongs to
      // something else.
      const bool v_header = s.Block != 0 && messages.is_open() && Read_message_header(messages, s.Block, header) &&
                            header.Status == 'V';
      if (s.Kind != VotingKind::Poll) {
        if (v_header) not_messages.insert(s.Block);
        // A reference above 0 implies a valid "V" header, which is what makes header.Conference
        // usable just below.
        const int32_t reference = v_header ? Qwk_number(header.Reference, sizeof header.Reference) : 0;
        if (s.InReplyTo.empty() && reference > 0)
          by_number.emplace_back(PacketBallots.size(), Conference_and_number(header.Conference, reference));
        PacketBallots.push_back(std::move(s));
        continue;
      }
      // A poll needs its header block to stand in the index, so one without it is dropped; of two
      // polls naming the same block the first stays.
      if (!v_header || PacketPolls.count(s.Block)) continue;
      // The section's own conference outranks the header's. The range check comes before the cast
      // to uint16_t.
      const int32_t conference = s.Conference >= 0 ? s.Conference : header.Conference;
      if (conference > MaxConferenceNumber) continue;
      polls.push_back({s.Block, static_cast<uint16_t>(conference)});
      PacketPolls.emplace(s.Block, std::move(s));
    }
  }
  std::vector<MessageIndexEntry>& index = Packet.MessageIndex;
  if (!not_messages.empty()) {
    // The predicate also lowers the conference's count, which works because remove_if calls it
    // exactly once per entry. The min keeps the subscript within the last conference's slot.
    auto listed = [&](const MessageIndexEntry& e) {
      const int32_t block = e.Block;  // packed: no reference to it
      if (!not_messages.count(block)) return false;
      --Packet.ConferenceMessageCounts[std::min<std::size_t>(e.Conference, MaxConferenceNumber)];
      return true;
    };
    index.erase(std::remove_if(index.begin(), index.end(), listed), index.end());
  }
  std::stable_sort(polls.begin(), polls.end(), [](const MessageIndexEntry& a, const MessageIndexEntry& b) {
    return a.Conference != b.Conference ? a.Conference < b.Conference : a.Block < b.Block;
  });
  for (const MessageIndexEntry& poll : polls) {
    const int32_t block = poll.Block;  // packed: no reference to it
    // A .ndx file that lists the poll's header has it in the index already.
    bool listed = std::any_of(index.begin(), index.end(), [&](const MessageIndexEntry& e) { return e.Block == block; });
    if (!listed) {
      // With the index full the poll leaves PacketPolls too, so no poll remains there without an
      // index entry. The loop goes on, since later polls may be listed already and need no room.
      if (index.size() >= MaxMessages) {
        PacketPolls.erase(block);
        continue;
      }
      // Needs the index sorted by conference. With entries in conferences 1, 1, 3, a poll of
      // conference 1 goes in at position 2. As each poll lands behind its equals, the sort above
      // decides the order among polls.
      auto after = std::upper_bound(index.begin(), index.end(), poll.Conference,
                                    [](uint16_t c, const MessageIndexEntry& e) { return c < e.Conference; });
      index.insert(after, poll);
      ++Packet.ConferenceMessageCounts[poll.Conference];
    }
    const VotingSection& s = PacketPolls.at(block);
    LongHeader& long_header = LongHeaders[block];
    // The section only fills what is still unset; a long header that already has a subject, sender
    // or character set keeps it.
    if (long_header.Subject.empty()) long_header.Subject = s.Subject;
    if (long_header.From.empty()) long_header.From = s.Sender;
    if (long_header.Utf8 < 0) long_header.Utf8 = s.Utf8 ? 1 : 0;
    Add_message_ids(block, s.Id, s.InReplyTo);
  }
  Packet.MessageCount = static_cast<uint16_t>(index.size());
  // Runs after the polls have joined the index, because the lookup walks the index and a ballot's
  // number may be that of a poll.
  if (!by_number.empty()) Name_targets_by_number(by_number);
}
