// The damage collisions: the hostility test over side masks, object side
// codes, owners and the fight-everyone added state; the hit window, the
// target's state and both classes' CanHit with the command effect; the hit
// kind, the master's target choice and the small answers of the classes.

#include "game/actor/collision/act_collide_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_aad.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/status/act_module_status_clone_unit.h"
#include "game/actor/status/act_module_status_object.h"
#include "tests/game/actor/collision/damage_collision_fixture.h"
#include "tests/game/actor/action/action_fixture.h"
#include "tools/data_writers/attack_row_writer.h"

namespace {

// ------------------------------------------------------------ hostility

TEST_F(DamageCollisionTest, HostilityBySideMasksObjectCodesOwnersAndTheFightAllState) {
  // The arguments are the actor index, the side and, for the last unit, the kind. Two units share
  // side 0, so a table row can tell "own side" from "itself"; the fight-everyone unit is on side 0
  // as well, which makes its hits on other side-0 units depend on the state alone.
  DamageUnit* side0 = Unit(0, 0);
  DamageUnit* side1 = Unit(1, 1);
  DamageUnit* side2 = Unit(2, 2);
  DamageUnit* otherSide0 = Unit(3, 0);
  DamageUnit* fighter = Unit(4, 0);   // side 0 with the fight-everyone state
  DamageUnit* notUnit = Unit(5, 1, 50);  // a kind that is neither unit nor object
  ASSERT_TRUE(side0 && side1 && side2 && otherSide0 && fighter && notUnit);
  // The counter is written directly and no state object is created, so the hostility test has to
  // work from addedStateCount and must not need an entry in the list of added states.
  fighter->action.addedStateCount[kAddedStateFightsAll] = 1;
  // Objects by side code; -1 and 7 ask their owner.
  DamageShot* code0 = Shot(1252, 0, side0);
  // Shot takes the actor index, the side code, the owner and optionally the attack row. The owners
  // are picked to disagree with the codes: code 2 belongs to a side-1 unit yet fights as side 1
  // would, while code 3 belongs to a side-1 unit and still fights side 1. A fixed code that fell
  // back to its owner would fail the table.
  DamageShot* code1 = Shot(1253, 1, side0);
  DamageShot* code2 = Shot(1254, 2, side1);
  DamageShot* code3 = Shot(1255, 3, side1);
  DamageShot* ownedBy0 = Shot(1256, -1, side0);
  DamageShot* code7By1 = Shot(1257, 7, side1);
  DamageShot* ownerless = Shot(1258, -1, nullptr);
  DamageShot* ownedByFighter = Shot(1259, -1, fighter);
  DamageShot* code3ByFighter = Shot(1260, 3, fighter);
  // The second argument is a byte offset into the row: 0 is word A, 4 is word B. Without this bit
  // the ownerless shot on row 91 would have no mask to fight with.
  SetWord(91, 4, kDamageRowHitKind1);
  DamageShot* row91 = Shot(1261, -1, nullptr, 91);
  DamageShot* row91Plain = Shot(1262, -1, nullptr, 92);
  ASSERT_TRUE(code0 && code1 && code2 && code3 && ownedBy0 && code7By1 && ownerless && ownedByFighter &&
              code3ByFighter && row91 && row91Plain);
  // Row 92 receives the plain row's bytes, so the ownerless shot on it serves as the
  // counterexample to row 91: no owner, no special row, hence no enemies.
  std::memcpy(rows_[92], rows_[kPlainRow], sizeof rows_[92]);
  // A clone's shots fight for the clone's master; a clone without one
  // passes on nothing.
  auto* clone = static_cast<DamageClone*>(PlaceTestActor(manager_, 70, 10));
  auto* masterless = static_cast<DamageClone*>(PlaceTestActor(manager_, 86, 11));
  ASSERT_TRUE(clone && masterless);
  // The clone's master is the side-1 unit, so a shot that inherits through the clone ends up with
  // side 1's mask. It fights side 0 and spares side 1, which is how the table tells that the
  // lookup went one step past the direct owner.
  clone->status.master.Remember(side1);
  DamageShot* ownedByClone = Shot(1263, -1, clone);
  DamageShot* code7ByClone = Shot(1264, 7, clone);
  DamageShot* code3ByClone = Shot(1265, 3, clone);
  DamageShot* ownedByMasterless = Shot(1266, -1, masterless);
  ASSERT_TRUE(ownedByClone && code7ByClone && code3ByClone && ownedByMasterless);

  // The invert flag asks the question with the complement of the mask. Side 0's mask names side 1,
  // so its complement takes in side 0 and side 2: an ally and a side-2 unit become hostile while
  // the side-1 unit stops being so.
  struct Case {
    const char* name;
    CActDataBase* attacker;
    CActDataBase* target;
    bool invert;
    bool hostile;
  };
  const Case cases[] = {
      {"side 0 fights side 1", side0, side1, false, true},
      {"side 1 fights side 0", side1, side0, false, true},
      {"not its own side", side0, otherSide0, false, false},
      {"side 2 is named by no mask", side0, side2, false, false},
      {"a kind neither unit nor object is side 2", side1, notUnit, false, false},
      {"a side-2 unit fights nobody", side2, side0, false, false},
      {"a kind outside units and objects has no mask", notUnit, side0, false, false},
      {"inverted: its own side", side0, otherSide0, true, true},
      {"inverted: not the side it fights", side0, side1, true, false},
      {"inverted: the whole complement, side 2 too", side0, side2, true, true},
      {"code 0 fights nobody", code0, side1, false, false},
      {"code 1 fights side 0", code1, side0, false, true},
      {"code 1 fights side 1", code1, side1, false, true},
      {"code 1 is two sides, not side 2", code1, side2, false, false},
      {"code 2: side 0 does not fight side 0", code2, side0, false, true},
      {"code 2: side 0 fights side 1", code2, side1, false, false},
      {"code 3: side 0 fights side 1", code3, side1, false, true},
      {"code 3: not side 0, whoever the owner", code3, side0, false, false},
      {"code -1 takes its owner's mask", ownedBy0, side1, false, true},
      {"code -1 spares its owner's side", ownedBy0, otherSide0, false, false},
      {"code 7 takes its owner's mask", code7By1, side0, false, true},
      {"an ownerless object fights nobody", ownerless, side0, false, false},
      {"an object target is its owner's side", side1, ownedBy0, false, true},
      {"an ownerless object target is side 2", side1, ownerless, false, false},
      {"the fight-all state: its own side", fighter, otherSide0, false, true},
      {"the fight-all state: side 2", fighter, side2, false, true},
      {"the fight-all state: never itself", fighter, fighter, false, false},
      {"a fight-all owner's object: its owner's side", ownedByFighter, otherSide0, false, true},
      {"a fight-all owner's object spares its owner", ownedByFighter, fighter, false, false},
      {"a fixed code ignores the owner's state", code3ByFighter, otherSide0, false, false},
      {"row 91 with word B 0x100000 fights all", row91, side0, false, true},
      {"another row without an owner fights nobody", row91Plain, side0, false, false},
      {"a clone's shot takes its master's mask", ownedByClone, side0, false, true},
      {"a clone's shot spares its master's side", ownedByClone, side1, false, false},
      {"code 7 by a clone: its master's mask", code7ByClone, side0, false, true},
      {"a fixed code by a clone keeps the code", code3ByClone, side0, false, false},
      {"a masterless clone's shot fights nobody", ownedByMasterless, side0, false, false},
  };
  // The actors are shared by the whole table, which works because the table gives the same answers
  // in whatever order its rows run. A row that changed an actor would disturb the ones after it.
  for (const Case& c : cases) {
    EXPECT_EQ(IsTargetHostile(c.attacker, c.target, c.invert), c.hostile) << c.name;
  }
  // Bit n of the mask stands for side n. Code 2 gives 0x1, side 0 alone; code 1 gives 0x3, sides 0
  // and 1. Bit 2 is clear in both, so a side-2 target is refused unless the mask is inverted or
  // the fight-everyone rule applies.
  EXPECT_EQ(HostileSideMask(code2), 0x1u);
  EXPECT_EQ(HostileSideMask(code1), 0x3u);
  EXPECT_EQ(HostileSideMask(side2), 0u) << "no side record outside sides 0 and 1";
  // A null on either side gives false even with invert set, so inversion must not turn "no answer"
  // into "hostile".
  EXPECT_FALSE(IsTargetHostile(nullptr, side0, false));
  EXPECT_FALSE(IsTargetHostile(side0, nullptr, true));
  // The installed services answer the same test.
  EXPECT_TRUE(GetActorServices().isTargetHostile(side0, side1, false));
}

TEST_F(DamageCollisionTest, WithoutABattleNobodyIsHostile) {
  // The masks come from a service, not from a constant. With 0 for every side the same pair that
  // is hostile in the table above finds no enemy.
  services_->sideHostileMask = [](int32_t) -> uint32_t { return 0; };
  DamageUnit* side0 = Unit(0, 0);
  DamageUnit* side1 = Unit(1, 1);
  ASSERT_TRUE(side0 && side1);
  EXPECT_FALSE(IsTargetHostile(side0, side1, false));
}

// ----------------------------------------------------------- CanHit

TEST_F(DamageCollisionTest, NoMasterCanHitAndItsRefusals) {
  // The owner is on side 0 and the shots below use code -1, so they inherit its mask: a target on
  // side 1 is hostile and one on side 0 is not. Cases on side 1 therefore isolate the refusal they
  // set up.
  DamageUnit* owner = Unit(0, 0);
  ASSERT_NE(owner, nullptr);
  struct Case {
    const char* name;
    int32_t targetSide;
    int32_t targetKind;
    int32_t row;
    // A plain function pointer, so the lambdas in the table cannot capture anything. That is why
    // the fixture is passed in as an argument for the cases that change rows or node attributes.
    void (*prepare)(DamageShot* shot, DamageUnit* target, DamageCollisionTest* test);
    bool hits;
  };
  auto none = [](DamageShot*, DamageUnit*, DamageCollisionTest*) {};
  const Case cases[] = {
      {"a hostile target", 1, 5, kPlainRow, none, true},
      {"its own side", 0, 5, kPlainRow, none, false},
      {"a reflected shot hits its own side", 0, 5, kPlainRow,
       [](DamageShot* s, DamageUnit*, DamageCollisionTest*) { s->action.actionFlags |= kShotFlagReflected; }, true},
      {"a reflected shot spares the other side", 1, 5, kPlainRow,
       [](DamageShot* s, DamageUnit*, DamageCollisionTest*) { s->action.actionFlags |= kShotFlagReflected; }, false},
      {"Status 0x10 alone", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0x10, 0);
       }, true},
      {"Status 0x10 and 0x20", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         // 0x30 is 0x10 and 0x20 together. The case before shows that 0x10 alone does not refuse,
         // so a test for "some bit of 0x30" would be wrong here.
         t->status.SetFlags(0x30, 0);
       }, false},
      {"the hit limit reached", 1, 5, kPlainRow, [](DamageShot* s, DamageUnit*, DamageCollisionTest*) {
         // A count of 3 meets the limit kept in the row's byte 27. The window closes when the
         // count reaches the limit, not when it passes it.
         s->action.hitCount = 3;
       }, false},
      {"past the range", 1, 5, kPlainRow, [](DamageShot* s, DamageUnit*, DamageCollisionTest*) {
         s->action.travelled = 6000.0f;
       }, false},
      {"already in the hit set", 1, 5, kPlainRow, [](DamageShot* s, DamageUnit* t, DamageCollisionTest*) {
         // The hit set is keyed by actor index, which keeps one shot from hitting the same actor
         // twice. The next case marks index 149, an index no target of this table has, and the hit
         // still goes through.
         MarkCollideDamageHit(&s->action, t->status.index);
       }, false},
      {"another actor in the hit set", 1, 5, kPlainRow, [](DamageShot* s, DamageUnit*, DamageCollisionTest*) {
         MarkCollideDamageHit(&s->action, 149);
       }, true},
      {"Status 0x100000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0x100000, 0);
       }, false},
      {"Status 0x800000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0x800000, 0);
       }, false},
      {"second Status 0x40000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         // SetFlags takes the first Status word and then the second, so the same bit value means
         // different things by position. This refusal is lifted by the target being in state 31 or
         // of kind 43, as the two cases after it show.
         t->status.SetFlags(0, 0x40000);
       }, false},
      {"second Status 0x40000 in state 31", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0, 0x40000);
         t->action.trueStates.insert(31);
       }, true},
      {"second Status 0x40000 on kind 43", 1, 43, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0, 0x40000);
       }, true},
      {"node high 0x4000, an ordinary row", 1, 5, kPlainRow, [](DamageShot*, DamageUnit*, DamageCollisionTest* d) {
         // The node attributes live in the fixture, not in the target, so whatever a case writes
         // here stays until the loop resets it.
         d->attributes_.nodeFlagsHi = 0x4000;
       }, false},
      {"node high 0x4000, special row 105", 1, 5, 105, [](DamageShot*, DamageUnit*, DamageCollisionTest* d) {
         d->attributes_.nodeFlagsHi = 0x4000;
         // The row number alone does not get past this node flag; the hit kind bit in word B is
         // needed as well. The following case uses row 105 without the bit and is refused.
         d->SetWord(105, 4, kDamageRowHitKind1);
       }, true},
      {"node high 0x4000, row 105 without the kind bit", 1, 5, 105,
       [](DamageShot*, DamageUnit*, DamageCollisionTest* d) { d->attributes_.nodeFlagsHi = 0x4000; }, false},
      {"node low 0x20000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit*, DamageCollisionTest* d) {
         d->attributes_.nodeFlagsLo = 0x20000;
       }, false},
      {"node high 0x8 with row word A 0x10000", 1, 5, kPlainRow,
       [](DamageShot*, DamageUnit* t, DamageCollisionTest* d) {
         d->attributes_.nodeFlagsHi = 0x8;
         d->SetWord(kPlainRow, 0, kDamageRowAcceptedByNodeBit);
         // A kind 23 state refuses an ordinary hit, as a later case shows. Here it must make no
         // difference: once the row's bit answers node flag 0x8, CanHit accepts before it gets to
         // that check. Moving the added state check ahead of the node flag would break this case.
         t->action.addedStateCount[23] = 1;  // not looked at any more
       }, true},
      {"node high 0x8 without it", 1, 5, kPlainRow, [](DamageShot*, DamageUnit*, DamageCollisionTest* d) {
         d->attributes_.nodeFlagsHi = 0x8;
       }, false},
      {"state 30", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->action.trueStates.insert(30);
       }, false},
      {"a clash mark", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->action.actionFlags |= 0x40000000;
       }, false},
      {"node high 0x8000000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit*, DamageCollisionTest* d) {
         d->attributes_.nodeFlagsHi = 0x8000000;
       }, false},
      {"an added state of kind 23", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->action.addedStateCount[23] = 1;
       }, false},
      {"kind 2", 1, 2, kPlainRow, none, false},
      {"kind 15", 1, 15, kPlainRow, none, false},
      {"second Status 0x8000", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->status.SetFlags(0, 0x8000);
       }, false},
      {"an added state of kind 56", 1, 5, kPlainRow, [](DamageShot*, DamageUnit* t, DamageCollisionTest*) {
         t->action.addedStateCount[56] = 1;
       }, false},
  };
  // Each case on its own pair of fresh actors.
  int32_t next = 0;
  for (const Case& c : cases) {
    // Attributes and rows outlive a case, so both are put back first. Without this the node flag
    // of one case would refuse the hits of the next.
    attributes_ = MotNodeAttributes{};
    // The last row serves as the clean template and is not written by the cases. Restoring matters
    // most for row 105: one case sets its hit kind bit and the next expects it to be absent.
    std::memcpy(rows_[c.row], rows_[kDamageRows - 1], sizeof rows_[c.row]);
    // Index 0 belongs to the owner, so targets start at 1 and shots at 1252. With new indices for
    // each case, flags, states and hit sets left by one case cannot reach another.
    DamageUnit* target = Unit(1 + next, c.targetSide, c.targetKind);
    DamageShot* shot = Shot(1252 + next, -1, owner, c.row);
    ++next;
    ASSERT_TRUE(target && shot) << c.name;
    // The preparation runs before the collision object is built, so that anything the constructor
    // looks up already reflects the case.
    c.prepare(shot, target, this);
    CActCollideDamageNoMasterObj2Unit collision(shot, target);
    EXPECT_EQ(collision.CanHit(), c.hits) << c.name;
  }
}

