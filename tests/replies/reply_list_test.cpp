// The reply list end to end on the headless backend: the rows as listed,
// scrolling, viewing, editing the text and the header, deleting; judged by
// the screen and by the bytes of the reply files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "records/bbs_record.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// The one message lies in conference 7 and is what the reader shows behind the list, so tests look
// for it to see that the reader came back. The areas cover three cases for the list's last column:
// an empty name, a short one, and a number and name too long to show whole.
PacketBuilder Packet_with_areas() {
  PacketBuilder p;
  p.conference(0, "").conference(7, "Modems").conference(12345, "A long conference name");
  p.message({.Conference = 7, .From = "ANN", .Subject = "On screen", .Text = "The message on screen"});
  return p;
}

// The defaults make a plain reply in conference 7; a test names only the fields it cares about.
// Body begins with a quoted line so that the quote colour can be checked.
struct ReplySpec {
  int Conference = 7;
  std::string To = "ANN";
  std::string Subject = "Re: modems";
  std::string Reference = "17";
  std::string Body = "> quoted\r\nMy answer\r\n";
};

// Puts a reply straight into the store as its two files, without composing it. Callers run
// Load_replyindex afterwards, before the list is opened.
void Store(int n, const ReplySpec& r = {}) {
  Write_file(Reply_text_path(n), r.Body);
  // In a reply's header the message number field carries the conference, so Number is made from
  // Conference and not from n.
  TestMessage m{.Conference = static_cast<uint16_t>(r.Conference), .From = "JOHN SMITH", .To = r.To,
                .Subject = r.Subject, .Number = std::to_string(r.Conference), .Reference = r.Reference,
                .Date = "03-07-99", .Time = "18:30"};
  // Braces make a string of exactly these two bytes; parentheses would read them as a count and a
  // character. For n = 1 it is 01 00, which brings the header file to 128 + 2 = 130 bytes.
  std::string trailer{static_cast<char>(n), 0};
  Write_file(Reply_header_path(n), Qwk_header_block(m, n, 2) + trailer);
}

// The subject carries the reply's number, so a row shows which reply it holds even after scrolling
// or deleting.
void Store_many(int count) {
  for (int n = 0; n < count; ++n) Store(n, {.Subject = "Subject " + std::to_string(n)});
  Load_replyindex();
}

// Takes off blanks only; a text of nothing but blanks becomes empty, which is how an unused row is
// recognised.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A list row: the line of 75 characters between the window's borders,
// trailing blanks removed.
std::string Row_line(const VideoMemory& s, int i) {
  // i counts rows on the screen from the top of the list, not replies: once the list has scrolled,
  // row 0 holds a later reply.
  std::string row = Screen_row(s, DialogTop + 2 + i);
  // The offsets are bytes, not columns: the border character takes three bytes in UTF-8, so the
  // left edge is 1 + 3 + 1 = 5 and the right border 3. The row must therefore have both borders.
  return Trimmed(row.substr(5, row.size() - 5 - 3));  // " │ " and the right border
}

// Builds the row a test expects, with the receiver at 0, the subject at 27 and the area at 55.
// Nothing is cut here, so a caller passes a long area name already shortened.
std::string Line(const std::string& to, const std::string& subject, const std::string& area) {
  std::string line(75, ' ');
  line.replace(0, to.size(), to);
  line.replace(27, subject.size(), subject);
  line.replace(55, area.size(), area);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Column 4 is the first cell of the line, after blank, border and blank. The shift binds before
// the "|", so the background goes into the high four bits and the highlight colour into the low
// ones.
bool Highlighted(const VideoMemory& s, int i) { return s.at(4, DialogTop + 2 + i).Attr == (Config.WindowHighlight | Config.WindowBg << 4); }

std::string Header_bytes(int n) { return Read_file(Reply_header_path(n)); }

}  // namespace

// The whole key script is queued before start, and each snap keeps the screen as it is at that
// point of the script; the checks read these copies after the run. The last one makes sure that
// the box left nothing behind.
TEST(ReplyList, NoRepliesWritten) {
  ReaderRun run(Packet_with_areas());
  run.keys().type("o");
  run.keys().snap("none");
  run.keys().type("x");
  run.keys().snap("back");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("none"), DialogTop + 6).find("No replies written."), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("back"), 5), "The message on screen");
  EXPECT_EQ(Screen_row(run.snapshot("back"), DialogTop + 6), "");
}

