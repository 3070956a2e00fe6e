// connections.ini as the user writes it and as the connections screen
// writes it back: sections in order, comments and other keys kept, the
// passwords readable by the owner only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "mailrun/connections.h"
#include "support/temp_dir.h"

namespace {

// The mask drops the file type bits from st_mode, so that the result compares directly with a
// value such as 0600.
mode_t Mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

}  // namespace

// The text mixes CR LF and LF ends and spells a key as URL, and both must read alike. The password
// line is split at its first = only, so "pass=word; not a comment" comes back whole, without the
// blanks around it and with its semicolon.
TEST(Connections, ReadsSectionsInFileOrder) {
  TempDir dir;
  std::string path = dir.file("connections.ini");
  Write_file(path,
             "; my BBSes\r\n"
             "[MYBBS]\r\n"
             "url = ftpes://bbs.example.org/\r\n"
             "user = Some User\r\n"
             "password =  pass=word; not a comment \r\n"
             "\n"
             "[other]\n"
             "URL=https://web.example.org:8443/qwk\n"
             "user=me\n");
  // The file holds a password, so it would be refused if the umask had left it readable by others.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  std::vector<Connection> list;
  std::string error;
  ASSERT_TRUE(Read_connections(path, list, error)) << error;
  // ASSERT, because the lines below index the list and would run past its end if a section were
  // lost.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "MYBBS");
  EXPECT_EQ(list[0].url, "ftpes://bbs.example.org/");
  EXPECT_EQ(list[0].user, "Some User");
  EXPECT_EQ(list[0].password, "pass=word; not a comment");
  EXPECT_EQ(list[1].id, "other");
  EXPECT_EQ(list[1].url, "https://web.example.org:8443/qwk");
  EXPECT_EQ(list[1].password, "");
}

// The mark stands directly before the bracket. Unless it is skipped, the first line does not begin
// with [ and the section is not seen.
TEST(Connections, ReadsAFileWithAByteOrderMark) {
  TempDir dir;
  Write_file(dir.file("connections.ini"), "\xEF\xBB\xBF[MYBBS]\nurl = ftp://h/\n");
  std::vector<Connection> list;
  std::string error;
  ASSERT_TRUE(Read_connections(dir.file("connections.ini"), list, error)) << error;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].id, "MYBBS");
}

TEST(Connections, MissingFileIsAnEmptyList) {
  TempDir dir;
  // The list starts with an entry to show that reading replaces what the caller had, even when
  // there is no file. A missing file is a success and not an error.
  std::vector<Connection> list{{"X", "ftp://x/", "u", ""}};
  std::string error;
  EXPECT_TRUE(Read_connections(dir.file("connections.ini"), list, error));
  EXPECT_TRUE(list.empty());
}

TEST(Connections, RefusesPasswordsOthersMayRead) {
  TempDir dir;
  std::string path = dir.file("connections.ini");
  Write_file(path, "[MYBBS]\nurl = ftp://h/\nuser = u\npassword = secret\n");
  // The group and the others are tested together and each alone: 0640 opens the file to the group
  // only, 0604 to the others only.
  for (mode_t mode : {0644, 0640, 0604}) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    std::vector<Connection> list;
    std::string error;
    EXPECT_FALSE(Read_connections(path, list, error)) << std::oct << mode;
    char octal[16];
    // Four digits with leading zeros, so that 0640 is printed as the message shows it and not as
    // 640.
    std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
    EXPECT_EQ(error, std::string("connections.ini holds passwords but others may read it (") + octal +
                         "): chmod 600 connections.ini");
    EXPECT_TRUE(list.empty());
  }
  // Without a password there is nothing to hide.
  Write_file(path, "[MYBBS]\nurl = ftp://h/\nuser = u\n");
  // The loop left the file at 0604, so the mode is set again: 0644, refused above with a password,
  // is accepted without one.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  std::vector<Connection> list;
  std::string error;
  EXPECT_TRUE(Read_connections(path, list, error)) << error;
  EXPECT_EQ(list.size(), 1u);
}

