/*
 * Stands in for the UI and residence services with lambdas that log their calls in one shared
 * record, which a test reads back afterwards. Two of them also answer the code under test, with
 * values the test sets in that same record. The lambdas capture nothing, so they reach the record
 * through a function and not through the fixture. SetUp empties the record and the content
 * registry before it installs the residence table, and TearDown takes that table out again before
 * the base fixture goes.
 */
#pragma once
// The appearance controls' test world: the game state over an arena with a
// player officer, the UI and residence services recorded, and the
// additional-content registry cleared around each test.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/support/scoped_services.h"

namespace appearance_test {

inline constexpr int32_t kPlayer = 900;

struct Record {
  std::vector<std::pair<int32_t, bool>> owners;
  std::vector<std::vector<int32_t>> castleChanges;
  std::vector<int32_t> presets;
  std::vector<int32_t> cameras;
  std::vector<int32_t> sceneWords;
  int32_t deletedActors = 0;
  int32_t preloadRestarts = 0;
  bool loaderIdle = true;
  int32_t defaultMusic = -1;
  int32_t callbacks = 0;
};

// The static inside an inline function is one object for the whole program and outlives each test,
// hence the reset in SetUp.
inline Record& Rec() {
  static Record record;
  return record;
}

class AppearanceTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    SetFrameRate(1);
    Rec() = Record{};
    GetDlcRegistry().Init();
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPlayer);
    ui_->setCurrentMessageOwner = [](int32_t id, bool now) { Rec().owners.push_back({id, now}); };
    ops_.changeResidenceCastle = [](int32_t c, int32_t castle, int32_t mode) {
      Rec().castleChanges.push_back({c, castle, mode});
    };
    ops_.deletePreviewActor = [] { ++Rec().deletedActors; };
    ops_.applyScenePosePreset = [](int32_t p, const uint8_t*) { Rec().presets.push_back(p); };
    ops_.restartCharaRscPreload = [] { ++Rec().preloadRestarts; };
    ops_.isCharaRscLoaderIdle = [] { return Rec().loaderIdle; };
    ops_.setSceneBlockWord = [](int32_t v) { Rec().sceneWords.push_back(v); };
    ops_.requestCameraView = [](int32_t k) { Rec().cameras.push_back(k); };
    ops_.defaultMusic = [] { return Rec().defaultMusic; };
    InstallResidenceSceneOps(&ops_);
  }
  void TearDown() override {
    // The installed pointer leads into this fixture, so it must be gone before the fixture is
    // destroyed.
    InstallResidenceSceneOps(nullptr);
    GetDlcRegistry().Init();
    StateRulesTest::TearDown();
  }

  static OfficerStateBlock* PlayerBlock() {
    return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kPlayer));
  }
  // A window's owner callback that counts its calls.
  static void Count(CUIWindow* window) {
    // The callback casts userData back to Record, so a test that replaces one must replace the
    // other.
    window->userData = &Rec();
    window->callback = [](void* record) { ++static_cast<Record*>(record)->callbacks; };
  }

  ResidenceSceneOps ops_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

}  // namespace appearance_test
