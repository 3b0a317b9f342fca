// The gift and teaching events: the follower's gate and the followers left
// with something to give, the ruler's merit reward, the partners' and the
// companion's teaching periods, the gift lists, the draws and the slots.

#include "game/realm/events/gift_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Runs the gift and teaching handlers against a small arranged world and checks the pending event,
// the slots and the number of random draws. SetUp leaves nothing to give, and a test then adds or
// takes away what its case is about, so a changed answer can be traced to one difference. The
// giver, where one is written, is read from slot 0, an item from slot 14, a weapon from slot 15
// and a stratagem from slot 16. Where a draw decides, the test keeps the seed, runs the handler,
// counts the steps and then replays the same seed to learn the expected pick.
constexpr int32_t kRulerFriendship = 6;     // parameter 30
constexpr int32_t kFollowerFriendship = 5;  // parameter 31
constexpr int32_t kGiftPlayer = 100;
constexpr int32_t kGiftRuler = 90;
constexpr int32_t kFollowerA = 110;
constexpr int32_t kFollowerB = 111;
constexpr int32_t kPartnerA = 120;
constexpr int32_t kPartnerB = 121;
constexpr int32_t kCompanion = 130;
constexpr int32_t kGiftLand = 3;

class GiftEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    // Parameters are given in thousandths while live.rank holds plain numbers: friendship 6 is the
    // parameter value 6000 and the rank 6.
    Begin({{30, kRulerFriendship * 1000},
           {31, kFollowerFriendship * 1000},
           {34, 10 * 1000},
           {35, 100 * 1000},
           {36, 200 * 1000},
           {37, 50 * 1000}});
    Rule(0, kGiftRuler, kGiftLand);
    Officer(kGiftRuler)->live.rank = kRulerFriendship;
    PlacePlayer(kGiftPlayer, 0, 4, kGiftLand);
    // Both followers stand exactly at the friendship threshold, so lowering the rank by one is
    // enough to shut one out.
    for (const int32_t follower : {kFollowerA, kFollowerB}) {
      Place(follower, 0, 6, kGiftLand);
      Officer(follower)->live.link = kGiftPlayer;
      Officer(follower)->live.rank = kFollowerFriendship;
    }
    // -1 means nobody: without this reset the partner and companion tests could not start from "no
    // teacher".
    Player()->officerPair[0] = -1;
    Player()->officerPair[1] = -1;
    Player()->secondOfficer = -1;
    OwnItemsBut({});
    Turn(10);
  }
  // Sets all 46 flags first and then clears the listed ones, so a call replaces the earlier
  // ownership instead of adding to it. An empty list leaves the player owning everything.
  static void OwnItemsBut(std::initializer_list<int32_t> unowned) {
    for (int32_t item = 0; item < 46; ++item) SetEquipmentItemFlag(item, Player(), true);
    for (const int32_t item : unowned) SetEquipmentItemFlag(item, Player(), false);
  }
  // Knowledge is only added, never taken back, so the later steps of a test build on what the
  // earlier ones taught.
  static void Know(int32_t officer, int32_t stratagem) { SetOfficerFlag128(&Officer(officer)->live, stratagem, true); }
  // Officer o's character (o + 1000) uses weapon type `type`.
  static void WeaponType(int32_t officer, int32_t type) {
    SetRootOfficerCharacter(officer, officer + 1000);
    SetCharacterField(GetCharacterRecord(GetCharacterTable(), officer + 1000), CHARACTER_WEAPON_TYPE, type);
  }
  // The default flags 0x08 stand for a weapon that can be given. A test passes 0x07, which has the
  // three lower bits but not this one, to get a weapon that cannot. Ownership is separate and goes
  // through SetWeaponFlag.
  static void Weapon(int32_t id, int16_t type, int8_t grade, uint8_t flags = 0x08) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
    weapon->type = type;
    weapon->grade = grade;
    weapon->flags = flags;
  }
  // Friendship 10 is what teaching asks for; 9 already fails in the cases below. The caller must
  // still enter the officer as partner or companion and set the stamp his period counts from.
  static void Teacher(int32_t officer) {
    Place(officer, 0, 6, kGiftLand);
    Officer(officer)->live.rank = 10;
  }
};