// Each text is wrong in one place, and the message counts lines from 1. "[A]" followed by "[a]"
// shows that ids are compared without regard to case, while the message quotes the second
// spelling. TOOLONGID has nine letters, one more than allowed.
TEST(Connections, NamesTheLineThatMakesNoSense) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"url = ftp://h/\n", "connections.ini line 1: a key before the first [BBS id]"},
      {"[A]\nurl\n", "connections.ini line 2: a line is a [BBS id], a key = value, or a comment"},
      {"[A]\n[a]\n", "connections.ini line 2: the BBS a has a section already"},
      {"[../x]\n", "connections.ini line 1: The BBS id ../x may hold only letters, digits, - and _"},
      {"[TOOLONGID]\n", "connections.ini line 1: The BBS id TOOLONGID is longer than 8 characters"},
      {"[A\n", "connections.ini line 1: a section name ends with ]"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Write_file(dir.file("connections.ini"), c.text);
    std::vector<Connection> list;
    std::string error;
    EXPECT_FALSE(Read_connections(dir.file("connections.ini"), list, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// The list decides which sections remain and in what order: OLD is not in it and goes, NEW comes
// before MYBBS. Under a section's header come url, user and password, then the comments and
// unknown keys it had, so timeout moves below the password. The comment above the first section
// belongs to no BBS and stays on top.
TEST(Connections, WritesOwnerOnlyKeepingCommentsAndOtherKeys) {
  TempDir dir;
  std::string path = dir.file("connections.ini");
  Write_file(path,
             "; called every night\n"
             "[OLD]\nurl = ftp://old/\nuser = u\n"
             "[MYBBS]\n; the sysop's own\nurl = ftp://a/\ntimeout = 30\nuser = u\npassword = p\n");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  // NEW has an empty password, for which no password line is written.
  std::vector<Connection> list{{"NEW", "https://n.example/", "me", ""},
                               {"MYBBS", "ftpes://b.example:2121/qwk", "v", "new secret"}};
  std::string error;
  ASSERT_TRUE(Write_connections(path, list, error)) << error;
  EXPECT_EQ(Read_file(path),
            "; called every night\n"
            "[NEW]\nurl = https://n.example/\nuser = me\n"
            "[MYBBS]\nurl = ftpes://b.example:2121/qwk\nuser = v\npassword = new secret\n"
            "; the sysop's own\ntimeout = 30\n");
  EXPECT_EQ(Mode_of(path), 0600u);
  std::vector<Connection> again;
  // Reading the file back checks that the writer's output, mode included, is accepted by the
  // reader.
  ASSERT_TRUE(Read_connections(path, again, error)) << error;
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].password, "new secret");

  // A new file is the owner's alone too.
  ASSERT_TRUE(Write_connections(dir.file("fresh.ini"), list, error)) << error;
  // There was no earlier file whose mode could be kept, so 0600 here comes from the writer itself.
  EXPECT_EQ(Mode_of(dir.file("fresh.ini")), 0600u);
}

// A line break inside the password would come back as a second url line in the section, and A and
// a would be refused as the same section. Both are stopped before writing, with an error that
// names the BBS.
TEST(Connections, WriteRefusesWhatCannotBeReadBack) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(Write_connections(dir.file("c.ini"), {{"A", "ftp://a/", "u", "p\nurl = ftp://evil/"}}, error));
  EXPECT_EQ(error, "The connection to A holds a control character");
  EXPECT_FALSE(Write_connections(dir.file("c.ini"), {{"A", "ftp://a/", "", ""}, {"a", "ftp://b/", "", ""}}, error));
  EXPECT_EQ(error, "The BBS a is in the list twice");
}

TEST(Connections, ChecksUrls) {
  struct Case {
    const char* url;
    const char* error;
    bool clear;
  } cases[] = {
      {"ftp://bbs.example.org/", "", true},
      {"FTPES://bbs.example.org:2121/qwk/", "", false},
      {"https://[::1]:8443/qwk.ssjs", "", false},
      {"http://127.0.0.1", "", true},
      {"", "The URL is empty", false},
      {"sftp://h/", "The URL begins with ftp://, ftpes://, http:// or https://", false},
      {"bbs.example.org", "The URL begins with ftp://, ftpes://, http:// or https://", false},
      {"ftp://user:pw@h/", "The user and the password have their own fields, not the URL", true},
      {"ftp://h:0/", "The port is a number from 1 to 65535", true},
      {"ftp://h:99999/", "The port is a number from 1 to 65535", true},
      {"ftp://h:/", "The port is a number from 1 to 65535", true},
      {"ftp:///x", "The URL names no host", true},
      {"ftp://h/a b", "The URL holds a space or a control character", true},
      {"https://h/x?y=1", "The URL may not hold ? or #", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check_connection_url(c.url), c.error) << c.url;
    EXPECT_EQ(Sends_password_in_clear(c.url), c.clear) << c.url;
  }
  // The scheme comes back in lower case whatever the user typed, the port as a number, and the
  // path with both its slashes.
  Connection_url parts;
  std::string error;
  ASSERT_TRUE(Parse_connection_url("FTPES://bbs.example.org:2121/qwk/", parts, error));
  EXPECT_EQ(parts.scheme, "ftpes");
  EXPECT_EQ(parts.host, "bbs.example.org");
  EXPECT_EQ(parts.port, 2121);
  EXPECT_EQ(parts.path, "/qwk/");
}
