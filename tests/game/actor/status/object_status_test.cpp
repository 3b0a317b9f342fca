// The status modules of actors that are not units: objects, items,
// dropped weapons, event objects, fading copies and held weapons.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_func_status_model.h"
#include "game/actor/status/act_func_status_parts_model.h"
#include "game/actor/status/act_func_status_parts_wpn_model.h"
#include "game/actor/status/act_func_status_wpn_model.h"
#include "game/actor/status/act_module_status_drop_weapon.h"
#include "game/actor/status/act_module_status_event_object.h"
#include "game/actor/status/act_module_status_fade_tmpl.h"
#include "game/actor/status/act_module_status_item.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/actor/status/act_module_status_weapon_tmpl.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/actor/core/actor_fixture.h"
#include "tests/support/actor_fakes.h"

namespace {

// Covers the status modules of actors that are not units, with item, weapon and resource tables
// allocated afresh for each test. Most tests fill table rows and service hooks, set the module's
// ids, call Setup and read the answers through the getters. A dropped weapon follows the longest
// path, from item to weapon to type to variant to model, and a failure at a step leaves the model
// at -1. Fades and held weapons are templates over a model form, either whole or built of parts,
// and each form ignores the setters meant for the other.
constexpr int32_t kMainSetKind = 100;
constexpr int32_t kOtherKind = 94;

// An object's action whose object data give a body of their own.
class BodyAction : public FakeAction {
 public:
  // These answers all differ from the neutral body of a module without an actor (class 0, radius
  // 10, size 100), so a fallback cannot pass for the action's answer.
  int32_t GetObjectBodyClass() override { return 4; }
  float GetObjectBodyHeight() override { return 35.0f; }
  float GetObjectBodyRadius() override { return 22.0f; }
  float GetObjectBodySubRadius() override { return 6.0f; }
  int32_t GetObjectSizePercent() override { return 150; }
};

using ObjectActor = CActDataTmpl<BodyAction, FakeCollision, FakeInput, FakeModel, FakeMotion, FakePosition, FakeEffect,
                                 FakeBehavior, CActModuleStatusObject>;

class ObjectStatusTest : public ActorCoreTest {
 protected:
  void SetUp() override {
    ActorCoreTest::SetUp();
    ASSERT_TRUE(AllocateItemTable());
    ASSERT_TRUE(AllocateWeaponTable());
    // Created last and destroyed first, so that the set never outlives the tables allocated before
    // it.
    ASSERT_TRUE(CreateActorRscSet());
  }
  void TearDown() override {
    DestroyActorRscSet();
    ReleaseWeaponTable();
    ReleaseItemTable();
    ActorCoreTest::TearDown();
  }
  // Weapon model row `weapon` of the actor resource set: model `models[v]`
  // for variant v.
  static void SetWeaponModels(int32_t weapon, const int16_t (&models)[8]) {
    ActorRscTables* tables = &GetActorRscSet()->tables;
    // A row is eight 16-bit model numbers, 16 bytes in all, so weapon 40 starts 640 bytes into the
    // table. The copy checks no bounds: the weapon must have a row.
    std::memcpy(tables->bytes + GetActorRscTableLayout(WeaponRscRowTable).offset + weapon * 16, models, 16);
  }
};

// ------------------------------------------------------------- objects

TEST_F(ObjectStatusTest, ObjectBodyIsItsActionsAnswer) {
  ObjectActor actor;
  // The link is set by hand because nothing here places the actor through a manager. The status
  // reaches the action only through this owner.
  actor.status.owner = &actor;
  EXPECT_EQ(actor.status.GetBodyClass(), 4);
  EXPECT_FLOAT_EQ(actor.status.GetBodyHeight(), 35.0f);
  EXPECT_FLOAT_EQ(actor.status.GetBodyRadius(), 22.0f);
  EXPECT_FLOAT_EQ(actor.status.GetBodySubRadius(), 6.0f);
  EXPECT_EQ(actor.status.GetSizePercent(), 150);
  // The hit body follows the body.
  EXPECT_FLOAT_EQ(actor.status.GetHitRadius(), 22.0f);

  // A module of no actor keeps the record's neutral body.
  CActModuleStatusObject loose;
  // Without an owner there is no action to ask, so fixed values answer and no pointer is followed.
  EXPECT_EQ(loose.GetBodyClass(), 0);
  EXPECT_FLOAT_EQ(loose.GetBodyRadius(), 10.0f);
  EXPECT_EQ(loose.GetSizePercent(), 100);
}

// ------------------------------------------------ items and event objects

TEST_F(ObjectStatusTest, ItemLikeModulesHaveFixedBodies) {
  CActModuleStatusItem item;
  CActModuleStatusDropWeapon drop;
  CActModuleStatusEventObject event;
  struct Case {
    const char* name;
    CActModuleStatusBase* status;
    float radius;
  };
  // The modules are asked through their common base, as code that knows only the base would ask
  // them. No Setup runs, so these bodies depend on no table.
  const Case cases[] = {{"item", &item, 100.0f}, {"drop weapon", &drop, 100.0f}, {"event object", &event, 10.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status->GetBodyClass(), 1);
    EXPECT_FLOAT_EQ(c.status->GetBodyHeight(), 0.0f);
    EXPECT_FLOAT_EQ(c.status->GetBodyRadius(), c.radius);
    EXPECT_FLOAT_EQ(c.status->GetBodySubRadius(), 0.0f);
  }
  // Item and dropped weapon share the same body; this shape parameter is what tells them apart, 80
  // against 0.
  EXPECT_FLOAT_EQ(drop.GetShapeParam1(), 80.0f);
  EXPECT_FLOAT_EQ(item.GetShapeParam1(), 0.0f);
  EXPECT_EQ(drop.GetCostumeId(), 0);
  EXPECT_EQ(event.GetCostumeId(), 0);
  EXPECT_EQ(event.GetModelAttribute(), -1);
}

TEST_F(ObjectStatusTest, ItemSetupReadsTheTypeWordBelow24) {
  GetItemRecord(GetItemTable(), 5)->effectKind = 23;
  GetItemRecord(GetItemTable(), 6)->effectKind = 30;
  GetItemRecord(GetItemTable(), 7)->effectKind = 0;
  struct Case {
    int32_t item;
    int32_t type;
  };
  // 23 is the highest type kept and 0 is a real type, not a missing one. 30 is refused for its
  // value, while item numbers -1 and 83 have no usable record; all three answer -1.
  const Case cases[] = {{5, 23}, {6, -1}, {7, 0}, {-1, -1}, {83, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    CActModuleStatusItem item;
    item.itemId = c.item;
    item.Setup();
    EXPECT_EQ(item.GetItemType(), c.type);
  }
  // Without the item table nothing is read.
  ReleaseItemTable();
  CActModuleStatusItem item;
  item.itemId = 5;
  item.Setup();
  EXPECT_EQ(item.GetItemType(), -1);
  // TearDown releases the item table, so the test puts one back and leaves the fixture as it found
  // it.
  ASSERT_TRUE(AllocateItemTable());
}

TEST_F(ObjectStatusTest, ItemResetClearsIdsAndRecord) {
  // A dropped weapon carries the item's fields as well as its own model, so one Reset has to clear
  // both sets. Each field first gets a value other than -1, or the checks would prove nothing.
  CActModuleStatusDropWeapon drop;
  drop.itemId = 3;
  drop.itemType = 2;
  drop.thirdId = 9;
  drop.weaponModelId = 500;
  drop.kind = 123;
  drop.Reset();
  EXPECT_EQ(drop.itemId, -1);
  EXPECT_EQ(drop.itemType, -1);
  EXPECT_EQ(drop.thirdId, -1);
  EXPECT_EQ(drop.GetResourceId(), -1);
  EXPECT_EQ(drop.kind, -1);
}

TEST_F(ObjectStatusTest, DropWeaponTakesTheModelOfItsKindsVariant) {
  ItemRecord* record = GetItemRecord(GetItemTable(), 12);
  record->effectKind = 9;
  // This starts the chain that Setup follows: item 12 names weapon 40, whose type 17 is looked up
  // for a variant, and the variant picks a model from row 40.
  record->weapon = 40;
  GetWeaponRecord(GetWeaponTable(), 40)->type = 17;
  SetWeaponModels(40, {700, 701, 702, 703, 704, 705, 706, 707});
  services_->weaponTypeVariant = [](int32_t type, int32_t column) -> int32_t {
    if (type != 17) return -1;
    // Only columns 0 and 3 give a variant, so a Setup that asked for another column would get -1
    // and find no model.
    return column == 0 ? 2 : column == 3 ? 5 : -1;
  };
  struct Case {
    int32_t kind;
    int32_t model;
  };
  // Kinds 123 and 125 read column 0, get variant 2 and so model 702. Kinds 124 and 126 read column
  // 3, get variant 5 and so model 705.
  const Case cases[] = {{123, 702}, {125, 702}, {124, 705}, {126, 705}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CActModuleStatusDropWeapon drop;
    drop.kind = c.kind;
    drop.itemId = 12;
    // Kind and item number must both be set by now: the item leads to the weapon, and the kind
    // chooses the column.
    drop.Setup();
    EXPECT_EQ(drop.GetItemType(), 9);
    EXPECT_EQ(drop.GetResourceId(), c.model);
  }
}

TEST_F(ObjectStatusTest, DropWeaponWithoutItsResourcesIsParkedAndHidden) {
  ItemRecord* record = GetItemRecord(GetItemTable(), 12);
  record->weapon = 40;
  GetWeaponRecord(GetWeaponTable(), 40)->type = 17;
  // No resource loader runs: the weapon's resources cannot be had.
  CActModuleStatusDropWeapon drop;
  drop.kind = 123;
  drop.itemId = 12;
  drop.Setup();
  // Comparing with the whole mask demands every bit of the inactive set, where a test for non-zero
  // would accept a single one. Other flags may be set as well.
  EXPECT_EQ(drop.FirstFlags() & kStatusInactiveSet, kStatusInactiveSet);
  EXPECT_NE(drop.FirstFlags() & kStatusHidden, 0u);
}

TEST_F(ObjectStatusTest, DropWeaponOutsideTheTablesHasNoModel) {
  SetWeaponModels(40, {700, 701, 702, 703, 704, 705, 706, 707});
  // Every type gets a variant here, so the hook never causes the failure. The -1 of item 1 comes
  // from its missing weapon, that of item 2 from a type outside the range.
  services_->weaponTypeVariant = [](int32_t, int32_t) -> int32_t { return 1; };
  GetItemRecord(GetItemTable(), 1)->weapon = -1;  // names no weapon
  GetItemRecord(GetItemTable(), 2)->weapon = 40;
  GetWeaponRecord(GetWeaponTable(), 40)->type = 125;  // past the weapon types
  for (int32_t item : {1, 2}) {
    SCOPED_TRACE(item);
    CActModuleStatusDropWeapon drop;
    drop.kind = 123;
    drop.itemId = item;
    drop.Setup();
    EXPECT_EQ(drop.GetResourceId(), -1);
  }
  // A row holds variants 0 to 7. Variant 8 is refused rather than read from the next row, and
  // variant 7 still gives the last entry, 707.
  EXPECT_EQ(GetWeaponModelOfVariant(40, 8), -1);
  EXPECT_EQ(GetWeaponModelOfVariant(4944, 0), -1);
  EXPECT_EQ(GetWeaponModelOfVariant(40, 7), 707);
}

TEST_F(ObjectStatusTest, EventObjectSetupReadsTheEventObjectTable) {
  services_->eventObjectRecordIds = [](int32_t index, int32_t* resource, int32_t* param) {
    // The refusal leaves both outputs unwritten, so Setup has to supply the -1 values itself.
    if (index == 1300) return false;  // no record
    *resource = index - 1000;
    *param = 7;
    return true;
  };
  struct Case {
    int32_t index;
    int32_t resource;
    int32_t param;
  };
  // 1252 and 1701 are the ends of the accepted range. The hook would answer 251 for 1251 and 702
  // for 1702, so their -1 shows that the index is checked apart from the hook. 1300 is in range
  // but has no record.
  const Case cases[] = {{1252, 252, 7}, {1701, 701, 7}, {1251, -1, -1}, {1702, -1, -1}, {1300, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    CActModuleStatusEventObject event;
    event.index = c.index;
    event.resourceId = 5;  // left over from an earlier actor
    event.Setup();
    // The stale 5 must not survive a failed lookup: Setup has to overwrite the id even when it
    // finds nothing.
    EXPECT_EQ(event.GetResourceId(), c.resource);
    EXPECT_EQ(event.GetObjectParam(), c.param);
  }
}

// --------------------------------------------------------------- fades

TEST_F(ObjectStatusTest, FadeAnswersThroughItsModelForm) {
  CActModuleStatusFadeTmpl<CActFuncStatusModel> whole;
  CActModuleStatusFadeTmpl<CActFuncStatusPartsModel> parts;
  CActModuleStatusFadeCommon* fades[] = {&whole, &parts};
  // Both fades get the same two calls through the common base, so the caller need not know the
  // form. The whole form keeps only 321 and the part form only 654.
  for (CActModuleStatusFadeCommon* fade : fades) {
    fade->SetFadeModelId(321);
    fade->SetFadePartId(2, 654);
  }
  EXPECT_EQ(whole.GetModelId(), 321);
  EXPECT_EQ(whole.GetModelPartId(2), -1);
  EXPECT_EQ(parts.GetModelId(), -1);
  EXPECT_EQ(parts.GetModelPartId(2), 654);
  EXPECT_EQ(parts.GetModelPartVariant(2), 0);
  EXPECT_FLOAT_EQ(whole.GetBodyRadius(), 100.0f);

  parts.costumeId = 4;
  parts.kind = 91;
  EXPECT_EQ(parts.GetCostumeId(), 4);
  parts.Reset();
  // A fade resets its costume to -1, unlike a held weapon, whose costume goes back to 0.
  EXPECT_EQ(parts.GetCostumeId(), -1);
  EXPECT_EQ(parts.kind, -1);
}

// ------------------------------------------------------------- weapons

TEST_F(ObjectStatusTest, WeaponOfAMainSetKindIsPartBuilt) {
  SetWeaponModels(40, {800, 801, 802, 803, 804, 805, 806, 807});
  CActModuleStatusWeaponTmpl<CActFuncStatusPartsWpnModel> weapon;
  weapon.kind = kMainSetKind;
  weapon.weaponId = 40;
  weapon.modelVariant = 3;
  weapon.Setup();
  // Variant 3 of row 40 is model 803. The part form stores it as part 0, so the resource id for a
  // whole model stays -1.
  EXPECT_EQ(weapon.GetWeaponPartId(0), 803);
  EXPECT_EQ(weapon.GetModelPartVariant(0), 0);
  EXPECT_EQ(weapon.GetResourceId(), -1);
}

TEST_F(ObjectStatusTest, WeaponOutsideTheMainSetIsWhole) {
  SetWeaponModels(40, {800, 801, 802, kArmyWeaponModel, 804, 805, 806, 807});
  struct Case {
    const char* name;
    int32_t variant;
    bool editData;
    int32_t model;
    int32_t costume;
  };
  // The model is swapped only when the row names the army model and the edit data flag is set;
  // either one alone changes nothing. The swap also drops the costume from 6 to 0. Variant 8 lies
  // past the row and gives no model but keeps its costume.
  const Case cases[] = {{"plain", 1, false, 801, 6},
                        {"army model, no edit data", 3, false, kArmyWeaponModel, 6},
                        {"army model from edit data", 3, true, kEditDataWeaponModel, 0},
                        {"edit data, another model", 1, true, 801, 6},
                        {"variant past the row", 8, false, -1, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel> weapon;
    weapon.kind = kOtherKind;
    weapon.weaponId = 40;
    weapon.modelVariant = c.variant;
    weapon.costumeId = 6;
    // The flag belongs to the second flag word and has to be set before Setup, which chooses the
    // model by it.
    if (c.editData) weapon.SetFlags(0, kStatusSecondEditData);
    weapon.Setup();
    EXPECT_EQ(weapon.GetResourceId(), c.model);
    EXPECT_EQ(weapon.GetCostumeId(), c.costume);
    EXPECT_EQ(weapon.GetWeaponPartId(0), -1);
    EXPECT_EQ(weapon.GetModelPartVariant(0), -1);
  }
}

TEST_F(ObjectStatusTest, WeaponResetClearsModelThenFields) {
  CActModuleStatusWeaponTmpl<CActFuncStatusPartsWpnModel> weapon;
  weapon.SetWeaponPartId(0, 803);
  weapon.SetWeaponPartVariant(0, 2);
  weapon.weaponId = 40;
  weapon.modelVariant = 3;
  weapon.attribute = 12;
  weapon.costumeId = 5;
  weapon.kind = kMainSetKind;
  weapon.Reset();
  EXPECT_EQ(weapon.GetWeaponPartId(0), -1);
  // 255 is the cleared variant of an existing part, while -1 is the answer of a form that has no
  // parts.
  EXPECT_EQ(weapon.GetModelPartVariant(0), 255);
  EXPECT_EQ(weapon.weaponId, -1);
  EXPECT_EQ(weapon.modelVariant, -1);
  EXPECT_EQ(weapon.holder, nullptr);
  EXPECT_EQ(weapon.GetModelAttribute(), -1);
  // The costume goes back to 0, not to -1 like the ids around it, so 0 cannot be read as a sign
  // that a costume was set.
  EXPECT_EQ(weapon.GetCostumeId(), 0);
  EXPECT_EQ(weapon.kind, -1);

  // The whole form ignores the part operations.
  CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel> whole;
  whole.SetWeaponPartId(0, 803);
  whole.SetWeaponPartVariant(0, 2);
  // Only this call reaches the whole form's model, and ResetWeaponModel takes it back to -1.
  whole.SetWeaponModelId(900);
  EXPECT_EQ(whole.GetResourceId(), 900);
  EXPECT_EQ(whole.GetWeaponPartId(0), -1);
  whole.ResetWeaponModel();
  EXPECT_EQ(whole.GetResourceId(), -1);
}

}  // namespace