TEST(ReplyList, RowsAsListed) {
  ReaderRun run(Packet_with_areas());
  Store(0);
  Store(1, {.Conference = 0, .To = "BOB SMITH", .Subject = "No name area"});
  // Both texts fill the 25 characters of their header fields, so the gaps before columns 27 and 55
  // shrink to two and three blanks.
  Store(2, {.Conference = 12345, .To = "A RECEIVER OF 25 LETTERS.", .Subject = "A subject of 25 letters.."});
  Load_replyindex();
  run.keys().type("o");
  run.keys().snap("list");
  run.start();
  const VideoMemory& s = run.snapshot("list");
  EXPECT_NE(Screen_row(s, DialogTop + 1).find("─ Replies ─"), std::string::npos);
  EXPECT_EQ(Row_line(s, 0), Line("ANN", "Re: modems", "7 (Modems)"));
  EXPECT_EQ(Row_line(s, 1), Line("BOB SMITH", "No name area", "0 ()"));
  EXPECT_EQ(Row_line(s, 2), Line("A RECEIVER OF 25 LETTERS.", "A subject of 25 letters..", "12345 (A long conf)"));
  EXPECT_EQ((Row_line(s, 3)), "");
  EXPECT_TRUE(Highlighted(s, 0));
  EXPECT_FALSE(Highlighted(s, 1));
  EXPECT_NE(Screen_row(s, DialogTop + 15)
                .find("[enter] - view  *  [e] - edit  *  [h] - edit header  *  [del] - delete"),
            std::string::npos);
}

// Twelve Downs take the highlight from reply 0 to reply 12. Only twelve rows are visible, so the
// list moves up by one and shows replies 1 to 12, with the highlight on the last row.
TEST(ReplyList, FifteenRepliesScrollInTwelveRows) {
  ReaderRun run(Packet_with_areas());
  Store_many(15);
  run.keys().type("o");
  run.keys().snap("top");
  run.keys().type("<Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down><Down>");
  run.keys().snap("scrolled");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.start();
  const VideoMemory& top = run.snapshot("top");
  EXPECT_EQ(Row_line(top, 11), Line("ANN", "Subject 11", "7 (Modems)"));
  EXPECT_NE(Screen_row(top, DialogTop + 14).find("│"), std::string::npos);  // a row of blanks, no reply
  EXPECT_EQ((Row_line(top, 12)), "");
  const VideoMemory& scrolled = run.snapshot("scrolled");
  EXPECT_EQ(Row_line(scrolled, 0), Line("ANN", "Subject 1", "7 (Modems)"));
  EXPECT_EQ(Row_line(scrolled, 11), Line("ANN", "Subject 12", "7 (Modems)"));
  EXPECT_TRUE(Highlighted(scrolled, 11));
  EXPECT_EQ(Row_line(run.snapshot("end"), 11), Line("ANN", "Subject 14", "7 (Modems)"));
}

TEST(ReplyList, DeletingAsksAndMovesTheHighlight) {
  ReaderRun run(Packet_with_areas());
  Store_many(3);
  // Store does not touch this counter, so it is set by hand to match the three replies; the
  // confirmed delete must bring it down to 2.
  BbsRecord.BbsMessagesWritten = 3;
  run.keys().type("o<End><Del>");
  run.keys().snap("question");
  run.keys().type("n");
  run.keys().snap("kept");
  run.keys().type("<Del>y");
  run.keys().snap("deleted");
  run.start();
  const VideoMemory& q = run.snapshot("question");
  EXPECT_NE(Screen_row(q, DialogTop + 5).find(" Delete reply "), std::string::npos);
  EXPECT_NE(Screen_row(q, DialogTop + 7).find("Are you sure? (y/N)"), std::string::npos);
  EXPECT_EQ(Row_line(run.snapshot("kept"), 2), Line("ANN", "Subject 2", "7 (Modems)"));
  const VideoMemory& d = run.snapshot("deleted");
  EXPECT_EQ(Row_line(d, 1), Line("ANN", "Subject 1", "7 (Modems)"));
  EXPECT_EQ((Row_line(d, 2)), "");
  // The deleted reply was the last one, so its row is gone and the highlight must step back to the
  // new last row.
  EXPECT_TRUE(Highlighted(d, 1));
  EXPECT_FALSE(std::filesystem::exists(Reply_text_path(2)));
  EXPECT_FALSE(std::filesystem::exists(Reply_header_path(2)));
  EXPECT_EQ(ReplyCount, 2);
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 2);  // a packed field: copied
}

