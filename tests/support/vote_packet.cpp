/*
 * Builds a packet whose message file and VOTING.DAT agree on offsets. Vote_packet takes the
 * message bytes from the builder, appends one header block for the poll and for each ballot, and
 * names each voting section by the place its header landed at, so the two files must grow in step.
 */
#include "support/vote_packet.h"

#include <cstdio>

namespace {

std::string Hex(std::size_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "%zx", offset);
  return text;
}

}  // namespace

// Bob's 2 and Carol's 0x2 are the same answer, once in decimal and once in hexadecimal.
std::vector<TestBallot> Test_ballots() {
  return {
      {"<201.general@testbbs>", TestPollId, "Votes = 0x1", "Alice"},
      {"<202.general@testbbs>", TestPollId, "Votes = 2", "Bob"},
      {"<203.general@testbbs>", TestPollId, "Votes = 0x2", "Carol"},
      {"<204.general@testbbs>", TestMessageId, "UpVote = true", "Dave"},
      {"<205.general@testbbs>", TestMessageId, "UpVote = true", "Erin"},
      {"<206.general@testbbs>", TestMessageId, "DownVote = true", "Frank"},
  };
}

// Unless empty, poll_keys must end in a newline, since the Utf8 key follows it directly.
PacketBuilder Vote_packet(const std::vector<TestBallot>& ballots, bool with_poll, const std::string& poll_keys,
                          const std::string& more) {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main").conference(7, "General");
  p.message({.Conference = 7, .From = "SYSOP", .Subject = "Hello all", .Number = "100", .Text = "First"});
  p.message({.Conference = 7, .From = "PAT", .Subject = "Second", .Number = "101", .Text = "Second"});
  p.raw_file("HEADERS.DAT", std::string("[80]\nMessage-ID: ") + TestMessageId + "\nConference: 7\n\n[180]\nMessage-ID: " +
                                TestSecondId + "\nConference: 7\n\n");
  // Taken only after both messages are in, because the vote headers are appended to these bytes.
  std::string messages = p.messages_dat();
  std::string voting;
  int number = 102;
  auto v_block = [&](const std::string& from, const std::string& subject, const std::string& reference) {
    TestMessage m{.Conference = 7, .From = from, .To = "", .Subject = subject, .Number = std::to_string(number++),
                  .Reference = reference, .Date = "12-31-25", .Time = "16:57", .Status = "V", .Text = ""};
    // The size before appending is where the header starts: block 0 and two messages of two blocks
    // each make 640 bytes, so the first section is [280].
    const std::size_t offset = messages.size();
    messages += Qwk_header_block(m, 0, 1);
    return "[" + Hex(offset) + "]\n";
  };
  if (with_poll) {
    voting += v_block("Amessyroom", "Do you read your mail off", "0");
    // The keys given come first: the first of a key counts.
    voting += std::string("[poll:") + TestPollId + "]\n" + poll_keys + "Utf8 = false\n" +
              "PollAnswer0 = Yes\nPollAnswer1 = No\nSubject: Do you read your mail offline today\n"
              "WhenWritten:  20251231165716-0500  412c\nSender: Amessyroom\nSenderNetAddr: VERT/TL-QWK\n"
              "Conference: 7\n\n";
  } else {
    // Skips the poll's number, so that the first ballot is #103 with or without a poll.
    ++number;
  }
  for (const TestBallot& b : ballots) {
    // The header refers to its target by message number, the section below by id: 102 is the poll,
    // and a ballot on anything else refers to 100.
    voting += v_block(b.Sender, "", b.Target == TestPollId ? "102" : "100");
    voting += "[vote:" + b.Id + "]\n" + b.Choice + "\nIn-Reply-To: " + b.Target +
              "\nWhenWritten:  20251231165749-0500  412c\nSender: " + b.Sender + "\nConference: 7\n\n";
  }
  p.raw_file("messages.dat", messages);
  p.raw_file("VOTING.DAT", voting + more);
  return p;
}
