// Fuzzes reading VOTING.DAT and showing its polls.
//
// Input: a VOTING.DAT file. No poll has more answers than a ballot's bits
// can name, no field is longer than the cut, every section has its own id,
// and every poll's text is made whole: one line per answer and at least
// its question, the blank line after it and the two lines at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "qwk/poll_text.h"
#include "qwk/vote_tallies.h"
#include "qwk/voting_file.h"

volatile std::size_t Sink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  for (const VotingSection& s : Parse_voting_file(As_text(data, size))) {
    if (s.Id.empty() || s.Id.size() > 1024 || s.Answers.size() > MaxPollAnswers || s.Comments.size() > 64) std::abort();
    if (s.Subject.size() > 1024 || s.Sender.size() > 1024 || s.InReplyTo.size() > 1024) std::abort();
    if (s.Block < 0) std::abort();
    Sink = Choice_of(s).size();
    if (s.Kind != VotingKind::Poll) continue;
    const std::string text = Poll_text(s);
    const char end = s.Utf8 ? '\n' : '\xE3';
    std::size_t lines = 0;
    for (char c : text) lines += c == end;
    if (lines < s.Answers.size() + 4) std::abort();
  }
  return 0;
}
