// The CD player: the audio tracks of the disc in the first CD-ROM drive,
// play a track to the end of the disc, stop, open and close the door.
//
// Its record lives for the whole run and is read from the drive at the
// first opening of the player, and again after the door was opened and
// closed. Sectors are HSG sector numbers, 75 a second.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "reader/command_interpreter.h"

struct CdTrackEntry {
  uint8_t Audio;  // 1 audio, 0 data
  uint32_t Start, End;
};

enum CdStatus : uint8_t { CdNotRead = 0, CdAudioReady = 1, CdNoDrive = 2, CdDataDisc = 3, CdDoorOpen = 4 };

struct CdState {
  uint16_t CdDriveCount;
  uint16_t CdAudioTracks;
  uint32_t CdAudioLength;
  uint8_t CdState;
  uint8_t CdLowestTrack, CdHighestTrack;
  uint32_t CdLeadOut;
  uint8_t CdPlayingTrack;
  std::array<CdTrackEntry, 100> CdTracks;  // 1 .. 99
};

extern CdState Cd;

void Read_disc();
// The player window over the reader; the caller redraws the text area.
void Cd_player();
// 0 for Esc, else the audio track chosen.
int Cd_track_list();
void Play_track(int track);

// "cdplay"
CommandTable Cd_player_words();
