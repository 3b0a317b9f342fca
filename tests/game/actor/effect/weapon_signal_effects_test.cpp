// The held weapon's signal effects: the holder's fired signal events of the
// weapon's node open the weapon's slots (one-shot effects free at the
// weapon node), an end event refreshes the slot its keys name, and the
// slots run down against the holder's motion.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/actor/core/act_data.h"
#include "game/actor/effect/act_module_effect_human.h"
#include "game/actor/effect/act_module_effect_weapon.h"
#include "game/actor/effect/weapon_signal_effects.h"
#include "game/actor/status/act_func_status_wpn_model.h"
#include "game/actor/status/act_module_status_weapon_tmpl.h"
#include "engine/core/shared_random.h"
#include "tests/game/actor/effect/effect_event_fixture.h"

namespace effect_test {
namespace {

class ShownModel : public EventModel {
 public:
  bool IsLoaded() override { return loaded; }
  bool loaded = true;
};

class SignalHolderStatus : public EventStatus {};

using SignalHolder = CActDataTmpl<EventAction, CActModuleCollisionBase, CActModuleInputBase, ShownModel,
                                  CActModuleMotionBase, EventPosition, CActModuleEffectHuman, EventBehavior,
                                  SignalHolderStatus>;
using SignalWeapon = CActDataTmpl<EventAction, CActModuleCollisionBase, CActModuleInputBase, ShownModel,
                                  CActModuleMotionBase, EventPosition, CActModuleEffectWeapon, EventBehavior,
                                  CActModuleStatusWeaponTmpl<CActFuncStatusWpnModel>>;

class WeaponSignalTest : public MotionEffectEventsTest {
 protected:
  // The holder at frame 10 of `node`, its weapon hung on holder node 4.
  void Wire(const EventNode* node) {
    holder_.status.owner = &holder_;
    holder_.status.index = 7;
    holder_.effect.status = &holder_.status;
    holder_.action.currentNode = &node->record;
    holder_.action.actionTime = 10.0f;
    holder_.action.frameStep = 1.0f;
    weapon_.status.owner = &weapon_;
    weapon_.status.index = 1400;
    weapon_.status.attribute = 4;
    weapon_.effect.status = &weapon_.status;
  }
  static MotionEffectEventSpec Signal(int16_t effect, int8_t kind, uint16_t start = 10, uint16_t end = 30) {
    MotionEffectEventSpec spec = Event(effect, start, end);
    spec.kind = kind;
    spec.node = 2;
    return spec;
  }
  int32_t UsedSlots() {
    int32_t used = 0;
    for (const ActorEffectSlot& slot : weapon_.effect.slots) used += slot.IsFree() ? 0 : 1;
    return used;
  }

