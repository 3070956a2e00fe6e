// The search reads messages.dat one message at a time, header then text,
// out of the map of the file and forward through it (so a packet that does
// not hold its messages in reading order costs no more), and looks at a
// term's first and last characters, sixteen places at a time, before it
// compares the whole term.
// Only blanks and the E3h line end separate whole words. A text is searched
// as the reader shows its letters: in CP437, and without the colour
// sequences of ANSI colour, so a match lies in the text the reader wraps.
#include "reader/text_search.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dos_files.h"
#include "qwk/body_kludges.h"
#include "qwk/messages_file.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/bbs_colour_codes.h"
#include "reader/message_colours.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/ansi_console.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t TermCapacity = 80;

struct UpperTable {
  std::array<char, 256> Map;
  UpperTable() {
    for (int c = 0; c < 256; ++c) Map[static_cast<std::size_t>(c)] = Upper_char(static_cast<char>(c));
  }
  char operator()(char c) const { return Map[static_cast<uint8_t>(c)]; }
};
const UpperTable Upper;

struct Term {
  std::string Text;
  std::string UpperText;  // the names are compared upper-cased whatever the case rule
  // The bytes that can begin and end a match in the text: the term's own
  // and, when case does not count, their small letters.
  char First, OtherFirst, Last, OtherLast;
};

struct Query {
  bool WholeWords, CaseSensitive;
  enum class Mode { Single, And, Or } Mode;
  Term Terms[2];
};

// The small letter that reads as c when case does not count; c itself when none.
char Other_case(char c, bool case_sensitive) {
  if (!case_sensitive)
    for (int b = 0; b < 256; ++b)
      if (b != static_cast<uint8_t>(c) && Upper(static_cast<char>(b)) == c) return static_cast<char>(b);
  return c;
}

Term Make_term(std::string text, bool case_sensitive) {
  if (text.size() > TermCapacity) text.resize(TermCapacity);
  Term term{text, Upper_text(text), 0, 0, 0, 0};
  if (!text.empty()) {
    term.First = text.front();
    term.Last = text.back();
    term.OtherFirst = Other_case(term.First, case_sensitive);
    term.OtherLast = Other_case(term.Last, case_sensitive);
  }
  return term;
}

// The options come out of the text, then the operator splits it.
Query Prepare(std::string text, bool whole_words, bool case_sensitive) {
  Query q{whole_words, case_sensitive, Query::Mode::Single, {}};
  text += ' ';
  bool any = false;
  struct Option {
    const char* Text;
    bool Query::*Flag;
    bool Value;
  };
  // In this order, so "/NC " wins over "/C " and "/NW " over "/W ".
  const Option options[] = {{"/C ", &Query::CaseSensitive, true},
                            {"/NC ", &Query::CaseSensitive, false},
                            {"/W ", &Query::WholeWords, true},
                            {"/NW ", &Query::WholeWords, false}};
  for (const Option& option : options) {
    std::size_t at = Upper_text(text).find(option.Text);
    if (at == std::string::npos) continue;
    any = true;
    text.erase(at, std::strlen(option.Text));
    q.*option.Flag = option.Value;
  }
  if (!text.empty()) text.pop_back();
  if (any && !text.empty() && text.back() == ' ') text.pop_back();
  if (!q.CaseSensitive) text = Upper_text(text);
  if (text.size() > TermCapacity) text.resize(TermCapacity);

  std::string upper = Upper_text(text);
  for (const auto& [word, mode] : {std::pair{" AND ", Query::Mode::And}, std::pair{" OR ", Query::Mode::Or}}) {
    std::size_t at = upper.find(word);
    if (at == std::string::npos) continue;
    q.Mode = mode;
    q.Terms[0] = Make_term(text.substr(0, at), q.CaseSensitive);
    q.Terms[1] = Make_term(text.substr(at + std::strlen(word)), q.CaseSensitive);
    return q;
  }
  q.Terms[0] = Make_term(text, q.CaseSensitive);
  return q;
}

bool Is_separator(char c) { return c == ' ' || c == QwkLineEnd; }

// Sixteen bytes at a time, as a compiler's vector extension.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

Bytes16 Splat(char c) {
  Bytes16 v;
  for (int k = 0; k < 16; ++k) v[k] = static_cast<unsigned char>(c);
  return v;
}

