// A test fixture for code that works on an unpacked packet: a fresh
// directory that is both Config.TempDir and the current directory, zeroed
// settings, an empty packet model, and a headless backend for the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "qwk/packet_model.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

struct PacketDirTest : ::testing::Test {
  TempDir temp;
  std::unique_ptr<DirGuard> back;
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.TempDir = temp.path();
    BbsRecord = BbsRecordData{};
    Set_screenmode(0);
    Free_packet_model();
    back = std::make_unique<DirGuard>();
    ASSERT_TRUE(Change_directory(temp.path()));
  }
  void TearDown() override {
    back.reset();
    Free_packet_model();
    Set_backend(nullptr);
  }
};