TEST_F(DamageCollisionTest, HitLimitsBelowZeroNeverCloseAndZeroNeverOpens) {
  DamageUnit* owner = Unit(0, 0);
  ASSERT_NE(owner, nullptr);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  // The limit is a signed byte. Stored as 0xFF it must be read as -1, meaning no limit; read as
  // unsigned it would be 255 and a count of 100000 would close the window.
  rows_[kPlainRow][27] = static_cast<uint8_t>(-1);
  shot->action.hitCount = 100000;
  EXPECT_TRUE(HitWindowOpen(&shot->action));
  // The range is checked independently of the hit count, so a shot without a hit limit still stops
  // hitting once it has travelled too far.
  shot->action.travelled = 6000.0f;
  EXPECT_FALSE(HitWindowOpen(&shot->action)) << "the range still ends it";
  shot->action.travelled = 0.0f;
  shot->action.hitCount = 0;
  // With a limit of 0 a count of 0 has already reached it, so the shot cannot hit even once. Zero
  // must not be treated like the negative "no limit" value.
  rows_[kPlainRow][27] = 0;
  EXPECT_FALSE(HitWindowOpen(&shot->action));
  EXPECT_FALSE(HitWindowOpen(nullptr));
  // Detaching the row leaves no limit and no range to compare with; the window then counts as
  // shut.
  shot->action.BindParamRecord(nullptr, 0);
  EXPECT_FALSE(HitWindowOpen(&shot->action)) << "no row";
}