// Where the term may start: its first and its last byte in place, each in
// either case. p and last are the first and the last possible start.
const char* Next_candidate(const Term& term, const char* p, const char* last) {
  const std::size_t tail = term.Text.size() - 1;
  const Bytes16 first_a = Splat(term.First), first_b = Splat(term.OtherFirst);
  const Bytes16 last_a = Splat(term.Last), last_b = Splat(term.OtherLast);
  for (; last - p >= 15; p += 16) {
    Bytes16 head, end;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&end, p + tail, sizeof end);
    auto hit = ((head == first_a) | (head == first_b)) & ((end == last_a) | (end == last_b));
    uint64_t low, high;
    std::memcpy(&low, &hit, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&hit) + 8, 8);
    if (low) return p + __builtin_ctzll(low) / 8;
    if (high) return p + 8 + __builtin_ctzll(high) / 8;
  }
  for (; p <= last; ++p)
    if ((*p == term.First || *p == term.OtherFirst) && (p[tail] == term.Last || p[tail] == term.OtherLast)) return p;
  return nullptr;
}

// Offset of the first match of the term in the text, -1 for none.
int32_t Find_in_text(const Term& term, std::string_view text, const Query& q) {
  const std::size_t length = term.Text.size();
  if (length == 0 || text.size() < length) return -1;
  const char* begin = text.data();
  const char* last = begin + (text.size() - length);  // the last place a match can start
  for (const char* p = begin; p <= last; ++p) {
    p = Next_candidate(term, p, last);
    if (!p) return -1;
    bool equal = true;
    for (std::size_t k = 1; k + 1 < length && equal; ++k)
      equal = (q.CaseSensitive ? p[k] : Upper(p[k])) == term.Text[k];
    if (!equal) continue;
    if (q.WholeWords) {
      // The start and the end of the text count as word boundaries.
      if (p > begin && !Is_separator(p[-1])) continue;
      if (p < last && !Is_separator(p[length])) continue;
    }
    return static_cast<int32_t>(p - begin);
  }
  return -1;
}

struct TermMatch {
  bool Matched;
  int32_t TextOffset;  // -1 unless the match is in the text
};

// A message's subject and "sender => receiver" as the search compares
// them: the subject upper-cased unless case counts, the names always.
// Kept from message to message so that their room is reused.
struct HeaderTexts {
  std::string Subject, People;
};

// A header field without its end blanks, upper-cased or as it is.
void Append_field(std::string& out, std::string_view field, bool upper) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  const std::size_t at = out.size();
  out.append(field);
  if (upper)
    for (std::size_t k = at; k < out.size(); ++k) out[k] = Upper(out[k]);
}

// block: where the header is, for the long fields of HEADERS.DAT.
void Fill_header_texts(HeaderTexts& texts, const QwkHeader& header, int32_t block, bool case_sensitive) {
  texts.Subject.clear();
  texts.People.clear();
  // Most headers have no long fields and read as their bytes: those as they stand.
  const std::string_view to(header.To, 25), from(header.From, 25), subject(header.Subject, 25);
  if (!Long_header(block) && Field_reads_as_written(nullptr, to) && Field_reads_as_written(nullptr, from) &&
      Field_reads_as_written(nullptr, subject)) {
    Append_field(texts.Subject, subject, !case_sensitive);
    Append_field(texts.People, from, true);
    texts.People += " => ";
    Append_field(texts.People, to, true);
    return;
  }
  texts.Subject = Long_subject(block, Qwk_field_text(header.Subject, 25));
  if (!case_sensitive) texts.Subject = Upper_text(texts.Subject);
  texts.People = Upper_text(Long_from(block, Qwk_field_text(header.From, 25)) + " => " +
                            Long_to(block, Qwk_field_text(header.To, 25)));
}

TermMatch Match_term(const Term& term, const HeaderTexts& texts, std::string_view text, const Query& q) {
  if (term.Text.empty()) return {false, -1};
  if (texts.Subject.find(term.Text) != std::string::npos) return {true, -1};
  if (texts.People.find(term.UpperText) != std::string::npos) return {true, -1};
  int32_t at = Find_in_text(term, text, q);
  return {at >= 0, at};
}

}  // namespace

