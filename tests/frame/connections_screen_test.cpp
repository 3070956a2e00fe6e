// The connections screen end to end: the whole program on the headless
// backend, key n in the packet manager, the list and its dialog read back
// from the screen, and connections.ini's bytes after each change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "mailrun/connections.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"

namespace {

// The bottom row of the packet manager. Finding it again in a later snapshot shows that the
// program came back from the connections screen.
constexpr const char* Hint = "[esc] - quit * [c] - call * [d] - check downloads * [del] - delete * [s] - setup";

// A home with one stored packet, so that the packet list is up.
void Prepare_home_with_packet(const TempDir& home) {
  // The ASSERT in this helper and in Write_list returns from the helper alone; the calling test
  // records the failure but goes on.
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));
}

void Write_list(const TempDir& home, const std::vector<Connection>& list) {
  std::string error;
  ASSERT_TRUE(Write_connections(home.file("connections.ini"), list, error)) << error;
}

// The cells from `column` to the end of the row as UTF-8.
std::string At(const VideoMemory& screen, int row, int column) {
  std::string text;
  // Columns count from 1 to 80. Offsets in the result are bytes, and they match columns only up to
  // the first character outside ASCII: a frame line takes three bytes for its one cell.
  for (int c = column; c <= 80; ++c) Append_utf8(text, screen.at(c, row).Char);
  return text;
}
// A list line, from column 4 inside the window's frame.
std::string Inside(const VideoMemory& screen, int row) { return At(screen, row, 4); }

::testing::AssertionResult Starts_with(const std::string& text, const std::string& start) {
  // A text shorter than the start compares unequal, so it fails without reading past its end. The
  // failure prints the whole text, which a plain bool would not.
  if (text.compare(0, start.size(), start) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "[" << text << "]";
}

mode_t Mode_of(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // The mask drops the file type bits, so a regular file with mode 0600 gives exactly 0600.
  return st.st_mode & 07777;
}

// Every screen the run shows, as text: what a user could ever have seen.
struct Seen {
  std::string all;
  explicit Seen(HeadlessRun& run) {
    // The callback keeps a pointer to this object, so it must be made before run.start() and stay
    // in place until that returns.
    run.keys().on_present([this](const VideoMemory& screen) { all += Screen_text(screen); });
  }
};

}  // namespace

