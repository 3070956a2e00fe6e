/*
 * Casts votes on messages and polls as replies of the store, and turns ballots into voting file
 * sections and back. Vote finds the target's id, turns down targets that cannot be voted on, asks
 * for a choice and has Store_vote write it as a pair n.txt (the ballot's section) and n.hdr (a "V"
 * header). What the list and the reader show is read back from n.txt, so the files are the only
 * record of a waiting vote. The section functions tie a ballot to its header by the header's
 * hexadecimal offset in the message file.
 */
#include "replies/votes.h"

#include "reader/message_render.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "host/dos_files.h"
#include "host/replace_file.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/vote_tallies.h"
#include "qwk/voting_file.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/ballot_dialog.h"
#include "replies/reply_long_fields.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

// The BBS keeps 23 bits of a message number.
constexpr int32_t LargestBbsNumber = 0x7FFFFF;

// A value on one line.
std::string One_line(const std::string& value) {
  std::string out = value;
  // A line break inside a value would start a new line of the ballot's section, so control
  // characters become blanks. The cast keeps bytes from 80h up out of the test where char is
  // signed.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

// Changes A to Z only; other bytes, accented letters among them, stay as they are whatever the
// locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The ballot of vote n as its section says it; nullopt when n.txt holds none.
std::optional<VotingSection> Ballot_of(int n) {
  std::optional<std::string> text = Read_whole_file(Reply_text_path(n));
  if (!text) return std::nullopt;
  std::vector<VotingSection> sections = Parse_voting_file(*text);
  // Only the first section counts, which is where Ballot_text puts the ballot.
  if (sections.empty() || sections.front().Kind != VotingKind::Ballot) return std::nullopt;
  return sections.front();
}

// The vote of the store on that target; -1 when there is none.
int Pending_vote_on(const std::string& target) {
  // Goes by ReplyIndex, so the index must be up to date; Store_vote reloads it for that reason.
  // The target is compared byte for byte.
  for (const ReplyHeader& reply : ReplyIndex) {
    if (!Is_vote(reply.Block)) continue;
    std::optional<VotingSection> ballot = Ballot_of(reply.Number);
    if (ballot && ballot->InReplyTo == target) return reply.Number;
  }
  return -1;
}

// "up", "down" or "" for Esc.
std::string Up_or_down() {
  Draw_window(20, DialogTop + 5, 60, DialogTop + 9, Config.WindowBg, Config.WindowFg, "Vote");
  Write_centered("Vote this message up or down? (U/D)", DialogTop + 7);
  const uint8_t key = Read_key();
  Skip_second_key();
  if (key == 'u' || key == 'U') return "up";
  if (key == 'd' || key == 'D') return "down";
  // Any other key counts as Esc, and Vote then leaves everything as it was.
  return "";
}

ReplyHeader Vote_header(uint16_t n, uint16_t conference) {
  ReplyHeader record;
  QwkHeader& h = record.Block;
  // Text fields of a QWK header are padded with blanks; the binary fields get blanks too and so
  // must all be set below.
  std::memset(&h, ' ', sizeof h);
  h.Status = 'V';
  // In a reply packet the number field carries the conference, not a message number.
  Put_qwk_field(h.Number, sizeof h.Number, std::to_string(conference));
  Put_reply_date(h);
  // What the vote is on, for the reply list; the BBS reads neither.
  const MessageViewData& view = Reader.MessageView;
  Put_qwk_field(h.To, sizeof h.To, view.From.str());
  Put_qwk_field(h.From, sizeof h.From, Voter_name());
  Put_qwk_field(h.Subject, sizeof h.Subject, view.Subject.str());
  std::string reference = view.Number.str();
  const int32_t number = Qwk_number(reference.c_str(), reference.size());
  // The reference stays blank unless it lies in 1..8388607; 8388608 would already need a 24th bit.
  if (number <= 0 || number > LargestBbsNumber) reference = "";
  Put_qwk_field(h.Reference, sizeof h.Reference, reference);
  // The count includes the header block, so 1 means a header with no text after it.
  Put_qwk_field(h.Blocks, sizeof h.Blocks, "1");
  h.Active = '\xE1';
  h.Conference = conference;
  h.LogicalNumber = 0;
  h.NetTag = 0;
  record.Number = n;
  return record;
}

// The ballot's section: its own id, unique as the BBS wants it, in the
// shape the BBS gives its own (hex time, a number, a name, the BBS's id).
// The number is the vote's in the store, and counts past the ballots sent
// before, so no two packets of one second give two ballots one id.
std::string Ballot_text(uint16_t n, const QwkHeader& header, const std::string& choice, const std::string& target,
                        uint16_t conference) {
  char id[96];
  // As n is below 100, the two parts never overlap: vote 7 after 3 sent ballots gives 307.
  const unsigned long long number = n + MaxReplies * static_cast<unsigned long long>(Sent_ballot_count());
  std::snprintf(id, sizeof id, "<%08llX.%llu.zantrel@%s>", static_cast<unsigned long long>(Reply_clock()), number,
                Lower(Packet.BbsId.str()).c_str());
  std::string text = std::string("[vote:") + id + "]\r\n";
  if (choice == "up") text += "UpVote = true\r\n";
  else if (choice == "down") text += "DownVote = true\r\n";
  else text += "Votes = " + choice + "\r\n";
  text += "In-Reply-To: " + One_line(target) + "\r\n";
  const std::string when = When_written(header);
  if (!when.empty()) text += "WhenWritten: " + when + "\r\n";
  text += "Sender: " + One_line(Voter_name()) + "\r\n";
  text += "Conference: " + std::to_string(conference) + "\r\n";
  return text;
}

bool Store_vote(const std::string& choice, const std::string& target, uint16_t conference) {
  const uint16_t n = Next_replynumber();
  if (n >= MaxReplies) return false;
  const ReplyHeader header = Vote_header(n, conference);
  // The text takes its name first: a header is never there without its text.
  if (!Replace_file(Reply_text_path(n), Ballot_text(n, header.Block, choice, target, conference))) return false;
  Write_reply_marker(Packet.BbsId.str());
  if (!Write_reply_header(header)) {
    // Without its header the text would be no reply, yet would keep its number taken.
    Delete_file(Reply_text_path(n));
    return false;
  }
  ++BbsRecord.BbsMessagesWritten;
  Load_replyindex();
  return true;
}

}  // namespace

