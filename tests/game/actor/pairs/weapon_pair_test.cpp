// The weapon held in a slot of its holder's weapon set: what it takes up
// at set-up from the weapon attach table, where it hangs, the effect of
// the holder's weapon-effect added state through its life, and what its
// release leaves behind.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/actor/pairs/act_pair_attach.h"
#include "game/actor/pairs/actor_pair_factory.h"
#include "game/actor/pairs/weapon_pair_effects.h"
#include "game/actor/resource/act_rsc_list.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/resource/model_rsc_rows.h"
#include "game/actor/status/act_module_status_unit_instances.h"
#include "game/actor/status/act_func_status_wpn_model.h"
#include "game/actor/status/act_module_status_weapon_tmpl.h"
#include "tests/support/pooled_actor_manager_test.h"

namespace {

// Serves as the model module of holder and weapon alike. It answers the pair from plain fields and
// records what the pair asks of it, so a test can read the result without a real model.
class HeldModel : public CActModuleModelBase {
 public:
  bool IsLoaded() override { return loaded; }
  CActModelObjectBase* GetModelObject() override { return object; }
  // Node 35 is the node the attach row names, and the one the grip slide reads the hand from.
  // Other nodes give the identity, so a pass that asked for the wrong node would get a hand at the
  // origin.
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override { return node == 35 ? &hand : &kIdentity; }
  void SetScaleMode(int32_t index) override { drawIndex = index; }
  void ClearScaleMode() override { drawIndex = -1; }
  CActModelObjectBase* object = nullptr;
  hxgl::S_MATRIX44 hand{};
  int32_t drawIndex = -7;  // -7: never set
  // Keeps the last call only. A test that must tell a fresh call from an old value writes a marker
  // such as 99 into hungAt first.
  void AttachModelTo(CActModuleModelBase* module, int32_t node) override {
    hungOn = module;
    hungAt = node;
  }
  bool loaded = true;
  CActModuleModelBase* hungOn = nullptr;
  int32_t hungAt = -1;
};

// The getters return plain fields, so a test picks weapon type, resource row and character type
// directly. The -1 defaults mean none; with resourceId at -1 the weapon has no model row.
class HeldStatus : public CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel> {
 public:
  int32_t GetWeaponTypeId() override { return weaponType; }
  int32_t GetResourceId() override { return resourceId; }
  int32_t GetCharaTypeId() override { return charaType; }
  int32_t GetSpawnParam() override { return spawnParam; }
  int32_t weaponType = 0;
  int32_t resourceId = -1;
  int32_t charaType = -1;
  int32_t spawnParam = -1;
};

// A unit holder whose weapon and army costume a test sets.
class ArmyHolderStatus : public CActModuleStatusUnitOfficer {
 public:
  int32_t GetWeaponId() override { return weaponId; }
  int32_t GetArmyCostumeId() override { return armyCostume; }
  int32_t weaponId = -1;
  int32_t armyCostume = -1;
};

using ArmyHolderActor = CActDataTmpl<CActModuleActionMotNode, CActModuleCollisionBase, CActModuleInputBase,
                                     HeldModel, CActModuleMotionBase, CActModulePositionBase,
                                     CActModuleEffectBase, CActModuleBehaviorBase, ArmyHolderStatus>;

using HeldActor = CActDataTmpl<CActModuleActionMotNode, CActModuleCollisionBase, CActModuleInputBase, HeldModel,
                               CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                               CActModuleBehaviorBase, HeldStatus>;

// Starts and stops share one record so that a single list also proves their order. A stop fills
// the unused fields with -1, 0 and 0, which lets whole records be compared with ==.
struct WeaponEffectCall {
  bool start;  // false: a stop
  int32_t key;
  int32_t effect;
  int32_t node;   // starts only
  float size;     // starts only: the placement's scale
  uint8_t side;   // starts only
  bool operator==(const WeaponEffectCall&) const = default;
};
// The service hooks capture nothing, so they log into a global, which SetUp empties before each
// test.
std::vector<WeaponEffectCall> g_weaponEffects;

constexpr int32_t kArmyHolderKind = 2;

class WeaponPairTest : public PooledActorManagerTest {
 protected:
  // The services are installed before the manager starts and the actors are placed after it. The
  // weapon's index, 1400, comes back as the key of its effects and as the actor of its removal
  // request.
  void SetUp() override {
    g_weaponEffects.clear();
    // The services are handed over by address, so a test can replace a hook on services_ later and
    // the pairs will use the new one.
    InstallActorPairServices(&*services_);
    services_->requestActionEffect = [](const ActionEffectRequest* r, int32_t id, int32_t bone) -> uint32_t* {
      // The size is read from m[0][0], the scale along x, which equals the size as long as the
      // placement carries no turn.
      g_weaponEffects.push_back({true, r->ownerKey, id, bone, r->placement.m[0][0], r->side});
      return nullptr;
    };
    services_->stopActionEffectOfKey = [](int32_t key, int32_t id, int32_t) {
      g_weaponEffects.push_back({false, key, id, -1, 0.0f, 0});
      return 1;
    };
    // This callback gives the size of an actor's block and the next one constructs the actor in
    // it, so both must pick the same type for a kind. Kinds other than 2 all become HeldActor,
    // among them the event actors of kind 50.
    StartManager([](int32_t kind) -> uint32_t {
                   return static_cast<uint32_t>(kind == kArmyHolderKind ? sizeof(ArmyHolderActor) : sizeof(HeldActor));
                 },
                 [](int32_t kind, void* block) -> CActDataBase* {
                   if (kind == kArmyHolderKind) return new (block) ArmyHolderActor();
                   return new (block) HeldActor();
                 });
    holder_ = Actor(0, 5);
    weapon_ = Actor(0, 1400);
    ASSERT_TRUE(holder_ && weapon_);
    // Byte 3 of the weapon data names the attach row. It is set even where no table exists, so
    // tests without a resource set go through the missing-table path.
    weaponData_[3] = 4;  // attach-table row
  }

  void TearDown() override {
    for (CActAddStateBase* state : linked_) UnlinkAddState(&holder_->action, state);
    DestroyActorRscSet();
    PooledActorManagerTest::TearDown();
  }