TEST_F(DamageCollisionTest, ATargetWithoutAMotionNodeActionOrAShotWithoutARowIsNeverHit) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(owner && target);
  // Both shots use code 1, which fights sides 0 and 1. The target shot counts as its owner's side
  // 0 and is therefore hostile, so the refusal comes from the missing motion node action and not
  // from the side test.
  DamageShot* other = Shot(1253, 1, owner);
  DamageShot* shot = Shot(1252, 1, owner);
  ASSERT_TRUE(other && shot);
  CActCollideDamageNoMasterObj2Unit onShot(shot, other);
  EXPECT_FALSE(onShot.CanHit()) << "a shot takes no reaction";
  // From here the same shot has no row. Its target is a hostile unit that would otherwise be hit,
  // and both collision classes must refuse it without reading row data.
  shot->action.BindParamRecord(nullptr, 0);
  CActCollideDamageNoMasterObj2Unit rowless(shot, target);
  EXPECT_FALSE(rowless.CanHit());
  CActCollideDamageObj2Unit rowlessOwned(shot, target);
  EXPECT_FALSE(rowlessOwned.CanHit());
}

TEST_F(DamageCollisionTest, Obj2UnitCanHitByAllyValueCommandAndSideRows) {
  // Words B, C and D of the row vary by case, and word A stays as the template has it. B and D are
  // written at byte offsets 4 and 80, while C is a 16-bit value with its own setter.
  struct Case {
    const char* name;
    int32_t targetSide;
    uint32_t wordB;
    uint16_t wordC;
    uint32_t wordD;
    // This class also looks at the shot's master, so the preparation receives it; the pending
    // request case sets a flag on the master and leaves shot and target alone.
    void (*prepare)(DamageShot* shot, DamageUnit* target, DamageUnit* master);
    bool hits;
  };
  auto none = [](DamageShot*, DamageUnit*, DamageUnit*) {};
  const Case cases[] = {
      {"a hostile target", 1, 0, 0, 0, none, true},
      {"its own side", 0, 0, 0, 0, none, false},
      {"its own side with row word D bit 27", 0, 0, 0, kDamageRowAnySide, none, true},
      {"a reflected shot hits its own side", 0, 0, 0, 0,
       [](DamageShot* s, DamageUnit*, DamageUnit*) { s->action.actionFlags |= kShotFlagReflected; }, true},
      {"state 15 with word B 0x10000", 1, kDamageRowRefusedByState15, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->action.trueStates.insert(15); }, false},
      {"state 15 without it", 1, 0, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->action.trueStates.insert(15); }, true},
      {"ally effect on an ally", 0, kDamageRowTargetsAllies, 0, 0, none, true},
      {"ally effect on a player", 0, kDamageRowTargetsAllies, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->status.SetFlags(0x1, 0); }, false},
      {"ally effect on an allied officer", 0, kDamageRowTargetsAllies, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->status.SetFlags(kStatusOfficer, 0); }, false},
      {"ally effect on a hostile officer", 1, kDamageRowTargetsAllies, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->status.SetFlags(kStatusOfficer, 0); }, true},
      {"ally effect in state 50", 0, kDamageRowTargetsAllies, 0, 0,
       [](DamageShot*, DamageUnit* t, DamageUnit*) { t->action.trueStates.insert(50); }, false},
      {"ally effect still needs the window", 0, kDamageRowTargetsAllies, 0, 0,
       [](DamageShot* s, DamageUnit*, DamageUnit*) { s->action.hitCount = 3; }, false},
      {"unconditional: its own side, hit before, window shut", 0, 0, kDamageRowUnconditional, 0,
       [](DamageShot* s, DamageUnit* t, DamageUnit*) {
         // Three separate grounds for refusal are set up at once: the target is an ally, it is
         // already in the hit set and the hit count has closed the window. The unconditional bit
         // has to be examined before all three.
         MarkCollideDamageHit(&s->action, t->status.index);
         s->action.hitCount = 3;
       }, true},
      {"value effect on an ally", 0, kDamageRowValueEffect, 0, 0, none, true},
      {"value effect on a hostile target", 1, kDamageRowValueEffect, 0, 0, none, false},
      {"slowing row on an ally", 0, 0, kDamageRowSlows, 0, none, true},
      {"slowing row on a hostile target", 1, 0, kDamageRowSlows, 0, none, false},
      {"command effect never hits", 0, kDamageRowCommandEffect, 0, 0, none, false},
      {"the master's request pending", 1, 0, 0, 0,
       [](DamageShot*, DamageUnit*, DamageUnit* m) { m->action.actionFlags |= kActRequestPending; }, false},
      {"Status 0x30", 1, 0, 0, 0, [](DamageShot*, DamageUnit* t, DamageUnit*) { t->status.SetFlags(0x30, 0); },
       false},
  };
  // Each case on its own master, target and shot.
  int32_t next = 0;
  for (const Case& c : cases) {
    // The three words go into one shared row, so the row is restored from the template before they
    // are written. Doing it the other way round would wipe the case's own bits.
    std::memcpy(rows_[kPlainRow], rows_[kDamageRows - 1], sizeof rows_[kPlainRow]);
    SetWord(kPlainRow, 4, c.wordB);
    SetWord3(kPlainRow, c.wordC);
    SetWord(kPlainRow, 80, c.wordD);
    // Master and target take neighbouring indices, 0 and 1 for the first case, 2 and 3 for the
    // second. The masters must be fresh too, because a request flag left on a shared one would
    // refuse later hits.
    DamageUnit* master = Unit(2 * next, 0);
    DamageUnit* target = Unit(2 * next + 1, c.targetSide);
    DamageShot* shot = Shot(1252 + next, -1, master);
    ++next;
    ASSERT_TRUE(master && target && shot) << c.name;
    c.prepare(shot, target, master);
    CActCollideDamageObj2Unit collision(shot, target);
    // Checks that the constructor resolved the shot's owner; without a master the request case
    // would have nothing to look at.
    EXPECT_EQ(collision.master, master) << c.name;
    EXPECT_EQ(collision.CanHit(), c.hits) << c.name;
  }
}