// The status byte alone marks a vote, in the store's headers as in those of a message file.
bool Is_vote(const QwkHeader& header) { return header.Status == 'V'; }

void Vote(const std::string&, const std::string&) {
  const std::size_t i = static_cast<std::size_t>(Reader.CurrentMessage);
  if (Reader.CurrentMessage < 0 || i >= Packet.MessageIndex.size()) return;
  // A copy, so the entry's block and conference stay at hand through the dialogs and the store's
  // changes.
  const MessageIndexEntry entry = Packet.MessageIndex[i];
  const VotingSection* poll = Poll_at(entry.Block);
  const std::string target = poll ? poll->Id : Message_id(entry.Block);
  // Conference 0 is mail: the BBS counts votes in its message areas only.
  if (entry.Conference == 0) {
    Show_status("Mail takes no votes: the BBS counts them in its message areas only.");
    return;
  }
  if (target.empty()) {
    Show_status("This message has no Message-ID: the BBS cannot count a vote on it.");
    return;
  }
  if (poll && Poll_closed(target)) {
    Show_status("This poll is closed.");
    return;
  }
  if (poll && poll->Answers.empty()) {
    Show_status("This poll has no answers to vote for.");
    return;
  }
  // A sent ballot is final; only one still waiting in the store can be changed.
  if (!Sent_ballot(target).empty()) {
    Show_status(poll ? "You have voted in this poll already." : "You have voted on this message already.");
    return;
  }
  const int pending = Pending_vote_on(target);
  // Changing a waiting vote adds no reply, so the limit holds only for a new one.
  if (pending < 0 && Reply_limit_reached()) {
    Show_status(ReplyLimitText);
    return;
  }
  std::string choice;
  if (poll) {
    const uint32_t bits = Ballot_dialog(*poll);
    if (bits != 0) {
      char text[16];
      // One bit per answer, the lowest for the first: answers 1 and 3 give 0x5. With no bit set,
      // choice stays empty and nothing is stored.
      std::snprintf(text, sizeof text, "0x%x", bits);
      choice = text;
    }
  } else {
    choice = Up_or_down();
  }
  Redraw_screen();
  // Leaving here, before the deletion below, keeps a waiting vote when the user backs out.
  if (choice.empty()) return;
  // One ballot per message: the new one takes the place of the old.
  if (pending >= 0) Delete_reply(pending);
  if (!Store_vote(choice, target, entry.Conference)) {
    Show_status("The vote could not be stored.");
    return;
  }
  // A poll shows the vote that waits.
  if (poll) Load_message();
  Show_status(pending >= 0 ? "Vote changed: it goes out with the next reply packet."
                           : "Vote stored: it goes out with the next reply packet.");
}

