// Turning one message of messages.dat into the reader's display data.
//
// TextBuffer, offsets 0 .. TextEnd - 1: the rendered text, lines separated
// by E3h, none longer than 80 characters, long lines broken between words; TextEnd .. BufferSize - 1: E3h
// bytes, empty lines enough for a full screen below the last line.
// LineColors: one attribute per line (LineCount of them), then 50 normal
// entries. Offsets and sizes are 32-bit, so a long message renders whole.
#include "reader/message_render.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/backend.h"
#include "host/char_width.h"
#include "host/charsets.h"
#include "host/fatal.h"
#include "host/ticks.h"
#include "qwk/body_kludges.h"
#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/poll_text.h"
#include "qwk/vote_tallies.h"
#include "qwk/qwk_header.h"
#include "qwk/reply_prefix.h"
#include "reader/bbs_colour_codes.h"
#include "reader/conference_name.h"
#include "reader/message_colours.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/ansi_console.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr char LineEnd = QwkLineEnd;
constexpr int WrapColumn = 80;
constexpr int32_t NetHeaderWindow = 2000;  // header names count only in the first 2000 bytes
constexpr int KludgeLines = 6;
constexpr std::size_t ExtraColors = 50;
constexpr int MaxPictureRows = 1000;  // a picture drawn further down loses its rows past this
// PC colour numbers as ANSI's: the same swap of red and blue both ways.
constexpr uint8_t AnsiNumber[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Internet news and mail header lines that gateways leave in the text.
constexpr std::string_view NetHeaderNames[] = {
    "PATH:", "FROM:", "NEWSGROUPS:", "SUBJECT:", "DATE:", "ORGANIZATION:", "LINES:", "MESSAGE-ID:",
    "REFERENCES:", "DISTRIBUTION:", "NNTP-POSTING-HOST:", "MIME-VERSION:", "CONTENT-TYPE:",
    "CONTENT-TRANSFER-ENCODING:", "X-NEWSREADER:", "REPLY-TO:", "COMMENTS:", "SENDER:", "X-MAILER:",
    "XREF:", "X-SENDER:", "X-PRIORITY:"};

// How often the raw text holds the bytes that betray a foreign ä and ö.
struct ScandCounts {
  int32_t IsoA = 0;   // E4h
  int32_t IsoO = 0;   // F6h
  int32_t Brace = 0;  // 7Bh
  int32_t Bar = 0;    // 7Ch
};

bool Starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The packet's block count; anything that is not a number counts as no text at all.
int32_t Header_block_count(const QwkHeader& header) {
  return std::max(Qwk_number(header.Blocks, sizeof header.Blocks), 0);
}

// A real read error of the open messages.dat stops the program; a short
// packet does not.
void Check_read_error() {
  std::FILE* file = Reader.MessagesFile.handle();
  if (file && std::ferror(file)) Run_time_error("read", Current_directory() + "/messages.dat");
}

// The header block of the current message, or a blank one when the index
// points outside messages.dat (then the message has no text).
QwkHeader Read_current_header(bool& found) {
  QwkHeader header;
  found = false;
  std::size_t i = static_cast<std::size_t>(Reader.CurrentMessage);
  if (Reader.CurrentMessage >= 0 && i < Packet.MessageIndex.size()) {
    found = Read_message_header(Reader.MessagesFile, Packet.MessageIndex[i].Block, header);
    if (!found) Check_read_error();
  }
  if (!found) {
    std::memset(&header, ' ', sizeof header);
    header.Conference = i < Packet.MessageIndex.size() ? Packet.MessageIndex[i].Conference : 0;
    header.LogicalNumber = 0;
  }
  return header;
}

// The text blocks after the header, never more than messages.dat holds.
std::string Read_text_blocks(int32_t header_block, int32_t blocks) {
  if (blocks < 2) return {};
  int64_t start = static_cast<int64_t>(header_block) * QwkBlockSize;
  int64_t available = Reader.MessagesFile.size() - start;
  int64_t wanted = std::min<int64_t>(static_cast<int64_t>(blocks - 1) * QwkBlockSize, available);
  if (wanted <= 0 || !Reader.MessagesFile.seek(start)) return {};
  std::string raw(static_cast<std::size_t>(wanted), '\0');
  raw.resize(Reader.MessagesFile.read(raw.data(), raw.size()));
  if (raw.size() < static_cast<std::size_t>(wanted)) Check_read_error();
  return raw;
}

// Counts the bytes that betray foreign letters, and makes every TAB one blank.
void Count_and_untab(std::string& raw, ScandCounts& counts) {
  for (char& c : raw) {
    switch (static_cast<uint8_t>(c)) {
      case 0xE4: ++counts.IsoA; break;
      case 0xF6: ++counts.IsoO; break;
      case 0x7B: ++counts.Brace; break;
      case 0x7C: ++counts.Bar; break;
      case '\t': c = ' '; break;
      default: break;
    }
  }
}

bool Has_wide_chars(const std::u32string& chars) {
  return std::any_of(chars.begin(), chars.end(), [](char32_t c) { return Char_columns(c) == 2; });
}

// The columns the byte of raw at i takes: its character's, of TextChars.
std::size_t Columns_at(std::size_t i) {
  const std::u32string& chars = Reader.TextChars;
  return i < chars.size() ? static_cast<std::size_t>(Char_columns(chars[i])) : 1;
}

// The end of the longest row from pos, up to end, that takes at most 80 columns.
std::size_t Row_limit(const std::string& raw, std::size_t pos, std::size_t end) {
  std::size_t columns = 0;
  for (; pos < end && raw[pos] != LineEnd; ++pos) {
    columns += Columns_at(pos);
    if (columns > static_cast<std::size_t>(WrapColumn)) return pos;
  }
  return pos;
}

// As Word_break, for a row of wide characters that would run on at limit:
// a row may also end before or after a wide character, as CJK text is
// written without blanks between its words.
RowBreak Wide_break(const std::string& raw, std::size_t pos, std::size_t limit, std::size_t shown) {
  for (std::size_t at = limit; at > pos; --at) {
    if (raw[at] == ' ') {
      std::size_t next = at;
      while (next < shown && raw[next] == ' ') ++next;
      return {at, next};
    }
    if (Columns_at(at) == 2 || Columns_at(at - 1) == 2) return {at, at};
  }
  return {limit, limit};
}

// Wraps a text line longer than 80 columns at blanks, so words stay whole;
// a line of at most 80 columns, and one whose columns beyond 80 are only
// blanks or NULs, breaks every 80 bytes as it always has. Colours given one
// per byte of raw come out one per byte of the text: a line end put in takes
// the colour of the byte after it. LineSources gets where in raw each line
// begins. TABs are blanks already; returns the line counter L.
int32_t Wrap_text(const std::string& raw, std::string& text, std::vector<uint16_t>* colours = nullptr) {
  text.clear();
  text.reserve(raw.size() + raw.size() / WrapColumn + 1);
  std::vector<int32_t>& sources = Reader.LineSources;
  sources.assign(1, 0);
  std::vector<uint16_t> wrapped;
  if (colours) wrapped.reserve(colours->size() + colours->size() / WrapColumn + 1);
  auto colour_of = [&](std::size_t i) {
    if (colours && i < colours->size()) wrapped.push_back((*colours)[i]);
  };
  auto copy = [&](std::size_t from, std::size_t to) {
    text.append(raw, from, to - from);
    for (std::size_t i = from; i < to; ++i) colour_of(i);
  };
  // A line end put in before raw[next]: the next row begins there.
  auto break_before = [&](std::size_t next) {
    text += LineEnd;
    colour_of(next);
    sources.push_back(static_cast<int32_t>(next));
  };
  const std::size_t width = WrapColumn;
  const bool wide = Has_wide_chars(Reader.TextChars);
  int32_t lines = 0;
  std::size_t begin = 0;
  while (begin < raw.size()) {
    std::size_t end = std::min(raw.find(LineEnd, begin), raw.size());
    std::size_t shown = end;  // the line without the blanks and NULs that end it
    while (shown > begin && (raw[shown - 1] == ' ' || raw[shown - 1] == '\0')) --shown;
    std::size_t pos = begin;
    if (wide) {
      // Rows counted in columns: every row ends before its 81st.
      const bool fits = Row_limit(raw, begin, shown) == shown;
      const std::size_t last = fits ? end : shown;
      for (std::size_t limit; (limit = Row_limit(raw, pos, last)) < last;) {
        RowBreak row = fits ? RowBreak{limit, limit} : Wide_break(raw, pos, limit, shown);
        copy(pos, row.End);
        break_before(row.Next);
        ++lines;
        pos = row.Next;
      }
      copy(pos, last);
    } else if (shown - begin <= width) {
      for (; end - pos > width; pos += width) {
        copy(pos, pos + width);
        break_before(pos + width);
        ++lines;
      }
      copy(pos, end);
    } else {
      while (shown - pos > width) {
        RowBreak row = Word_break(raw, pos, width, shown);
        copy(pos, row.End);
        break_before(row.Next);
        ++lines;
        pos = row.Next;
      }
      copy(pos, shown);
    }
    if (end == raw.size()) break;
    text += LineEnd;
    colour_of(end);
    ++lines;
    begin = end + 1;
    sources.push_back(static_cast<int32_t>(begin));
  }
  if (colours) *colours = std::move(wrapped);
  return lines + 1;
}

bool Is_net_header(const std::string& line) {
  std::string upper = Upper_text(line);
  for (std::string_view name : NetHeaderNames)
    if (Starts_with(upper, name)) return true;
  return false;
}

// Rebuilds the text without net header lines; returns the new line counter.
// LineSources keeps the sources of the lines kept.
int32_t Strip_net_headers() {
  std::string& buffer = Reader.TextBuffer;
  const int32_t end = Reader.TextEnd;
  std::string copy = buffer.substr(0, static_cast<std::size_t>(end));
  std::fill(buffer.begin(), buffer.end(), ' ');
  const std::vector<int32_t> sources = std::move(Reader.LineSources);
  Reader.LineSources.clear();
  int32_t lines = 0;
  std::size_t out = 0;
  int32_t pos = 0;
  for (std::size_t k = 0; pos < end; ++k) {
    int32_t start = pos;
    while (pos < end && copy[static_cast<std::size_t>(pos)] != LineEnd) ++pos;
    if (pos >= end) break;  // a last line without its E3h is not shown
    std::string line = copy.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(pos - start));
    bool drop = pos < NetHeaderWindow && Is_net_header(line);
    ++pos;
    if (drop) continue;
    buffer.replace(out, line.size(), line);
    out += line.size();
    buffer[out++] = LineEnd;
    ++lines;
    if (k < sources.size()) Reader.LineSources.push_back(sources[k]);
  }
  return lines + 1;
}