  // The cast holds for kinds built as HeldActor. Kind 2 builds the other layout, so tests that
  // need it call PlaceTestActor themselves and cast to ArmyHolderActor.
  HeldActor* Actor(int32_t kind, int32_t index) {
    return static_cast<HeldActor*>(PlaceTestActor(manager_, kind, index));
  }
  // Row 4 of the attach table: slot 1 variant 2 at node 35.
  void WriteAttachRow() {
    ASSERT_TRUE(CreateActorRscSet());
    uint8_t* attach = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(5).offset;
    const int16_t entry[2] = {2, 35};
    // A row is 16 bytes, four slots of two int16 values, variant then node. Row 4, slot 1
    // therefore starts at 16 * 4 + 4 * 1 = 68.
    std::memcpy(attach + 16 * 4 + 4 * 1, entry, sizeof entry);
  }
  CActPairLv1AttachWeapon* Take(int8_t slot) {
    auto* pair = static_cast<CActPairLv1AttachWeapon*>(CreateActorPair(manager_, holder_, weapon_, 0));
    if (pair == nullptr) return nullptr;
    // The weapon data and slot must be given before Setup, which looks up variant and node from
    // them.
    pair->SetAttachData(weaponData_, slot);
    pair->Setup();
    return pair;
  }
  // A weapon-effect state on the holder: effect 100 x e7 + e8, at node
  // n10, of size s11 percent; `shows` is byte 9.
  void GiveState(CActAddStateSed* state, uint8_t* record, uint8_t e7, uint8_t e8, bool shows, uint8_t n10,
                 uint8_t s11) {
    record[7] = e7;
    record[8] = e8;
    // The effect shows for the value 1. Zero hides it, and so does another nonzero value: a later
    // test writes 2 here and the effect stops.
    record[9] = shows ? 1 : 0;
    record[10] = n10;
    record[11] = s11;
    state->kind = kWeaponEffectStateKind;
    state->record = record;
    // Kind and record are filled in before the state joins the holder's list, so it is listed as a
    // weapon-effect state from the start.
    CountAddStateKind(&holder_->action, state);
    linked_.push_back(state);
  }
  // The states are locals of the test body, so a test unlinks them here before they go out of
  // scope. Erasing the pointer keeps TearDown from unlinking the same state twice.
  void Drop(CActAddStateBase* state) {
    UnlinkAddState(&holder_->action, state);
    std::erase(linked_, state);
  }

  HeldActor* holder_ = nullptr;
  HeldActor* weapon_ = nullptr;
  uint8_t weaponData_[32] = {};
  std::vector<CActAddStateBase*> linked_;
};

}  // namespace

TEST_F(WeaponPairTest, SetupTakesTheSlotsVariantAndNodeAndStartsTheWeapon) {
  WriteAttachRow();
  // The step is set before Take so that Setup finds it on the holder and can hand it to the
  // weapon.
  holder_->action.frameStep = 0.5f;
  CActPairLv1AttachWeapon* pair = Take(1);
  ASSERT_NE(pair, nullptr);
  // Slot 1, variant 2 and node 35 are all different, so a mix-up of any two would fail one of the
  // checks below.
  EXPECT_EQ(pair->slot, 1);
  EXPECT_EQ(pair->weaponData, weaponData_);
  EXPECT_EQ(pair->stateEffect, -1);
  HeldStatus& status = weapon_->status;
  EXPECT_EQ(status.modelVariant, 2);
  EXPECT_EQ(status.GetWeaponSlot(), 2) << "the weapon's slot is its variant";
  EXPECT_EQ(status.attribute, 35);
  EXPECT_EQ(status.GetModelAttribute(), 35) << "its effects match the holder node";
  EXPECT_EQ(status.holder, holder_);
  EXPECT_EQ(status.weaponId, -1) << "a holder that is no unit names no weapon";
  EXPECT_EQ(status.costumeId, 0);
  // The mask covers two bits, and comparing with the whole mask asks for both; a test against zero
  // would pass with either one.
  EXPECT_EQ(status.FirstFlags() & 0x600u, 0x600u);
  EXPECT_FLOAT_EQ(weapon_->action.frameStep, 0.5f);
  EXPECT_EQ(pair->AttachNode(), 35);

  // Hanging the model on the holder belongs to this step, so the model is checked after it and not
  // straight after Setup.
  pair->StepPostCollision();
  EXPECT_TRUE(pair->IsBound());
  EXPECT_EQ(weapon_->model.hungOn, &holder_->model);
  EXPECT_EQ(weapon_->model.hungAt, 35) << "the table's node, not the variant";
  EXPECT_FALSE(pair->PostUpdate());
}

// The army weapon dresses by its holder's army, costume 4 for a holder in
// raw costume 8; every other weapon wears costume 0.
TEST_F(WeaponPairTest, TheArmyWeaponTakesItsHoldersArmyCostume) {
  // Each row traces one choice. Raw costume 8 gives 4 and overrides army costume 2; raw costume 3
  // lets the 2 through; an army costume of -1 is passed on unchanged. Weapon 4940 wears 0 although
  // its holder has raw costume 8.
  struct Case {
    int32_t weaponId;
    int32_t rawCostume;
    int32_t armyCostume;
    int32_t want;
  } const cases[] = {{kArmyWeaponId, 8, 2, 4}, {kArmyWeaponId, 3, 2, 2}, {kArmyWeaponId, 0, -1, -1}, {4940, 8, 2, 0}};
  int32_t index = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(index);
    // Each case gets a holder and weapon of its own, because the earlier pairs stay alive. The
    // index is already raised when the next line uses it, so holder 20 goes with weapon 1421.
    auto* holder = static_cast<ArmyHolderActor*>(PlaceTestActor(manager_, kArmyHolderKind, index++));
    HeldActor* weapon = Actor(0, 1400 + index);
    ASSERT_TRUE(holder && weapon);
    holder->status.weaponId = c.weaponId;
    holder->status.costumeId = c.rawCostume;
    holder->status.armyCostume = c.armyCostume;
    auto* pair = static_cast<CActPairLv1AttachWeapon*>(CreateActorPair(manager_, holder, weapon, 0));
    ASSERT_NE(pair, nullptr);
    pair->SetAttachData(weaponData_, 0);
    pair->Setup();
    EXPECT_EQ(weapon->status.weaponId, c.weaponId);
    EXPECT_EQ(weapon->status.costumeId, c.want);
  }
}

