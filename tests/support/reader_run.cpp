/*
 * Brings the program's global state to a known start, loads a test packet and runs the reader
 * against scripted keys. The constructor does the whole setup, start() runs the reader, and the
 * destructor undoes the links to this object.
 */
#include "support/reader_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "config/config_file.h"
#include "frame/program.h"
#include "frame/tick_handler.h"
#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/reader_loop.h"
#include "reader/reader_state.h"
#include "reader/reader_words.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/program_state.h"
#include "ui/screen.h"

ReaderRun::ReaderRun(const PacketBuilder& packet) : before_(Current_directory()) {
  Set_backend(&backend_);
  Connect_subsystems();
  Set_ticks(&ticks_);
  EXPECT_EQ(::chdir(home_.path().c_str()), 0);
  Set_default_values();
  for (const char* dir : {"PACKET", "PACKET/BOOKMARK", "REPLY", "REPLY/backup", "TEMP", "REPWORK"})
    std::filesystem::create_directories(home_.file(dir));
  packet.write(Config.TempDir.str());
  EXPECT_EQ(::chdir(Config.TempDir.str().c_str()), 0);

  // These globals outlive a ReaderRun, so what an earlier test in the same process left there is
  // cleared before the load.
  Program.MessageHistory.fill(-1);
  Program.EliteMode = 0;
  Program.LastSearchText = "";
  Program.QuitRequested = 0;
  Program.TickCount = 0;
  Default_bbs_record();
  BbsFilters.clear();
  Packet.ConferenceMessageCounts.fill(0);
  EXPECT_EQ(Load_qwk_packet(), 0) << "the test packet does not load";
  // Sized after the load, which sets the message count.
  MessageFlags.assign(Packet.MessageCount, 0);
  Reader.CurrentMessage = 0;
  Reader.Rot13Mode = 0;
  Reader.AnsiOff = 0;  // "ansi" holds for a program run, and each test is one
  Reader.AutoscrollOn = 0;
  Reader.MenuNumber = Reader.MenuItem = 0;
  Reader.PersonalCount = Reader.PersonalTotal = 0;
  Interpreter.MessageStack.fill(0);
  Reset_interpreter_for_packet();
}

// The globals point to members that are destroyed after this body, so they are cleared here, once
// the tick handler is gone.
ReaderRun::~ReaderRun() {
  Remove_tick_handler();
  Reader.MessagesFile.close();
  EXPECT_EQ(::chdir(before_.c_str()), 0);
  Set_backend(nullptr);
  Set_ticks(nullptr);
}

// A script that runs out of keys surfaces as HeadlessInputEnded, caught here and told apart from a
// reader that quit.
bool ReaderRun::start(int first) {
  Set_screenmode(Config.ReaderScreenMode);
  Install_tick_handler();
  Program.TickCount = 0;
  try {
    Run_reader(first);
  } catch (const HeadlessInputEnded&) {
    return false;
  }
  return true;
}

const VideoMemory& ReaderRun::snapshot(const std::string& name) const {
  const Snapshot* s = backend_.snapshot(name);
  EXPECT_NE(s, nullptr) << "no snapshot named " << name;
  // A missing name has already failed the test; the current screen still gives the caller a valid
  // reference.
  return s ? s->Screen : backend_.shown();
}