  SignalHolder holder_;
  SignalWeapon weapon_;
};

}  // namespace

TEST_F(WeaponSignalTest, EventsOfTheWeaponsNodeOpenItsSlots) {
  MotionEffectEventSpec keyed = Signal(1500, 4);
  keyed.pairKeyA = 3;
  keyed.pairKeyB = 9;
  const EventNode node({Signal(1500, 4), Signal(1501, 5), Signal(200, 4), keyed, Signal(1502, 4, 12)});
  Wire(&node);
  for (int32_t i = 0; i < 5; ++i) holder_.effect.RecordSignalEvent(i);

  StepWeaponSignalEffects(&holder_, &weapon_);
  // 1500 and the keyed 1500 in slots; 1501 is another node's; 200 is a
  // one-shot at the weapon's node 2; 1502 is not due yet.
  ASSERT_EQ(effects_.requests.size(), 3u);
  EXPECT_EQ(effects_.requests[0].id, 1500);
  EXPECT_EQ(effects_.requests[0].bone, 2);
  EXPECT_EQ(effects_.requests[0].request.ownerKey, 1400);
  EXPECT_EQ(effects_.requests[0].request.side, 255);
  EXPECT_EQ(effects_.requests[1].id, 200);
  EXPECT_EQ(effects_.requests[1].bone, -1) << "a one-shot plays free";
  EXPECT_FLOAT_EQ(effects_.requests[1].request.placement.m[3][0], 20.0f) << "at the weapon's node 2";
  EXPECT_EQ(effects_.requests[2].id, 1500);
  EXPECT_EQ(UsedSlots(), 2);
  const ActorEffectSlot& slot = weapon_.effect.slots[0];
  EXPECT_EQ(slot.weaponType, holder_.status.weaponType);
  EXPECT_FLOAT_EQ(slot.remaining, 20.0f - 1.0f) << "end frame less the holder's frame, run down by the step";
  EXPECT_EQ(slot.started, 0) << "the slot step of the frame clears it";
  EXPECT_EQ(weapon_.effect.slots[1].pairKeyA, 3) << "the one-shot's slot was emptied, the next one reused it";
}

TEST_F(WeaponSignalTest, AnEndEventRefreshesTheSlotOfItsKeysAndALaterEventStillOpensOne) {
  MotionEffectEventSpec opening = Signal(1500, 4, 5, 40);
  opening.pairKeyA = 1;
  opening.pairKeyB = 2;
  MotionEffectEventSpec closing = Signal(1500, 4, 10, 15);
  closing.type = 1;
  closing.endKeyA = 1;
  closing.endKeyB = 2;
  const EventNode node({opening, closing, Signal(1600, 4)});
  Wire(&node);
  holder_.action.actionTime = 5.0f;
  holder_.effect.RecordSignalEvent(0);
  StepWeaponSignalEffects(&holder_, &weapon_);
  ASSERT_EQ(UsedSlots(), 1);
  EXPECT_FLOAT_EQ(weapon_.effect.slots[0].remaining, 35.0f - 1.0f) << "run down by the step";

  holder_.effect.ClearSignalEvents();
  holder_.action.actionTime = 10.0f;
  holder_.effect.RecordSignalEvent(1);
  holder_.effect.RecordSignalEvent(2);
  StepWeaponSignalEffects(&holder_, &weapon_);
  EXPECT_FLOAT_EQ(weapon_.effect.slots[0].remaining, 5.0f - 1.0f) << "the end event's remaining time";
  EXPECT_EQ(UsedSlots(), 2) << "the event after the end event opens its own slot";
  EXPECT_EQ(effects_.requests.back().id, 1600);
}

TEST_F(WeaponSignalTest, NothingWithoutTheHoldersModelOrAFreeSlot) {
  const EventNode node({Signal(1500, 4)});
  Wire(&node);
  holder_.effect.RecordSignalEvent(0);
  holder_.model.loaded = false;
  StepWeaponSignalEffects(&holder_, &weapon_);
  EXPECT_TRUE(effects_.requests.empty());

  holder_.model.loaded = true;
  for (ActorEffectSlot& slot : weapon_.effect.slots) slot.effect = &effects_.handles[31];
  effects_.handles[31] = (5u << 16) | 1700u;
  holder_.action.actionTime = 10.0f;
  StepWeaponSignalEffects(&holder_, &weapon_);
  EXPECT_TRUE(effects_.requests.empty()) << "a full weapon skips the effect";

  // A refused request leaves the slot empty.
  for (ActorEffectSlot& slot : weapon_.effect.slots) slot.Clear();
  effects_.failRequests = true;
  StepWeaponSignalEffects(&holder_, &weapon_);
  EXPECT_EQ(effects_.requests.size(), 1u);
  EXPECT_EQ(UsedSlots(), 0);

  // A weapon on a node above 109 plays nothing.
  effects_.failRequests = false;
  weapon_.status.attribute = 110;
  const EventNode high({Signal(1500, 110)});
  holder_.action.currentNode = &high.record;
  StepWeaponSignalEffects(&holder_, &weapon_);
  EXPECT_EQ(effects_.requests.size(), 1u);
}

// An attack's element turns the trails 13 and 23 into the element's pair:
// both played, or only the first where the pair has no second effect. The
// second element byte stands in for the first; a pick among several bits
// steps the shared seed, a single bit does not.
TEST_F(WeaponSignalTest, AnElementReplacesTheTrailEffectsByItsPair) {
  services_->elementEffectPair = [](int32_t type, int32_t* effect, int32_t* second) {
    if (*effect != 13 && *effect != 23) return;
    if (type == 0) *effect = 14, *second = 15;
    if (type == 4) *effect = 22, *second = -1;
    if (type == 5) *effect = 37, *second = 38;
  };
  const EventNode node({Signal(13, 4), Signal(23, 4), Signal(300, 4)});
  Wire(&node);
  struct Case {
    uint8_t first;
    uint8_t second;
    int32_t event;
    std::vector<int32_t> played;
    bool seedSteps;
  };
  const Case cases[] = {
      {0x00, 0x00, 0, {13}, false},      // no element: the trail itself
      {0x10, 0x00, 0, {22}, false},      // type 4: one effect, no second
      {0x10, 0x01, 1, {14, 15}, false},  // the second byte wins: type 0
      {0x21, 0x00, 2, {300}, true},      // other effects keep theirs; the pick still steps
      {0x30, 0x00, 0, {22}, true},       // types 4 and 5: the seed picks
  };
  for (const Case& c : cases) {
    effects_.requests.clear();
    for (ActorEffectSlot& slot : weapon_.effect.slots) slot.Clear();
    holder_.effect.ClearSignalEvents();
    holder_.effect.RecordSignalEvent(c.event);
    holder_.action.elementBytes[0] = c.first;
    holder_.action.elementBytes[1] = c.second;
    // From seed 0 the first draw is 12345 >> 16 = 0: type 4 of {4, 5}.
    SetRandomSeed(0);
    StepWeaponSignalEffects(&holder_, &weapon_);
    std::vector<int32_t> played;
    for (const Request& r : effects_.requests) played.push_back(r.id);
    EXPECT_EQ(played, c.played) << int{c.first} << " " << int{c.second};
    EXPECT_EQ(GetRandomSeed() != 0u, c.seedSteps) << int{c.first};
  }
  SetRandomSeed(0);  // the seed a fresh process starts from
}

}  // namespace effect_test