// Trailing empty lines and blanks do not count as lines.
int32_t Count_lines(int32_t lines) {
  const std::string& buffer = Reader.TextBuffer;
  for (int32_t i = Reader.TextEnd; i >= 0; --i) {
    char c = buffer[static_cast<std::size_t>(i)];
    if (c == LineEnd)
      --lines;
    else if (c != ' ')
      break;
  }
  return std::max<int32_t>(lines, 0);
}

// Where the text ends once the blanks and line ends after its last
// character are left out.
int32_t End_of_last_line() {
  const std::string& buffer = Reader.TextBuffer;
  int32_t end = Reader.TextEnd;
  for (; end > 0; --end) {
    char c = buffer[static_cast<std::size_t>(end - 1)];
    if (c != ' ' && c != LineEnd) break;
  }
  return end;
}

// ä and ö of ISO 8859-1, or of a 7-bit national set, in noticeable numbers.
uint8_t Scand_conversion_needed(const ScandCounts& counts) {
  double n = static_cast<double>(Reader.TextEnd) - static_cast<double>(Reader.LineCount);
  if (n <= 0) return 0;
  uint8_t needed = 0;
  if ((counts.IsoA + counts.IsoO) / n > 0.005) needed = 1;
  if ((counts.Brace + counts.Bar) / n > 0.025 && counts.Brace > 3 && counts.Bar > 0 && counts.Brace > counts.Bar)
    needed = 1;
  return needed;
}

