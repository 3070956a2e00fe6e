// One reply prefix leaves a subject, whatever its case.
#include <gtest/gtest.h>

#include "qwk/reply_prefix.h"

// Runs a table of subjects through Strip_reply_prefix: "Re:" goes with at most one blank after it,
// "R:" only when a blank follows, and either counts only at the very start.
TEST(StripReplyPrefix, RemovesTheFirstPrefixOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"Re: Re: x", "Re: x"},
      {"RE:x", "x"},
      {"R: x", "x"},
      {"re: hello", "hello"},
      {"Re:  two blanks", " two blanks"},
      {"r: x", "x"},
      {"Rex", "Rex"},
      {"R:x", "R:x"},
      {"Re", "Re"},
      {"Re:", ""},
      {"", ""},
      {" Re: x", " Re: x"},
      {"Subject Re: x", "Subject Re: x"},
  };
  for (const auto& [subject, stripped] : cases) EXPECT_EQ(Strip_reply_prefix(subject), stripped) << subject;
}