namespace {

enum class Outcome { NoMatch, Match, OutOfMemory };

// What one pass over a text finds, sixteen bytes at a time: a byte past
// ASCII other than the E3h line end, and a byte that may begin a colour
// code or an escape sequence (a BBS's control codes, "|", "@", ESC).
struct TextMarks {
  bool PastAscii, CodeStarts;
};

TextMarks Scan_text(std::string_view text) {
  const Bytes16 high = Splat('\x80'), line_end = Splat(QwkLineEnd);
  const Bytes16 ctrl_a = Splat('\x01'), heart = Splat('\x03'), pipe = Splat('|'), at = Splat('@'), esc = Splat('\x1b');
  Bytes16 past{}, codes{};
  std::size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    Bytes16 v;
    std::memcpy(&v, text.data() + i, sizeof v);
    past |= (Bytes16)((v >= high) & (v != line_end));
    codes |= (Bytes16)((v == ctrl_a) | (v == heart) | (v == pipe) | (v == at) | (v == esc));
  }
  uint64_t lanes[4];
  std::memcpy(lanes, &past, 16);
  std::memcpy(lanes + 2, &codes, 16);
  TextMarks marks{(lanes[0] | lanes[1]) != 0, (lanes[2] | lanes[3]) != 0};
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    marks.PastAscii |= c >= 0x80 && text[i] != QwkLineEnd;
    marks.CodeStarts |= c == 0x01 || c == 0x03 || c == '|' || c == '@' || c == 0x1b;
  }
  return marks;
}

// Whether message i, whose header is at `block`, holds the query; `locate`
// is where the match lies in its text.
Outcome Search_message(MessagesFile& messages, const Query& q, int32_t i, int32_t block, HeaderTexts& texts,
                       int32_t& locate) {
  int64_t start = static_cast<int64_t>(block - 1) * QwkBlockSize;
  QwkHeader header;
  if (!messages.read(start, &header, sizeof header)) return Outcome::NoMatch;  // a header past the end is missing
  int32_t blocks = Qwk_number(header.Blocks, sizeof header.Blocks);
  std::string_view body;
  if (blocks > 1) body = messages.view(start + QwkBlockSize, static_cast<std::size_t>(blocks - 1) * QwkBlockSize);
  const std::string_view stored = body;
  if (messages.out_of_memory()) return Outcome::OutOfMemory;
  // A UTF-8 or Latin-1 text is searched in the letters the reader shows;
  // so is UTF-8 that came untagged or tagged CP437, which only a text with
  // a byte past ASCII (line ends aside) can be.
  std::string shown;
  const LongHeader* long_header = Long_header(block);
  TextCharset charset = Charset_of(long_header);
  const TextMarks marks = Scan_text(body);
  bool may_hold_codes = marks.CodeStarts;
  if (charset == TextCharset::Cp437 && marks.PastAscii) charset = Charset_of_text(long_header, body);
  if (charset != TextCharset::Cp437) {
    shown = Text_in_cp437(body, charset);
    body = shown;
    may_hold_codes = true;  // the letters shown are not the bytes scanned
  }
  // Kludge lines at the top are header data, not shown as text.
  if (int32_t kludge_lines = Read_body_kludges(stored, header, charset == TextCharset::Utf8).Lines; kludge_lines > 0)
    body.remove_prefix(Start_after_lines(body, kludge_lines));
  // So is a text in ANSI colour: without its colour sequences.
  std::string plain, as_ansi;
  if (Reader.AnsiOff == 0 && may_hold_codes && Has_bbs_colour_codes(body)) {
    as_ansi = Bbs_colour_codes_as_ansi(body, BbsRecord.BbsColourCodesOff);
    body = as_ansi;
  }
  if (Reader.AnsiOff == 0 && may_hold_codes && Has_ansi_sequences(body)) {
    // A picture is searched as it is drawn, so a match lies where it shows.
    std::vector<uint16_t> colours;
    plain = AnsiConsole::moves_cursor(body) ? Draw_ansi_picture(std::string(body), colours)
                                            : Take_ansi_colours(std::string(body), 0, colours);
    body = plain;
  }

  Fill_header_texts(texts, header, block, q.CaseSensitive);
  TermMatch one = Match_term(q.Terms[0], texts, body, q);
  TermMatch two{false, -1};
  if (q.Mode == Query::Mode::Or || (q.Mode == Query::Mode::And && one.Matched))
    two = Match_term(q.Terms[1], texts, body, q);
  bool found = q.Mode == Query::Mode::Single ? one.Matched
               : q.Mode == Query::Mode::And  ? one.Matched && two.Matched
                                             : one.Matched || two.Matched;
  // A text the file lost under the search (cut short) is not there to be found.
  if (!found || !messages.intact(stored) || Is_skipped(i)) return Outcome::NoMatch;
  locate = two.TextOffset >= 0 ? two.TextOffset : std::max(one.TextOffset, 0);
  return Outcome::Match;
}

