// The kludge lines BBSes put at the top of a text (the long From, To and
// Subject, the @ lines) show as header fields, never as text; a line that
// only looks like one stays text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qwk/long_headers.h"
#include "reader/reader_state.h"
#include "ui/screen.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

const std::string LongFrom = "Rob Swindell (on Debian Linux)";
const std::string LongTo = "Git commit to main/sbbs/master";
const std::string LongSubject = "A subject much longer than twenty-five characters";

TestMessage Commit_notice(const std::string& text) {
  return {.From = LongFrom.substr(0, 25), .To = LongTo.substr(0, 25), .Subject = LongSubject.substr(0, 25),
          .Text = text};
}

}  // namespace

// With and without the blank line after the block, the text begins with its
// first real line and the header rows show the whole fields.
TEST(BodyKludges, LongFieldsShowOnTheHeaderRows) {
  const std::vector<std::string> texts = {
      "From: " + LongFrom + "\nTo: " + LongTo + "\nSubject: " + LongSubject + "\nhttps://example.org/commit\n",
      "\n" "From: " + LongFrom + "\nTo: " + LongTo + "\nSubject: " + LongSubject + "\n\n\nhttps://example.org/commit\n",
  };
  for (const std::string& text : texts) {
    PacketBuilder p;
    p.conference(0, "Main");
    p.message(Commit_notice(text));
    ReaderRun run(p);
    run.keys().snap("shown");
    run.start();
    const VideoMemory& shown = run.snapshot("shown");
    EXPECT_EQ(Screen_row(shown, 3), " ROB SWINDELL (ON DEBIAN LINUX) => GIT COMMIT TO MAIN/SBBS/MASTER") << text;
    EXPECT_EQ(Screen_row(shown, 4), " Subject: " + LongSubject) << text;
    EXPECT_EQ(Screen_row(shown, 5), "https://example.org/commit") << text;
  }
}

// HEADERS.DAT comes first; the kludge line still leaves the text.
TEST(BodyKludges, HeadersDatWinsOverTheKludge) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message(Commit_notice("Subject: " + LongSubject + "\nbody\n"));
  p.raw_file("HEADERS.DAT", "[80]\nSubject: " + LongSubject.substr(0, 25) + " from the headers file\n");
  ReaderRun run(p);
  run.keys().snap("shown");
  run.start();
  const VideoMemory& shown = run.snapshot("shown");
  EXPECT_EQ(Screen_row(shown, 4), " Subject: " + LongSubject.substr(0, 25) + " from the headers file");
  EXPECT_EQ(Screen_row(shown, 5), "body");
}

// A forwarded mail beginning "To: bob", and a long line that does not go on
// from the header's field, are text; so is a kludge-like line below the text.
TEST(BodyKludges, LinesThatOnlyLookLikeKludgesStayText) {
  struct Case {
    std::string Text, Row5, Row6;
  };
  const std::vector<Case> cases = {
      {"To: bob\nForwarded below\n", "To: bob", "Forwarded below"},
      {"To: Somebody else entirely, not the header\nhi\n", "To: Somebody else entirely, not the header", "hi"},
      {"hello\nFrom: " + LongFrom + "\n", "hello", "From: " + LongFrom},
  };
  for (const Case& c : cases) {
    PacketBuilder p;
    p.conference(0, "Main");
    p.message(Commit_notice(c.Text));
    ReaderRun run(p);
    run.keys().snap("shown");
    run.start();
    const VideoMemory& shown = run.snapshot("shown");
    EXPECT_EQ(Screen_row(shown, 3), " ROB SWINDELL (ON DEBIAN L => GIT COMMIT TO MAIN/SBBS/M") << c.Text;
    EXPECT_EQ(Screen_row(shown, 5), c.Row5) << c.Text;
    EXPECT_EQ(Screen_row(shown, 6), c.Row6) << c.Text;
  }
}

// The message list shows the kludge's long names before the message is read.
TEST(BodyKludges, MessageListShowsTheKludgeFields) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ANN", .Subject = "First", .Text = "one"});
  p.message(Commit_notice("From: " + LongFrom + "\nbody\n"));
  ReaderRun run(p);
  run.keys().type("l");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("list"), 8).find("ROB SWINDELL (ON DEBIAN LINUX S:"), std::string::npos);
}

// @MSGID and @REPLY lines thread the messages of a packet without HEADERS.DAT.
TEST(BodyKludges, MessageIdLinesThreadTheMessages) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Modems", .Number = "10", .Text = "@MSGID: <10.modems@bbs.example>\nfirst\n"});
  p.message({.Subject = "Network", .Number = "11", .Text = "@MSGID: <11.network@bbs.example>\nother\n"});
  p.message({.Subject = "Modem prices", .Number = "12", .Reference = "0",
             .Text = "@MSGID: <12.modems@bbs.example>\n@REPLY: <10.modems@bbs.example> x\n@TZ: 41e0\n\nanswer\n"});
  ReaderRun run(p);
  run.keys().snap("first");
  run.keys().type("<Tab>f<Enter>");
  run.keys().snap("follower");
  run.keys().type("<Tab>org<Enter>");
  run.keys().snap("original");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("first"), 5), "first");
  EXPECT_EQ(Screen_row(run.snapshot("follower"), 4), " Subject: Modem prices");
  EXPECT_EQ(Screen_row(run.snapshot("follower"), 5), "answer");
  EXPECT_EQ(Screen_row(run.snapshot("original"), 4), " Subject: Modems");
}

// @TZ gives the written time its zone, @VIA shows the route after the
// names, and a reply to mail with @REPLYTO goes to that address.
TEST(BodyKludges, ZoneRouteAndReplyAddressAreUsed) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "BOB", .To = "JOHN SMITH", .Subject = "Lunch",
             .Text = "@VIA: VERT/EOTLBBS\n@TZ: 41e0\n@REPLYTO: bob@example.org\nHello\n"});
  ReaderRun run(p);
  run.keys().snap("shown");
  run.keys().type("r");
  run.keys().snap("dialog");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& shown = run.snapshot("shown");
  EXPECT_NE(Screen_row(shown, 2).find("  12:00 -0800   ("), std::string::npos) << Screen_row(shown, 2);
  EXPECT_EQ(Screen_row(shown, 3), " BOB => JOHN SMITH  via VERT/EOTLBBS");
  EXPECT_EQ(Screen_row(shown, 5), "Hello");
  EXPECT_NE(Screen_row(run.snapshot("dialog"), DialogTop + 8).find("Receiver       [ bob@example.org           ]"),
            std::string::npos);
}

// The zone codes of @TZ: signed minutes, or east, west (US zones are west)
// and summer time in the high bits.
TEST(BodyKludges, ZoneCodesAsOffsets) {
  const std::pair<const char*, const char*> cases[] = {
      {"41e0", "-0800"}, {"412c", "-0500"}, {"c1e0", "-0700"}, {"103c", "+0100"}, {"1000", "+0000"},
      {"fe20", "-0800"}, {"0", ""},         {"zz", ""},        {"12345", ""},
  };
  for (const auto& [code, offset] : cases) EXPECT_EQ(Zone_offset_text(code), offset) << code;
}
