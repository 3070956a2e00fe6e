/*
 * Runs a small CD player window over the reader and keeps what it knows of the disc in the shared
 * record Cd. The player loop asks the drive for its door state on each pass, reads the disc's
 * table of contents when that is due, then waits for a key and turns Enter into playing, stopping
 * or moving the door. Read_disc fills the track table; the track list draws from it and Play_track
 * takes its start sectors from it, so the disc has to be read before either is of use.
 */
#include "tools/cd_player.h"

#include "host/cdrom.h"
#include "reader/reader_screen.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

// All zero means CdNotRead, which makes the first Cd_player call read the disc.
CdState Cd{};

namespace {

constexpr int PageLines = 10;
const char* const Choices[3] = {"Play track..", "Stop playing", "Open/Close door"};

std::string Two_digits(uint32_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// 75 sectors make a second and 4500 a minute: 13575 sectors give 3 minutes and 181 % 60 = 1
// second, shown as 03:01.
std::string Length_of(uint32_t sectors) { return Two_digits(sectors / 4500) + ":" + Two_digits((sectors / 75) % 60); }

// A disc whose table of contents runs backwards has tracks of no length, not of four billion sectors.
uint32_t Track_length(const CdTrackEntry& entry) { return entry.End >= entry.Start ? entry.End - entry.Start : 0; }

// The door state request; an open door means nothing plays any more.
bool Door_open() {
  bool open = Current_cdrom().door_open();
  if (open) Cd.CdPlayingTrack = 0;
  return open;
}

void Stop_audio() {
  if (Cd.CdDriveCount != 0) Current_cdrom().stop_audio();
  Cd.CdPlayingTrack = 0;
}

void Eject_or_close() {
  if (Door_open()) {
    Current_cdrom().close_tray();
  } else {
    Current_cdrom().eject();
    // The player loop rereads the disc once it finds this state with the door closed.
    Cd.CdState = CdDoorOpen;
  }
  Cd.CdPlayingTrack = 0;
}

void Draw_choices(int cursor) {
  for (int i = 0; i < 3; ++i) {
    Text_color(i == cursor ? Config.WindowHighlight : Config.WindowFg);
    Write_at(22, DialogTop + 3 + i, Choices[i]);
  }
}

void Draw_status(bool open) {
  const char* status = open                   ? "Ejected"
                       : Cd.CdState == CdDataDisc ? "Data CD"
                       : Cd.CdPlayingTrack != 0  ? "Playing"
                                                 : "Stopped";
  Text_color(Config.WindowFg);
  Write_at(22, DialogTop + 8, std::string("Status: ") + status);
}

void Draw_player(int cursor, bool open) {
  Wait_retrace();
  Clear_text_tail();
  Draw_text();
  Draw_window(20, DialogTop + 2, 61, DialogTop + 9, Config.WindowBg, Config.WindowFg, "CD-player");
  std::string tracks = "Audio tracks: " + std::to_string(Cd.CdAudioTracks);
  // A disc with data tracks shows both numbers: 10 audio tracks with 12 as the highest track gives
  // 10/12.
  if (Cd.CdHighestTrack > Cd.CdAudioTracks) tracks += "/" + std::to_string(Cd.CdHighestTrack);
  Text_color(Config.WindowFg);
  Write_at(22, DialogTop + 7, tracks + " - length: " + Length_of(Cd.CdAudioLength));
  Draw_choices(cursor);
  Draw_status(open);
}

void Draw_tracks(int cursor, int top, int lines) {
  for (int i = 0; i < lines; ++i) {
    int track = top + i + 1;
    const CdTrackEntry& entry = Cd.CdTracks[static_cast<std::size_t>(track)];
    std::string line = "Track " + std::to_string(track);
    // The trailing blanks bring both endings to the same width, so a shorter line wipes the longer
    // one it replaces when the list scrolls.
    line += entry.Audio ? " (" + Length_of(Track_length(entry)) + ")    " : " (data)     ";
    Text_color(top + i == cursor ? Config.WindowHighlight : Config.WindowFg);
    Write_at(22, DialogTop + 3 + i, line);
  }
}

}  // namespace

void Read_disc() {
  CdromDrive& drive = Current_cdrom();
  int count = drive.drive_count();
  if (count <= 0) {
    Cd.CdState = CdNoDrive;
    return;
  }
  Cd.CdPlayingTrack = 0;
  Cd.CdDriveCount = static_cast<uint16_t>(count);
  // The table of contents is read with the tray in, so an open door is closed first.
  if (Door_open()) drive.close_tray();

  CdromDisc disc = drive.disc_info();
  // A disc's own numbers: the table holds tracks 1 to 99.
  Cd.CdLowestTrack = disc.LowestTrack < 1 ? 1 : disc.LowestTrack > 99 ? 99 : disc.LowestTrack;
  Cd.CdHighestTrack = disc.HighestTrack > 99 ? 99 : disc.HighestTrack;
  Cd.CdLeadOut = disc.LeadOut;
  Cd.CdTracks.fill(CdTrackEntry{0, 0, 0});
  for (int t = Cd.CdLowestTrack; t <= Cd.CdHighestTrack; ++t) {
    CdromTrack info = drive.track_info(static_cast<uint8_t>(t));
    CdTrackEntry& entry = Cd.CdTracks[static_cast<std::size_t>(t)];
    entry.Audio = info.Data ? 0 : 1;
    entry.Start = info.Start;
    // A track ends one sector before the next one starts: track 2 at 15000 ends track 1 at 14999.
    // The test for 0 keeps the unsigned subtraction from wrapping.
    if (t > 1) Cd.CdTracks[static_cast<std::size_t>(t - 1)].End = info.Start > 0 ? info.Start - 1 : 0;
  }
  if (Cd.CdHighestTrack >= Cd.CdLowestTrack) Cd.CdTracks[Cd.CdHighestTrack].End = Cd.CdLeadOut;

  Cd.CdAudioTracks = 0;
  Cd.CdAudioLength = 0;
  for (int t = Cd.CdLowestTrack; t <= Cd.CdHighestTrack; ++t) {
    const CdTrackEntry& entry = Cd.CdTracks[static_cast<std::size_t>(t)];
    if (!entry.Audio) continue;
    ++Cd.CdAudioTracks;
    Cd.CdAudioLength += Track_length(entry);
  }
  if (Cd.CdAudioTracks > 0) {
    Cd.CdState = CdAudioReady;
    Stop_audio();
  } else {
    Cd.CdState = CdDataDisc;
  }
}

void Play_track(int track) {
  if (Door_open()) {
    Cd.CdPlayingTrack = 0;
    return;
  }
  // On an empty table lowest is 1 and highest 0, so the track becomes 0; entry 0 is never marked
  // as audio and the call returns below.
  if (track < Cd.CdLowestTrack) track = Cd.CdLowestTrack;
  if (track > Cd.CdHighestTrack) track = Cd.CdHighestTrack;
  const CdTrackEntry& entry = Cd.CdTracks[static_cast<std::size_t>(track)];
  if (!entry.Audio) return;
  // To the lead-out: the disc plays on from the chosen track to its end.
  if (Cd.CdDriveCount != 0) Current_cdrom().play_audio(entry.Start, Cd.CdLeadOut - entry.Start);
  Cd.CdPlayingTrack = static_cast<uint8_t>(track);
}

int Cd_track_list() {
  const uint16_t count = Cd.CdHighestTrack;
  const int lines = count < PageLines ? count : PageLines;
  Draw_window(20, DialogTop + 2, 61, DialogTop + 3 + lines, Config.WindowBg, Config.WindowFg, "CD-player");
  int cursor = 0, row = 0, top = 0;
  Draw_tracks(cursor, top, lines);
  for (;;) {
    uint8_t key = Read_key();
    if (key == Key::Esc) return 0;
    // The cursor counts from 0 and tracks from 1, which leaves 0 free to mean Esc. Enter on a data
    // track does not choose it.
    if (key == Key::Enter && count > 0 && Cd.CdTracks[static_cast<std::size_t>(cursor + 1)].Audio) return cursor + 1;
    if (List_key(cursor, row, top, count, lines, key) != 0) Draw_tracks(cursor, top, lines);
  }
}

void Cd_player() {
  if (Cd.CdState == CdNotRead) Read_disc();
  if (Cd.CdState == CdNoDrive) {
    Message_box("CD-ROM error (no MSCDEX)");
    return;
  }
  int cursor = 0, row = 0, top = 0;
  bool redraw = true;
  for (;;) {
    bool open = Door_open();
    // The state still holds what an earlier pass found, so this test must come before the update
    // below: open then and closed now calls for a new read.
    if (Cd.CdState == CdDoorOpen && !open) {
      Read_disc();
      redraw = true;
    }
    if (open) Cd.CdState = CdDoorOpen;
    if (redraw) Draw_player(cursor, open);
    redraw = false;

    uint8_t key = Read_key();
    if (key == Key::Esc) return;
    if (List_key(cursor, row, top, 3, 3, key) == 1) Draw_choices(cursor);
    if (key != Key::Enter) continue;
    switch (cursor) {
      case 0:
        if (open || Cd.CdState != CdAudioReady) break;
        // Choosing a track closes the player while the disc plays on; after Esc the player is
        // drawn again over the track list.
        if (int track = Cd_track_list(); track > 0) {
          Play_track(track);
          return;
        }
        redraw = true;
        break;
      case 1: Stop_audio(); break;
      default:
        Eject_or_close();
        // A door just closed is read at once; after an eject the CdDoorOpen state leaves that to a
        // later pass.
        if (!Door_open()) Read_disc();
        redraw = true;
        break;
    }
    Draw_status(Door_open());
  }
}

namespace {

const CommandWord Words[] = {
    {"cdplay",
     [](const std::string&, const std::string&) {
       Cd_player();
       Redraw_text();
     }},
};

}  // namespace

CommandTable Cd_player_words() { return Words; }