TEST(ReplyList, DeletingTheOnlyReply) {
  ReaderRun run(Packet_with_areas());
  Store_many(1);
  // Planted so that the check for an empty directory also proves that deleting the last reply
  // removes this file, not just the reply's own two.
  Write_file(Config.RepWorkDir.str() + "/TESTBBS.id", "");
  run.keys().type("o<Del>y");
  run.keys().snap("none");
  run.keys().type("x");
  run.keys().snap("back");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("none"), DialogTop + 6).find("No replies written."), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("back"), 5), "The message on screen");
  EXPECT_TRUE(std::filesystem::is_empty(Config.RepWorkDir.str()));
}

// The reply is shown on the same screen rows as a message of the packet. Leaving the list must
// therefore bring back the packet's message with its own header, not the reply viewed last.
TEST(ReplyList, ViewingAReplyKeepsTheMessageOnScreen) {
  ReaderRun run(Packet_with_areas());
  Store_many(2);
  run.keys().type("o<Down><Enter>");
  run.keys().snap("view");
  run.keys().type("<Enter>");
  run.keys().snap("list again");
  run.keys().type("<Esc>");
  run.keys().snap("reader");
  run.start();
  const VideoMemory& v = run.snapshot("view");
  // The stored date 03-07-99 is month first and shows as 07.03.99; "reply" stands where a message
  // has its number, and 17 is the reference.
  EXPECT_EQ(Screen_row(v, 2), " (7) Modems  # reply    07.03.99  18:30   (17)  (unread)");
  EXPECT_EQ(Screen_row(v, 3), " JOHN SMITH => ANN");
  EXPECT_EQ(Screen_row(v, 4), " Subject: Subject 1");
  EXPECT_EQ(Screen_row(v, 5), "> quoted");
  EXPECT_EQ(Screen_row(v, 6), "My answer");
  // A reply keeps its quote colour.
  EXPECT_EQ(v.at(1, 5).Attr, Config.QuoteFg + 16 * Config.MessageBg);
  EXPECT_EQ(Screen_row(v, 1).substr(69), "100%");
  EXPECT_EQ(Row_line(run.snapshot("list again"), 1), Line("ANN", "Subject 1", "7 (Modems)"));
  const VideoMemory& r = run.snapshot("reader");
  EXPECT_EQ(Screen_row(r, 4), " Subject: On screen");
  EXPECT_EQ(Screen_row(r, 5), "The message on screen");
  EXPECT_EQ(Screen_row(r, 2).substr(0, 16), " (7) Modems  #1 ");
}

// In the packet each CR LF counts as one byte, so the edited text has 220 bytes and fills two
// blocks of 128; with the header block that makes the 3 expected below.
TEST(ReplyList, EditingTheTextRunsTheEditorAndCountsBlocks) {
  ReaderRun run(Packet_with_areas());
  Store_many(1);
  // The doubled backslashes leave the escapes for the shell's printf, which appends 200 zeros and
  // a CR LF to the file given as the first argument.
  Write_file(run.home() + "/ed.sh", "printf '%0200d\\r\\n' 0 >> \"$1\"\n");
  Config.EditorCommand = "sh ed.sh";
  run.keys().type("oe");
  run.keys().snap("after edit");
  run.start();
  EXPECT_NE(Read_file(Reply_text_path(0)).find(std::string(200, '0')), std::string::npos);
  // 8 + 1 + 9 + 1 + 200 + 1 QWK bytes: one block of text past the header.
  EXPECT_EQ(Header_bytes(0).substr(116, 6), "3     ");
  EXPECT_EQ(Row_line(run.snapshot("after edit"), 0), Line("ANN", "Subject 0", "7 (Modems)"));
}

