#pragma once
// SaveManagerFixture: what the save manager needs in a test: a pf sandbox,
// a system object for its lock, a program heap over a fresh arena holding
// the whole game state, the manager itself and a scripted platform layer.
// Every hook the save code reads is removed at the end.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_payload.h"
#include "game/data/save/save_request_layer.h"
#include "game/data/save/save_services.h"
#include "game/data/save/save_shell_services.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/serial_stream.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/game/data/save/scripted_save_layer.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

class SaveManagerFixture : public ::testing::Test {
 protected:
  // The game state, the manager's arena and the copies a load takes.
  static constexpr uint32_t kHeapBytes = 40u << 20;

  void SetUp() override {
    ASSERT_NE(system_.system(), nullptr);
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateSaveManager());
    saveServices_->layer = &layer_;
  }

  void TearDown() override {
    DestroySaveManager();
    ReleaseGameState();
  }

  static SaveManager* Manager() { return GetSaveManager(); }

  // Polls until the manager is idle; false when it still is not after
  // `limit` polls.
  static bool RunToIdle(int32_t limit = 16) {
    for (int32_t i = 0; i < limit; ++i) {
      if (!SaveData::IsBusy()) return true;
    }
    return false;
  }

  // The payload of `type` as the current game state writes it.
  static std::vector<uint8_t> WritePayload(int32_t type) {
    std::vector<uint8_t> bytes(GetSaveSize(type));
    CArchive archive;
    EXPECT_TRUE(archive.Open(bytes.data(), static_cast<uint32_t>(bytes.size()), ARCHIVE_MODE_WRITE));
    EXPECT_TRUE(SerializePayload(archive, type)) << "type " << type;
    return bytes;
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  // Left without an arena at the end, so that no later test allocates into
  // this one's freed memory.
  ScopedProgramHeap heap_{kHeapBytes};
  ScriptedSaveLayer layer_;
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};
