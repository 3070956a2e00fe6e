// The CD-ROM drive as the CD player asks it things: door state, the disc's
// audio information, one track's information, eject and close, play and
// stop. The host's CD-ROM service (libcdio) answers for the machine's first
// drive; a test hands in a simulated drive instead.
//
// Addresses are HSG sector numbers: a Red Book address (minute, second,
// frame) is minute * 4500 + second * 75 + frame - 150; 75 sectors a second.
#pragma once

#include <cstdint>
#include <string>

struct CdromDisc {
  uint8_t LowestTrack;
  uint8_t HighestTrack;
  uint32_t LeadOut;  // first sector after the last track
};

struct CdromTrack {
  uint32_t Start;
  bool Data;  // a data track, not audio
};

class CdromDrive {
 public:
  virtual ~CdromDrive() = default;

  // The installation check: how many drives there are (the first one plays).
  virtual int drive_count() = 0;

  virtual bool door_open() = 0;
  virtual CdromDisc disc_info() = 0;
  virtual CdromTrack track_info(uint8_t track) = 0;
  virtual void eject() = 0;
  virtual void close_tray() = 0;
  // Plays count sectors from start.
  virtual void play_audio(uint32_t start, uint32_t count) = 0;
  virtual void stop_audio() = 0;
};

// The drive in use: the machine's first CD-ROM drive unless a test set one.
CdromDrive& Current_cdrom();
void Set_cdrom(CdromDrive* drive);