char Fix_scand_char(char c) {
  switch (static_cast<uint8_t>(c)) {
    case 0xE4: case 0x7B: return '\x84';
    case 0xF6: case 0x7C: return '\x94';
    case 0xC4: case 0x5B: return '\x8E';
    case 0xD6: case 0x5C: return '\x99';
    default: return c;
  }
}

char Elite_char(char c) {
  switch (c) {
    case 'e': return '3';
    case 'i': return '1';
    case 'o': return '0';
    case '!': return '\xAD';
    case 'A': case 'E': case 'I': case 'O': case 'U': case 'Y': return static_cast<char>(c + 32);
    case 'b': case 'd': case 'f': case 'g': case 'h': case 'j': case 'k': case 'l': case 'm': case 'n':
    case 'p': case 'q': case 'r': case 's': case 't': case 'v': case 'w': case 'x': case 'z':
      return static_cast<char>(c - 32);
    default: return c;
  }
}

char Rot13_char(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>('A' + (c - 'A' + 13) % 26);
  if (c >= 'a' && c <= 'z') return static_cast<char>('a' + (c - 'a' + 13) % 26);
  return c;
}

template <typename Map>
void Map_text(Map map) {
  for (int32_t i = 0; i < Reader.TextEnd; ++i) {
    char& c = Reader.TextBuffer[static_cast<std::size_t>(i)];
    c = map(c);
  }
}

