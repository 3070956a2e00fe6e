/*
 * Answers a drive's queries from a disc laid out in memory; closing the tray swaps in the next
 * waiting disc, if there is one.
 */
#include "support/simulated_cdrom.h"

SimulatedDisc Mixed_disc() {
  constexpr uint32_t ThreeMinutes = 3 * 60 * 75;
  SimulatedDisc disc;
  disc.Tracks.push_back(CdromTrack{0, true});
  // Tracks 2 to 5 start at 20000, 33500, 47000 and 60500, and the lead-out is at 74000.
  for (uint32_t t = 1; t <= 4; ++t) disc.Tracks.push_back(CdromTrack{20000 + (t - 1) * ThreeMinutes, false});
  disc.LeadOut = 20000 + 4 * ThreeMinutes;
  return disc;
}

CdromDisc SimulatedCdrom::disc_info() {
  return CdromDisc{1, static_cast<uint8_t>(Disc.Tracks.size()), Disc.LeadOut};
}

CdromTrack SimulatedCdrom::track_info(uint8_t track) {
  if (track < 1 || track > Disc.Tracks.size()) return CdromTrack{0, true};
  return Disc.Tracks[track - 1u];
}

void SimulatedCdrom::eject() {
  ++Ejects;
  Open = true;
}

void SimulatedCdrom::close_tray() {
  ++Closes;
  Open = false;
  if (!NextDiscs.empty()) {
    Disc = NextDiscs.front();
    NextDiscs.erase(NextDiscs.begin());
  }
}