TEST_F(GiftEvents, AFollowerGivesOnlyToALordOnAGiftTurn) {
  OwnItemsBut({9});
  // With the second follower unlinked a single candidate is left, which makes the giver certain
  // and lets the test demand zero draws.
  Officer(kFollowerB)->live.link = -1;
  // Each failing row departs from the good arrangement in one respect: the post, the friendship or
  // the turn. Turns 10 and 25 are gift turns, while 5 and 12 are not.
  struct Case {
    const char* name;
    int32_t position;
    uint8_t friendship;
    uint16_t turn;
    bool offered;
  } cases[] = {
      {"a lord on turn 10", 4, kFollowerFriendship, 10, true},
      {"a lord on turn 25", 4, kFollowerFriendship, 25, true},
      {"the player holds post 6", 6, kFollowerFriendship, 10, false},
      {"friendship one short", 4, kFollowerFriendship - 1, 10, false},
      {"turn 5", 4, kFollowerFriendship, 5, false},
      {"turn 12", 4, kFollowerFriendship, 12, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOfficerPosition(kGiftPlayer, c.position);
    Officer(kFollowerA)->live.rank = c.friendship;
    Turn(c.turn);
    // Taken right before the run, so that StepsSince counts the handler's own draws and nothing
    // from the arrangement.
    const uint32_t seed = GetRandomSeed();
    EXPECT_EQ(Run(HandleStrategyEvent39), c.offered ? 39 : kNoPendingEvent);
    EXPECT_EQ(StepsSince(seed), 0) << "one follower and one item: no draw";
    if (c.offered) {
      EXPECT_EQ(Slot(0), kFollowerA);
      EXPECT_EQ(Slot(14), 9);
    }
  }
  SetOfficerPosition(kGiftPlayer, 4);
  OwnItemsBut({});
  EXPECT_EQ(Run(HandleStrategyEvent39), kNoPendingEvent) << "every item owned";
}

// The order of the draws matters as well as their number: the first chooses the follower, the
// second the item.
TEST_F(GiftEvents, TwoFollowersAndTwoItemsDrawTwice) {
  OwnItemsBut({9, 30});
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent39), 39);
  EXPECT_EQ(StepsSince(seed), 2);
  // Puts the generator back to where the handler started, so the next two numbers are the ones it
  // drew. An even first number means follower A, an even second one item 9. The steps have to be
  // counted before this line, because resetting the seed loses them.
  SetRandomSeed(seed);
  const uint32_t follower = NextRandom();
  const uint32_t item = NextRandom();
  EXPECT_EQ(Slot(0), follower % 2 == 0 ? kFollowerA : kFollowerB);
  EXPECT_EQ(Slot(14), item % 2 == 0 ? 9 : 30);
}