// The army weapon of a unit actor (0..149) whose army names an edit
// soldier in use takes that soldier as its spawn parameter and is marked
// as edit data; another weapon, a soldier not in use or an actor outside
// the units keep neither.
TEST_F(WeaponPairTest, TheArmyWeaponOfAnEditedArmyTakesItsSoldier) {
  services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
    // Units 40, 43 and 150 belong to an army that names soldier 70, unit 41 to one that names 71,
    // and the rest to none.
    out->armyEditNumber = unit == 40 || unit == 43 || unit == 150 ? 70 : unit == 41 ? 71 : -1;
    return true;
  };
  // Soldier 70 is the one slot in use, so 71 is a number the army names but that leads nowhere.
  services_->isEditSlotUsed = [](int32_t type, int32_t slot) { return type == kEditSlotSoldier && slot == 70; };
  // Case 40 meets every condition, and each of the others fails exactly one: 41 names a soldier
  // not in use, 42 names none, 150 is one past the last unit, and 43 holds another weapon.
  struct Case {
    int32_t index;
    int32_t weaponId;
    int32_t spawnParam;
  } const cases[] = {{40, kArmyWeaponId, 70}, {41, kArmyWeaponId, -1}, {42, kArmyWeaponId, -1},
                     {150, kArmyWeaponId, -1}, {43, 4940, -1}};
  int32_t weaponIndex = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto* holder = static_cast<ArmyHolderActor*>(PlaceTestActor(manager_, kArmyHolderKind, c.index));
    HeldActor* weapon = Actor(0, weaponIndex++);
    ASSERT_TRUE(holder && weapon);
    holder->status.weaponId = c.weaponId;
    auto* pair = static_cast<CActPairLv1AttachWeapon*>(CreateActorPair(manager_, holder, weapon, 0));
    ASSERT_NE(pair, nullptr);
    pair->SetAttachData(weaponData_, 0);
    pair->Setup();
    // The soldier's number and the edit-data flag must go together: both are set for actor 40, and
    // for the others the number stays -1 with the flag clear.
    EXPECT_EQ(weapon->status.editSlot, c.spawnParam);
    EXPECT_EQ((weapon->status.SecondFlags() & 0x1000000u) != 0, c.spawnParam >= 0);
  }
}

TEST_F(WeaponPairTest, AMissingAttachEntryLeavesVariantAndNodeUnset) {
  // No resource set, then a row outside the table and a slot outside 0..3.
  struct Case {
    bool table;
    uint8_t row;
    int8_t slot;
  } const cases[] = {{false, 4, 1}, {true, 100, 1}, {true, 4, 4}, {true, 4, -1}};
  // The case without a table has to come first. The next one creates the resource set, which then
  // stays for the rest of the test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row * 10 + c.slot);
    if (c.table && GetActorRscSet() == nullptr) WriteAttachRow();
    weaponData_[3] = c.row;
    CActPairLv1AttachWeapon* pair = Take(c.slot);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(weapon_->status.modelVariant, -1);
    EXPECT_EQ(weapon_->status.attribute, -1);
    EXPECT_EQ(pair->AttachNode(), -1);
    // The field starts at -1, the same value the step should write. Putting 99 there first proves
    // that the step really made the call.
    weapon_->model.hungAt = 99;
    pair->StepPostCollision();
    EXPECT_EQ(weapon_->model.hungAt, -1);
    // Releasing a pair sends its weapon out of play, so every case ends with a new weapon, 1401 to
    // 1404, for the next one to use.
    DissolvePair(&manager_->pairs, pair);
    weapon_ = Actor(0, 1401 + static_cast<int32_t>(&c - cases));
    ASSERT_NE(weapon_, nullptr);
  }
}

TEST_F(WeaponPairTest, TheStateEffectComesChangesAndGoesWithTheHoldersState) {
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  // This flag is what gives the effects below side 1. Without it the holder counts as the
  // computer's and the side would be 255.
  holder_->status.SetFlags(0x2, 0);  // player 2's
  const int32_t key = 1400;

  pair->StepLateFinish();
  EXPECT_TRUE(g_weaponEffects.empty()) << "no state, no effect";

  CActAddStateSed first;
  uint8_t firstRecord[16] = {};
  // Bytes 1 and 5 give effect 100 * 1 + 5 = 105, and 50 percent gives the scale 0.5.
  GiveState(&first, firstRecord, 1, 5, true, 3, 50);
  pair->StepLateFinish();
  EXPECT_EQ(g_weaponEffects, (std::vector<WeaponEffectCall>{{true, key, 105, 3, 0.5f, 1}}));
  EXPECT_EQ(pair->stateEffect, 105);
  pair->StepLateFinish();
  EXPECT_EQ(g_weaponEffects.size(), 1u) << "a running effect is not started again";

  // A new effect in the record swaps the running one.
  firstRecord[8] = 6;
  pair->StepLateFinish();
  // The old effect must be stopped under its own number, 105, before 106 starts. The pair has to
  // remember what it started, since the record already holds the new value.
  EXPECT_EQ(g_weaponEffects, (std::vector<WeaponEffectCall>{{true, key, 105, 3, 0.5f, 1},
                                                {false, key, 105, -1, 0.0f, 0},
                                                {true, key, 106, 3, 0.5f, 1}}));
  EXPECT_EQ(pair->stateEffect, 106);

  // The state no longer asks for its effect: stopped, and so it stays.
  g_weaponEffects.clear();
  firstRecord[9] = 2;
  // Two steps but one stop: the first clears stateEffect to -1, and the second then finds nothing
  // running.
  pair->StepLateFinish();
  pair->StepLateFinish();
  EXPECT_EQ(g_weaponEffects, (std::vector<WeaponEffectCall>{{false, key, 106, -1, 0.0f, 0}}));
  EXPECT_EQ(pair->stateEffect, -1);

  // A second state of the kind that shows; then the weapon's model goes.
  g_weaponEffects.clear();
  CActAddStateSed second;
  uint8_t secondRecord[16] = {};
  // The first state is still listed but hidden, so the search has to go past it. Bytes 0 and 9
  // give effect 9, and node byte 255 is read as -1.
  GiveState(&second, secondRecord, 0, 9, true, 255, 100);
  pair->StepLateFinish();
  EXPECT_EQ(g_weaponEffects, (std::vector<WeaponEffectCall>{{true, key, 9, -1, 1.0f, 1}}));
  weapon_->model.loaded = false;
  pair->StepLateFinish();
  pair->StepLateFinish();
  // The two calls are the start above and one stop, although the model was missing for two steps.
  EXPECT_EQ(g_weaponEffects.size(), 2u);
  EXPECT_FALSE(g_weaponEffects.back().start) << "a weapon without its model stops its effect once";
  Drop(&second);
  Drop(&first);
}

