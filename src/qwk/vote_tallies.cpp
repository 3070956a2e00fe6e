/*
 * Keeps a tab-separated text file of votes for each BBS: ballots, poll closures and the choice
 * sent for each target. Load_vote_tallies empties Store, reads the file, adds what PacketBallots
 * holds and rewrites the file when something was new, so PacketBallots must be filled first.
 * Counts, Voters and Closed are derived while ballots and closures are added and are not written
 * out. The query functions answer from Store, which belongs to the open packet;
 * Remember_sent_ballots swaps it out for a while when the ballots go to another BBS.
 */
#include "qwk/vote_tallies.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/dos_files.h"
#include "host/replace_file.h"
#include "qwk/packet_model.h"
#include "state/config_record.h"

namespace {

// More than a BBS's votes of many years; a larger file is not read.
constexpr int64_t MaxFileBytes = int64_t{64} << 20;

struct Ballot {
  std::string Target, Choice, Voter;
};

struct Tallies {
  std::string Path;  // the file they were read from
  // Keying by ballot id is what lets the same packet be opened twice without its votes counting
  // twice.
  std::unordered_map<std::string, Ballot> Ballots;  // by the ballot's own id
  std::map<std::string, std::string> Closures;  // closure id to poll id
  std::map<std::string, std::string> Sent;      // target to choice
  std::vector<std::string> Order;  // ballot ids as they came, so the file keeps its order
  // Counted from Ballots.
  std::unordered_map<std::string, VoteCounts> Counts;
  // Upper-cased names by target, one entry per ballot; Voted_by compares in the same form.
  std::unordered_map<std::string, std::vector<std::string>> Voters;
  std::unordered_set<std::string> Closed;
};

Tallies Store;

// A field on one line and free of the tabs that part the fields.
std::string Field(const std::string& value) {
  // A tab or line feed left in a value would split its record when the file is read back.
  std::string out = value.substr(0, 1024);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void Count(const Ballot& b) {
  VoteCounts& counts = Store.Counts[b.Target];
  Store.Voters[b.Target].push_back(Upper(b.Voter));
  if (b.Choice == "up") ++counts.Up;
  else if (b.Choice == "down") ++counts.Down;
  else {
    // Base 0 accepts the "0x" form Choice_of writes: "0x5" has bits 0 and 2 set, so Answers[0] and
    // Answers[2] each gain one and Voters gains one. Text that is no number gives 0, a voter
    // without an answer.
    uint32_t bits = static_cast<uint32_t>(std::strtoul(b.Choice.c_str(), nullptr, 0));
    ++counts.Voters;
    for (int i = 0; i < MaxPollAnswers; ++i)
      if (bits & (1u << i)) ++counts.Answers[static_cast<std::size_t>(i)];
  }
}

bool Add_ballot(const std::string& id, const Ballot& b) {
  if (id.empty() || b.Target.empty() || b.Choice.empty()) return false;
  // The first ballot with an id wins. Order and the counts change only after this succeeds, so
  // every id in Order exists in Ballots, as the at() in Store_text requires.
  if (!Store.Ballots.emplace(id, b).second) return false;
  Store.Order.push_back(id);
  Count(b);
  return true;
}

bool Add_closure(const std::string& id, const std::string& poll) {
  if (id.empty() || poll.empty() || !Store.Closures.emplace(id, poll).second) return false;
  Store.Closed.insert(poll);
  return true;
}

// Empty fields are kept and there is always at least one, so Read_store may look at f[0] even on a
// blank line.
std::vector<std::string> Split_tabs(std::string_view line) {
  std::vector<std::string> fields;
  for (;;) {
    std::size_t tab = line.find('\t');
    fields.emplace_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

void Read_store(const std::string& file) {
  for (std::string_view rest = file; !rest.empty();) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> f = Split_tabs(line);
    if (f[0] == "ballot" && f.size() == 5) Add_ballot(f[1], {f[2], f[3], f[4]});
    else if (f[0] == "closed" && f.size() == 3) Add_closure(f[1], f[2]);
    else if (f[0] == "sent" && f.size() == 3 && !f[1].empty()) Store.Sent[f[1]] = f[2];
  }
}

std::string Store_text() {
  std::string text;
  for (const std::string& id : Store.Order) {
    const Ballot& b = Store.Ballots.at(id);
    text += "ballot\t" + id + "\t" + b.Target + "\t" + b.Choice + "\t" + b.Voter + "\n";
  }
  for (const auto& [id, poll] : Store.Closures) text += "closed\t" + id + "\t" + poll + "\n";
  for (const auto& [target, choice] : Store.Sent) text += "sent\t" + target + "\t" + choice + "\n";
  return text;
}

bool Write_store() { return !Store.Path.empty() && Replace_file(Store.Path, Store_text()); }

// Reads the file into the empty store.
void Read_file_into_store(const std::string& path) {
  // Set even when no file exists yet, so that a later Write_store can create it.
  Store.Path = path;
  if (path.empty()) return;
  std::optional<int64_t> size = File_size(path);
  if (size && *size <= MaxFileBytes)
    if (std::optional<std::string> file = Read_whole_file(path)) Read_store(*file);
}

}  // namespace

std::string Vote_tallies_path() {
  if (Packet.BbsId.empty()) return "";
  return Config.ProgramDir.str() + "/" + Packet.BbsId.str() + ".vot";
}

// An empty result means no choice, and Add_ballot then refuses the ballot. An up vote goes before
// a down vote, and both before poll answers.
std::string Choice_of(const VotingSection& ballot) {
  if (ballot.UpVote) return "up";
  if (ballot.DownVote) return "down";
  if (ballot.Votes == 0) return "";
  char text[16];
  // The mask drops bits beyond the last possible answer.
  std::snprintf(text, sizeof text, "0x%x", ballot.Votes & ((1u << MaxPollAnswers) - 1));
  return text;
}

namespace {
std::string No_waiting_vote(const std::string&) { return ""; }
}  // namespace

// Starts at a function that returns an empty string, so it can be called before anything else is
// assigned.
std::string (*Waiting_vote_on)(const std::string& target) = No_waiting_vote;

void Free_vote_tallies() { Store = Tallies(); }

void Load_vote_tallies() {
  Free_vote_tallies();
  Read_file_into_store(Vote_tallies_path());
  // Without a BBS id there is no path, and the packet's ballots are not counted either.
  if (Store.Path.empty()) return;
  bool added = false;
  for (const VotingSection& s : PacketBallots) {
    // The add call stands left of "|| added" so that it runs for every entry; the other way round,
    // the first new ballot would stop the rest from being added.
    if (s.Kind == VotingKind::Ballot)
      added = Add_ballot(Field(s.Id), {Field(s.InReplyTo), Choice_of(s), Field(s.Sender)}) || added;
    else if (s.Kind == VotingKind::Closure)
      added = Add_closure(Field(s.Id), Field(s.InReplyTo)) || added;
  }
  // Counts that cannot be kept are still shown; the next packet tries again.
  if (added) Write_store();
}

VoteCounts Votes_on(const std::string& id) {
  // Looked up with find, since operator[] would add an empty entry for each id asked about.
  auto found = Store.Counts.find(id);
  return found == Store.Counts.end() ? VoteCounts{} : found->second;
}

std::string Vote_score_text(const std::string& id) {
  if (id.empty()) return "";
  const VoteCounts counts = Votes_on(id);
  // Poll answers don't count here: three up votes give "+3 -0", a poll with answers only gives an
  // empty text.
  if (counts.Up == 0 && counts.Down == 0) return "";
  return "+" + std::to_string(counts.Up) + " -" + std::to_string(counts.Down);
}

bool Poll_closed(const std::string& poll_id) { return Store.Closed.count(poll_id) > 0; }

bool Voted_by(const std::string& id, const std::string& voter) {
  auto found = Store.Voters.find(id);
  if (found == Store.Voters.end()) return false;
  const std::string name = Upper(voter);
  for (const std::string& v : found->second)
    if (v == name) return true;
  return false;
}

std::string Sent_ballot(const std::string& id) {
  auto found = Store.Sent.find(id);
  return found == Store.Sent.end() ? std::string() : found->second;
}

std::size_t Sent_ballot_count() { return Store.Sent.size(); }

bool Remember_sent_ballots(const std::string& bbs_id, const std::vector<SentBallot>& ballots) {
  if (ballots.empty()) return true;
  if (bbs_id.empty()) return false;
  const std::string path = Config.ProgramDir.str() + "/" + bbs_id + ".vot";
  // Another BBS's file than the open packet's is read and written apart.
  Tallies open;
  // Equal paths mean the open packet's own Store is updated in place, so Sent_ballot sees the new
  // choices at once.
  const bool other = path != Store.Path;
  if (other) {
    open = std::move(Store);
    Store = Tallies();
    Read_file_into_store(path);
  }
  // A later choice for the same target replaces the earlier one.
  for (const SentBallot& b : ballots)
    if (!b.Target.empty()) Store.Sent[Field(b.Target)] = Field(b.Choice);
  const bool written = Write_store();
  // Put back whether or not the write succeeded; a return before this line would leave the other
  // BBS's votes in Store.
  if (other) Store = std::move(open);
  return written;
}
