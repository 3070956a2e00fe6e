// Opens a test packet straight into the reader on the headless backend,
// without the packet manager:
//
//   PacketBuilder packet;
//   packet.conference(0, "Main").message({.Text = "Hello"});
//   ReaderRun run(packet);
//   run.keys().type("<Enter>");
//   run.keys().snap("next");
//   run.start();
//
// The home is a fresh temporary directory with the default settings; the
// packet is unpacked into its TEMP directory and loaded, every message
// unread. Tests may change Config, BbsRecord or MessageFlags before start().
#pragma once

#include <string>

#include "host/headless_backend.h"
#include "host/ticks.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

class ReaderRun {
 public:
  explicit ReaderRun(const PacketBuilder& packet);
  ~ReaderRun();

  HeadlessBackend& keys() { return backend_; }
  ManualTicks& ticks() { return ticks_; }
  const std::string& home() const { return home_.path(); }

  // Runs the reader until it quits or the script ends; true when it quit.
  bool start(int first = 1);

  const VideoMemory& screen() const { return backend_.shown(); }
  const VideoMemory& snapshot(const std::string& name) const;

 private:
  TempDir home_;
  std::string before_;
  ManualTicks ticks_;
  HeadlessBackend backend_{&ticks_};
};
