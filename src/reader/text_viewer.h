// The text viewer: a text file page by page in the reader's text area,
// with the reader's own scrolling and drawing. The "view" command shows any
// text file on a screen of its own; the reply list shows a written reply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader/reader_state.h"

enum class ViewMode {
  TextFile = 0,  // plain colours; Enter pages on
  Reply = 1,     // quotes and taglines coloured, the percentage shown; Enter closes
};

// The viewer takes in at most this many bytes of a file and loads lines
// while their start plus a full line stays below it.
constexpr int32_t ViewerLimit = 59392;
constexpr int ViewerLineWidth = 80;

// Shows the file until Esc; the reader's text and position come back after.
// A file that does not open shows "Error: File not found." in the status row.
// A file in UTF-8 (a reply in another charset) shows its own characters.
void View_text_file(const std::string& name, ViewMode mode, bool in_utf8 = false);

// The shown message as the reader holds it, so a screen can borrow the
// reader's text area and give it back.
struct ShownMessage {
  std::string TextBuffer;
  std::vector<uint8_t> LineColors;
  std::vector<uint16_t> CharColors;
  int32_t BufferSize, TextEnd, LineCount, TopLine, TopOffset, AutoscrollRow;
  MessageViewData MessageView;
  std::u32string TextChars;
  std::vector<int32_t> LineSources;
};
ShownMessage Keep_shown_message();
// Moves the reader's text for Down, Up, Home, End, PgUp, PgDn or Space, as
// far as the text goes; false for any other key, or when it moves nothing.
bool Scroll_text_key(uint8_t key);
void Restore_shown_message(ShownMessage&& kept);

// The "view" screen: the file over the whole screen under a title row; the
// settings, the message and the directory are as before afterwards.
void View_file_screen(const std::string& name);
