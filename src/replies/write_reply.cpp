// One reply from the compose fields to the pair n.txt / n.hdr in RepWorkDir.
//
// n.txt is DOS text written with CR LF line ends (the user's editor may
// leave LF ones); n.hdr is the 128-byte QWK header block of the reply,
// blank-padded text fields, followed by n as a 16-bit number.
#include "replies/write_reply.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "config/config_file.h"
#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/process.h"
#include "host/replace_file.h"
#include "host/user_text.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/message_render.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "replies/compose_dialog.h"
#include "replies/macro_expansion.h"
#include "replies/reply_long_fields.h"
#include "replies/reply_store.h"
#include "replies/taglines.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/file_utils.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

const char* const ReplyLimitText = "Maximum amount of replies reached - create a reply pack!";

namespace {

constexpr const char* OpenFailedText = "Critical error: Failed to open file.";
constexpr const char* CrLf = "\r\n";
constexpr std::size_t QuoteLineLimit = 160;
constexpr std::size_t PasteLineLimit = 255;

std::time_t Local_clock() { return std::time(nullptr); }

void Append_or_stop(DosFile& file, const std::string& bytes, const std::string& path) {
  if (!bytes.empty() && !file.write(bytes.data(), bytes.size())) Run_time_error("write", path);
}

// The text lines of a DOS or Unix text file, up to a Ctrl-Z.
std::vector<std::string> Text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    if (c == '\x1A') break;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

std::string Two_digits(int value) {
  std::string text = std::to_string(value % 100);
  return text.size() < 2 ? "0" + text : text;
}

// The QWK header of the reply as it will go into the reply packet.
ReplyHeader Build_header(uint16_t n, const std::string& receiver, const std::string& subject, uint16_t conference,
                         int64_t qwk_size) {
  ReplyHeader record;
  QwkHeader& h = record.Block;
  std::memset(&h, ' ', sizeof h);
  h.Status = Compose.ComposeStatus;
  Put_qwk_field(h.Number, sizeof h.Number, std::to_string(conference));
  Put_reply_date(h);
  Put_qwk_field(h.To, sizeof h.To, receiver);
  Put_qwk_field(h.From, sizeof h.From, Packet.UserName.str());
  Put_qwk_field(h.Subject, sizeof h.Subject, subject);
  std::string reference = Reader.MessageView.Number.str();
  // The BBS keeps 23 bits of a message number: a larger one would name
  // another message, and the reply's In-Reply-To threads it instead.
  constexpr int32_t LargestBbsNumber = 0x7FFFFF;
  if (!Compose.ComposeIsReply || reference == "0" ||
      Qwk_number(reference.c_str(), static_cast<int>(reference.size())) > LargestBbsNumber)
    reference = "";
  Put_qwk_field(h.Reference, sizeof h.Reference, reference);
  Put_qwk_field(h.Blocks, sizeof h.Blocks, std::to_string(qwk_size / QwkBlockSize + 2));
  h.Active = '\xE1';
  h.Conference = conference;
  h.LogicalNumber = 0;
  h.NetTag = 0;
  record.Number = n;
  return record;
}

void Redraw_reader() {
  Clear_text_tail();
  Draw_text();
  Draw_header();
}

// Takes back what this run put into the store for reply n; the marker goes
// with it when it would name no reply.
void Drop_new_reply(uint16_t n) {
  Delete_file(Reply_text_path(n));
  Delete_file(Reply_header_path(n));
  Delete_file(Reply_long_fields_path(n));
  if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0) Delete_files(Config.RepWorkDir, "*.id");
  Load_replyindex();
}

// Asked when the editor gave the text back as it got it; true unless the
// user keeps it.
bool Drop_unchanged() {
  Draw_window(20, DialogTop + 5, 60, DialogTop + 9, Config.WindowBg, Config.WindowFg, "");
  Write_centered("Reply not changed. Drop it? (Y/n)", DialogTop + 7);
  uint8_t key = Read_key();
  Skip_second_key();
  Redraw_reader();
  return key != 'n' && key != 'N';
}

