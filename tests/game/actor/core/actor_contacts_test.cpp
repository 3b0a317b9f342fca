// Contact dispatch by channels, the push between bodies, the contact list's
// capacity, and the per-frame processing of the listed pairs by kind.

#include "game/actor/core/actor_contacts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/player_link_records.h"
#include "tests/game/actor/core/scripted_actor.h"

namespace {

struct ContactCalls {
  std::vector<int32_t> itemRule;  // actor index per ApplyItemEffect ask
  std::vector<int32_t> applied;   // item ids handed to the item application
  std::vector<int32_t> touches;   // player index * 10,000 + other index
  bool itemRuleAnswer = true;
  int32_t relation = 2;
};

ContactCalls& ContactLog() {
  static ContactCalls calls;
  return calls;
}

class ActorContactsTest : public ScriptedActorTest {
 protected:
  void SetUp() override {
    ScriptedActorTest::SetUp();
    ContactLog() = ContactCalls{};
    services_->applyItemEffect = [](int32_t, int32_t actor) {
      ContactLog().itemRule.push_back(actor);
      return ContactLog().itemRuleAnswer;
    };
    services_->applyItemToActor = [](CActDataBase*, CActModuleActionBase*, int32_t item) {
      ContactLog().applied.push_back(item);
    };
    services_->playerTouchReaction = [](CActDataBase* player, CActDataBase* other) {
      ContactLog().touches.push_back(player->GetStatus()->index * 10000 + other->GetStatus()->index);
    };
    services_->sideRelationValue = [](int32_t, int32_t) { return ContactLog().relation; };
    services_->playerCountersEqual = [](int32_t player) { return player == 0; };
  }