// As in the other tests here, keys and snaps are queued first, run.start() plays them through, and
// the snapshots can be read only afterwards.
TEST(ConnectionsScreen, AddsAConnectionAndWritesTheFile) {
  TempDir home;
  Prepare_home_with_packet(home);
  HeadlessRun run(home.path());
  Seen seen(run);
  run.keys().snap("manager");
  run.keys().type("n");
  run.keys().snap("empty");
  run.keys().type("<Ins>");
  run.keys().snap("dialog");
  // Enter moves on to the next field. The password is left without its Enter, so that the snapshot
  // catches it while it is being typed; the Enter that follows brings up the question.
  run.keys().type("MYBBS<Enter>ftp://bbs.example.org/<Enter>SomeUser<Enter>secret");
  run.keys().snap("typing");
  run.keys().type("<Enter>");
  run.keys().snap("question");
  run.keys().type("y");
  run.keys().snap("list");
  // The first Esc leaves the list for the packet manager, the second one leaves the program.
  run.keys().type("<Esc>");
  run.keys().snap("back");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);

  EXPECT_EQ(Screen_row(run.snapshot("manager"), 25), Hint);
  const VideoMemory& empty = run.snapshot("empty");
  EXPECT_NE(Screen_row(empty, 6).find(" Connections "), std::string::npos);
  // The three bytes at the end are the window's right frame in UTF-8. It stands in column 79, and
  // column 80 is blank.
  EXPECT_EQ(Inside(empty, 7), "BBS id   URL                               User          Password          \xE2\x94\x82 ");
  EXPECT_TRUE(Starts_with(Inside(empty, 9), "No connections yet: press Ins to add one."));
  EXPECT_NE(Screen_row(empty, 22).find("[ins] - add  *  [enter] - edit  *  [del] - delete  *  [esc] - back"),
            std::string::npos);

  const VideoMemory& dialog = run.snapshot("dialog");
  EXPECT_NE(Screen_row(dialog, 8).find(" New connection "), std::string::npos);
  EXPECT_TRUE(Starts_with(At(dialog, 10, 5), "BBS id:"));
  EXPECT_TRUE(Starts_with(At(dialog, 13, 5), "Password:"));
  // A new connection has no password to keep or clear.
  EXPECT_EQ(Screen_row(dialog, 16).find("keeps the password"), std::string::npos) << Screen_row(dialog, 16);
  EXPECT_NE(Screen_row(dialog, 17).find("Without a password the netrc file is used, else the call asks."),
            std::string::npos);

  // The password shows as stars while it is typed, and nowhere ever as itself.
  EXPECT_TRUE(Starts_with(At(run.snapshot("typing"), 13, 16), "****** "));
  // This searches every frame presented, not just the snapshots, so a password visible for a
  // single frame would fail as well.
  EXPECT_EQ(seen.all.find("secret"), std::string::npos);

  const VideoMemory& question = run.snapshot("question");
  EXPECT_TRUE(Starts_with(At(question, 14, 5), "ftp:// sends the password in the clear: ftpes:// protects it."));
  EXPECT_TRUE(Starts_with(At(question, 18, 5), "Save this connection? (Y/n)"));
  // Once the field is left, "(set)" takes the place of the stars, so the length of the password no
  // longer shows either.
  EXPECT_TRUE(Starts_with(At(question, 13, 16), "(set)"));

  const VideoMemory& list = run.snapshot("list");
  EXPECT_TRUE(Starts_with(Inside(list, 9),
                          "MYBBS    ftp://bbs.example.org/            SomeUser      set     in clear  \xE2\x94\x82"));
  EXPECT_TRUE(Starts_with(Inside(list, 21), "ftp:// sends the password in the clear: ftpes:// protects it."));
  EXPECT_EQ(Screen_row(run.snapshot("back"), 25), Hint);

  // The password is stored as plain text, which is why the file's mode matters: 0600 gives access
  // to the owner alone.
  EXPECT_EQ(Read_file(home.file("connections.ini")),
            "[MYBBS]\nurl = ftp://bbs.example.org/\nuser = SomeUser\npassword = secret\n");
  EXPECT_EQ(Mode_of(home.file("connections.ini")), 0600u);
}