TEST_F(DamageCollisionTest, ACommandEffectHandsTheMastersCommandToAnAllyWhileTheWindowIsOpen) {
  DamageUnit* master = Unit(0, 0);
  DamageUnit* ally = Unit(1, 0);
  ASSERT_TRUE(master && ally);
  // The values of the command are chosen to be distinct, so that a mix-up shows: the yaw goes to
  // moveB, row byte 144 to intakeWord[2], byte 145 to intakeWord[3], and the master's handle to
  // markB.
  master->position.Rotation.y = 1.25f;
  SetWord(kPlainRow, 4, kDamageRowCommandEffect);
  rows_[kPlainRow][144] = 7;
  rows_[kPlainRow][145] = 9;
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  CActCollideDamageObj2Unit collision(shot, ally);
  // CanHit answers false and still does work: for a command effect row it writes the command into
  // the ally, raises the shot's hit count and marks the ally as hit. Calling it merely to ask a
  // question changes state for such a row.
  EXPECT_FALSE(collision.CanHit());
  EXPECT_EQ(ally->action.intakeWord[2], 7);
  EXPECT_EQ(ally->action.intakeWord[3], 9);
  EXPECT_FLOAT_EQ(ally->action.moveB, 1.25f);
  EXPECT_EQ(static_cast<uint32_t>(ally->action.markB), MakeActorHandle(master));
  // The flag sits in the upper half of the 64-bit actionFlags, bit 54. The constant must be
  // widened before the shift, since shifting a 32-bit value by 32 is undefined.
  EXPECT_NE(ally->action.actionFlags & (uint64_t{0x400000} << 32), 0u);
  EXPECT_EQ(shot->action.hitCount, 1u);
  EXPECT_TRUE(IsInHitSet(&shot->action, 1));

  // With the window shut nothing is handed over.
  DamageUnit* late = Unit(2, 0);
  ASSERT_NE(late, nullptr);
  // The hit count closes the window for a second ally that is not in the hit set yet, so the
  // window alone is what holds the command back. A markB of -1 means that no handle was written.
  shot->action.hitCount = 3;
  CActCollideDamageObj2Unit shut(shot, late);
  EXPECT_FALSE(shut.CanHit());
  EXPECT_EQ(late->action.markB, -1);
  EXPECT_EQ(late->action.actionFlags & (uint64_t{0x400000} << 32), 0u);
  // A hostile target is refused before any command.
  DamageUnit* enemy = Unit(3, 1);
  ASSERT_NE(enemy, nullptr);
  // Reopens the window, which leaves the side as the only difference from the ally that did
  // receive the command.
  shot->action.hitCount = 0;
  CActCollideDamageObj2Unit refused(shot, enemy);
  EXPECT_FALSE(refused.CanHit());
  EXPECT_EQ(enemy->action.markB, -1);
}

TEST_F(DamageCollisionTest, TheMasterIsTheOwnersOwnerForOwnersOfKinds67To86) {
  DamageUnit* officer = Unit(0, 0);
  // PlaceTestActor takes the kind before the index, so this clone is kind 70 at index 10. Its kind
  // lies in the range for which the master is looked up one step further.
  auto* held = static_cast<DamageClone*>(PlaceTestActor(manager_, 70, 10));
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(officer && held && target);
  held->status.master.Remember(officer);
  // The three possible sources lie in different directions from the target at the origin: the
  // clone ahead gives 0, the officer pi/2 and the shot -pi/2. The angle alone thus tells which
  // position was used.
  held->position.Position = {0.0f, 0.0f, 100.0f, 1.0f};
  officer->position.Position = {100.0f, 0.0f, 0.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, held);
  ASSERT_NE(shot, nullptr);
  shot->position.Position = {-100.0f, 0.0f, 0.0f, 1.0f};
  CActCollideDamageObj2Unit collision(shot, target);
  EXPECT_EQ(collision.master, officer);
  // The master and the position come from different actors. Rights and action data follow the
  // officer, while the angle is measured from the clone that holds the shot.
  EXPECT_EQ(collision.masterAction, &officer->action);
  EXPECT_EQ(collision.ownerPosition, &held->position) << "the direct owner's position";
  // The hit angle looks from the target to that position; without an
  // owner, to the shot.
  EXPECT_NEAR(collision.GetHitAngle(), 0.0f, 1e-6f);
  CActCollideDamageNoMasterObj2Unit plain(shot, target);
  EXPECT_NEAR(plain.GetHitAngle(), -hxgl::kPi / 2.0f, 1e-6f);
  // The target now stands beyond the clone, so dx is 0 and dz is -100. atan2(0, -100) is pi, which
  // fits the convention that angles lie in (-pi, pi].
  target->position.Position = {0.0f, 0.0f, 200.0f, 1.0f};
  EXPECT_NEAR(collision.GetHitAngle(), hxgl::kPi, 1e-6f) << "straight behind is pi, not -pi";

  // A clone without a master leaves the shot masterless.
  held->status.master.Forget();
  // When the further lookup finds nobody, the clone does not step in as master. The position is
  // still the clone's, so code that uses ownerPosition cannot conclude from it that master is set.
  CActCollideDamageObj2Unit cloneless(shot, target);
  EXPECT_EQ(cloneless.master, nullptr);
  EXPECT_EQ(cloneless.ownerPosition, &held->position);

  DamageShot* orphan = Shot(1253, -1, nullptr);
  ASSERT_NE(orphan, nullptr);
  CActCollideDamageObj2Unit masterless(orphan, target);
  EXPECT_EQ(masterless.master, nullptr);
  EXPECT_EQ(masterless.ownerPosition, nullptr);
}

// ------------------------------------------------------ blow direction

TEST_F(DamageCollisionTest, NoMasterBlowsAwayTowardsOrAlongTheShotThenTurnsByTheOffset) {
  DamageUnit* target = Unit(1, 1);
  ASSERT_NE(target, nullptr);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  target->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  shot->position.Position = {100.0f, 0.0f, 100.0f, 1.0f};
  // The vertical part of 5 must be ignored. Flattened, the velocity is (0, -10) in x and z, and
  // its angle is pi.
  shot->position.velocity = {0.0f, 5.0f, -10.0f, 0.0f};
  CActCollideDamageNoMasterObj2Unit collision(shot, target);
  // GetBlowDirection reads the stored hitAngle and does not work it out itself. A fresh collision
  // holds two pi there, so the angle has to be filled in before the call.
  collision.hitAngle = collision.GetHitAngle();
  EXPECT_NEAR(collision.hitAngle, hxgl::kPi / 4.0f, 1e-6f);
  // The shot stands at pi/4 from the target. Away from it is pi/4 + pi, which wraps to -3pi/4; an
  // offset of 90 degrees turns that to -pi/4. In the second case both direction bits are set, and
  // word A's 0x20 wins over word B's 0x200.
  struct Case {
    const char* name;
    uint32_t wordA;
    uint32_t wordB;
    int16_t offset;
    float direction;
  };
  const Case cases[] = {
      {"back, away from the shot", 0, 0, 0, -3.0f * hxgl::kPi / 4.0f},
      {"word A 0x20: towards the shot", 0x20, 0x200, 0, hxgl::kPi / 4.0f},
      {"word B 0x200: along its velocity, flat", 0, 0x200, 0, hxgl::kPi},
      {"an offset of 90 degrees", 0, 0, 90, -hxgl::kPi / 4.0f},
      {"an offset past pi wraps", 0x20, 0, 180, -3.0f * hxgl::kPi / 4.0f},
  };
  // One collision serves all cases while the row changes underneath it, so the row's words have to
  // be read at the time of the call and not copied when the object is built.
  for (const Case& c : cases) {
    SetWord(kPlainRow, 0, c.wordA);
    SetWord(kPlainRow, 4, c.wordB);
    SetAngleOffset(kPlainRow, c.offset);
    EXPECT_NEAR(collision.GetBlowDirection(), c.direction, 1e-5f) << c.name;
  }
  // Offsets of many turns still give a direction in (-pi, pi]: back
  // (-135 degrees) turned by the offset's remainder of a whole turn. At
  // hundreds of radians a float keeps about 1e-4 of them.
  struct Turn {
    int16_t offset;
    float degrees;
  };
  // Worked example: -135 + 540 is 405, which leaves 45. For 32767, 91 whole turns make 32760 and
  // leave 7, so -135 + 7 is -128. The two last entries are the ends of the int16 range, where
  // subtracting a single turn would be far from enough.
  const Turn turns[] = {{540, 45.0f}, {-720, -135.0f}, {-585, 0.0f}, {-405, 180.0f}, {32767, -128.0f}, {-32768, -143.0f}};
  SetWord(kPlainRow, 0, 0);
  SetWord(kPlainRow, 4, 0);
  for (const Turn& t : turns) {
    SetAngleOffset(kPlainRow, t.offset);
    const float direction = collision.GetBlowDirection();
    EXPECT_GT(direction, -hxgl::kPi) << t.offset;
    EXPECT_LE(direction, hxgl::kPi + 1e-6f) << t.offset;
    // The difference is wrapped before comparing. For -405 the expected direction is 180 degrees,
    // and a rounding error could put the result just above -180; the raw difference would then be
    // almost a whole turn although the directions agree.
    EXPECT_NEAR(std::fabs(WrapAngleOnce(direction - t.degrees * hxgl::kDegToRad)), 0.0f, 1e-3f) << t.offset;
  }
}