// For stratagems and weapons a follower without a gift is dropped before the pick. One follower
// then remains, and no draw is spent on choosing him.
TEST_F(GiftEvents, OnlyFollowersWithSomethingToGiveStayForWeaponsAndStratagems) {
  // Stratagem 20 is known to the player too, so it is no gift from either follower. Stratagem 21
  // leaves B as the one with something to teach, until the player learns it as well.
  Know(kFollowerA, 20);
  Know(kFollowerB, 20);
  Know(kGiftPlayer, 20);
  Know(kFollowerB, 21);
  // The zero steps checked below cover the direct pick and the handler run together.
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(PickFollowerForGift(40), kFollowerB);
  EXPECT_EQ(Run(HandleStrategyEvent40), 40);
  EXPECT_EQ(Slot(0), kFollowerB);
  EXPECT_EQ(Slot(16), 21);
  EXPECT_EQ(StepsSince(seed), 0);
  Know(kGiftPlayer, 21);
  EXPECT_EQ(PickFollowerForGift(40), -1);
  EXPECT_EQ(Run(HandleStrategyEvent40), kNoPendingEvent);

  WeaponType(kFollowerA, 12);
  WeaponType(kFollowerB, 13);
  // Of the weapons that follow only number 40 passes every test: it has type 12 like follower A,
  // grade 3, the giving flag and no owner. Each of the others breaks one rule.
  Weapon(40, 12, 3);
  Weapon(41, 13, 4);          // grade 4: not a follower's gift
  Weapon(42, 12, 2, 0x07);    // cannot be given
  Weapon(43, 12, 1);          // owned
  Weapon(4416, 13, 0);        // beyond the weapons that are given
  SetWeaponFlag(43, Player(), true);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent38), 38);
  EXPECT_EQ(Slot(0), kFollowerA);
  EXPECT_EQ(Slot(15), 40);
  EXPECT_EQ(StepsSince(seed), 0) << "the follower of type 13 has nothing to give";
  SetWeaponFlag(40, Player(), true);
  EXPECT_EQ(PickFollowerForGift(38), -1);
  EXPECT_EQ(Run(HandleStrategyEvent38), kNoPendingEvent);
  // With both followers kept, the answer depends on the generator's state at this point, so an
  // extra draw earlier in the test could turn it into follower B.
  EXPECT_EQ(PickFollowerForGift(39), kFollowerA) << "39 keeps every follower; one draw picks";
}