TEST(ReplyList, HeaderEditKeepsTheReferenceUnlessTheConferenceChanges) {
  ReaderRun run(Packet_with_areas());
  Store_many(2);
  // Reply 0: a new subject only. Reply 1: another conference, private.
  run.keys().type("oh");
  run.keys().snap("editor");
  run.keys().type("<Down><Enter>");
  // "Subject 0" has nine characters; the tenth backspace meets an empty field and must do no harm.
  for (int i = 0; i < 10; ++i) run.keys().type("<BS>");
  run.keys().type("New subject<Enter><Esc>");
  run.keys().snap("list");
  // In the second reply's editor, Enter and Down pick the area after 7, which is 12345; three more
  // Downs pass the subject and the receiver to reach the public/private line, which Enter
  // switches.
  run.keys().type("<Down>h<Enter><Down><Enter><Down><Down><Down><Enter><Esc>");
  run.keys().snap("moved");
  run.start();
  const VideoMemory& e = run.snapshot("editor");
  EXPECT_NE(Screen_row(e, DialogTop + 2).find(" Edit header "), std::string::npos);
  EXPECT_NE(Screen_row(e, DialogTop + 4).find("Conference     [  7 ]"), std::string::npos);
  EXPECT_NE(Screen_row(e, DialogTop + 5).find("Subject        [ Subject 0                 ]"), std::string::npos);
  EXPECT_NE(Screen_row(e, DialogTop + 6).find("Receiver       [ ANN                       ]"), std::string::npos);
  EXPECT_NE(Screen_row(e, DialogTop + 7).find("Public "), std::string::npos);

  std::string first = Header_bytes(0);
  ASSERT_EQ(first.size(), 130u);
  EXPECT_EQ(first.substr(71, 25), "New subject              ");
  EXPECT_EQ(first.substr(108, 8), "17      ");
  EXPECT_EQ(first.substr(1, 7), "7      ");
  EXPECT_EQ(first[0], ' ');
  EXPECT_EQ(Row_line(run.snapshot("list"), 0), Line("ANN", "New subject", "7 (Modems)"));

  std::string second = Header_bytes(1);
  // The reference names a message of the old conference, so it is blanked when the reply moves to
  // another one.
  EXPECT_EQ(second.substr(108, 8), "        ");
  EXPECT_EQ(second.substr(1, 7), "12345  ");
  // The conference is kept twice, as digits at offset 1 and as two bytes here, low byte first: 57
  // + 48 * 256 = 12345. Both must change together.
  EXPECT_EQ(static_cast<uint8_t>(second[123]) | static_cast<uint8_t>(second[124]) << 8, 12345);
  EXPECT_EQ(second[0], '+');
  // The length is given because the literal would otherwise end at its zero byte. The reply keeps
  // its own number when its header is edited.
  EXPECT_EQ(second.substr(128, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(second.substr(8, 13), "03-07-9918:30");  // date and time stay
  EXPECT_EQ(Row_line(run.snapshot("moved"), 1), Line("ANN", "Subject 1", "12345 (A long conf)"));
}

// A reply to a message in another charset is kept in UTF-8: viewed from
// the list, its text, receiver and subject show their own characters.
TEST(ReplyList, ViewingAReplyInOtherCharactersShowsThem) {
  ReaderRun run(Packet_with_areas());
  Store(0, {.Conference = 7, .To = "Ivan Petrov", .Subject = "Privet mir",
            .Body = "\xD0\x98\xD0\x9F> \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\r\n"
                    "Gracias Jos\xC3\xA9, \xE2\x82\xAC" "5 \xE2\x80\x9Cok\xE2\x80\x9D\r\n"});
  // The text is marked as UTF-8 although the charset is CP866, which has no é, € or curly quotes;
  // the body must be shown from UTF-8 and not read as CP866.
  Store_reply_long_fields(0, {.Subject = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80",
                              .To = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2",
                              .Charset = "CP866", .TextUtf8 = true});
  Load_replyindex();
  run.keys().type("o<Enter>");
  run.keys().snap("view");
  run.keys().type("<Enter><Esc>");
  run.keys().snap("reader");
  run.start();
  const VideoMemory& v = run.snapshot("view");
  EXPECT_EQ(Screen_row(v, 3), " JOHN SMITH => Иван Петров");
  EXPECT_EQ(Screen_row(v, 4), " Subject: Привет мир");
  EXPECT_EQ(Screen_row(v, 5), "ИП> Привет мир");
  EXPECT_EQ(Screen_row(v, 6), "Gracias José, €5 “ok”");
  // The quote's initials are Cyrillic, two bytes each, and the line must still be recognised as a
  // quote.
  EXPECT_EQ(v.at(1, 5).Attr, Config.QuoteFg + 16 * Config.MessageBg);
  EXPECT_EQ(Screen_row(run.snapshot("reader"), 5), "The message on screen");
}