  ActorContactLists* Lists() { return &manager_->contacts; }
};

TEST_F(ActorContactsTest, ChannelsSelectPushNotifyOrList) {
  enum Expect { kPush, kNotifyFirst, kNotifySecond, kDamage, kListAB, kListBA, kNothing };
  struct Case {
    int32_t channelA, channelB;
    Expect expect;
  } const cases[] = {
      {0, 0, kPush},          {0, 2, kNotifyFirst},  {2, 0, kNotifySecond}, {0, 11, kNotifyFirst},
      {0, 3, kNotifyFirst},   {0, 4, kDamage},       {4, 0, kDamage},       {0, 6, kListAB},
      {6, 0, kListBA},        {0, 10, kListAB},      {4, 4, kListBA},       {0, 5, kNothing},
      {5, 0, kNothing},       {2, 2, kNothing},      {6, 6, kNothing},      {0, 12, kNothing},
  };
  ScriptedActor* body = Put(5, 20);
  ScriptedActor* object = Put(1260, 110);
  const hxgl::S_VECTOR4 v{2.0f, 0.0f, 0.0f, 0.0f};
  for (const Case& c : cases) {
    ResetActorContactLists(Lists());
    for (ScriptedActor* a : {body, object}) {
      a->collision.pushes.clear();
      a->collision.notified.clear();
    }
    // The object is the damage list's attacker whichever side it is on.
    const bool objectFirst = c.channelA == 4 && c.channelB == 0;
    const int32_t a = objectFirst ? 1260 : 5;
    const int32_t b = objectFirst ? 5 : 1260;
    DispatchActorContact(c.channelA, c.channelB, Lists(), a, b, &v);
    SCOPED_TRACE(testing::Message() << c.channelA << "," << c.channelB);
    const size_t pushes = body->collision.pushes.size() + object->collision.pushes.size();
    EXPECT_EQ(pushes, c.expect == kPush ? 2u : 0u);
    EXPECT_EQ(body->collision.notified, c.expect == kNotifyFirst ? std::vector<int32_t>{1260} : std::vector<int32_t>{});
    EXPECT_EQ(object->collision.notified, c.expect == kNotifySecond ? std::vector<int32_t>{5} : std::vector<int32_t>{});
    EXPECT_EQ(Lists()->damage.pairCount, c.expect == kDamage ? 1 : 0);
    if (c.expect == kDamage) {
      EXPECT_EQ(Lists()->damage.pairs[0][0], 1260);
      EXPECT_EQ(Lists()->damage.pairs[0][1], 5);
    }
    const bool listed = c.expect == kListAB || c.expect == kListBA;
    ASSERT_EQ(Lists()->count, listed ? 1 : 0);
    if (listed) {
      EXPECT_EQ(Lists()->contacts[0][0], c.expect == kListAB ? a : b);
      EXPECT_EQ(Lists()->contacts[0][1], c.expect == kListAB ? b : a);
    }
  }
}

TEST_F(ActorContactsTest, PostedCommandReachesTheManagerListsAndNullIsAZeroVector) {
  ScriptedActor* a = Put(3, 20);
  ScriptedActor* b = Put(4, 20);
  a->collision.weight = 5;
  b->collision.weight = 5;
  ResetActorContactLists(Lists());
  PostActorCommand(nullptr, 0, 0, 3, 4);
  ASSERT_EQ(a->collision.pushes.size(), 1u);
  ASSERT_EQ(b->collision.pushes.size(), 1u);
  for (const hxgl::S_VECTOR4& push : {a->collision.pushes[0], b->collision.pushes[0]}) {
    EXPECT_EQ(push.x, 0.0f);
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_EQ(push.z, 0.0f);
    EXPECT_EQ(push.w, 0.0f);
  }
  const hxgl::S_VECTOR4 v{1.0f, 0.0f, 0.0f, 0.0f};
  PostActorCommand(&v, 0, 6, 3, 4);
  ASSERT_EQ(Lists()->count, 1);
  EXPECT_EQ(Lists()->contacts[0][0], 3);
  EXPECT_EQ(Lists()->contacts[0][1], 4);
}

TEST_F(ActorContactsTest, PushMovesTheLighterBodyOrBothByHalf) {
  ScriptedActor* a = Put(3, 20);
  ScriptedActor* b = Put(4, 20);
  const hxgl::S_VECTOR4 v{4.0f, 2.0f, -8.0f, 1.0f};
  a->collision.weight = 5;
  b->collision.weight = 5;
  PushApartActorBodies(3, 4, &v);
  ASSERT_EQ(a->collision.pushes.size(), 1u);
  ASSERT_EQ(b->collision.pushes.size(), 1u);
  EXPECT_EQ(a->collision.pushes[0].x, 2.0f);
  EXPECT_EQ(a->collision.pushes[0].z, -4.0f);
  EXPECT_EQ(b->collision.pushes[0].x, -2.0f);
  EXPECT_EQ(b->collision.pushes[0].y, -1.0f);
  EXPECT_EQ(b->collision.pushes[0].w, 1.0f);  // w is not scaled
  a->collision.pushes.clear();
  b->collision.pushes.clear();
  // Unsigned: 0xFFFFFFFF is the heaviest, so A (weight 7) moves alone.
  b->collision.weight = 0xFFFFFFFFu;
  a->collision.weight = 7;
  PushApartActorBodies(3, 4, &v);
  ASSERT_EQ(a->collision.pushes.size(), 1u);
  EXPECT_EQ(a->collision.pushes[0].x, 4.0f);
  EXPECT_TRUE(b->collision.pushes.empty());
  b->collision.weight = 1;
  PushApartActorBodies(3, 4, &v);
  ASSERT_EQ(b->collision.pushes.size(), 1u);
  EXPECT_EQ(b->collision.pushes[0].x, -4.0f);
  EXPECT_EQ(a->collision.flags & 0x100u, 0u);
  EXPECT_EQ(b->collision.flags & 0x100u, 0u);
  // A side actor marks the other body; without one on A, B's side marks A.
  b->status.SetFlags(0x2, 0);
  PushApartActorBodies(3, 4, &v);
  EXPECT_EQ(a->collision.flags & 0x100u, 0x100u);
  EXPECT_EQ(b->collision.flags & 0x100u, 0u);
  a->status.SetFlags(0x1, 0);
  PushApartActorBodies(3, 4, &v);
  EXPECT_EQ(b->collision.flags & 0x100u, 0x100u);
}

TEST_F(ActorContactsTest, RiderActsThroughItsPartner) {
  ScriptedActor* rider = Put(3, 20);
  ScriptedActor* mount = Put(4, 47);
  ScriptedActor* other = Put(6, 20);
  rider->action.accepted = uint64_t{1} << 16;
  ASSERT_NE(PlaceTestPair(manager_, rider, mount, 6, 0), nullptr);
  const hxgl::S_VECTOR4 v{1.0f, 0.0f, 0.0f, 0.0f};
  NotifyActorContact(3, 6, &v);
  EXPECT_TRUE(rider->collision.notified.empty());
  EXPECT_EQ(mount->collision.notified, std::vector<int32_t>{6});
  mount->collision.weight = 1;
  other->collision.weight = 9;
  PushApartActorBodies(3, 6, &v);
  EXPECT_EQ(mount->collision.pushes.size(), 1u);
  EXPECT_TRUE(rider->collision.pushes.empty());
  // A rider without a partner acts as itself.
  other->action.accepted = uint64_t{1} << 16;
  EXPECT_EQ(SubstituteRider(other), other);
}

TEST_F(ActorContactsTest, ListDropsThe201stPairAndObjectsRegisterGroups) {
  for (int32_t i = 0; i < kContactCapacity; ++i) EXPECT_EQ(AddContactPair(Lists(), i, i + 1), i);
  EXPECT_EQ(AddContactPair(Lists(), 900, 901), kContactCapacity);
  EXPECT_EQ(Lists()->count, kContactCapacity);
  EXPECT_EQ(Lists()->contacts[kContactCapacity - 1][0], kContactCapacity - 1);
  // Groups: -1 with -1 collide, -1 with 3 do not; an index outside the
  // objects is refused.
  RegisterContactObject(Lists(), 1300, -1);
  RegisterContactObject(Lists(), 1301, -1);
  RegisterContactObject(Lists(), 1302, 3);
  RegisterContactObject(Lists(), 1702, 3);
  EXPECT_TRUE(CanActorsCollide(1300, 1301));
  EXPECT_FALSE(CanActorsCollide(1300, 1302));
  EXPECT_FALSE(CanActorsCollide(1300, 1303));  // not in the group set
  EXPECT_FALSE(CanActorsCollide(5, 540));
}

TEST_F(ActorContactsTest, ItemIsTakenOnceAFrameAndMountsAreTold) {
  ScriptedActor* first = Put(3, 20);
  ScriptedActor* second = Put(7, 5);
  ScriptedActor* item = Put(1710, 122);
  ScriptedActor* horse = Put(160, 47);
  Put(161, 50);  // a plain actor: no reaction
  item->status.itemId = 12;
  first->status.SetFlags(0x1, 0);  // player 0's side: counters equal
  AddContactPair(Lists(), 3, 1710);
  AddContactPair(Lists(), 7, 1710);
  AddContactPair(Lists(), 7, 160);
  AddContactPair(Lists(), 3, 161);
  AddContactPair(Lists(), 3, 1500);  // an empty slot is skipped
  ProcessActorContacts(Lists());
  EXPECT_EQ(ContactLog().itemRule, std::vector<int32_t>{3});
  EXPECT_EQ(ContactLog().applied, std::vector<int32_t>{12});
  EXPECT_EQ(first->effect.taken, std::vector<int32_t>{1012});
  EXPECT_TRUE(second->effect.taken.empty());
  EXPECT_EQ(item->action.actionFlags & 0x1u, 0x1u);
  EXPECT_EQ(second->behaviour.mounts, std::vector<int32_t>{160});
  EXPECT_TRUE(first->behaviour.mounts.empty());
  EXPECT_EQ(Lists()->count, 0);
  EXPECT_EQ(Lists()->contacts[0][0], 0xFFFF);
  EXPECT_EQ(Lists()->contacts[4][1], 0xFFFF);
  // Refused by the item rule: not taken, the item stays free.
  ContactLog().itemRuleAnswer = false;
  item->action.actionFlags = 0;
  AddContactPair(Lists(), 7, 1710);
  ProcessActorContacts(Lists());
  EXPECT_EQ(item->action.actionFlags & 0x1u, 0u);
  EXPECT_TRUE(second->effect.taken.empty());
  (void)horse;
}

TEST_F(ActorContactsTest, ObjectsBounceElastically) {
  struct Case {
    float bx, vax, vbx;
    float wantVa, wantVb;
    bool pushed;
  } const cases[] = {
      {15.0f, 3.0f, -1.0f, -1.0f, 3.0f, true},  // equal radii swap normal speeds
      {0.0f, 2.0f, -2.0f, -2.0f, 2.0f, true},   // one centre: the relative velocity is the normal
      {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, false},    // equal velocities: nothing
      {25.0f, 3.0f, -1.0f, 3.0f, -1.0f, false}, // apart: nothing
  };
  for (const Case& c : cases) {
    ResetActorContactLists(Lists());
    manager_->actors[1300] = nullptr;
    manager_->actors[1301] = nullptr;
    ScriptedActor* a = Put(1300, 110, 0.0f, 0.0f);
    ScriptedActor* b = Put(1301, 111, c.bx, 0.0f);
    a->position.velocity = hxgl::S_VECTOR4{c.vax, 0.0f, 0.5f, 0.0f};
    b->position.velocity = hxgl::S_VECTOR4{c.vbx, 0.0f, 0.5f, 0.0f};
    AddContactPair(Lists(), 1300, 1301);
    ProcessActorContacts(Lists());
    SCOPED_TRACE(c.bx);
    EXPECT_FLOAT_EQ(a->position.velocity.x, c.wantVa);
    EXPECT_FLOAT_EQ(b->position.velocity.x, c.wantVb);
    EXPECT_FLOAT_EQ(a->position.velocity.z, 0.5f);  // across the normal: kept
    EXPECT_EQ((a->action.actionFlags & 0x20u) != 0, c.pushed);
    if (c.pushed && c.bx > 0.0f) {
      // Overlap (20 - 15) x 1.1 shared by the normal speeds 3 and 1.
      EXPECT_FLOAT_EQ(a->action.pushOutOffset.x, -5.5f * 3.0f / 4.0f);
      EXPECT_FLOAT_EQ(b->action.pushOutOffset.x, 5.5f * 1.0f / 4.0f);
    }
  }
}

TEST_F(ActorContactsTest, CharactersMarkTargetAndRegisterByState) {
  ScriptedActor* player = Put(3, 5, 0.0f, 0.0f);
  ScriptedActor* enemy = Put(8, 20, 0.0f, 100.0f);
  ScriptedActor* marker = Put(9, 20);
  player->status.SetFlags(0x1, 0);
  // State 179 on the second: the first is marked only with its 0x10000.
  marker->status.stateCode = 179;
  AddContactPair(Lists(), 8, 9);
  ProcessActorContacts(Lists());
  EXPECT_EQ(enemy->status.SecondFlags() & 0x40000u, 0u);
  enemy->status.SetFlags(0, 0x10000);
  AddContactPair(Lists(), 8, 9);
  ProcessActorContacts(Lists());
  EXPECT_EQ(enemy->status.SecondFlags() & 0x40000u, 0x40000u);
  // Both in state 179: neither is marked.
  enemy->status.ClearFlags(0, 0x40000);
  enemy->status.stateCode = 179;
  AddContactPair(Lists(), 8, 9);
  ProcessActorContacts(Lists());
  EXPECT_EQ(enemy->status.SecondFlags() & 0x40000u, 0u);
  enemy->status.stateCode = 0;
  // A side character takes the touched enemy as its target when the side
  // relation is 2; the enemy, sideless, registers nothing.
  ContactLog().relation = 1;
  AddContactPair(Lists(), 3, 8);
  ProcessActorContacts(Lists());
  EXPECT_EQ(player->status.counterPartner, nullptr);
  ContactLog().relation = 2;
  AddContactPair(Lists(), 3, 8);
  ProcessActorContacts(Lists());
  EXPECT_EQ(player->status.counterPartner, enemy);
  EXPECT_TRUE(ContactLog().touches.empty());
  // Touched by: the player-touch reaction with (player, other).
  AddContactPair(Lists(), 8, 3);
  ProcessActorContacts(Lists());
  EXPECT_EQ(ContactLog().touches, std::vector<int32_t>{30008});
}

TEST_F(ActorContactsTest, TargetChoiceComparesTheTwoAnglesAsWritten) {
  ScriptedActor* player = Put(3, 5, 0.0f, 0.0f);
  ScriptedActor* current = Put(8, 20, 100.0f, 0.0f);   // 90 degrees off the facing
  ScriptedActor* ahead = Put(9, 20, 0.0f, 100.0f);     // straight ahead of the player
  ScriptedActor* behind = Put(10, 20, 0.0f, -100.0f);  // behind: it looks at the player head-on
  player->status.SetFlags(0x1, 0);
  player->status.counterPartner = current;
  // Ahead: the angle from it to the player is pi, larger than pi/2: kept.
  ContactPlayerTarget(player, ahead);
  EXPECT_EQ(player->status.counterPartner, current);
  // Behind: from it to the player is 0: it replaces the current target.
  ContactPlayerTarget(player, behind);
  EXPECT_EQ(player->status.counterPartner, behind);
}

}  // namespace