// A "@SUBJECT:" kludge among the first lines carries the subject uncut.
void Take_kludge_subject() {
  const std::string& buffer = Reader.TextBuffer;
  if (buffer.size() < 2 || buffer[0] != '\xFF' || buffer[1] != '@') return;
  static constexpr std::string_view Kludge = "@SUBJECT:";
  std::size_t start = 0;
  for (int j = 0; j < KludgeLines && j < Reader.LineCount && start < buffer.size(); ++j) {
    std::size_t end = buffer.find(LineEnd, start);
    if (end == std::string::npos) end = buffer.size();
    std::string line = buffer.substr(start, end - start);
    std::size_t at = line.find(Kludge);
    if (at != std::string::npos) {
      std::string subject = line.substr(at + Kludge.size(), 80);
      if (subject.size() > 2 && subject.compare(subject.size() - 2, 2, " N") == 0) subject.pop_back();
      if (Config.StripRe != 0) subject = Strip_reply_prefix(subject);
      Reader.MessageView.ShownSubject = subject.substr(0, 68);
      return;
    }
    start = end + 1;
  }
}

// The message's place among the messages of its conference. The index holds
// the messages conference by conference, each under the conference whose
// .ndx file lists it, so that conference counts here, whatever number the
// header itself carries.
void Find_position_in_area() {
  MessageViewData& view = Reader.MessageView;
  view.PositionInArea = 0;
  view.AreaCount = 0;
  const std::size_t current = static_cast<std::size_t>(Reader.CurrentMessage);
  if (Reader.CurrentMessage < 0 || current >= Packet.MessageIndex.size()) return;
  const int conference = std::min<int>(Packet.MessageIndex[current].Conference, MaxConferenceNumber);
  int32_t position = Reader.CurrentMessage + 1;
  for (int c = 0; c < conference; ++c) position -= Packet.ConferenceMessageCounts[static_cast<std::size_t>(c)];
  view.PositionInArea = static_cast<uint16_t>(position);
  view.AreaCount = Packet.ConferenceMessageCounts[static_cast<std::size_t>(conference)];
}