TEST_F(WeaponPairTest, NoStateEffectForSomeWeaponsAndHolders) {
  CActAddStateSed state;
  uint8_t record[16] = {};
  GiveState(&state, record, 2, 0, true, 1, 100);
  // The weapon type is that of the holder. Type 22 lies just below the refused 23, and holder
  // kinds 66 and 87 lie just outside the refused 67 and 86, so a limit moved by one at those
  // points would show.
  struct Case {
    int32_t weaponType;
    int32_t holderKind;
    bool shows;
  } const cases[] = {{23, 0, false}, {24, 0, false}, {28, 0, false}, {29, 0, false}, {106, 0, false},
                     {22, 67, false}, {22, 86, false}, {22, 66, true}, {22, 87, true}};
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weaponType * 1000 + c.holderKind);
    g_weaponEffects.clear();
    holder_->status.weaponType = c.weaponType;
    holder_->status.kind = c.holderKind;
    pair->StepLateFinish();
    EXPECT_EQ(!g_weaponEffects.empty(), c.shows);
    // The side is an unsigned byte, so -1 can stand for no call at all without being mistaken for
    // the real value 255.
    EXPECT_EQ(g_weaponEffects.empty() ? -1 : g_weaponEffects[0].side, c.shows ? 255 : -1) << "a computer's effect has no side";
    // The running effect is forgotten by hand, without a stop, so that each case begins with none.
    // Otherwise the last case, kind 87, would find the effect of kind 66 still running and start
    // nothing.
    pair->flags &= ~kAttachPairStateEffect;
    pair->stateEffect = -1;
  }
  Drop(&state);
}

TEST_F(WeaponPairTest, ReleaseStopsTheEffectAndDeletesTheWeapon) {
  WriteAttachRow();
  CActAddStateSed state;
  uint8_t record[16] = {};
  GiveState(&state, record, 3, 1, true, 2, 100);
  // The lane chooses the removal queue the request goes to, which is why index 2 is used in the
  // checks below.
  weapon_->status.passLane = 2;
  CActPairLv1AttachWeapon* pair = Take(1);
  ASSERT_NE(pair, nullptr);
  pair->StepPostCollision();
  pair->StepLateFinish();
  ASSERT_EQ(g_weaponEffects.size(), 1u);
  // The count before the release is also the index at which the next request will be written, so
  // it is used below to read that request.
  const uint32_t lane = manager_->pairs.removalCounts[2];

  DissolvePair(&manager_->pairs, pair);
  // Bytes 3 and 1 make effect 301, and the stop carries the weapon's index as its key.
  EXPECT_EQ(g_weaponEffects.back(), (WeaponEffectCall{false, 1400, 301, -1, 0.0f, 0}));
  EXPECT_NE(weapon_->status.FirstFlags() & kStatusLeavingPlay, 0u) << "the weapon goes with its pair";
  ASSERT_EQ(manager_->pairs.removalCounts[2], lane + 1);
  const PairRemovalRequest& removal = manager_->pairs.removalRequests[2][lane];
  EXPECT_EQ(removal.actorIndex, 1400);
  EXPECT_EQ(removal.kind, 255) << "every pair of the weapon";
  EXPECT_EQ(weapon_->model.hungOn, nullptr) << "taken off the holder";
  Drop(&state);
}

TEST_F(WeaponPairTest, WeaponEffectStateNeedsKind28ShowingItsEffect) {
  EXPECT_FALSE(HasWeaponEffectState(&holder_->action));
  EXPECT_FALSE(HasWeaponEffectState(nullptr));
  CActModuleActionBase plain;
  EXPECT_FALSE(HasWeaponEffectState(&plain)) << "only a motion-node action has added states";

  CActAddStateSed hidden;
  uint8_t hiddenRecord[16] = {};
  GiveState(&hidden, hiddenRecord, 1, 0, false, 0, 100);
  EXPECT_FALSE(HasWeaponEffectState(&holder_->action));
  CActAddStateSed other;
  uint8_t otherRecord[16] = {};
  GiveState(&other, otherRecord, 1, 0, true, 0, 100);
  // The list still holds this state as one of kind 28, so the search cannot rely on that and must
  // compare the kind of each state it meets.
  other.kind = 27;  // linked as 28, then another kind: not counted as one
  EXPECT_FALSE(HasWeaponEffectState(&holder_->action));
  other.kind = kWeaponEffectStateKind;
  EXPECT_TRUE(HasWeaponEffectState(&holder_->action)) << "a later state of the kind that shows";
  // The hidden state comes first in the list, so getting this record shows that the search goes on
  // past a state of the right kind that shows nothing.
  EXPECT_EQ(FindWeaponEffectStateRecord(&holder_->action), otherRecord);
  Drop(&other);
  Drop(&hidden);

  EXPECT_EQ(WeaponEffectStateEffect(otherRecord), 100);
  // Without a record the three readers give neutral values: no effect, no node, and a scale of 1
  // rather than 0.
  EXPECT_EQ(WeaponEffectStateEffect(nullptr), -1);
  EXPECT_EQ(WeaponEffectStateNode(nullptr), -1);
  EXPECT_FLOAT_EQ(WeaponEffectStateScale(nullptr), 1.0f);
}

