/*
 * Turns one poll into a single string of lines, using its section and the votes counted for its
 * id. Whether the user may see the counts is decided once, before the answers are laid out, and
 * that one result governs the bars, the tallies and the line below them. The closing line then
 * depends on whether the poll is closed, already voted in, or has a vote waiting.
 */
#include "qwk/poll_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "qwk/qwk_header.h"
#include "qwk/vote_tallies.h"

namespace {

constexpr std::size_t AnswerWidth = 36;
constexpr uint32_t BarWidth = 20;

bool Same_name(const std::string& a, const std::string& b) {
  // Two empty names do not match, so a poll without a sender is not taken for the user's own.
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool Voted(const VotingSection& poll) {
  return !Sent_ballot(poll.Id).empty() || Voted_by(poll.Id, Voter_name());
}

// A field cut or padded to `width` characters: of a UTF-8 text only the
// bytes that begin a character count.
std::string Padded(const std::string& text, std::size_t width, bool utf8) {
  std::string out;
  std::size_t chars = 0;
  for (char c : text) {
    const bool starts = !utf8 || (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // Stops only at the byte that begins one character too many, so the continuation bytes of the
    // last character kept still get through and no UTF-8 sequence is split.
    if (starts && chars == width) break;
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    out += c;
    if (starts) ++chars;
  }
  // The loop never lets chars pass width, so this unsigned subtraction cannot wrap.
  return out + std::string(width - chars, ' ');
}

}  // namespace

int Poll_max_votes(const VotingSection& poll) { return std::max<int32_t>(poll.MaxVotes, 1); }

bool Poll_counts_shown(const VotingSection& poll) {
  if (Same_name(poll.Sender, Voter_name())) return true;
  const bool closed = Poll_closed(poll.Id);
  // The author has already been let through above, so rule 3 refuses everyone else, even once the
  // poll is closed.
  switch (poll.Results) {
    case 1: return true;
    case 2: return closed;
    case 3: return false;
    default: return closed || Voted(poll);
  }
}

std::string Poll_text(const VotingSection& poll) {
  const char end = poll.Utf8 ? '\n' : QwkLineEnd;
  const std::string full = poll.Utf8 ? "\xE2\x96\x88" : "\xDB";
  const std::string empty = poll.Utf8 ? "\xE2\x96\x91" : "\xB0";
  std::string text;
  auto line = [&](const std::string& s) { text += s + end; };
  line(poll.Subject);
  for (const std::string& comment : poll.Comments) line(comment);
  line("");
  const VoteCounts counts = Votes_on(poll.Id);
  const bool shown = Poll_counts_shown(poll);
  for (std::size_t i = 0; i < poll.Answers.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%3zu. ", i + 1);
    std::string row = number + Padded(poll.Answers[i], AnswerWidth, poll.Utf8);
    if (shown) {
      const uint32_t count = counts.Answers[i];
      // At least 1, since the next line divides by it and a poll may have no voters yet.
      const uint32_t voters = std::max<uint32_t>(counts.Voters, 1);
      // Adding half the voters rounds to the nearest cell: 1 vote of 3 gives (20 + 1) / 3 = 7
      // cells. The cap keeps the bar at its width if an answer counts more votes than there are
      // voters.
      const uint32_t filled = std::min<uint32_t>((count * BarWidth + voters / 2) / voters, BarWidth);
      std::string bar;
      for (uint32_t k = 0; k < BarWidth; ++k) bar += k < filled ? full : empty;
      char tally[16];
      std::snprintf(tally, sizeof tally, " %5u", count);
      row += " " + bar + tally;
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    line(row);
  }
  line("");
  if (shown) line(std::to_string(counts.Voters) + (counts.Voters == 1 ? " voter." : " voters."));
  else if (poll.Results == 2) line("The counts are shown when the poll is closed.");
  else if (poll.Results == 3) line("Only the author of the poll sees the counts.");
  else line("The counts are shown once you have voted.");
  const int most = Poll_max_votes(poll);
  if (Poll_closed(poll.Id)) line("This poll is closed.");
  else if (Voted(poll)) line("You have voted in this poll.");
  else if (const std::string waiting = Waiting_vote_on(poll.Id); !waiting.empty())
    line(waiting + " waits to go out with the next reply packet.");
  else line(most == 1 ? "You may choose one answer: press Alt-V to vote."
                      : "You may choose up to " + std::to_string(most) + " answers: press Alt-V to vote.");
  return text;
}