void Fill_header_fields(const QwkHeader& header, int32_t block) {
  MessageViewData& view = Reader.MessageView;
  view.Number = Qwk_number_text(header.Number, sizeof header.Number);
  std::string date = Qwk_field_text(header.Date, 8);
  view.Time = Qwk_field_text(header.Time, 5);
  const std::string to = Qwk_field_text(header.To, 25), from = Qwk_field_text(header.From, 25);
  // A name in another charset is upper-cased in its stand-ins: its own
  // bytes would become other letters.
  view.To = Name_as_shown(Short_field_cp437(block, to));
  view.From = Name_as_shown(Short_field_cp437(block, from));
  std::string subject = Qwk_field_text(header.Subject, 25);
  if (Config.StripRe == 1) subject = Strip_reply_prefix(subject);
  view.Subject = subject;
  // The fields HEADERS.DAT holds whole, where the packet has it; else the
  // header block's own, read in the message's charset.
  std::string long_subject = Long_subject(block, subject);
  if (Config.StripRe == 1 && Has_long_subject(block)) long_subject = Strip_reply_prefix(long_subject);
  view.ShownSubject = long_subject.substr(0, 68);
  view.ShownFrom = Name_as_shown(Long_from(block, from));
  view.ShownTo = Name_as_shown(Long_to(block, to));
  view.OwnSubject = Long_subject_chars(block, subject);
  view.OwnFrom = Long_from_chars(block, from);
  view.OwnTo = Long_to_chars(block, to);
  const LongHeader* long_header = Long_header(block);
  view.Zone = long_header ? Zone_offset_text(long_header->Zone) : "";
  view.Via = long_header ? long_header->Via : "";
  view.ReplyTo = long_header ? long_header->ReplyTo : "";

  // Message numbers above 32767 stored as negative 16-bit values.
  std::string reference = Qwk_number_text(header.Reference, sizeof header.Reference);
  int32_t value = Qwk_number(header.Reference, sizeof header.Reference);
  if (value < 0) reference = std::to_string(static_cast<int64_t>(value) + 65536);

  if (Config.EuropeanDates == 1) {
    std::string d = Pad_text(date, 8);
    date = d.substr(3, 2) + "." + d.substr(0, 2) + "." + d.substr(6, 2);
  }
  view.Date = date;
  view.Reference = reference == "0" ? std::string("-") : reference;

  view.AreaName = Conference_name(header.Conference);
  view.VoteScore = block > 0 ? Vote_score_text(Message_id(block)) : std::string();
}

void Convert_scand_fields() {
  MessageViewData& view = Reader.MessageView;
  Map_text(Fix_scand_char);
  view.Subject = Fix_scand_chars(view.Subject.str());
  view.ShownSubject = Fix_scand_chars(view.ShownSubject.str());
  view.From = Name_as_shown(Fix_scand_chars(view.From.str()));
  view.To = Name_as_shown(Fix_scand_chars(view.To.str()));
  view.ShownFrom = Name_as_shown(Fix_scand_chars(view.ShownFrom.str()));
  view.ShownTo = Name_as_shown(Fix_scand_chars(view.ShownTo.str()));
}

}  // namespace

// The colour of every byte is kept as the colour path keeps it: a cell in
// the message's own colours takes its line's colour (LineColour).
std::string Draw_ansi_picture(const std::string& raw, std::vector<uint16_t>& colours) {
  AnsiColours plain;
  plain.Foreground = AnsiNumber[Config.MessageFg & 7];
  plain.Bold = (Config.MessageFg & 8) != 0;
  plain.Background = AnsiNumber[Config.MessageBg & 7];
  const Cell blank{' ', plain.attr()};
  // A line of the packet ends as a line of a terminal does.
  std::string bytes;
  bytes.reserve(raw.size() + raw.size() / 16);
  for (char c : raw) {
    if (c == LineEnd) bytes += "\r\n";
    else bytes += c;
  }
  std::vector<Cell> canvas;
  AnsiConsole console(canvas, MaxPictureRows, plain);
  console.write(bytes);

  std::string text;
  colours.clear();
  const std::size_t rows = canvas.size() / VideoColumns;
  for (std::size_t r = 0; r < rows; ++r) {
    const Cell* row = canvas.data() + r * VideoColumns;
    std::size_t end = VideoColumns;
    while (end > 0 && row[end - 1] == blank) --end;
    for (std::size_t c = 0; c < end; ++c) {
      text += Cp437_byte(row[c].Char);
      colours.push_back(row[c].Attr == blank.Attr ? LineColour : row[c].Attr);
    }
    if (r + 1 < rows) {
      text += LineEnd;
      colours.push_back(LineColour);
    }
  }
  return text;
}

