// The shadow of an actor built from edit data, under game mode flag bit 3,
// waits until the character loader holds the actor's character.

#include "tests/game/actor/resource/chara_rsc_loader_fixture.h"

#include <algorithm>
#include <iterator>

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
  CharacterRecord* row = EditRow(kCharacter, 50);
  row->typeCode = 7;
  row->weapon = 12;
  auto* slot = &loader_->groups.galleryVorda[0];
  slot->charaId = kCharacter;
  slot->SetState(CActRscInfoBase::kEditStyleParts | RscStepWanted(0) | RscStepDone(0));
  EditOfficerRscLists lists;
  ASSERT_TRUE(DeriveEditOfficerRscLists(kCharacter, &lists));
  std::copy(std::begin(lists.models), std::end(lists.models), slot->listA);
  std::copy(std::begin(lists.textures), std::end(lists.textures), slot->listB);
  std::copy(std::begin(lists.accessories), std::end(lists.accessories), slot->listE);
  std::copy(std::begin(lists.extras), std::end(lists.extras), slot->extraList);
  for (int32_t& part : slot->storedExtraParts) part = -1;
  slot->storedMotionType = 7;
  slot->storedWeaponId = 12;
  slot->storedOfficerMotionValue = row->value18;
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