TEST_F(DamageCollisionTest, Obj2UnitBlowsByTheOwnersFacing) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(owner && target);
  // Owner at the origin and shot 100 ahead of it are fixed; the cases move the target and turn the
  // owner. At yaw 0 the owner faces +z, so "500 ahead" is the point (0, 500) in x and z.
  owner->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  shot->position.Position = {0.0f, 0.0f, 100.0f, 1.0f};
  // For the second case, the hit angle -0.2 gives a back direction of 2.9416. The short turn from
  // there to the yaw of -3.0 is 0.3416, and 1.2 times that is 0.4099. The sum of 3.3515 wraps to
  // about -2.9317. Without taking the short way the turn would be -5.9416 and the result quite
  // different.
  struct Case {
    const char* name;
    uint32_t wordA;
    float ownerYaw;
    hxgl::S_VECTOR4 target;
    // A fixed angle is given where the geometry would not produce the wrap the case is about; NaN
    // can serve as the marker since it is not a possible angle.
    float hitAngle;  // NAN: from GetHitAngle
    float direction;
  };
  // With 0x40 the target at (100, 200) is pushed towards (0, 500), which is atan2(-100, 300). Once
  // it stands past 500 there is no point ahead to aim for, and it is pushed sideways towards the
  // owner's line of sight: right goes left, left goes right.
  const float nan = std::nanf("");
  const Case cases[] = {
      {"0x8: 1.2 times the turn to the owner's yaw", 0x8, 0.5f, {0, 0, 200, 1}, nan, 0.6f},
      {"0x8: the short way round", 0x8, -3.0f, {0, 0, 200, 1}, -0.2f, -2.9316854f},
      {"0x40: towards 500 ahead", 0x40, 0.0f, {100, 0, 200, 1}, nan, std::atan2(-100.0f, 300.0f)},
      {"0x40: more than 500 ahead, to the right", 0x40, 0.0f, {100, 0, 800, 1}, nan, -hxgl::kHalfPi},
      {"0x40: more than 500 ahead, to the left", 0x40, 0.0f, {-100, 0, 800, 1}, nan, hxgl::kHalfPi},
      {"0x10: towards 300 ahead", 0x10, 0.0f, {100, 0, 200, 1}, nan, -hxgl::kPi / 4.0f},
      {"0x20: towards the shot itself", 0x20, 0.0f, {100, 0, 100, 1}, nan, -hxgl::kHalfPi},
      {"none: back, away from the owner", 0, 0.0f, {0, 0, 200, 1}, nan, 0.0f},
  };
  for (const Case& c : cases) {
    SetWord(kPlainRow, 0, c.wordA);
    owner->position.Rotation.y = c.ownerYaw;
    target->position.Position = c.target;
    CActCollideDamageObj2Unit collision(shot, target);
    // NaN compares unequal to everything including itself, so the marker has to be recognised with
    // isnan.
    collision.hitAngle = std::isnan(c.hitAngle) ? collision.GetHitAngle() : c.hitAngle;
    EXPECT_NEAR(collision.GetBlowDirection(), c.direction, 1e-5f) << c.name;
  }
}

// ----------------------------------------------------- small answers

TEST_F(DamageCollisionTest, HitKindAndWhetherAHitChoosesTheMastersTarget) {
  DamageUnit* owner = Unit(0, 0);
  ASSERT_NE(owner, nullptr);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  struct Case {
    const char* name;
    uint32_t wordA;
    uint32_t wordB;
    uint8_t shape;
    int32_t kind;
    bool selects;
  };
  const Case cases[] = {
      {"kind 0", 0, 0, 0, 0, false},
      {"kind 0 with shape 3", 0, 0, 3, 0, false},
      {"kind 1", 0, kDamageRowHitKind1, 0, 1, true},
      {"kind 1, word A 0x200", kDamageRowKeepsMasterTarget, kDamageRowHitKind1, 0, 1, false},
  };
  for (const Case& c : cases) {
    // Byte 88 is set along with the words to show that it has no influence: kind 0 stays 0 with
    // shape 3. The kind comes from word B's bit, and word A's 0x200 takes away the target choice
    // without changing the kind.
    SetWord(kPlainRow, 0, c.wordA);
    SetWord(kPlainRow, 4, c.wordB);
    rows_[kPlainRow][88] = c.shape;
    EXPECT_EQ(GetHitKind(&shot->action), c.kind) << c.name;
    EXPECT_EQ(HitSelectsTarget(&shot->action), c.selects) << c.name;
  }
  // Without action data the kind is 0, the same answer as for a row without the bit, so callers
  // cannot tell the two apart.
  EXPECT_EQ(GetHitKind(nullptr), 0);
  EXPECT_FALSE(HitSelectsTarget(nullptr));
}

TEST_F(DamageCollisionTest, APreferredTargetIsFarAwayAnOfficerOrMoreAhead) {
  DamageUnit* master = Unit(0, 0);
  DamageUnit* current = Unit(1, 1);
  DamageUnit* candidate = Unit(2, 1);
  ASSERT_TRUE(master && current && candidate);
  master->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
  master->position.Rotation.y = 0.0f;  // facing +z
  auto place = [](DamageUnit* unit, float x, float z) { unit->position.Position = {x, 0.0f, z, 1.0f}; };

  // The limit is inclusive: 1500 asks for a new target and 1499 does not. This rule is settled
  // before the candidate matters, which is why a null candidate may still give true.
  place(current, 0.0f, 1500.0f);
  EXPECT_TRUE(PreferNewTarget(current, master, nullptr)) << "1,500 away: even without a candidate";
  place(current, 0.0f, 1499.0f);
  EXPECT_FALSE(PreferNewTarget(current, master, nullptr));
  // Both units are now 1000 away, inside the limit, so the distance rule has no say and the facing
  // decides: 90 degrees off against straight ahead.
  place(current, 1000.0f, 0.0f);  // 90 degrees off
  place(candidate, 0.0f, 1000.0f);
  EXPECT_TRUE(PreferNewTarget(current, master, candidate)) << "the candidate is ahead";
  EXPECT_FALSE(PreferNewTarget(candidate, master, current));
  // Rank goes before facing. The current target is still worse placed, but as an officer it is
  // kept; when the candidate becomes an officer too, the ranks cancel out and the facing decides
  // again.
  current->status.SetFlags(kStatusOfficer, 0);
  EXPECT_FALSE(PreferNewTarget(current, master, candidate)) << "the officer stays";
  candidate->status.SetFlags(kStatusOfficer, 0);
  EXPECT_TRUE(PreferNewTarget(current, master, candidate)) << "both officers: by the facing";
  EXPECT_FALSE(PreferNewTarget(nullptr, master, candidate));
}

