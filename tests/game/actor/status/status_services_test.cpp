// The status library's answers through the actor services: the drop record
// a dropped weapon holds, and none for every other actor.

#include "game/actor/status/status_services.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/actor/status/act_module_status_item.h"
#include "tests/game/actor/core/actor_fixture.h"

namespace {

template <typename Status>
using StatusOnlyActor = CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase,
                                     CActModuleModelBase, CActModuleMotionBase, CActModulePositionBase,
                                     CActModuleEffectBase, CActModuleBehaviorBase, Status>;

class StatusServicesTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    InstallActorStatusServices(&*services_);
  }
};

TEST_F(StatusServicesTest, DroppedWeaponGivesItsDropRecordInRange) {
  struct Case {
    int32_t itemId;
    int32_t expected;
  } const cases[] = {{0, 0}, {11, 11}, {82, 82}, {83, -1}, {-1, -1}, {4000, -1}};
  const ActorServices& services = GetActorServices();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemId);
    StatusOnlyActor<CActModuleStatusDropWeapon> weapon;
    weapon.status.itemId = c.itemId;
    EXPECT_EQ(services.actorDropRecord(&weapon), c.expected);
  }
}

TEST_F(StatusServicesTest, OtherActorsHoldNoDropRecord) {
  const ActorServices& services = GetActorServices();
  // A plain item keeps an item record number in the same field.
  StatusOnlyActor<CActModuleStatusItem> item;
  item.status.itemId = 11;
  EXPECT_EQ(services.actorDropRecord(&item), -1);
  StatusOnlyActor<CActModuleStatusBase> other;
  EXPECT_EQ(services.actorDropRecord(&other), -1);
  EXPECT_EQ(services.actorDropRecord(nullptr), -1);
  // A reset weapon has given its record up.
  StatusOnlyActor<CActModuleStatusDropWeapon> weapon;
  weapon.status.itemId = 5;
  weapon.status.Reset();
  EXPECT_EQ(services.actorDropRecord(&weapon), -1);
}

}  // namespace