TEST_F(GiftEvents, TheRulersRewardFollowsThePostsMeritMark) {
  // Marks: post 2 at 100 + 10/2, post 3 at 200 + 10/2; a lord at 100/1.5 +
  // 50 while A >= B, else at 200/1.5 + 50.
  struct Case {
    const char* name;
    int32_t position;
    uint32_t a;
    uint32_t b;
    bool due;
  } cases[] = {
      {"post 2 at the mark", 2, 100, 5, true},   {"post 2 one short", 2, 100, 4, false},
      {"post 3 at the mark", 3, 200, 5, true},   {"post 3 one short", 3, 201, 3, false},
      {"a lord, A >= B, 117", 4, 100, 17, true}, {"a lord, A >= B, 116", 4, 100, 16, false},
      {"a lord, A < B, 184", 4, 84, 100, true},  {"a lord, A < B, 183", 4, 83, 100, false},
      {"post 6", 6, 500, 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetOfficerPosition(kGiftPlayer, c.position);
    Officer(kGiftPlayer)->live.counterA = c.a;
    Officer(kGiftPlayer)->live.counterB = c.b;
    EXPECT_EQ(IsRulerRewardDue(), c.due);
  }
  // A counter of 500 is far above the mark of 105, so from here the ruler's friendship and the
  // turn alone decide.
  SetOfficerPosition(kGiftPlayer, 2);
  Officer(kGiftPlayer)->live.counterA = 500;
  Officer(kGiftRuler)->live.rank = kRulerFriendship - 1;
  EXPECT_FALSE(IsRulerRewardDue()) << "the ruler not friendly enough";
  Officer(kGiftRuler)->live.rank = kRulerFriendship;
  Turn(15);
  EXPECT_TRUE(IsRulerRewardDue());
  Turn(16);
  EXPECT_FALSE(IsRulerRewardDue());
}

// The ruler's three gifts share one reward gate but have separate lists. Slot 0 must keep its -1,
// since these events do not write the giver.
TEST_F(GiftEvents, TheRulersGiftsWriteOnlyTheGiftSlot) {
  SetOfficerPosition(kGiftPlayer, 2);
  Officer(kGiftPlayer)->live.counterA = 500;
  EXPECT_EQ(Run(HandleStrategyEvent43), kNoPendingEvent) << "the reward is due but nothing to teach";
  Know(kGiftRuler, 70);
  EXPECT_EQ(Run(HandleStrategyEvent43), 43);
  EXPECT_EQ(Slot(16), 70);
  EXPECT_EQ(Slot(0), -1);

  OwnItemsBut({45});
  EXPECT_EQ(Run(HandleStrategyEvent42), 42);
  EXPECT_EQ(Slot(14), 45);
  EXPECT_EQ(Slot(0), -1);

  WeaponType(kGiftRuler, 20);
  Weapon(300, 20, 0);
  EXPECT_EQ(Run(HandleStrategyEvent41), 41);
  EXPECT_EQ(Slot(15), 300);
  EXPECT_EQ(Slot(0), -1);

  // Nothing in the test has taken the three gifts away, so the silence that follows comes from the
  // counter falling below the mark.
  Officer(kGiftPlayer)->live.counterA = 0;
  EXPECT_EQ(Run(HandleStrategyEvent41), kNoPendingEvent);
  EXPECT_EQ(Run(HandleStrategyEvent42), kNoPendingEvent);
  EXPECT_EQ(Run(HandleStrategyEvent43), kNoPendingEvent);
}

TEST_F(GiftEvents, APartnerTeachesWithFriendship10OnHisPeriod) {
  EXPECT_EQ(PickPartnerWhoCanTeach(52), -1) << "no partner";
  Teacher(kPartnerA);
  Teacher(kPartnerB);
  Player()->officerPair[0] = kPartnerA;
  Player()->officerPair[1] = kPartnerB;
  Know(kPartnerA, 5);
  Know(kPartnerB, 6);
  Player()->player.pairValues[0] = 10;
  Player()->player.pairValues[1] = 10;
  // The period counts from each partner's own stamp. Turn 46 less stamp 10 is 36 and passes, 82
  // less 10 is 72, and a distance of 0 passes too, while 35 fails. Stamp 0 gives no period
  // although 36 - 0 would fit. When the first partner fails, the second is asked with his stamp of
  // 10.
  struct Case {
    const char* name;
    uint16_t turn;
    uint16_t stampA;
    uint8_t friendshipA;
    int32_t teacher;
  } cases[] = {
      {"36 turns after both stamps", 46, 10, 10, kPartnerA},
      {"72 turns after", 82, 10, 10, kPartnerA},
      {"the turn of the stamp", 10, 10, 10, kPartnerA},
      {"35 turns after", 45, 10, 10, -1},
      {"friendship 9", 46, 10, 9, kPartnerB},
      {"stamp 0", 36, 0, 10, -1},
      {"the first off his period", 46, 11, 10, kPartnerB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Turn(c.turn);
    Player()->player.pairValues[0] = c.stampA;
    Officer(kPartnerA)->live.rank = c.friendshipA;
    EXPECT_EQ(PickPartnerWhoCanTeach(52), c.teacher);
  }
  // Undoes the last row, which had left the first partner off his period, so that his empty list
  // is the one reason he is passed over.
  Turn(46);
  Player()->player.pairValues[0] = 10;
  Officer(kPartnerA)->live.rank = 10;
  Know(kGiftPlayer, 5);
  EXPECT_EQ(PickPartnerWhoCanTeach(52), kPartnerB) << "the first has nothing left to teach";
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent52), 52);
  EXPECT_EQ(Slot(0), kPartnerB);
  EXPECT_EQ(Slot(16), 6);
  EXPECT_EQ(StepsSince(seed), 0);
  Officer(kPartnerB)->live.state = 2;
  EXPECT_EQ(PickPartnerWhoCanTeach(52), -1) << "out of play";
}