TEST(WeaponPairFactoryTest, TheThreeHeldKindsAreBuilt) {
  EXPECT_TRUE(IsPairKindBuilt(kAttachWeaponPairKind));
  EXPECT_TRUE(IsPairKindBuilt(kAttachWeaponActorPairKind));
  EXPECT_TRUE(IsPairKindBuilt(kAttachEventObjectPairKind));
  // A block of the largest pair size has to be big enough for this class too, or building the pair
  // in it would write past its end.
  EXPECT_GE(LargestPairSize(), sizeof(CActPairLv1AttachWeaponActor));
}

// ------------------------------------------------------ the event weapon

struct EventWeaponQueries {
  std::vector<int32_t> prepared;  // holder x 10 + variant
  bool participates = false;
};
EventWeaponQueries g_eventWeapon;

class EventWeaponPairTest : public WeaponPairTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because it installs the services and places holder and weapon.
    // The event hooks are then added to the same services.
    WeaponPairTest::SetUp();
    g_eventWeapon = {};
    // The answer ignores the actor asked about: one switch makes every actor a participant or
    // none.
    services_->isEventSceneActor = [](int32_t) { return g_eventWeapon.participates; };
    services_->prepareEventWeapon = [](int32_t holder, int32_t variant) {
      // Holder and variant are packed into one number, so holder 305 with variant 3 is logged as
      // 3053.
      g_eventWeapon.prepared.push_back(holder * 10 + variant);
    };
    // Event actor 305 holds weapon 1000 + v on node 20 + v in variant v.
    services_->eventWeaponNode = [](int32_t holder, int32_t variant) { return holder == 305 ? 20 + variant : -1; };
    services_->eventWeaponId = [](int32_t holder, int32_t variant) { return holder == 305 ? 1000 + variant : -1; };
  }
  void TearDown() override {
    // The list hangs off the resource set, so it is freed before the base TearDown destroys that
    // set. Tests that create no set skip it.
    if (ActorRscSet* set = GetActorRscSet()) FreeRscEntryList(&set->weaponModels);
    WeaponPairTest::TearDown();
  }
  CActPairLv1AttachWeaponActor* TakeEvent(CActDataBase* holder, int32_t variant) {
    // The last argument, 1, asks for the other pair class than Take does. This pair is given a
    // variant and no weapon data, again before Setup reads it.
    auto* pair = static_cast<CActPairLv1AttachWeaponActor*>(CreateActorPair(manager_, holder, weapon_, 1));
    if (pair == nullptr) return nullptr;
    pair->SetAttachSlot(variant);
    pair->Setup();
    return pair;
  }
  // Entry `index` of the event weapons' model table `table`, as the
  // battle parameter block holds it.
  static void PutModel(int32_t table, int32_t index, int16_t model) {
    // The starts are byte offsets while the entries take two bytes, hence the 2 * index. The first
    // table's 250 bytes are thus 125 entries, so a weapon type of 125 is the first one outside it.
    static constexpr uint32_t kStarts[] = {4080, 4080 + 250, 3060, 3570};
    uint8_t* at = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(12).offset + kStarts[table] + 2 * index;
    std::memcpy(at, &model, sizeof model);
  }
};

TEST_F(EventWeaponPairTest, TheSceneListsGiveNodeAndWeaponOfAnEventActor) {
  // Kind 50 makes this an event actor, and index 305 is the one the scene hooks answer for with a
  // node and a weapon.
  HeldActor* actor = Actor(50, 305);
  ASSERT_NE(actor, nullptr);
  actor->action.frameStep = 0.5f;
  CActPairLv1AttachWeaponActor* pair = TakeEvent(actor, 3);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->variant, 3);
  EXPECT_EQ(pair->node, 23);
  EXPECT_EQ(g_eventWeapon.prepared, std::vector<int32_t>{3053});
  HeldStatus& status = weapon_->status;
  EXPECT_EQ(status.weaponId, 1003) << "an event actor's kind takes the scene's weapon";
  EXPECT_EQ(status.modelVariant, 3);
  EXPECT_EQ(status.attribute, 23);
  EXPECT_EQ(status.holder, actor);
  EXPECT_EQ(status.costumeId, 0);
  EXPECT_EQ(status.FirstFlags() & 0x600u, 0x600u);
  EXPECT_FLOAT_EQ(weapon_->action.frameStep, 0.5f);
  pair->StepPostCollision();
  EXPECT_TRUE(pair->IsBound());
  EXPECT_EQ(weapon_->model.hungAt, 23);
  EXPECT_FALSE(pair->PostUpdate());
}

TEST_F(EventWeaponPairTest, AnotherKindTakesItsCharactersWeapon) {
  // The index is again 305 and only the kind differs. The hook would offer weapon 1001, so the -1
  // below proves that the weapon id was not taken from the scene.
  HeldActor* actor = Actor(0, 305);
  ASSERT_NE(actor, nullptr);
  CActPairLv1AttachWeaponActor* pair = TakeEvent(actor, 1);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->node, 21) << "the node still comes from the scene";
  EXPECT_EQ(weapon_->status.weaponId, -1) << "no character record names a weapon here";
}

