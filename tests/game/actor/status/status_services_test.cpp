// The status library's answers through the actor services: the drop record
// a dropped weapon holds, and none for every other actor; the weapon a drop
// record names through the item table.

#include "game/actor/status/status_services.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/data/state/item_record.h"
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

TEST_F(StatusServicesTest, DropRecordNamesTheWeaponOfItsItem) {
  const ActorServices& services = GetActorServices();
  EXPECT_EQ(services.dropWeaponRecordWeapon(11), -1);  // no item table yet
  ASSERT_TRUE(AllocateItemTable());
  struct Case {
    int32_t record;
    int16_t weapon;    // written into the record when it is one
    int32_t expected;
  } const cases[] = {{11, 300, 300}, {0, 0, 0},   {82, 4943, 4943}, {40, 4944, -1},
                     {41, -1, -1},   {83, 7, -1}, {-1, 7, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    if (ItemRecord* item = GetItemRecord(GetItemTable(), c.record)) item->weapon = c.weapon;
    EXPECT_EQ(services.dropWeaponRecordWeapon(c.record), c.expected);
  }
  ReleaseItemTable();
  EXPECT_EQ(services.dropWeaponRecordWeapon(11), -1);
}

}  // namespace