TEST_F(DamageCollisionTest, GuardBreaksReactionCodesAndForcedReactions) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(owner && target);
  DamageShot* shot = Shot(1252, -1, owner);
  ASSERT_NE(shot, nullptr);
  // Static, because the service is replaced by a lambda without captures, which can still reach a
  // static local. It keeps its value between runs of the test in one process, so it is set again
  // before it is relied on.
  static int32_t skill38 = 0;
  services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) -> int32_t {
    return slot == 0 && skill == 38 ? skill38 : 0;
  };
  CActCollideDamageNoMasterObj2Unit collision(shot, target);
  collision.hitLevel = 2;
  EXPECT_FALSE(collision.BreaksGuard()) << "no guard-breaking bit";
  SetWord(kPlainRow, 0, 0x8000);
  EXPECT_TRUE(collision.BreaksGuard()) << "a computer target";
  // Level 3 withstands the guard break even for a computer target. The level is set back to 1
  // afterwards so that the player cases depend on skill 38 alone.
  collision.hitLevel = 3;
  EXPECT_FALSE(collision.BreaksGuard()) << "hit level 3";
  collision.hitLevel = 1;
  // Status 0x1 makes the target player 1, for whom the skill is asked in slot 0. The replaced
  // service answers 0 for other slots, so a wrong slot would look like a missing skill.
  target->status.SetFlags(0x1, 0);
  skill38 = 0;
  EXPECT_TRUE(collision.BreaksGuard()) << "a player without skill 38";
  skill38 = 4;
  EXPECT_FALSE(collision.BreaksGuard()) << "a player with skill 38";

  // Code 7 needs result 0 and a row without word C 0x8; -1 stands for no reaction code. The result
  // is put back to 0 before the row changes, so that the last -1 can only come from the row.
  collision.result = 0;
  EXPECT_EQ(collision.ChooseReactionCode(), 7);
  collision.result = 2;
  EXPECT_EQ(collision.ChooseReactionCode(), -1);
  collision.result = 0;
  SetWord3(kPlainRow, 0x8);
  EXPECT_EQ(collision.ChooseReactionCode(), -1) << "row word C 0x8";

  EXPECT_FALSE(collision.IsForcedReaction());
  collision.hitType = 1;
  EXPECT_TRUE(collision.IsForcedReaction());
  // Two separate bits are set, so clearing a single known flag would not be enough to pass.
  collision.effectFlags = 0x82;
  collision.ClearEffectFlags();
  EXPECT_EQ(collision.effectFlags, 0);
}

TEST_F(DamageCollisionTest, FrontalGuardingAndAutoGuardHits) {
  DamageUnit* target = Unit(1, 1);
  ASSERT_NE(target, nullptr);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  static int32_t skill1 = 0;
  // The skill is answered for slot 1 only, matching the Status 0x2 that marks the target as player
  // 2 in the cases below.
  services_->playerWeaponSkillLevel = [](int32_t slot, int32_t skill) -> int32_t {
    return slot == 1 && skill == 1 ? skill1 : 0;
  };
  struct Case {
    const char* name;
    float relativeAngle;
    bool player2;
    int32_t skill;
    std::set<int32_t> states;
    int32_t type;
    uint32_t wordA;
    int32_t autoGuard;
    bool frontal, guarding, autoGuarded;
  };
  // The front is a half circle including its edge: pi/2 counts, 2.0 radians does not. Skill 1
  // makes a player's hit from behind count as frontal, and both kinds of guarding build on that
  // answer, so without the skill the same guard and auto guard fail together. The unguardable bit
  // 0x80 stops guarding but leaves the hit frontal.
  const Case cases[] = {
      {"ahead, not guarding", 0.0f, false, 0, {}, -1, 0, 0, true, false, false},
      {"at pi/2, guarding", hxgl::kHalfPi, false, 0, {4}, -1, 0, 0, true, true, false},
      {"behind, guarding", 2.0f, false, 0, {4}, -1, 0, 0, false, false, false},
      {"behind, a player with skill 1", -2.0f, true, 3, {49}, -1, 0, 1, true, true, true},
      {"behind, a player without it", -2.0f, true, 0, {49}, -1, 0, 1, false, false, false},
      {"type 179 in state 31", 0.0f, false, 0, {4, 31}, 179, 0, 0, true, false, false},
      {"type 179 otherwise", 0.0f, false, 0, {4}, 179, 0, 0, true, true, false},
      {"an unguardable row", 0.0f, false, 0, {4}, -1, 0x80, 0, true, false, false},
      {"an auto guard ahead", 0.5f, false, 0, {}, -1, 0, 1, true, false, true},
  };
  for (const Case& c : cases) {
    // One target is used throughout, so both player bits are cleared first; otherwise the player
    // cases would turn the later computer cases into player ones.
    target->status.ClearFlags(0x3, 0);
    if (c.player2) target->status.SetFlags(0x2, 0);
    skill1 = c.skill;
    target->action.trueStates = c.states;
    target->status.charaTypeId = c.type;
    target->action.addedStateCount[27] = static_cast<uint8_t>(c.autoGuard);
    SetWord(kPlainRow, 0, c.wordA);
    CActCollideDamageNoMasterObj2Unit collision(shot, target);
    // The angle is set by hand because Resolve is not run here. The fresh value of two pi would
    // count as a hit from behind.
    collision.relativeAngle = c.relativeAngle;
    EXPECT_EQ(collision.IsFrontalHit(), c.frontal) << c.name;
    EXPECT_EQ(collision.IsGuardingHit(), c.guarding) << c.name;
    EXPECT_EQ(collision.IsAutoGuardHit(), c.autoGuarded) << c.name;
  }
}

TEST_F(DamageCollisionTest, TargetQueriesOfTheHitComputation) {
  DamageUnit* target = Unit(1, 1);
  ASSERT_NE(target, nullptr);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  // The two bits are opposite conditions on state 2: word A 0x4 demands a downed target and word B
  // 0x8000 refuses one. With both set, a downed target passes the first and fails the second, so
  // both have to be checked.
  struct QueryCase {
    uint32_t wordA, wordB;
    bool downed, matches;
  } const queries[] = {
      {0, 0, false, true},         {0, 0, true, true},           {0x4, 0, false, false},
      {0x4, 0, true, true},        {0, 0x8000, true, false},     {0, 0x8000, false, true},
      {0x4, 0x8000, true, false},
  };
  for (const QueryCase& q : queries) {
    SetWord(kPlainRow, 0, q.wordA);
    SetWord(kPlainRow, 4, q.wordB);
    target->action.trueStates = q.downed ? std::set<int32_t>{2} : std::set<int32_t>{};
    EXPECT_EQ(AttackMatchesTargetQuery2(&shot->action, &target->action), q.matches) << q.wordA << " " << q.wordB;
  }

  // Kind 31 is accepted and kind 32 refused, and a unit of kind 5 is refused in each of the states
  // 29, 16, 1 and 0. The kind is overwritten on the same unit, without building a new actor.
  struct ComboCase {
    int32_t kind;
    std::set<int32_t> states;
    bool accepts;
  } const combos[] = {{0, {}, true}, {31, {5}, true}, {32, {}, false}, {5, {29}, false}, {5, {16}, false},
                      {5, {1}, false}, {5, {0}, false}};
  for (const ComboCase& c : combos) {
    target->status.kind = c.kind;
    target->action.trueStates = c.states;
    EXPECT_EQ(TargetAcceptsCombo(&target->action), c.accepts) << c.kind;
  }

  // Kinds 8, 9 and 10 give codes 1, 5 and 6; kinds 7 and 11 give none. With 8 and 9 present
  // together the answer is 5, so the lookup must not stop at the lower kind.
  struct CodeCase {
    std::vector<int32_t> kinds;
    int32_t code;
  } const codes[] = {{{}, 0}, {{7}, 0}, {{8}, 1}, {{9}, 5}, {{10}, 6}, {{8, 9}, 5}, {{7, 10}, 6}, {{11}, 0}};
  for (const CodeCase& c : codes) {
    for (int32_t k = 7; k <= 11; ++k) target->action.addedStateCount[k] = 0;
    for (int32_t k : c.kinds) target->action.addedStateCount[k] = 1;
    EXPECT_EQ(GetAddedStateCode(&target->action), c.code);
  }
  EXPECT_EQ(GetAddedStateCode(nullptr), 0);
}

TEST_F(DamageCollisionTest, AHitWithoutReactionEndsTheKind8StateAndStopsController4) {
  DamageUnit* target = Unit(1, 1);
  ASSERT_NE(target, nullptr);
  DamageShot* shot = Shot(1252, 1, nullptr);
  ASSERT_NE(shot, nullptr);
  CFRateController* controller = target->action.RateController(4);
  ASSERT_NE(controller, nullptr);
  controller->Start(30.0f, 0.5f, nullptr);
  // Counted before the state is taken from the pool. Equality at the end then means that the block
  // was given back, where a count taken after creation would have to rise by one.
  const int32_t freeBefore = FreeAddStateBlocks();
  CActAddStateBase* state = CreateAddedState(8, manager_);
  ASSERT_NE(state, nullptr);
  state->InitTimedPlain(8, 60.0f);
  CountAddStateKind(&target->action, state);
  // Guards the checks below: if the state had not been counted, finding the counter at 0
  // afterwards would prove nothing.
  ASSERT_GT(target->action.addedStateCount[8], 0);
  CActCollideDamageNoMasterObj2Unit collision(shot, target);
  // One call does all of this: it stops controller 4, removes the kind 8 state from counter and
  // list, returns its block and sets 0x80 in flagWord.
  collision.FinishWithoutReaction();
  EXPECT_FALSE(controller->IsActive());
  EXPECT_EQ(target->action.addedStateCount[8], 0);
  EXPECT_EQ(target->action.actionRequest.addedStates, nullptr);
  EXPECT_NE(target->action.flagWord & 0x80, 0);
  EXPECT_EQ(FreeAddStateBlocks(), freeBefore) << "the state went back to the pool";
  // Without the state only the controller stops.
  target->action.flagWord = 0;
  controller->Start(30.0f, 0.5f, nullptr);
  collision.FinishWithoutReaction();
  EXPECT_FALSE(controller->IsActive());
  EXPECT_EQ(target->action.flagWord, 0);
}