// The lists are tried in order: grade 4 of the player's type, grade 5 of that type, then the
// partner's own type. A later list counts only when the earlier ones are empty, and weapon 51 of
// grade 3 is in none of them.
TEST_F(GiftEvents, APartnersWeaponComesFromTheFirstNonEmptyList) {
  Teacher(kPartnerA);
  Player()->officerPair[0] = kPartnerA;
  Player()->player.pairValues[0] = 10;
  // 130 - 10 = 120, which is the weapons' period but no multiple of 36.
  Turn(130);
  WeaponType(kGiftPlayer, 12);
  WeaponType(kPartnerA, 13);
  Weapon(60, 13, 4);  // what the partner can teach
  Weapon(50, 12, 5);
  Weapon(51, 12, 3);
  EXPECT_EQ(PickPartnerWhoCanTeach(52), -1) << "no stratagem, and the weapons' period is 120 turns";
  EXPECT_EQ(PickPartnerWhoCanTeach(50), kPartnerA);
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent50), 50);
  EXPECT_EQ(Slot(0), kPartnerA);
  EXPECT_EQ(Slot(15), 50) << "no grade-4 weapon of the player's type: grade 5";
  EXPECT_EQ(StepsSince(seed), 0);

  // Two grade-4 weapons now push the grade-5 one aside, and having two of them costs one draw.
  Weapon(52, 12, 4);
  Weapon(53, 12, 4);
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent50), 50);
  EXPECT_EQ(StepsSince(seed), 1);
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(15), NextRandom() % 2 == 0 ? 52 : 53);

  // Owning these empties both lists of the player's type. Weapon 51 stays unowned and is still not
  // offered.
  for (const int32_t owned : {50, 52, 53}) SetWeaponFlag(owned, Player(), true);
  EXPECT_EQ(Run(HandleStrategyEvent50), 50);
  EXPECT_EQ(Slot(15), 60) << "then the partner's own type";
  SetWeaponFlag(60, Player(), true);
  EXPECT_EQ(Run(HandleStrategyEvent50), kNoPendingEvent) << "nothing left to teach";
}

TEST_F(GiftEvents, TheCompanionTeachesOnHisPeriodAndWritesOnlyTheGiftSlot) {
  Teacher(kCompanion);
  Player()->secondOfficer = kCompanion;
  Player()->player.valueA = 10;
  Know(kCompanion, 33);
  WeaponType(kGiftPlayer, 12);
  WeaponType(kCompanion, 12);
  Weapon(70, 12, 4);
  // 46 - 10 = 36 turns after the stamp: a period for stratagems, not for weapons.
  Turn(46);
  EXPECT_TRUE(CompanionCanTeach(49));
  EXPECT_FALSE(CompanionCanTeach(47)) << "36 turns are no weapon period";
  EXPECT_EQ(Run(HandleStrategyEvent49), 49);
  EXPECT_EQ(Slot(16), 33);
  EXPECT_EQ(Slot(0), -1);
  EXPECT_EQ(Run(HandleStrategyEvent47), kNoPendingEvent);
  // 130 - 10 = 120 turns after the stamp, which opens the weapon period.
  Turn(130);
  EXPECT_EQ(Run(HandleStrategyEvent47), 47);
  EXPECT_EQ(Slot(15), 70);
  EXPECT_EQ(Slot(0), -1);

  Know(kGiftPlayer, 33);
  EXPECT_EQ(Run(HandleStrategyEvent47), 47) << "the weapon alone makes him a teacher";
  EXPECT_EQ(Run(HandleStrategyEvent49), kNoPendingEvent) << "but 49 has no stratagem to give";
  Turn(46);
  // Stratagem 35 is known to the companion and not to the player, so he has something to teach in
  // both passes, and an empty list cannot be what makes the answer false.
  for (const auto& [rank, stamp] : {std::pair<uint8_t, uint16_t>{9, 10}, {10, 0}}) {
    Officer(kCompanion)->live.rank = rank;
    Player()->player.valueA = stamp;
    Know(kGiftPlayer, 34);
    Know(kCompanion, 35);
    EXPECT_FALSE(CompanionCanTeach(49));
  }
}

}  // namespace