std::string Fix_scand_chars(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = Fix_scand_char(c);
  return result;
}

void Beep() {
  Current_backend().beep();
  Wait_ms(50);
}

void Render_message() {
  // Past the end means the last message.
  if (Reader.CurrentMessage >= static_cast<int32_t>(Packet.MessageCount))
    Reader.CurrentMessage = static_cast<int32_t>(Packet.MessageCount) - 1;

  // The header, and as many text blocks as it claims and the file holds.
  bool found = false;
  QwkHeader header = Read_current_header(found);
  MessageViewData& view = Reader.MessageView;
  view.Header = header;
  int32_t header_block = found ? Packet.MessageIndex[static_cast<std::size_t>(Reader.CurrentMessage)].Block : 0;
  std::string raw = found ? Read_text_blocks(header_block, Header_block_count(header)) : std::string();
  // A poll's header has no text: its text is its question, answers and counts.
  if (const VotingSection* poll = found ? Poll_at(header_block) : nullptr) raw = Poll_text(*poll);
  // A text in another charset comes into CP437 before anything reads it;
  // its characters stay beside it for the screen.
  Reader.TextChars.clear();
  Reader.TextIsUtf8 = false;
  if (found) {
    const TextCharset charset = Charset_of_text(Long_header(header_block), raw);
    // Kludge lines at the top are header data, shown on the header rows.
    const int32_t kludge_lines = Read_body_kludges(raw, header, charset == TextCharset::Utf8).Lines;
    MessageChars decoded = Text_in_chars(raw, charset);
    Reader.TextIsUtf8 = charset == TextCharset::Utf8 && !decoded.Chars.empty();
    raw = std::move(decoded.Cp437);
    Reader.TextChars = std::move(decoded.Chars);
    const std::size_t start = Start_after_lines(raw, kludge_lines);
    raw.erase(0, start);
    Reader.TextChars.erase(0, std::min(start, Reader.TextChars.size()));
  }
  // Colour sequences come out of the text; their colours stay beside it.
  Reader.CharColors.clear();
  std::vector<uint16_t> colours;
  if (Reader.AnsiOff == 0 && Has_bbs_colour_codes(raw)) {
    std::string as_ansi = Bbs_colour_codes_as_ansi(raw, BbsRecord.BbsColourCodesOff);
    if (as_ansi != raw) Reader.TextChars.clear();
    raw = std::move(as_ansi);
  }
  const bool ansi = Reader.AnsiOff == 0 && Has_ansi_sequences(raw);
  if (ansi && AnsiConsole::moves_cursor(raw))
    raw = Draw_ansi_picture(raw, colours);
  else if (ansi)
    raw = Take_ansi_colours(raw, Config.MessageBg, colours);
  if (ansi) Reader.TextChars.clear();
  int32_t blocks = found ? 1 + static_cast<int32_t>((raw.size() + QwkBlockSize - 1) / QwkBlockSize) : 0;
  // A text of NUL bytes only is empty, even where the wrap would put a line end into it.
  if (raw.find_first_not_of('\0') == std::string::npos) raw.clear();
  if (raw.empty()) Reader.TextChars.clear();
  view.BlockCount = static_cast<uint16_t>(std::min<int32_t>(blocks, UINT16_MAX));

  // The wrapped text in a fresh buffer; the room after it is at least what
  // the blocks allow, even when the wrap made the text longer.
  ScandCounts counts;
  std::string text;
  Count_and_untab(raw, counts);
  int32_t lines = Wrap_text(raw, text, ansi ? &colours : nullptr);
  if (ansi) Reader.CharColors = std::move(colours);
  const int32_t rows = Config.TextRows;
  const int32_t headroom = (rows * 80 / QwkBlockSize + 1) * QwkBlockSize + 1024;
  Reader.BufferSize = std::max<int32_t>(blocks * QwkBlockSize + headroom,
                                        static_cast<int32_t>(text.size()) + headroom);
  Reader.TextBuffer = std::move(text);
  Reader.TextBuffer.resize(static_cast<std::size_t>(Reader.BufferSize), '\0');
  Reader.TopLine = 0;
  Reader.TopOffset = 0;

  // The text ends before its last byte that is not NUL, a fill blank as a
  // rule; a text that fills its last block to the brim keeps its last letter.
  std::size_t last = Reader.TextBuffer.find_last_not_of('\0');
  Reader.TextEnd = last == std::string::npos ? 0 : static_cast<int32_t>(last);
  if (last != std::string::npos && Reader.TextBuffer[last] != ' ' && Reader.TextBuffer[last] != LineEnd)
    ++Reader.TextEnd;

  if (BbsRecord.BbsStripNetHeaders == 1) {
    std::string before = ansi ? Reader.TextBuffer.substr(0, static_cast<std::size_t>(Reader.TextEnd)) : std::string();
    lines = Strip_net_headers();
    // Lines taken out move the bytes: their colours no longer fit them.
    if (ansi && Reader.TextBuffer.compare(0, before.size(), before) != 0) Reader.CharColors.clear();
  }

  Fill_header_fields(header, header_block);

  Reader.LineCount = Count_lines(lines);

  Reader.ConversionNeeded = Scand_conversion_needed(counts);

  // The blanks that fill the last block are no part of the text, nor are
  // the empty lines among them; blanks that end a line before the last stay.
  Reader.TextEnd = End_of_last_line();

  if (BbsRecord.BbsFixScand == 1 || (Reader.ConversionNeeded == 1 && Config.AutoScandAction == 2))
    Convert_scand_fields();

  // The display modes change only the text, never the header.
  if (Program.EliteMode == 1) Map_text(Elite_char);
  if (Reader.Rot13Mode == 1) Map_text(Rot13_char);

  // Empty lines below the text, so a full screen can always be drawn.
  std::fill(Reader.TextBuffer.begin() + Reader.TextEnd, Reader.TextBuffer.end(), LineEnd);

  Take_kludge_subject();

  // No name in the packet means no mail is personal.
  // Mixed-case names compare blind to case; upper-cased ones with the name as the control file has it.
  const std::string user = Packet.MixedCase == 1 ? Upper_text(Packet.UserName.str()) : Packet.UserName.str();
  if (Config.BeepOnPersonals == 1 && !Packet.UserName.empty() && Upper_text(view.To.str()) == user) Beep();

  Reader.AutoscrollRow = 0;
  Find_position_in_area();

  Color_lines();
}