TEST_F(EventWeaponPairTest, TheModelTablesChooseAParticipantsWeaponModel) {
  ASSERT_TRUE(CreateActorRscSet());
  // Each entry holds a different model, so the result alone tells which table and index were used.
  // C and A are read by weapon type, B and D by character type.
  PutModel(EventWeaponModelsC, 7, 40);
  PutModel(EventWeaponModelsA, 7, 41);
  PutModel(EventWeaponModelsB, 150, 60);
  PutModel(EventWeaponModelsB, 178, 61);
  PutModel(EventWeaponModelsD, 150, 70);
  PutModel(EventWeaponModelsD, 178, 71);
  struct Case {
    int32_t charaType;
    int32_t spawnParam;
    uint32_t flags;
    int32_t model;
  } const cases[] = {
      {5, -1, 0x0, 40},    {150, -1, 0x0, 70},   {150, 1199, 0x0, 40}, {150, 1200, 0x0, 70},
      {5, -1, 0x4, 41},    {150, 1199, 0x4, 60}, {5, -1, 0x8, 41},     {178, -1, 0x8, 61},
      {150, -1, 0x8, 70},  {150, 5, 0x8, 40},    {5, -1, 0xC, 41},     {178, -1, 0xC, 61},
      {255, -1, 0x4, -1},  {99, -1, 0x0, 40},    {100, -1, 0x0, 0},  // D[100]: the table's fill
  };
  // Without flags, type 99 reads C by weapon type and type 100 reads D by character type. Spawn
  // parameter 1199 sends type 150 back to C, while 1200 and -1 do not. Flag 0x4 turns to A and B,
  // where 1199 changes nothing. Under 0x8 type 178 reads B, but type 150 still goes to D or C.
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseEventWeaponModelId(7, c.charaType, c.spawnParam, c.flags), c.model)
        << c.charaType << " " << c.spawnParam << " " << c.flags;
  }
  EXPECT_EQ(ChooseEventWeaponModelId(125, 5, -1, 0), -1) << "a weapon type outside the table";
}

// The weapon model list holds model files while waiting and the manager's
// slots once created; neither is a weapon data record, so byte 3 of an
// entry is never taken as the attach row, whatever it happens to hold.
TEST_F(EventWeaponPairTest, AParticipantTakesNoAttachRowFromTheWeaponModelList) {
  ASSERT_TRUE(CreateActorRscSet());
  g_eventWeapon.participates = true;
  ActorRscSet* set = GetActorRscSet();
  // Row 6 and row 71 ('G', byte 3 of a model file's magic) both name
  // variant 3 on a node a misread would hang the weapon on.
  uint8_t* attach = set->tables.bytes + GetActorRscTableLayout(5).offset;
  // Four entries of variant and node fill one 16-byte row. Variant 3 stands there twice, to show
  // which entry wins, and variant 9 is really present so that its refusal below comes from the
  // range and not from a missing entry.
  const int16_t entries[4][2] = {{1, 10}, {3, 33}, {3, 44}, {9, 55}};
  std::memcpy(attach + 16 * 6, entries, sizeof entries);
  std::memcpy(attach + 16 * 71, entries, sizeof entries);
  PutModel(EventWeaponModelsC, 7, 40);
  PutModel(EventWeaponModelsC, 8, 41);
  // Model 40 created: its data is the slot, whose model pointer's byte 3
  // (never followed here) reads 6. Model 41 waits with its file's bytes.
  ActModelRscSlot slot;
  slot.resource = reinterpret_cast<hxgl::CModelData*>(uintptr_t{0x06000000});
  slot.slotKind = ActModelRscSlot::kPlain;
  uint8_t modelFile[32] = {'_', 'M', '1', 'G'};
  InitRscEntryList(&set->weaponModels, 2);
  ASSERT_TRUE(AddRscEntry(&set->weaponModels, sizeof modelFile, modelFile, 40));
  ASSERT_TRUE(AddRscEntry(&set->weaponModels, sizeof modelFile, modelFile, 41));
  // The entry is put into the created state by hand, so no model has to be built from the file
  // bytes.
  set->weaponModels.entries[0]->data = &slot;  // as a successful create leaves it
  set->weaponModels.entries[0]->state |= kRscEntryCreated;
  // Checks the set-up itself: byte 3 of the slot reads 6 only if the pointer is its first member
  // and is stored low byte first. Without this the test could pass with no misleading row in
  // place.
  ASSERT_EQ(static_cast<const uint8_t*>(FindRscEntryByKey(&set->weaponModels, 40))[3], 6);

  // Character type 5 makes the weapon type index table C, so type 7 leads to model 40, the created
  // one, and type 8 to model 41, still waiting. The actors are 305 and 306.
  for (const int32_t weaponType : {7, 8}) {
    SCOPED_TRACE(weaponType);
    HeldActor* actor = Actor(50, 298 + weaponType);
    ASSERT_NE(actor, nullptr);
    actor->status.weaponType = weaponType;
    actor->status.charaType = 5;
    CActPairLv1AttachWeaponActor* pair = TakeEvent(actor, 3);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->node, -1);
    EXPECT_TRUE(g_eventWeapon.prepared.empty()) << "the scene's lists are not asked";
    EXPECT_EQ(weapon_->status.attribute, -1);
    EXPECT_EQ(weapon_->status.modelVariant, 3);
    EXPECT_EQ(weapon_->status.holder, actor);
    EXPECT_EQ(weapon_->status.FirstFlags() & 0x600u, 0x600u) << "the weapon still starts";
    // The marker keeps an old node from an earlier step out of the checks. Nodes 33 and 44 are the
    // ones a misread row would have given.
    weapon_->model.hungAt = 99;
    pair->StepPostCollision();
    EXPECT_NE(weapon_->model.hungAt, 33);
    EXPECT_NE(weapon_->model.hungAt, 44);
    DissolvePair(&manager_->pairs, pair);
    // The first weapon leaves play with its pair, so the second pass needs another one.
    weapon_ = Actor(0, 1410 + weaponType);
    ASSERT_NE(weapon_, nullptr);
  }
  EXPECT_EQ(slot.resource, reinterpret_cast<hxgl::CModelData*>(uintptr_t{0x06000000})) << "the slot is only read";

  // A weapon data record itself names its row by byte 3.
  uint8_t record[32] = {};
  record[3] = 6;
  WeaponAttachEntry entry{};
  ASSERT_TRUE(FindEventWeaponEntry(record, 3, &entry));
  EXPECT_EQ(entry.node, 33) << "the variant's first entry";
  EXPECT_FALSE(FindEventWeaponEntry(record, 9, &entry)) << "variants past 7 name no entry";
  // Variant 2 is within range but no entry of row 6 carries it, so the search runs through all
  // four and finds nothing.
  EXPECT_FALSE(FindEventWeaponEntry(record, 2, &entry));
  EXPECT_FALSE(FindEventWeaponEntry(nullptr, 3, &entry));
}

