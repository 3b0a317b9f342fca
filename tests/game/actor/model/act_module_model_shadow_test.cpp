// The shadow of an actor built from edit data, under game mode flag bit 3,
// waits until the character loader holds the actor's character.

#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/model/act_module_model.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

using ModelShadowTest = CharaRscLoaderTest;

constexpr int32_t kCharacter = 900;

// An edit-built person whose body row is not its character id.
class EditBuiltStatus : public CActModuleStatusBase {
 public:
  int32_t GetModelId() override { return 5; }
  int32_t GetCharaId() override { return kCharacter; }
};

class CountingModel : public CActModuleModel {
 public:
  void EmitShadowDraw(int32_t, CSceneCoordinatorTemplate*, bool, int32_t, int32_t, int32_t) override { ++shadows; }
  int32_t shadows = 0;
};

TEST_F(ModelShadowTest, AnEditActorCastsOnceTheLoaderHoldsItsCharacter) {
  Start(0);
  CActGalleryVordaRscInfo* slot = HoldGalleryOfficer(kCharacter);
  ASSERT_TRUE(HasLoaderEntryForId(kCharacter));

  GetGameModeState()->flagsA.store(0x8);
  EditBuiltStatus status;
  status.SetFlags(0x80000000u, kStatusSecondEditData);
  CountingModel model;
  model.status = &status;
  model.category = 0;
  model.DrawForView(0, nullptr);
  EXPECT_EQ(model.shadows, 1);
  // Once the loader no longer holds it, no shadow.
  slot->storedWeaponId += 1;
  model.DrawForView(0, nullptr);
  EXPECT_EQ(model.shadows, 1);
  GetGameModeState()->flagsA.store(0);
}

}  // namespace
