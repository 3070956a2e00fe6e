// The saved form: an empty line, "BBS: ", the message's header row as the
// reader shows it, from => to, "Subject: ", an empty line, then the text
// lines; CR LF line ends, in the user's charset.
#include "reader/save_message.h"

#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/user_text.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "state/config_record.h"
#include "ui/screen.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr std::size_t SavedLineLimit = 255;

// Text line n of the message for a UTF-8 user: the message's own characters
// where it has them (TextChars), the others as their CP437 glyphs.
std::string Own_characters(int32_t n, const std::string& cp437) {
  const std::u32string& chars = Reader.TextChars;
  const std::size_t line = static_cast<std::size_t>(n);
  if (chars.empty() || line >= Reader.LineSources.size()) return Text_for_user(cp437);
  const std::size_t source = static_cast<std::size_t>(Reader.LineSources[line]);
  std::string out;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (source + i < chars.size() && Nearest_cp437(chars[source + i]) == cp437[i])
      Append_utf8(out, chars[source + i]);
    else
      out += Text_for_user(cp437.substr(i, 1));
  }
  return out;
}

// In the user's charset.
std::string Saved_text() {
  const MessageViewData& view = Reader.MessageView;
  const bool utf8 = User_locale_is_utf8();
  std::string out;
  auto line = [&out](const std::string& text) { out += Text_for_user(text) + CrLf; };
  line("");
  line("BBS: " + Packet.BbsName.str());
  line("(" + std::to_string(view.Header.Conference) + ") " + view.AreaName.str() + "  #" + view.Number.str() + "   " +
       view.Date.str() + "  " + view.Time.str() + "   (" + view.Reference.str() + ")  " +
       Status_text(view.Header.Status));
  // The names as the header shows them: whole where the packet has them long.
  // In their own characters for a UTF-8 user, as the screen shows them.
  auto fields_line = [&](const std::string& text, std::initializer_list<const MessageChars*> fields) {
    if (!utf8) return line(text);
    for (char32_t c : Line_in_own_chars(text, fields)) Append_utf8(out, c);
    out += CrLf;
  };
  fields_line((view.ShownFrom.empty() ? view.From.str() : view.ShownFrom.str()) + " => " +
                  (view.ShownTo.empty() ? view.To.str() : view.ShownTo.str()),
              {&view.OwnFrom, &view.OwnTo});
  fields_line("Subject: " + view.ShownSubject.str(), {&view.OwnSubject});
  line("");
  const std::string& text = Reader.TextBuffer;
  std::size_t pos = 0;
  for (int32_t n = 0; n < Reader.LineCount && pos < text.size(); ++n) {
    std::size_t end = text.find(QwkLineEnd, pos);
    if (end == std::string::npos) end = text.size();
    std::string shown = text.substr(pos, std::min(end - pos, SavedLineLimit));
    out += (utf8 ? Own_characters(n, shown) : Text_for_user(shown)) + CrLf;
    pos = end + 1;
  }
  return out;
}

}  // namespace

bool Save_message(const std::string& name) {
  DirGuard back;
  Change_directory(Config.ProgramDir);
  DosFile file(name, DosFile::Mode::Append);
  std::string bytes = Saved_text();
  if (!file.is_open() || !file.write(bytes.data(), bytes.size()) || !file.close()) {
    Message_box("File error!");
    Redraw_text();
    return false;
  }
  return true;
}
