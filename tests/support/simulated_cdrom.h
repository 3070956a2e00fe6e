// A CD-ROM drive for tests: a disc of tracks the test lays out, a door that
// opens and closes, and a log of what was asked of it. A second disc may wait
// to be put in when the door closes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cdrom.h"

struct SimulatedDisc {
  std::vector<CdromTrack> Tracks;  // track 1 first
  uint32_t LeadOut;
};

// Data track 1 and audio tracks 2 to 5, three minutes each.
SimulatedDisc Mixed_disc();

class SimulatedCdrom : public CdromDrive {
 public:
  int Drives = 1;
  bool Open = false;
  SimulatedDisc Disc = Mixed_disc();
  std::vector<SimulatedDisc> NextDiscs;  // put in, one each time the door closes
  struct Play {
    uint32_t Start, Count;
  };
  std::vector<Play> Plays;
  int Stops = 0, Ejects = 0, Closes = 0;

  int drive_count() override { return Drives; }
  bool door_open() override { return Open; }
  CdromDisc disc_info() override;
  CdromTrack track_info(uint8_t track) override;
  void eject() override;
  void close_tray() override;
  void play_audio(uint32_t start, uint32_t count) override { Plays.push_back(Play{start, count}); }
  void stop_audio() override { ++Stops; }
};