// The messages the search looks at first, so that a match close by is
// found at once; then it reads the rest of the file in one forward sweep.
constexpr int32_t NearRun = 512;

}  // namespace

SearchResult Search_messages(const std::string& text, int32_t first, bool whole_words, bool case_sensitive) {
  const Query q = Prepare(text, whole_words, case_sensitive);
  MessagesFile messages(Config.TempDir.str() + "/messages.dat");
  const int32_t count = std::min<int32_t>(Packet.MessageCount, static_cast<int32_t>(Packet.MessageIndex.size()));
  // A packet need not hold its messages in reading order. Each run of
  // messages is searched in the order messages.dat holds them, and the run's
  // first match in reading order is the one found: the places after which
  // no earlier message is left are not looked at.
  std::vector<uint16_t> first_after;
  HeaderTexts texts;
  const int32_t start = std::max(first, 0);
  const int32_t near_end = static_cast<int32_t>(std::min<int64_t>(count, int64_t{start} + NearRun));
  for (const auto& [from, to] : {std::pair{start, near_end}, std::pair{near_end, count}}) {
    const std::vector<uint16_t> order = Index_in_file_order(from, to);
    // The first message in reading order among each place and the ones after it.
    first_after.resize(order.size());
    uint16_t lowest = std::numeric_limits<uint16_t>::max();
    for (std::size_t k = order.size(); k-- > 0;) first_after[k] = lowest = std::min(lowest, order[k]);

    SearchResult found{-1, 0};
    for (std::size_t k = 0; k < order.size(); ++k) {
      const int32_t i = order[k];
      if (found.Message >= 0 && first_after[k] > found.Message) break;
      if (found.Message >= 0 && i > found.Message) continue;
      const int32_t block = Packet.MessageIndex[static_cast<std::size_t>(i)].Block;
      if (block < 2) continue;
      int32_t locate = 0;
      Outcome outcome = Search_message(messages, q, i, block, texts, locate);
      if (outcome == Outcome::OutOfMemory) {
        Message_box("Out of memory!");
        return {-1, 0};
      }
      if (outcome == Outcome::Match) found = {i, locate};
    }
    if (found.Message >= 0) return found;
  }
  return {-1, 0};
}

void Run_search(const std::string& typed) {
  std::string text = typed;
  if (text.empty() && !Program.LastSearchText.empty()) text = Program.LastSearchText.str();
  Program.LastSearchText = text;
  if (text.empty()) {
    Redraw_screen();
    return;
  }
  SearchResult result{-1, 0};
  if (Reader.CurrentMessage < static_cast<int32_t>(Packet.MessageCount) - 1)
    result = Search_messages(text, Reader.CurrentMessage + 1, Config.SearchWholeWords != 0,
                             Config.SearchCaseSensitive != 0);
  if (result.Message < 0) {
    Notice_window("Text string not found.");
    Redraw_screen();
    return;
  }
  Leave_message(Reader.CurrentMessage);
  Reader.CurrentMessage = result.Message;
  Load_message();
  if (Config.SearchLocate == 1 && result.Locate > 0 && Reader.LineCount > Config.TextRows) {
    // Down until the top line starts at or past the match, then one back.
    const int32_t match = Shown_text_offset(result.Locate);
    int32_t previous = -1;
    while (Reader.TopOffset < match && Reader.TopOffset != previous) {
      previous = Reader.TopOffset;
      Scroll_down(1);
    }
    Scroll_up(1);
    Clear_text_tail();
    Draw_text();
  }
}