// Enter edits: an empty password field keeps the stored password; Del asks,
// then deletes. The file is written after each.
TEST(ConnectionsScreen, EditsKeepingThePasswordThenDeletes) {
  TempDir home;
  Prepare_home_with_packet(home);
  Write_list(home, {{"MYBBS", "ftp://bbs.example.org/", "SomeUser", "secret"},
                    {"OTHER", "https://web.example.org/qwk", "me", ""}});
  HeadlessRun run(home.path());
  Seen seen(run);
  std::string after_edit;
  run.keys().type("n");
  run.keys().snap("list");
  run.keys().type("<Enter><Enter><Home><Right><Right><Right>es<Enter><Enter><Enter>");
  run.keys().snap("question");
  run.keys().type("y");
  run.keys().snap("edited");
  // The file has to be read in the middle of the run, because the deletion that follows writes it
  // again.
  run.keys().call([&] { after_edit = Read_file(home.file("connections.ini")); });
  run.keys().type("<Down><Del>");
  run.keys().snap("delete?");
  run.keys().type("y");
  run.keys().snap("deleted");
  run.keys().type("<Esc><Esc>");
  EXPECT_EQ(run.start(), 0);

  const VideoMemory& list = run.snapshot("list");
  EXPECT_TRUE(Starts_with(Inside(list, 9), "MYBBS    ftp://bbs.example.org/            SomeUser      set     in clear  \xE2\x94\x82"));
  EXPECT_TRUE(Starts_with(Inside(list, 10), "OTHER    https://web.example.org/qwk       me            -                 \xE2\x94\x82"));
  EXPECT_EQ(Inside(list, 10).find("in clear"), std::string::npos);
  EXPECT_TRUE(Starts_with(At(run.snapshot("question"), 13, 16), "(set)"));
  EXPECT_EQ(Screen_row(run.snapshot("question"), 14).find("in the clear"), std::string::npos);

  const VideoMemory& edited = run.snapshot("edited");
  EXPECT_TRUE(Starts_with(Inside(edited, 9), "MYBBS    ftpes://bbs.example.org/          SomeUser      set               \xE2\x94\x82"));
  EXPECT_EQ(Inside(edited, 9).find("in clear"), std::string::npos);
  EXPECT_EQ(Inside(edited, 21).find("clear"), std::string::npos);
  // OTHER has no password, and its section leaves the line out instead of writing an empty value.
  EXPECT_EQ(after_edit,
            "[MYBBS]\nurl = ftpes://bbs.example.org/\nuser = SomeUser\npassword = secret\n"
            "[OTHER]\nurl = https://web.example.org/qwk\nuser = me\n");

  EXPECT_NE(Screen_row(run.snapshot("delete?"), 12).find("Do you really want to delete the connection OTHER? (y/N)"),
            std::string::npos);
  EXPECT_TRUE(Starts_with(Inside(run.snapshot("deleted"), 9), "MYBBS    ftpes://"));
  // An empty list line is 75 blanks, columns 4 to 78, and then the frame in column 79. Nothing of
  // OTHER may remain there.
  EXPECT_TRUE(Starts_with(Inside(run.snapshot("deleted"), 10), std::string(75, ' ') + "\xE2\x94\x82"));
  EXPECT_EQ(Read_file(home.file("connections.ini")),
            "[MYBBS]\nurl = ftpes://bbs.example.org/\nuser = SomeUser\npassword = secret\n");
  EXPECT_EQ(seen.all.find("secret"), std::string::npos);
}

// A single - in the password field clears the stored password; another
// password replaces it.
TEST(ConnectionsScreen, PasswordFieldClearsOrReplaces) {
  struct Case {
    const char* typed;
    const char* file;
    const char* shown;
  };
  // The shown texts are padded to 8 characters, the width cut from the list line below.
  const Case cases[] = {
      {"-", "[MYBBS]\nurl = ftpes://bbs.example.org/\nuser = SomeUser\n", "-       "},
      {"n3w", "[MYBBS]\nurl = ftpes://bbs.example.org/\nuser = SomeUser\npassword = n3w\n", "set     "},
  };
  for (const Case& c : cases) {
    TempDir home;
    Prepare_home_with_packet(home);
    Write_list(home, {{"MYBBS", "ftpes://bbs.example.org/", "SomeUser", "secret"}});
    HeadlessRun run(home.path());
    // After "n", the first Enter opens the stored connection, and three more pass the id, the URL
    // and the user, which leaves the cursor in the password field.
    run.keys().type("n<Enter><Enter><Enter><Enter>");
    run.keys().type(c.typed);
    run.keys().type("<Enter>y");
    run.keys().snap("list");
    run.keys().type("<Esc><Esc>");
    EXPECT_EQ(run.start(), 0);
    // Comparing the whole file shows that "-" removes the password line and is not itself saved as
    // a password.
    EXPECT_EQ(Read_file(home.file("connections.ini")), c.file) << c.typed;
    // The password column starts at offset 57, after 9 characters of id, 34 of URL and 14 of user.
    // All of them are ASCII here, so bytes and columns agree.
    EXPECT_EQ(Inside(run.snapshot("list"), 9).substr(57, 8), c.shown) << c.typed;
  }
}