// The blank line, signature file, tagline and reader signature after what
// the user wrote; the text takes them all or, after a failure, none.
bool Append_endings(const std::string& txt_path, const std::string& tagline, const std::string& sig, bool email,
                    bool in_utf8) {
  const std::string sig_file = Program.CurrentSigFile.str();
  std::string ending;
  if (!sig_file.empty() || !email) ending += CrLf;
  if (!sig_file.empty()) {
    DirGuard here;
    Change_directory(Config.ProgramDir);
    ending += Expanded_lines(sig_file);
    if (!email) ending += CrLf;
  }
  if (!tagline.empty() && !email) ending += "... " + tagline + CrLf;
  if (!email && !sig.empty()) ending += sig;
  std::optional<std::string> body = Read_whole_file(txt_path);
  return body && Replace_file(txt_path, *body + (in_utf8 ? Cp437_text_to_utf8(ending) : ending));
}

}  // namespace

std::time_t (*Reply_clock)() = Local_clock;

void Put_reply_date(QwkHeader& h) {
  const std::time_t now = Reply_clock();
  std::tm local{};
  localtime_r(&now, &local);
  Put_qwk_field(h.Date, sizeof h.Date,
                Two_digits(local.tm_mon + 1) + "-" + Two_digits(local.tm_mday) + "-" + Two_digits(local.tm_year));
  Put_qwk_field(h.Time, sizeof h.Time, Two_digits(local.tm_hour) + ":" + Two_digits(local.tm_min));
}

bool Reply_limit_reached() { return ReplyCount >= MaxReplies || Reply_store_full(); }

namespace {

// CP437 bytes or a line's characters alike.
template <typename Text>
Text Prefix_of(const Text& receiver, bool email_area, bool margin) {
  const Text quote{'>', ' '};
  if (receiver.empty()) return Text();
  Text prefix;
  if (receiver[0] != ' ') prefix += receiver[0];
  std::size_t blank = receiver.size() >= 2 ? receiver.rfind(' ', receiver.size() - 2) : Text::npos;
  if (blank != Text::npos) prefix += receiver[blank + 1];
  prefix += quote;
  if (email_area) prefix = quote;
  if (margin) prefix = Text(1, ' ') + prefix;
  return prefix.substr(0, 12);
}

}  // namespace

std::string Quote_prefix(const std::string& receiver, bool email_area, bool margin) {
  return Prefix_of(receiver, email_area, margin);
}

std::string Quoted_lines(const std::string& text, int32_t textLength, int32_t lineCount, const std::string& prefix,
                         bool cut_spaces, int max_length, const std::u32string* own, const std::u32string* own_prefix) {
  std::size_t end = std::min(text.size(), static_cast<std::size_t>(std::max<int32_t>(textLength, 0)));
  const std::size_t length = static_cast<std::size_t>(std::max(max_length, 0));
  std::string out;
  std::size_t pos = 0;
  for (int32_t line_no = 0; line_no < lineCount && pos < end; ++line_no) {
    const std::size_t start = pos;
    std::string line;
    while (pos < end && text[pos] != QwkLineEnd && line.size() < QuoteLineLimit) line += text[pos++];
    // The line's own characters, cut as the line is.
    std::u32string chars = own ? own->substr(std::min(start, own->size()), line.size()) : std::u32string();
    chars.resize(line.size(), 0);
    if (pos < end && text[pos] == QwkLineEnd) ++pos;
    std::size_t at = line.find("@SUBJECT");
    std::string lead = prefix;
    if (at != std::string::npos && at < 4) {
      lead.clear();
    } else if (cut_spaces) {
      std::size_t first = line.find_first_not_of(' ');
      if (first == std::string::npos) first = line.size();
      line.erase(0, first);
      chars.erase(0, first);
    }
    if (lead.size() + line.size() > length) {
      line.erase(line.find_last_not_of(' ') + 1);
      chars.resize(line.size());
    }
    auto piece = [&](std::size_t from, std::size_t count) {
      const std::string cp437 = line.substr(from, count);
      if (!own) return lead + cp437 + CrLf;
      std::string utf8;
      if (own_prefix && !lead.empty())
        for (char32_t c : *own_prefix) Append_utf8(utf8, c);
      else
        utf8 = Cp437_text_to_utf8(lead);
      for (std::size_t i = 0; i < cp437.size(); ++i) {
        if (chars[from + i] != 0) Append_utf8(utf8, chars[from + i]);
        else utf8 += Cp437_text_to_utf8(cp437.substr(i, 1));
      }
      return utf8 + CrLf;
    };
    if (lead.size() + line.size() <= length) {
      out += piece(0, line.size());
      continue;
    }
    // A line too long for the quote goes on in further lines, broken
    // between words, so the BBS gets every word of it.
    const std::size_t room = length > lead.size() ? length - lead.size() : 1;
    std::size_t from = 0;
    while (line.size() - from > room) {
      RowBreak row = Word_break(line, from, room, line.size());
      out += piece(from, row.End - from);
      from = row.Next;
    }
    out += piece(from, std::string::npos);
  }
  return out;
}