int32_t Shown_text_offset(int32_t text_offset) {
  const std::vector<int32_t>& sources = Reader.LineSources;
  auto after = std::upper_bound(sources.begin(), sources.end(), text_offset);
  if (after == sources.begin()) return 0;
  const std::size_t line = static_cast<std::size_t>(after - sources.begin()) - 1;
  const std::string& buffer = Reader.TextBuffer;
  std::size_t start = 0;
  for (std::size_t j = 0; j < line; ++j) {
    std::size_t end = buffer.find(LineEnd, start);
    if (end == std::string::npos) return Reader.TextEnd;
    start = end + 1;
  }
  std::size_t end = std::min(buffer.find(LineEnd, start), buffer.size());
  std::size_t into = static_cast<std::size_t>(text_offset - sources[line]);
  return static_cast<int32_t>(start + std::min(into, end - start));
}

std::u32string Own_chars_of_text() {
  const std::u32string& chars = Reader.TextChars;
  if (chars.empty()) return {};
  const std::string& buffer = Reader.TextBuffer;
  const std::size_t text_end = std::min(buffer.size(), static_cast<std::size_t>(std::max<int32_t>(Reader.TextEnd, 0)));
  std::u32string own(text_end, 0);
  std::size_t start = 0;
  for (int32_t source : Reader.LineSources) {
    if (start >= text_end) break;
    const std::size_t end = std::min(buffer.find(LineEnd, start), text_end);
    for (std::size_t i = start, at = static_cast<std::size_t>(source); i < end && at < chars.size(); ++i, ++at)
      if (Nearest_cp437(chars[at]) == buffer[i] && chars[at] >= 0x80) own[i] = chars[at];
    start = end + 1;
  }
  return own;
}

