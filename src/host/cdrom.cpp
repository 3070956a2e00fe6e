// The machine's first CD-ROM drive through libcdio, the only file that
// includes it. libcdio reads the table of contents when a drive is opened,
// so the drive is opened again whenever the disc is read anew.
#include "host/cdrom.h"

#include <cdio/cdio.h>
// After cdio.h, which it needs.
#include <cdio/audio.h>
#include <cdio/logging.h>
#include <cdio/mmc.h>
#include <cdio/mmc_hl_cmds.h>

namespace {

// libcdio's messages would write over the screen.
void Quiet_log(cdio_log_level_t, const char*) {}

class LibcdioDrive : public CdromDrive {
 public:
  ~LibcdioDrive() override { Close(); }

  int drive_count() override {
    cdio_log_set_handler(Quiet_log);
    int count = 0;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (devices) {
      for (char** d = devices; *d; ++d) ++count;
      if (count > 0) name_ = devices[0];
      cdio_free_device_list(devices);
    }
    return count;
  }


  bool door_open() override {
    CdIo_t* cd = Handle();
    // A drive that cannot say is taken as closed, as a drive without a tray would be.
    return cd && mmc_get_tray_status(cd) == 1;
  }

  CdromDisc disc_info() override {
    Close();
    CdromDisc disc{0, 0, 0};
    CdIo_t* cd = Handle();
    if (!cd) return disc;
    track_t first = cdio_get_first_track_num(cd);
    track_t last = cdio_get_last_track_num(cd);
    lsn_t lead_out = cdio_get_track_lsn(cd, CDIO_CDROM_LEADOUT_TRACK);
    if (first == CDIO_INVALID_TRACK || last == CDIO_INVALID_TRACK) return disc;
    disc.LowestTrack = first;
    disc.HighestTrack = last;
    disc.LeadOut = lead_out == CDIO_INVALID_LSN ? 0 : static_cast<uint32_t>(lead_out);
    return disc;
  }

  CdromTrack track_info(uint8_t track) override {
    CdIo_t* cd = Handle();
    if (!cd) return CdromTrack{0, true};
    lsn_t start = cdio_get_track_lsn(cd, track);
    return CdromTrack{start == CDIO_INVALID_LSN ? 0u : static_cast<uint32_t>(start),
                      cdio_get_track_format(cd, track) != TRACK_FORMAT_AUDIO};
  }

  void eject() override {
    CdIo_t* cd = Handle();
    if (cd) mmc_eject_media(cd);
  }

  void close_tray() override {
    CdIo_t* cd = Handle();
    if (cd) mmc_close_tray(cd);
    Close();
  }

  void play_audio(uint32_t start, uint32_t count) override {
    CdIo_t* cd = Handle();
    if (!cd) return;
    msf_t from, to;
    cdio_lsn_to_msf(static_cast<lsn_t>(start), &from);
    cdio_lsn_to_msf(static_cast<lsn_t>(start + count), &to);
    cdio_audio_play_msf(cd, &from, &to);
  }

  void stop_audio() override {
    CdIo_t* cd = Handle();
    if (cd) cdio_audio_stop(cd);
  }

 private:
  CdIo_t* Handle() {
    if (!cd_ && !name_.empty()) cd_ = cdio_open(name_.c_str(), DRIVER_DEVICE);
    return cd_;
  }
  void Close() {
    if (cd_) cdio_destroy(cd_);
    cd_ = nullptr;
  }

  std::string name_;
  CdIo_t* cd_ = nullptr;
};

CdromDrive* Chosen = nullptr;

}  // namespace

CdromDrive& Current_cdrom() {
  static LibcdioDrive machine;
  return Chosen ? *Chosen : machine;
}

void Set_cdrom(CdromDrive* drive) { Chosen = drive; }