TEST_F(DamageCollisionTest, HitStopSlowDownAndStun) {
  DamageUnit* master = Unit(0, 0);
  DamageUnit* target = Unit(1, 1);
  ASSERT_TRUE(master && target);
  DamageShot* shot = Shot(1252, -1, master);
  ASSERT_NE(shot, nullptr);
  // The rows are plain bytes, so 16-bit values are copied in with memcpy rather than written
  // through a cast pointer, which would break the aliasing rules and might be misaligned.
  auto set16 = [&](int32_t at, uint16_t v) { std::memcpy(rows_[kPlainRow] + at, &v, sizeof v); };
  constexpr uint64_t kSlowed = uint64_t{0x10} << 32;
  constexpr uint64_t kSlowedDowned = uint64_t{0x20} << 32;
  CFRateController* slow = target->action.RateController(2);
  CFRateController* stun = target->action.RateController(6);
  ASSERT_TRUE(slow && stun);

  // Slow-down by the target's state 3 and the row's two percentages.
  set16(64, 40);                 // slow-down length
  rows_[kPlainRow][29] = 50;     // percent
  rows_[kPlainRow][70] = 20;     // percent in state 3
  set16(66, 0xFFFF);             // no hit-stop
  set16(124, 0xFFFF);            // no stun
  CActCollideDamageObj2Unit collision(shot, target);
  collision.hitType = 0;
  collision.ApplyAttackerHitStop();
  EXPECT_FLOAT_EQ(slow->remaining, 40.0f);
  EXPECT_FLOAT_EQ(slow->rate, 0.5f);
  // Masking with both bits and comparing with one checks that the other is clear. The second call
  // below must therefore drop the first flag when it sets the one for state 3.
  EXPECT_EQ(target->action.actionFlags & (kSlowed | kSlowedDowned), kSlowed);
  target->action.trueStates = {3};
  collision.ApplyAttackerHitStop();
  EXPECT_FLOAT_EQ(slow->rate, 0.2f);
  EXPECT_EQ(target->action.actionFlags & (kSlowed | kSlowedDowned), kSlowedDowned);
  // A player target with row word A 0x1000 is not slowed; a guarded hit
  // changes nothing at all.
  slow->Stop();
  target->status.SetFlags(0x1, 0);
  SetWord(kPlainRow, 0, 0x1000);
  collision.ApplyAttackerHitStop();
  EXPECT_FALSE(slow->IsActive());
  // The player flag is removed although row word A 0x1000 stays. The target would now be slowed
  // again, so the refusal that follows rests on hit type 2 alone.
  target->status.ClearFlags(0x1, 0);
  collision.hitType = 2;
  collision.ApplyAttackerHitStop();
  EXPECT_FALSE(slow->IsActive());
  collision.hitType = 1;

  // Hit-stop: mode 2 sets both, mode 0 the target only, while the master's
  // node time is within the duration.
  struct StopCase {
    int8_t mode;
    float masterTime;
    float master2, master1, target0;
  } const stops[] = {
      {2, 4.0f, 6.0f, 3.0f, 3.0f},
      {1, 10.0f, 0.0f, 3.0f, -1.0f},
      {0, 4.0f, -1.0f, -1.0f, 3.0f},
      {2, 10.5f, -1.0f, -1.0f, -1.0f},
      {3, 4.0f, -1.0f, -1.0f, -1.0f},
  };
  set16(66, 10);  // duration
  set16(68, 3);   // hold
  for (const StopCase& c : stops) {
    rows_[kPlainRow][62] = static_cast<uint8_t>(c.mode);
    master->action.actionTime = c.masterTime;
    // -1 marks a timer as untouched. It has to be written again for each case, because 0 is a
    // value the call can really store.
    for (float& t : master->action.nodeTimers) t = -1.0f;
    for (float& t : target->action.nodeTimers) t = -1.0f;
    collision.ApplyAttackerHitStop();
    // The mode is an int8_t, which a stream would print as a character; the int makes it readable
    // in the message.
    EXPECT_FLOAT_EQ(master->action.nodeTimers[2], c.master2) << int{c.mode} << " " << c.masterTime;
    EXPECT_FLOAT_EQ(master->action.nodeTimers[1], c.master1) << int{c.mode} << " " << c.masterTime;
    EXPECT_FLOAT_EQ(target->action.nodeTimers[0], c.target0) << int{c.mode} << " " << c.masterTime;
  }

  // Stun: length and value start controller 6 at value / 36; none stops it.
  set16(124, 90);
  // The value is a signed byte: -18 / 36 is -0.5, so a negative rate must survive the reading.
  rows_[kPlainRow][113] = static_cast<uint8_t>(-18);
  collision.ApplyAttackerHitStop();
  EXPECT_FLOAT_EQ(stun->remaining, 90.0f);
  EXPECT_FLOAT_EQ(stun->rate, -0.5f);
  // The controller is still running from the call before, and the length of 90 is unchanged. A
  // value of 0 therefore has to stop it actively, not merely skip the start.
  rows_[kPlainRow][113] = 0;
  collision.ApplyAttackerHitStop();
  EXPECT_FALSE(stun->IsActive());
}

TEST_F(DamageCollisionTest, AnObjectsLinkedSideIsItsOwnersPlayerSlot) {
  DamageUnit* player1 = Unit(0, 0);
  DamageUnit* player2 = Unit(1, 1);
  DamageUnit* computer = Unit(2, 0);
  ASSERT_TRUE(player1 && player2 && computer);
  // Status 0x1 marks player 1 and 0x2 player 2, which come back as slots 0 and 1. An owner with
  // neither bit and a missing owner both give -1.
  player1->status.SetFlags(0x1, 0);
  player2->status.SetFlags(0x2, 0);
  struct Case {
    CActDataBase* owner;
    int32_t expected;
  } const cases[] = {{player1, 0}, {player2, 1}, {computer, -1}, {nullptr, -1}};
  int32_t index = 1252;
  for (const Case& c : cases) {
    DamageShot* shot = Shot(index++, -1, c.owner);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(GetLinkedActorSide(&shot->status), c.expected) << index;
  }
  // An owner that left play links no side.
  DamageShot* orphan = Shot(index, -1, player1);
  ASSERT_NE(orphan, nullptr);
  // Flipping one bit makes the remembered handle differ from the owner's current one, while the
  // pointer in the link stays as it was. The lookup has to compare the handle and may not rely on
  // the pointer being set.
  orphan->status.ownerLink.link.handle ^= 0x1000000u;
  EXPECT_EQ(GetLinkedActorSide(&orphan->status), -1);
  EXPECT_EQ(GetLinkedActorSide(nullptr), -1);
}