TEST_F(EventWeaponPairTest, AModelPastTheWeaponModelsLeavesTheWeaponUnset) {
  ASSERT_TRUE(CreateActorRscSet());
  g_eventWeapon.participates = true;
  HeldActor* actor = Actor(50, 305);
  ASSERT_NE(actor, nullptr);
  actor->status.weaponType = 7;
  actor->status.charaType = 5;
  // Weapon type 7 and character type 5 lead to C[7], so 1297 is the model the pair will ask for.
  PutModel(EventWeaponModelsC, 7, 1297);
  CActPairLv1AttachWeaponActor* pair = TakeEvent(actor, 3);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->node, -1);
  // Set-up gives up before it touches the weapon. The test above differs: there the weapon had no
  // node but still got its holder and was started.
  EXPECT_EQ(weapon_->status.holder, nullptr);
  EXPECT_EQ(weapon_->status.FirstFlags() & 0x600u, 0u) << "not started; the pair stays listed";
}

TEST_F(EventWeaponPairTest, ReleaseDeletesTheWeapon) {
  HeldActor* actor = Actor(50, 305);
  ASSERT_NE(actor, nullptr);
  weapon_->status.passLane = 2;
  CActPairLv1AttachWeaponActor* pair = TakeEvent(actor, 0);
  ASSERT_NE(pair, nullptr);
  pair->StepPostCollision();
  // The weapon must be seen hanging first, or the null check after the release would prove
  // nothing.
  ASSERT_EQ(weapon_->model.hungOn, &actor->model);
  const uint32_t lane = manager_->pairs.removalCounts[2];
  DissolvePair(&manager_->pairs, pair);
  EXPECT_NE(weapon_->status.FirstFlags() & kStatusLeavingPlay, 0u) << "the weapon goes with its pair";
  EXPECT_EQ(manager_->pairs.removalCounts[2], lane + 1);
  EXPECT_EQ(weapon_->model.hungOn, nullptr) << "taken off the holder";
}

// The grip slide moves the weapon's bones 0..14 along its axis to the hand
// (10 behind node 35 of the holder) only for a human holder and a weapon
// whose row asks for it, with both models present.
TEST_F(WeaponPairTest, TheGripSlidesToTheHoldersHand) {
  ASSERT_TRUE(CreateActorRscSet());
  uint8_t* rows = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(7).offset;
  // Byte 103 of a model row carries the bits that ask for the bone passes. Row 12 asks for the
  // slide and row 13 for the reach alone, so row 13 must not slide.
  rows[12 * kModelRscRowBytes + 103] = kModelRscGripSlide;
  rows[13 * kModelRscRowBytes + 103] = kModelRscChainReach;
  struct Case {
    int32_t resource;
    int32_t holderKind;
    bool weaponLoaded;
    bool slides;
  } const cases[] = {{12, 0, true, true}, {12, 46, true, true}, {12, 47, true, false},
                     {13, 0, true, false}, {-1, 0, true, false}, {12, 0, false, false}};
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  CActModelObjectBase holderObject;
  CActModelObjectBase weaponObject;
  holder_->model.object = &holderObject;
  weapon_->model.object = &weaponObject;
  // Bones along +x, bone k at (k, 0, 0); the hand's grip point is 7 ahead
  // of the grip (bone 3) on the axis.
  hxgl::S_MATRIX44 matrices[1 + 18];
  holder_->model.hand = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10.0f, 0.0f, 10.0f, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    // The bones start at the second matrix: entry k is placed at x = k - 1, so bone 3 is entry 4
    // at x = 3. The array is refilled for every case because a slide moves the bones.
    for (int32_t k = 0; k < 19; ++k) {
      matrices[k] = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {static_cast<float>(k - 1), 0, 0, 1}}};
    }
    weaponObject.SetBoneMatrices(matrices, 18);
    weapon_->status.resourceId = c.resource;
    holder_->status.kind = c.holderKind;
    weapon_->model.loaded = c.weaponLoaded;
    pair->StepFinish();
    const float* grip = weaponObject.GetBoneMatrices()[3].m[3];
    // The hand stands at (10, 0, 10) with row 2 along +z, so 10 behind it is (10, 0, 0). That is 7
    // ahead of bone 3, which moves from 3 to 10.
    EXPECT_FLOAT_EQ(grip[0], c.slides ? 10.0f : 3.0f);
    EXPECT_FLOAT_EQ(weaponObject.GetBoneMatrices()[15].m[3][0], 15.0f) << "bones past 14 stay";
  }
  // The matrix array is declared after the model object and so goes out of scope before it; the
  // object is left without matrices first.
  weaponObject.SetBoneMatrices(nullptr, 0);
  holderObject.SetBoneMatrices(nullptr, 0);
}