std::string Expanded_lines(const std::string& source) {
  std::string text;
  std::optional<std::string> bytes = Read_whole_file(source);
  if (!bytes) return text;
  for (std::string line : Text_lines(Text_from_user(*bytes))) {
    line.resize(std::min(line.size(), PasteLineLimit));
    text += Expand_macros(line) + CrLf;
  }
  return text;
}

int Append_expanded(const std::string& target, const std::string& source) {
  errno = 0;
  DosFile out(target, DosFile::Mode::Append);
  if (!out.is_open()) return errno != 0 ? errno : EIO;
  Append_or_stop(out, Expanded_lines(source), target);
  if (!out.close()) Run_time_error("close", target);
  return 0;
}

void Write_reply(const std::string& text, int32_t textLength, const std::string& receiver, const std::string& subject,
                 uint16_t conference, const std::string& pasteFile) {
  std::string sig = Expand_macros(Config.ReaderSig.str());
  if (!sig.empty() && sig.back() != '\n' && !(sig.size() >= 2 && sig[sig.size() - 2] == '\r')) sig += CrLf;

  const bool email = Email_area_in_force();
  DirGuard back;
  Change_directory(Config.RepWorkDir);
  uint16_t n = Next_replynumber();
  if (n >= MaxReplies) {
    Show_status(ReplyLimitText);
    return;
  }
  const std::string txt_path = Reply_text_path(n);

  // A reply in another charset than CP437 is written in UTF-8, so its
  // quote keeps every character of the message.
  const TextCharset charset = Compose.ComposeCharset;
  const bool in_utf8 = charset != TextCharset::Cp437;
  auto as_written = [in_utf8](const std::string& cp437) { return in_utf8 ? Cp437_text_to_utf8(cp437) : cp437; };

  // The text the editor starts with.
  std::string start;
  if (Compose.ComposeIsReply) {
    if (!BbsRecord.BbsReplyHeaderLine.empty() && !email)
      start += as_written(Expand_macros(BbsRecord.BbsReplyHeaderLine.str()) + CrLf);
    if (Compose.ComposeQuote) {
      std::string prefix = Quote_prefix(receiver, email, Config.MarginInReplies == 1);
      const std::u32string own = in_utf8 ? Own_chars_of_text() : std::u32string();
      // The initials of the receiver in their own letters, where the field is the message's sender.
      const MessageChars none;
      const std::u32string own_prefix =
          Prefix_of(Line_in_own_chars(receiver, {Compose.ComposeOwnReceiver.empty() ? &none : &Reader.MessageView.OwnFrom}),
                    email, Config.MarginInReplies == 1);
      start += Quoted_lines(text, textLength, Reader.LineCount, prefix, Config.CutSpacesFromReplies == 1,
                            BbsRecord.BbsMaxQuoteLength, in_utf8 ? &own : nullptr, in_utf8 ? &own_prefix : nullptr);
    }
  }
  if (!pasteFile.empty()) {
    DirGuard here;
    Change_directory(Config.ProgramDir);
    start += as_written(Expanded_lines(pasteFile));
  }

  // What the header needs goes to the disk before the text: a kill before
  // the text is whole beside it leaves a header alone, which is no reply and
  // holds nothing the user wrote (Drop_unfinished_replies), and a kill after
  // leaves a whole reply under the header this run writes.
  ReplyLongFields long_fields{.Subject = subject == Compose.ComposeSubject.str() ? Compose.ComposeLongSubject : "",
                              .To = receiver == Compose.ComposeReceiver.str() ? Compose.ComposeLongReceiver : "",
                              .Utf8 = charset == TextCharset::Utf8,
                              .Charset = Charset_name(charset),
                              .TextUtf8 = in_utf8,
                              // A reply sent to another conference answers nothing there.
                              .InReplyTo = Compose.ComposeIsReply && !Compose.ComposeConfChanged
                                               ? Message_id_of(Reader.CurrentMessage)
                                               : ""};
  if (in_utf8) {
    // Whole and in their own characters: the header holds only stand-ins.
    auto own = [&](const std::string& field, const std::string& shown, const std::string& own_chars) {
      return field == shown && !own_chars.empty() ? own_chars : Cp437_text_to_utf8(field);
    };
    long_fields.Subject = own(long_fields.Subject.empty() ? subject : long_fields.Subject,
                              Compose.ComposeLongSubject.empty() ? Compose.ComposeSubject.str() : Compose.ComposeLongSubject,
                              Compose.ComposeOwnSubject);
    long_fields.To = own(long_fields.To.empty() ? receiver : long_fields.To,
                         Compose.ComposeLongReceiver.empty() ? Compose.ComposeReceiver.str() : Compose.ComposeLongReceiver,
                         Compose.ComposeOwnReceiver);
  }
  Store_reply_long_fields(n, long_fields);
  const auto start_size = static_cast<int64_t>(Qwk_text(start).size());
  if (!Write_reply_header(Build_header(n, receiver, subject, conference, start_size))) {
    Show_status(OpenFailedText);
    Drop_new_reply(n);
    return;
  }
  Write_reply_marker(Packet.BbsId.str());
  if (!Replace_file(txt_path, start)) {
    Show_status(OpenFailedText);
    Drop_new_reply(n);
    return;
  }
  ++ReplyCount;
  ++BbsRecord.BbsMessagesWritten;
  Change_directory(Config.ProgramDir);

  // The editor works in the user's charset; the reply keeps CP437, or UTF-8.
  Mark_text_in_editor(n);
  in_utf8 ? Rewrite_utf8_file_for_user(txt_path) : Rewrite_file_for_user(txt_path);
  const std::optional<std::string> given = Read_whole_file(txt_path);
  Run_command(Editor_command(txt_path), ChildMode::Interactive);
  const std::optional<std::string> returned = Read_whole_file(txt_path);
  in_utf8 ? Rewrite_utf8_file_from_user(txt_path) : Rewrite_file_from_user(txt_path);
  Unmark_text_in_editor();
  Redraw_reader();
  Cursor_off();

  // An editor that removed the file leaves no reply, not one of the
  // signature alone; one that left it as it was may mean "never mind".
  const bool gone = !File_is_regular(txt_path);
  if (gone || (returned == given && Drop_unchanged())) {
    if (gone) Show_status(OpenFailedText);
    --BbsRecord.BbsMessagesWritten;
    Drop_new_reply(n);
    return;
  }

  Change_directory(Config.RepWorkDir);
  std::string tagline;
  if (!email && !Config.TaglineFile.empty()) {
    if (Config.SelectTagline == 1) {
      tagline = Select_tagline(Config.TaglineFile.str());
      Redraw_reader();
    } else {
      tagline = Random_tagline(Config.TaglineFile.str());
    }
  }
  bool whole = Append_endings(txt_path, tagline, sig, email, in_utf8);
  // Counted as the reply packet will hold it, whatever line ends the editor left.
  whole = Write_reply_header(Build_header(n, receiver, subject, conference, Qwk_text_size(txt_path))) && whole;
  Cursor_off();
  if (!whole) Show_status(OpenFailedText);

  // The reply is stored, under its first header at worst.
  if (Compose.ComposeIsReply && Reader.CurrentMessage >= 0 &&
      static_cast<std::size_t>(Reader.CurrentMessage) < MessageFlags.size())
    MessageFlags[static_cast<std::size_t>(Reader.CurrentMessage)] |= FlagReplied;
  Draw_header();
  Change_directory(back.saved());
  Load_replyindex();
}

void Drop_unfinished_replies() {
  std::string dropped;
  for (int n = 0; n < MaxReplies; ++n) {
    const bool txt = File_is_regular(Reply_text_path(n));
    const bool hdr = File_is_regular(Reply_header_path(n));
    if (txt == hdr && (txt || !File_is_regular(Reply_long_fields_path(n)))) continue;
    if (txt) dropped += (dropped.empty() ? "" : ", ") + std::to_string(n) + ".txt";
    Delete_file(Reply_text_path(n));
    Delete_file(Reply_header_path(n));
    Delete_file(Reply_long_fields_path(n));
  }
  if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0 && Items_beside_replies() == 0) {
    Delete_files(Config.RepWorkDir, "*.id");
    Unmark_text_in_editor();
  }
  if (!dropped.empty()) Message_box("Dropped a reply text without its header: " + dropped);
}