TEST_F(DamageCollisionTest, DamagePairsAreSettledPlayerBucketsFirstInQueueOrder) {
  DamageUnit* player1 = Unit(0, 0);
  DamageUnit* player2 = Unit(1, 1);
  DamageUnit* computer = Unit(2, 0);
  DamageUnit* plain = Unit(3, 1);
  DamageUnit* officer = Unit(4, 1);
  DamageUnit* plain2 = Unit(5, 0);
  ASSERT_TRUE(player1 && player2 && computer && plain && officer && plain2);
  player1->status.SetFlags(0x1, 0);
  player2->status.SetFlags(0x2, 0);
  officer->status.SetFlags(kStatusOfficer, 0);
  DamageShot* byComputer = Shot(1252, -1, computer);
  DamageShot* byPlayer2 = Shot(1253, -1, player2);
  DamageShot* byPlayer1 = Shot(1254, -1, player1);
  DamageShot* ownerless = Shot(1255, -1, nullptr);
  ASSERT_TRUE(byComputer && byPlayer2 && byPlayer1 && ownerless);
  DamageRecord& record = manager_->contacts.damage;
  // The record belongs to the manager, so it is emptied before pairs are queued; left-over pairs
  // would shift the positions that the expected order names.
  ResetDamageRecord(&record);
  // The result lists positions in this array. Player 1's pairs come first: 2, 3 and 6. For player
  // 2 the officer pair 4 overtakes pair 1, though it was queued later. The computer's pair 0 and
  // the ownerless pair 5 come last, in queue order. Pair 6 has a target on the shooter's own side,
  // so ordering does not ask about hostility.
  const int32_t pairs[][2] = {{1252, 3}, {1253, 3}, {1254, 4}, {1254, 3}, {1253, 4}, {1255, 3}, {1254, 5}};
  for (const auto& pair : pairs) QueueDamagePair(&record, pair[0], pair[1]);
  ASSERT_EQ(record.pairCount, 7);
  int16_t order[kDamagePairCapacity] = {};
  ASSERT_EQ(OrderDamagePairs(&record, order, kDamagePairCapacity), 7);
  EXPECT_EQ(std::vector<int16_t>(order, order + 7), (std::vector<int16_t>{2, 3, 6, 4, 1, 0, 5}));
  // A smaller room cuts the list short and the return value is the number written, not the number
  // queued.
  EXPECT_EQ(OrderDamagePairs(&record, order, 3), 3) << "no more than the room given";
  EXPECT_EQ(OrderDamagePairs(nullptr, order, 3), 0);
  // Without a target there is no rank to sort by, so even a player's shot falls into the last
  // bucket.
  EXPECT_EQ(DamagePairBucket(byPlayer1, nullptr), 4);

  // An owner that left the table: bucket 4; the special rows forget it.
  struct LeftCase {
    int32_t row;
    uint32_t wordB;
    bool forgets;
  } const left[] = {{85, kDamageRowHitKind1, true}, {96, kDamageRowHitKind1, false}, {97, kDamageRowHitKind1, true},
                    {90, 0, false}};
  int32_t index = 1260;
  for (const LeftCase& c : left) {
    // The special row numbers need the hit kind bit as well, so each row starts from the template
    // and gets its word B from the case. Row 96 has the bit and still keeps the link, so the rule
    // is not simply a range from 85 to 97.
    std::memcpy(rows_[c.row], rows_[kDamageRows - 1], sizeof rows_[c.row]);
    SetWord(c.row, 4, c.wordB);
    DamageShot* shot = Shot(index++, -1, player1, c.row);
    ASSERT_NE(shot, nullptr);
    shot->status.ownerLink.link.handle ^= 0x1000000u;  // another generation: the owner left
    // Asking for the bucket can write: for the rows marked in the table it clears the actor in the
    // shot's owner link. The link is examined only after this call for that reason.
    EXPECT_EQ(DamagePairBucket(shot, plain), 4) << c.row;
    EXPECT_EQ(shot->status.ownerLink.link.actor == nullptr, c.forgets) << c.row;
  }
}

}  // namespace

// ------------------------------------------------ lifetime and geometry

namespace {

// Every field of a fresh result record, as the resolution expects them.
void ExpectFreshResult(const CActCollideDamageBase& c, const char* what) {
  // The neutral values are ones a real hit does not give: -1 for codes, and two pi for angles,
  // which lies outside the (-pi, pi] range of the computed ones. Exact comparison is right here
  // because the values are assigned and not calculated.
  EXPECT_EQ(c.result, -1) << what;
  EXPECT_EQ(c.hitType, -1) << what;
  EXPECT_EQ(c.spare.x, 0.0f) << what;
  EXPECT_EQ(c.spare.w, 1.0f) << what;
  EXPECT_EQ(c.hitLevel, -1) << what;
  EXPECT_EQ(c.hitAngle, hxgl::kTwoPi) << what;
  EXPECT_EQ(c.relativeAngle, hxgl::kTwoPi) << what;
  EXPECT_EQ(c.attackerHeight, 0.0f) << what;
  EXPECT_EQ(c.reactionIndex, -1) << what;
  EXPECT_EQ(c.reactionParam1, 0.0f) << what;
  EXPECT_EQ(c.reactionParam2, 0.0f) << what;
  EXPECT_EQ(c.blowDirection, hxgl::kTwoPi) << what;
  EXPECT_EQ(c.blowScale, 1.0f) << what;
  EXPECT_EQ(c.damage, 0.0f) << what;
  EXPECT_EQ(c.reactionApplied, 0) << what;
}

}  // namespace

TEST_F(DamageCollisionTest, AFreshCollisionHoldsTheNeutralResultAndARefusedPairLeavesItSo) {
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* ally = Unit(1, 0);
  ASSERT_TRUE(owner && ally);
  // Code 3 fights side 1, and both owner and ally are on side 0, so the pair is refused on sides
  // before a hit can be worked out.
  DamageShot* shot = Shot(200, 3, owner);
  ASSERT_NE(shot, nullptr);
  {
    CActCollideDamageNoMasterObj2Unit plain(shot, ally);
    ExpectFreshResult(plain, "no master, fresh");
    EXPECT_NE(plain.attackRecord, nullptr);
    // The ally is not hostile: the pair is dropped before anything is
    // decided or written.
    EXPECT_FALSE(plain.CanHit());
    // Resolve makes the decision itself and must leave the object untouched on a refusal. The hit
    // set is checked too, since a mark there would block this shot from hitting the ally later on.
    plain.Resolve();
    ExpectFreshResult(plain, "no master, refused");
    EXPECT_FALSE(IsInHitSet(&shot->action, ally->status.index));
  }
  {
    CActCollideDamageObj2Unit owned(shot, ally);
    ExpectFreshResult(owned, "with master, fresh");
    EXPECT_EQ(owned.master, owner);
    // Called without asking CanHit first, which shows that Resolve does not depend on the caller
    // having filtered the pair.
    owned.Resolve();
    ExpectFreshResult(owned, "with master, refused");
  }
}

TEST_F(DamageCollisionTest, TheHitAngleLooksFromTheVictimTowardsTheSource) {
  struct Case {
    const char* name;
    float x, z;      // the shot's position; the victim stands at the origin
    float expected;  // atan2(dx, dz)
  };
  const Case cases[] = {
      {"ahead", 0.0f, 100.0f, 0.0f},
      {"to the right", 100.0f, 0.0f, hxgl::kHalfPi},
      {"to the left", -100.0f, 0.0f, -hxgl::kHalfPi},
      {"behind", 0.0f, -100.0f, hxgl::kPi},
      {"ahead right", 50.0f, 50.0f, hxgl::kPi / 4.0f},
  };
  DamageUnit* owner = Unit(0, 0);
  DamageUnit* victim = Unit(1, 1);
  ASSERT_TRUE(owner && victim);
  DamageShot* shot = Shot(200, 3, nullptr);
  ASSERT_NE(shot, nullptr);
  for (const Case& c : cases) {
    // The victim is at the origin, so the shot's x and z are dx and dz themselves. The argument
    // order atan2(dx, dz) makes +z angle 0 and +x pi/2; swapping them would exchange "ahead" and
    // "to the right".
    victim->position.Position = {0.0f, 0.0f, 0.0f, 1.0f};
    shot->position.Position = {c.x, 0.0f, c.z, 1.0f};
    CActCollideDamageNoMasterObj2Unit collision(shot, victim);
    EXPECT_NEAR(collision.GetHitAngle(), c.expected, 1e-6f) << c.name;
  }
  // With a master the angle looks towards the shot's owner instead.
  owner->position.Position = {-100.0f, 0.0f, 0.0f, 1.0f};
  shot->position.Position = {100.0f, 0.0f, 0.0f, 1.0f};
  DamageShot* owned = Shot(201, 3, owner);
  ASSERT_NE(owned, nullptr);
  owned->position.Position = shot->position.Position;
  CActCollideDamageObj2Unit collision(owned, victim);
  EXPECT_NEAR(collision.GetHitAngle(), -hxgl::kHalfPi, 1e-6f);
}