// A holder of weapon type 68 shows its counted attack objects as the
// weapon's draw index 1 or 2; other counts reset it; some holder kinds
// and other weapon types leave it alone.
TEST_F(WeaponPairTest, CountedAttackObjectsChooseTheDrawIndex) {
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  // Counts 1 and 2 become the index, while 3 and 0 reset it to -1. Kinds 39, 46, 125 and 126 never
  // touch it, but 43, between two of them, does, so the kinds do not form one range.
  struct Case {
    int32_t weaponType;
    int32_t holderKind;
    uint8_t counted;
    int32_t drawIndex;
  } const cases[] = {{68, 0, 1, 1}, {68, 0, 2, 2}, {68, 0, 3, -1}, {68, 0, 0, -1}, {68, 43, 2, 2},
                     {68, 39, 1, -7}, {68, 46, 1, -7}, {68, 125, 1, -7}, {68, 126, 1, -7}, {67, 0, 1, -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    // -7 is a value the pair never writes, so a weapon left alone can be told from one that was
    // reset to -1.
    weapon_->model.drawIndex = -7;
    holder_->status.weaponType = c.weaponType;
    holder_->status.kind = c.holderKind;
    holder_->action.attackObjectCounter = c.counted;
    pair->StepModel();
    EXPECT_EQ(weapon_->model.drawIndex, c.drawIndex);
  }
}

TEST_F(WeaponPairTest, NoEffectsWhileAnotherModeRunsTheActors) {
  CActAddStateSed state;
  uint8_t record[16] = {};
  GiveState(&state, record, 2, 0, true, 1, 100);
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  std::atomic<uint32_t>& flags = GetActorSystemGlobals().frameFlags;
  // The flags are global to the process, so the old value is put back at the end. The checks in
  // between are EXPECTs, which let the test run on to that line.
  const uint32_t saved = flags.load();
  // Each of the three bits blocks the effect by itself.
  for (uint32_t mode : {0x2u, 0x4u, 0x8u}) {
    flags.store(mode);
    pair->StepLateFinish();
    EXPECT_TRUE(g_weaponEffects.empty()) << mode;
  }
  flags.store(0x1);
  pair->StepLateFinish();
  // The blocked steps must leave no mark of a running effect, or this step would take it as
  // already started and make no call.
  EXPECT_EQ(g_weaponEffects.size(), 1u) << "a realm battle plays them";
  flags.store(saved);
  Drop(&state);
}

// While the holder's aura shows, the weapon row's adjustments become bone
// operations of the weapon (rotations as quaternions, translations in
// units) and the weapon asks for its aura; otherwise the request is off.
TEST_F(WeaponPairTest, TheAuraAdjustsTheWeaponsBonesAndAsksForItsAura) {
  ASSERT_TRUE(CreateActorRscSet());
  uint8_t* rows = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(7).offset;
  // Bone 5 turned 90 degrees about z; bone -1 unused; bone 9 moved 20 along
  // y; bone 4 with axis 3 names nothing.
  const uint8_t adjustments[16] = {5, 0, 2, 18, 0xFF, 1, 0, 3, 9, 1, 1, 4, 4, 1, 3, 4};
  // Each group of four bytes is bone, operation, axis and amount. Operation 0 turns and 1 moves,
  // and an amount counts in fives: 18 is 90 degrees and 4 is 20 units. The groups start at byte 66
  // of the row.
  std::memcpy(rows + 21 * kModelRscRowBytes + 66, adjustments, sizeof adjustments);
  weapon_->status.resourceId = 21;
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);

  pair->StepLateModel();
  EXPECT_EQ(weapon_->effect.effectFlags & 0x40000u, 0u) << "no aura";
  // The row already holds two usable adjustments, so an empty first request shows that they wait
  // for the aura.
  EXPECT_EQ(weapon_->motion.requests[0], nullptr);

  holder_->action.auraCounter = 1;
  pair->StepLateModel();
  EXPECT_NE(weapon_->effect.effectFlags & 0x40000u, 0u);
  const ActorBoneOpRequest* turn = weapon_->motion.requests[0];
  const ActorBoneOpRequest* shift = weapon_->motion.requests[1];
  ASSERT_TRUE(turn && shift);
  // Four groups give two requests, packed without gaps: the move is the third group but the second
  // request.
  EXPECT_EQ(weapon_->motion.requests[2], nullptr);
  EXPECT_EQ(turn->bone, 5);
  // A turn of 90 degrees has sin 45 = cos 45 = 0.7071 in z and w. The sign is left open, since a
  // quaternion and its negative are the same rotation.
  EXPECT_NEAR(std::fabs(turn->value->z), 0.70710677f, 1e-5f) << "a quarter turn about z";
  EXPECT_NEAR(std::fabs(turn->value->w), 0.70710677f, 1e-5f);
  EXPECT_EQ(shift->bone, 9);
  EXPECT_FLOAT_EQ(shift->value->x, 0.0f);
  EXPECT_FLOAT_EQ(shift->value->y, 20.0f);

  // The aura counter is still 1, so the flag can go off here only because of the holder's kind.
  holder_->status.kind = 47;  // no human
  pair->StepLateModel();
  EXPECT_EQ(weapon_->effect.effectFlags & 0x40000u, 0u);
}

// A weapon whose row asks for both reaches for the target first, then
// slides its grip; without the holder's reach flag only the slide runs.
TEST_F(WeaponPairTest, AChainWeaponReachesForTheTargetThenSlides) {
  ASSERT_TRUE(CreateActorRscSet());
  uint8_t* rows = GetActorRscSet()->tables.bytes + GetActorRscTableLayout(7).offset;
  rows[12 * kModelRscRowBytes + 103] = kModelRscGripSlide | kModelRscChainReach;
  weapon_->status.resourceId = 12;
  CActPairLv1AttachWeapon* pair = Take(0);
  ASSERT_NE(pair, nullptr);
  CActModelObjectBase holderObject;
  CActModelObjectBase weaponObject;
  holder_->model.object = &holderObject;
  weapon_->model.object = &weaponObject;
  hxgl::S_MATRIX44 matrices[1 + 18];
  // The hand far from the axis: no slide.
  holder_->model.hand = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.0f, 500.0f, 0.0f, 1}}};
  // The target is straight above bone 3 along z, 110 away, so the chain leaves the x axis and the
  // z values below show whether it was stretched.
  holder_->action.weaponTarget = {3.0f, 0.0f, 110.0f, 1.0f};
  for (bool reaches : {false, true}) {
    SCOPED_TRACE(reaches);
    for (int32_t k = 0; k < 19; ++k) {
      matrices[k] = hxgl::S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {static_cast<float>(k - 1), 0, 0, 1}}};
    }
    weaponObject.SetBoneMatrices(matrices, 18);
    // The reach flag sits in the upper half of the 64-bit flags: 0x200 is bit 9, and shifted by 32
    // it becomes bit 41.
    holder_->action.actionFlags = reaches ? uint64_t{0x200} << 32 : 0;
    pair->StepFinish();
    const hxgl::S_MATRIX44* bones = weaponObject.GetBoneMatrices();
    EXPECT_NEAR(bones[17].m[3][2], reaches ? 110.0f : 0.0f, 1e-4f) << "the head at the target";
    // Head and bone 15 are 2 apart here, so a reach puts bones 14 and 15 both at height 108.
    // Without the reach both stay at 0, and the check on the head carries that case.
    EXPECT_NEAR(bones[14].m[3][2], bones[15].m[3][2], 1e-3f) << "bone 14 meets bone 15";
  }
  weaponObject.SetBoneMatrices(nullptr, 0);
}
