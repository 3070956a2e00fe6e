// Text search: the next message after the current one whose subject,
// sender and recipient, or text holds a search string.
#pragma once

#include <cstdint>
#include <string>

struct SearchResult {
  int32_t Message;  // -1 when nothing was found
  // Offset of the match in the message's text as read (in CP437, colour
  // sequences taken out); 0 for a match in the header.
  int32_t Locate;
};

// Searches messages first .. last for text, which may carry the options
// /C /NC /W /NW and one AND or OR between two terms; the flags are the
// settings the options start from.
SearchResult Search_messages(const std::string& text, int32_t first, bool whole_words, bool case_sensitive);

// The "z" command on the text after its word: an empty text continues the
// last search; a find becomes the current message.
void Run_search(const std::string& text);
