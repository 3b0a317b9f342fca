// The save manager of the game data over the shell's save layer, end to
// end: a save written through the worker reads back into the game state,
// and a damaged, cut or missing file reaches the manager's flags as such
// without touching the game state.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/app/win_save_manager.h"
#include "game/data/save/save_manager.h"
#include "game/data/save/save_services.h"
#include "game/data/state/game_state_root.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "game/app/save_file.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

class SaveLayerFlowTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 40u << 20;

  void SetUp() override {
    RegisterBuiltinTextImages();
    ASSERT_TRUE(ValidateBuiltinTextTables());
    ASSERT_NE(system_.system(), nullptr);
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateSaveManager());
    ASSERT_NE(CreateWinSaveManager(), nullptr);
    saveServices_->layer = GetWinSaveManager();
  }
  void TearDown() override {
    DestroySaveManager();
    DestroyWinSaveManager();
    ReleaseGameState();
  }

  // Runs one operation to its end; false when it has not ended within ten
  // seconds (the worker writes real files: a loaded machine takes a while).
  static bool Run(int32_t kind, int32_t type) {
    SaveData::BeginOperation(GetSaveManager(), kind, type, 0);
    if (!SaveData::ReadBusy(GetSaveManager())) return false;
    for (int32_t i = 0; i < 10'000; ++i) {
      if (!SaveData::IsBusy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !SaveData::IsBusy();
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  ScopedProgramHeap heap_{kHeapBytes};
  ScopedServices<&GetSaveServices, &InstallSaveServices> saveServices_;
};

TEST_F(SaveLayerFlowTest, ASystemSaveRoundTripsAndBadFilesReachTheFlags) {
  ASSERT_TRUE(Run(0, 0));
  EXPECT_TRUE(SaveData::GetFlag());
  EXPECT_TRUE(SaveData::IsFilePresent());
  char path[pf::os::kMaxPath];
  ASSERT_TRUE(GetSaveFileName(0, 0, path, sizeof(path)));
  std::FILE* file = pf::os::FOpen(path, "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> good(GetCurrentSaveSize() + kSaveFileHeaderBytes + 1);
  good.resize(std::fread(good.data(), 1, good.size(), file));
  std::fclose(file);
  ASSERT_EQ(good.size(), GetCurrentSaveSize() + kSaveFileHeaderBytes);

  ASSERT_TRUE(Run(1, 0));
  EXPECT_TRUE(SaveData::GetFlag());
  EXPECT_TRUE(SaveData::IsDataValid());
  EXPECT_FALSE(SaveData::IsDataBroken());

  struct Case {
    const char* what;
    std::vector<uint8_t> file;  // empty: none
    bool broken;
  };
  std::vector<uint8_t> flipped = good;
  flipped[kSaveFileHeaderBytes + 40] ^= 0x08;
  std::vector<uint8_t> cut(good.begin(), good.end() - 3);
  const Case cases[] = {{"damaged", flipped, true}, {"cut short", cut, true}, {"missing", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::os::DeleteFile(path);
    if (!c.file.empty()) {
      std::FILE* out = pf::os::FOpen(path, "wb");
      ASSERT_NE(out, nullptr);
      ASSERT_EQ(std::fwrite(c.file.data(), 1, c.file.size(), out), c.file.size());
      std::fclose(out);
    }
    ASSERT_TRUE(Run(1, 0));
    EXPECT_FALSE(SaveData::GetFlag());
    EXPECT_FALSE(SaveData::IsDataValid());
    EXPECT_FALSE(SaveData::IsFilePresent());
    EXPECT_EQ(SaveData::IsDataBroken(), c.broken);
  }
}

}  // namespace