std::string Waiting_vote_text(const std::string& target) {
  const int n = Pending_vote_on(target);
  return n >= 0 ? Vote_list_text(n) : std::string();
}

// Falls back to a bare "Vote" when n.txt holds no ballot. A poll's bits are listed as answer
// numbers from 1, so 0x5 reads "Vote for 1, 3".
std::string Vote_list_text(int n) {
  std::optional<VotingSection> ballot = Ballot_of(n);
  if (!ballot) return "Vote";
  const std::string choice = Choice_of(*ballot);
  if (choice == "up") return "Vote up";
  if (choice == "down") return "Vote down";
  std::string answers;
  for (int a = 0; a < MaxPollAnswers; ++a)
    if (ballot->Votes & (1u << a)) answers += (answers.empty() ? "" : ", ") + std::to_string(a + 1);
  return "Vote for " + answers;
}

// Offset 256 gives the line "[100]", then the ballot's own section and a blank line. A text
// without a final line end gets one, so the next section starts on its own line.
std::string Vote_voting_section(int64_t offset, const std::string& text) {
  char name[32];
  std::snprintf(name, sizeof name, "[%llx]\r\n", static_cast<unsigned long long>(offset));
  std::string section = name + text;
  if (!section.empty() && section.back() != '\n') section += "\r\n";
  return section + "\r\n";
}

// Looks for the section named by the offset, then takes the section after it, whatever its name,
// up to the next section line or the end. The result is empty when either is missing. Blank lines
// are dropped and line ends become CR LF.
std::string Voting_entry(std::string_view voting, int64_t offset) {
  char name[32];
  std::snprintf(name, sizeof name, "%llx", static_cast<unsigned long long>(offset));
  // Hex digits match in either case, but as text: "[1A80]" is found for 1a80h, "[01a80]" is not.
  const std::string wanted = Lower(name);
  std::string entry;
  enum { Looking, Next, Taking } state = Looking;
  while (!voting.empty()) {
    std::size_t end = voting.find('\n');
    std::string_view raw = voting.substr(0, end);
    voting.remove_prefix(end == std::string_view::npos ? voting.size() : end + 1);
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    // The size test comes first because front and back may not be called on an empty line.
    const bool section = raw.size() >= 2 && raw.front() == '[' && raw.back() == ']';
    if (state == Taking) {
      if (section) break;
      if (!raw.empty()) entry += std::string(raw) + "\r\n";
    } else if (section) {
      if (state == Next) {
        entry = std::string(raw) + "\r\n";
        state = Taking;
      } else if (Lower(std::string(raw.substr(1, raw.size() - 2))) == wanted) {
        state = Next;
      }
    }
  }
  return entry;
}

// Keeps the sections of the votes among these messages, each under its own offset again. A vote
// without a section adds nothing.
std::string Voting_sections_of(std::string_view voting, const std::vector<QwkMessagePlace>& places,
                               std::string_view messages) {
  std::string kept;
  for (const QwkMessagePlace& place : places) {
    // The status is the first byte of the header block.
    if (place.Offset >= messages.size() || messages[place.Offset] != 'V') continue;
    const std::string entry = Voting_entry(voting, static_cast<int64_t>(place.Offset));
    if (!entry.empty()) kept += Vote_voting_section(static_cast<int64_t>(place.Offset), entry);
  }
  return kept;
}

// Must run while the votes are still in RepWorkDir, since it reads each n.hdr and n.txt.
bool Remember_sent_votes(const std::string& bbs_id) {
  // From the files: after a stopped run the index is not read yet.
  std::vector<SentBallot> sent;
  for (int n = 0; n < MaxReplies; ++n) {
    QwkHeader header;
    DosFile hdr(Reply_header_path(n), DosFile::Mode::Read);
    // Reads just the 128-byte block, not the number after it; a missing or shorter header is
    // passed over.
    if (!hdr.is_open() || hdr.read(&header, sizeof header) != sizeof header || !Is_vote(header)) continue;
    if (std::optional<VotingSection> ballot = Ballot_of(n)) sent.push_back({ballot->InReplyTo, Choice_of(*ballot)});
  }
  return Remember_sent_ballots(bbs_id, sent);
}
