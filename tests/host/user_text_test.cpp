// Text crossing to and from the user's own programs: CP437 inside, the
// locale's charset outside.
#include <gtest/gtest.h>

#include "host/user_text.h"
#include "support/env_setting.h"

namespace {

TEST(UserText, ToTheUserFollowsTheLocale) {
  const struct {
    const char *lc_all, *lc_ctype, *lang;
    bool utf8;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, true}, {nullptr, "fi_FI.utf8", "C", true}, {nullptr, nullptr, "en_US.UTF-8", true},
      {"C", nullptr, "en_US.UTF-8", false}, {nullptr, nullptr, "fi_FI.ISO-8859-1", false}, {nullptr, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    EnvSetting all("LC_ALL", c.lc_all), ctype("LC_CTYPE", c.lc_ctype), lang("LANG", c.lang);
    EXPECT_EQ(User_locale_is_utf8(), c.utf8) << (c.lang ? c.lang : "-");
    // Line ends, tabs and Ctrl-Z stay the control characters they are.
    EXPECT_EQ(Text_for_user("suscripci\xA2n\t\x01\r\n\x1A"),
              c.utf8 ? "suscripci\xC3\xB3n\t\x01\r\n\x1A" : "suscripci\xA2n\t\x01\r\n\x1A");
  }
}

TEST(UserText, FromTheUserUtf8BecomesCp437) {
  const struct {
    const char* name;
    std::string bytes, cp437;
  } cases[] = {
      {"letters", "\xC3\x84\xC3\xB6\xC3\xA5 \xE2\x94\x80", "\x8E\x94\x86 \xC4"},
      {"missing in CP437", "\xE2\x82\xAC \xF0\x9F\x98\x80!", "? ?!"},
      {"not UTF-8: CP437 already", "\x8E\x94\x86\r\n", "\x8E\x94\x86\r\n"},
      {"a cut sequence", "ok \xC3", "ok \xC3"},
      {"overlong", "\xC1\x81", "\xC1\x81"},
      {"a surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"U+FFFD itself", "\xEF\xBF\xBD", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text_from_user(c.bytes), c.cp437) << c.name;
}

// An editor in a non-UTF-8 locale on a UTF-8 terminal leaves both kinds of
// line in one file.
TEST(UserText, FromTheUserEachLineByItsOwnCharset) {
  const struct {
    const char* name;
    std::string bytes, cp437;
  } cases[] = {
      {"mixed, LF", "T\xC3\xA4m\xC3\xA4\n\x8E\x94\x86 cp437\nplain\n\xE2\x94\x80\n",
       "T\x84m\x84\n\x8E\x94\x86 cp437\nplain\n\xC4\n"},
      {"mixed, CR LF", "\x84\x94\r\n\xC3\xA5\r\nend", "\x84\x94\r\n\x86\r\nend"},
      {"a cut sequence spoils its line only", "ok \xC3\r\n\xC3\xB6\r\n", "ok \xC3\r\n\x94\r\n"},
      {"all UTF-8", "\xC3\x84\r\n\xC3\xB6\r\n\xE2\x82\xAC\r\n", "\x8E\r\n\x94\r\n?\r\n"},
      {"all CP437", "\x8E\x94\n\x86\xC4\xC4\n", "\x8E\x94\n\x86\xC4\xC4\n"},
      {"no line end", "\xC3\xA4", "\x84"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text_from_user(c.bytes), c.cp437) << c.name;
}

}  // namespace