void Load_message() {
  Render_message();
  Clear_text_tail();
  Draw_text();
  Draw_header();

  // The conversion notice is the only status text a load leaves.
  Show_status("");
  if (Config.AutoScandAction == 1 && Reader.ConversionNeeded == 1 && BbsRecord.BbsFixScand == 0)
    Show_status("\x8E/\x99 conversion needed");
}

void Color_lines() {
  const uint8_t background = static_cast<uint8_t>(16 * Config.MessageBg);
  const uint8_t normal = static_cast<uint8_t>(Config.MessageFg + background);
  const uint8_t quote = static_cast<uint8_t>(Config.QuoteFg + background);
  const uint8_t tagline = static_cast<uint8_t>(Config.TaglineFg + background);
  const uint8_t special = static_cast<uint8_t>(Config.SpecialFg + background);

  const std::string& buffer = Reader.TextBuffer;
  const std::size_t text_end = std::min<std::size_t>(static_cast<std::size_t>(std::max<int32_t>(Reader.TextEnd, 0)),
                                                     buffer.size());
  const int32_t count = std::max<int32_t>(Reader.LineCount, 0);
  Reader.LineColors.assign(static_cast<std::size_t>(count) + ExtraColors, normal);

  bool after_signature = false;  // S: set by a signature separator
  std::size_t start = 0;
  for (int32_t j = 0; j < count; ++j) {
    if (start >= buffer.size() || buffer[start] == LineEnd) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text_end && buffer[end] != LineEnd) ++end;
    // Bytes outside the line read as its end, so no rule looks past it.
    auto at = [&](std::size_t i) { return i < end ? buffer[i] : LineEnd; };
    auto rest_is_blank = [&](std::size_t from) {
      for (std::size_t i = from; i < end; ++i)
        if (buffer[i] != ' ' && buffer[i] != '\0') return false;
      return true;
    };
    std::size_t p = start;
    while (p < end && buffer[p] == ' ') ++p;
    const std::size_t s = p - start;
    const bool near_end = count - j <= 6;
    const char last_char = end > start ? buffer[end - 1] : LineEnd;

    uint8_t color = normal;
    if (s <= 1 && (at(p) == '>' || at(p + 1) == '>' || at(p + 2) == '>' || at(p + 3) == '>')) {
      color = quote;
    } else if (s <= 1 && at(p) == ':' && at(p + 1) != ')' && at(p + 1) != '(' && at(p + 1) != '-') {
      color = quote;
    } else if (near_end && at(start) == '.' && at(start + 1) == '.' && at(start + 2) == '.' && at(start + 3) != '.') {
      color = tagline;
    } else if (after_signature) {
      color = special;
    } else if (near_end && at(p) == '-' && at(p + 1) == '-' && at(p + 2) != '-') {
      color = special;
      if (s == 0) after_signature = rest_is_blank(p + 2);
    } else if (near_end && at(p) == '-' && at(p + 1) == '-' && at(p + 2) == '-' && at(p + 3) != '-') {
      color = special;
      if (s == 0) after_signature = rest_is_blank(p + 3);
    } else if (near_end && at(p) == '-') {
      color = special;
    } else if (near_end && at(p) == '_' && at(p + 1) == '_' && at(p + 2) == '_') {
      color = special;
    } else if (near_end && at(start) == '~' && at(start + 1) == '~' && at(start + 2) == '~' && at(start + 3) != '~') {
      color = special;
    } else if ((at(p) == '[' && last_char == ']') || (at(p) == '<' && last_char == '>') ||
               (at(p) == '*' && last_char == '*')) {
      color = special;
    }
    Reader.LineColors[static_cast<std::size_t>(j)] = color;
    start = end + 1;
  }
}