// What is wrong is said in the dialog; giving up writes nothing.
TEST(ConnectionsScreen, BadIdOrUrlIsSaidAndNothingIsWritten) {
  TempDir home;
  Prepare_home_with_packet(home);
  HeadlessRun run(home.path());
  // Both the id, which has a space, and the URL, which has no scheme, are wrong at once. The id is
  // reported first.
  run.keys().type("n<Ins>MY BBS<Enter>mail.example.org<Enter><Enter><Enter>");
  run.keys().snap("bad id");
  // "y" returns to the dialog with the typed text kept. Home and two Rights reach the space in "MY
  // BBS", Del makes it "MYBBS", and with the id mended the URL is the next thing reported.
  run.keys().type("y<Home><Right><Right><Del><Enter><Enter><Enter><Enter>");
  run.keys().snap("bad url");
  run.keys().type("n");
  run.keys().snap("list");
  run.keys().type("<Esc><Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(Starts_with(At(run.snapshot("bad id"), 14, 5),
                          "The BBS id MY BBS may hold only letters, digits, - and _.  "));
  EXPECT_TRUE(Starts_with(At(run.snapshot("bad id"), 18, 5), "Edit again? (Y/n)  "));
  EXPECT_TRUE(Starts_with(At(run.snapshot("bad url"), 10, 16), "MYBBS "));
  EXPECT_TRUE(Starts_with(At(run.snapshot("bad url"), 14, 5),
                          "The URL begins with ftp://, ftpes://, http:// or https://.  "));
  EXPECT_TRUE(Starts_with(Inside(run.snapshot("list"), 9), "No connections yet"));
  // Not even an empty file may be created when the user gives up.
  EXPECT_FALSE(std::filesystem::exists(home.file("connections.ini")));
}

// A connections.ini with a password that others may read is not taken:
// the screen says why and leaves the file alone.
TEST(ConnectionsScreen, FileOthersMayReadIsRefusedWithItsReason) {
  TempDir home;
  Prepare_home_with_packet(home);
  const std::string text = "[MYBBS]\nurl = ftp://bbs.example.org/\nuser = SomeUser\npassword = secret\n";
  Write_file(home.file("connections.ini"), text);
  // The mode is set explicitly, so the test does not depend on the umask of whoever runs it.
  ASSERT_EQ(::chmod(home.file("connections.ini").c_str(), 0644), 0);
  HeadlessRun run(home.path());
  Seen seen(run);
  run.keys().type("n");
  run.keys().snap("refused");
  // Enter closes the message and leads straight back to the packet manager, not to an empty list,
  // so a single Esc then ends the program.
  run.keys().type("<Enter>");
  run.keys().snap("back");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& refused = run.snapshot("refused");
  EXPECT_NE(Screen_row(refused, 7).find(" Connections "), std::string::npos);
  // The message is longer than the window is wide. It breaks after "chmod 600 ", and the file name
  // continues on the next row, indented by two blanks.
  EXPECT_TRUE(Starts_with(At(refused, 9, 4), "connections.ini holds passwords but others may read it (0644): chmod 600 "));
  EXPECT_TRUE(Starts_with(At(refused, 10, 4), "  connections.ini  "));
  EXPECT_EQ(Screen_row(run.snapshot("back"), 25), Hint);
  EXPECT_EQ(Read_file(home.file("connections.ini")), text);
  // The reason given for the refusal must not quote the password from the file either.
  EXPECT_EQ(seen.all.find("secret"), std::string::npos);
}

// F1 opens the connections' help in the list and in the dialog's fields.
TEST(ConnectionsScreen, F1OpensItsHelp) {
  // The three scripts press F1 in the list, in the id field and, after three Enters, in the
  // password field.
  for (const char* keys : {"n<F1>", "n<Ins><F1>", "n<Ins><Enter><Enter><Enter><F1>"}) {
    TempDir home;
    Prepare_home_with_packet(home);
    HeadlessRun run(home.path());
    run.keys().type(keys);
    run.keys().snap("help");
    // The keys end with the help still open, so the exit code is not checked here.
    run.start();
    EXPECT_NE(Screen_row(run.snapshot("help"), 4).find("CONNECTIONS"), std::string::npos) << keys;
  }
}
