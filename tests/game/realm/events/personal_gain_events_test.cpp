// The personal gain events: the found item with its rank chance and draw
// order, the superior's gate and gifts, the stratagems of land 15, and the
// requests of the player's land with their officer classes.

#include "game/realm/events/personal_gain_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Parameters are stored in thousandths, hence the factor 1000 in SetUp. Keeping the plain values
// here lets the tests step exactly one below each limit.
constexpr int32_t kFindValue = 5;           // parameter 18
constexpr int32_t kSuperiorFriendship = 6;  // parameter 30
constexpr int32_t kGainPlayer = 100;
constexpr int32_t kGainSuperior = 101;
constexpr int32_t kGainLand = 3;

// The fixture opens the common gates at their exact limits: the land's adjustment equals parameter
// 18, the superior's friendship equals parameter 30, and the turn is 10. A test then closes one
// gate at a time.
class PersonalGainEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    Begin({{18, kFindValue * 1000}, {30, kSuperiorFriendship * 1000}, {127, 100 * 1000}});
    PlacePlayer(kGainPlayer, 0, 5, kGainLand);
    Place(kGainSuperior, 0, 4, kGainLand);
    // The link makes 101 the player's superior. The gift events find the giver through it, and
    // live.rank on that officer is read as his friendship.
    Officer(kGainPlayer)->live.link = kGainSuperior;
    Officer(kGainSuperior)->live.rank = kSuperiorFriendship;
    SetLandAdjustment(GetLandRecord(kGainLand), kFindValue);
    Turn(10);
  }
  // Marks all 46 items as owned and then clears the listed ones, so each call replaces the result
  // of the one before. The listed items are the ones that can be found; an empty list leaves
  // nothing to find.
  static void OwnItemsBut(std::initializer_list<int32_t> unowned) {
    for (int32_t item = 0; item < 46; ++item) SetEquipmentItemFlag(item, Player(), true);
    for (const int32_t item : unowned) SetEquipmentItemFlag(item, Player(), false);
  }
  // The tested chances fit 11 minus the rank, out of 20: rank 4 gives 7 and rank 11 gives 0.
  static void Rank(int32_t item, int8_t rank) { GetTable128Entry(GetEquipItemTable(), item)->byte1 = rank; }
  // Only adds knowledge. A test that needs an officer to forget must clear the flags itself.
  static void Know(int32_t officer, int32_t stratagem) { SetOfficerFlag128(&Officer(officer)->live, stratagem, true); }
};

TEST_F(PersonalGainEvents, AnItemIsFoundByItsRankAfterThePickAndTheTurnTest) {
  OwnItemsBut({9});
  Rank(9, 4);  // chance 7 in 20
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found);
    // Draws 0 to 6 find the item and 7 to 19 do not. Choosing a seed by its first draw works
    // because a single candidate is picked without drawing.
    const uint32_t seed = found ? SeedWhere([](uint32_t a, uint32_t) { return a % 20 < 7; })
                                : SeedWhere([](uint32_t a, uint32_t) { return a % 20 >= 7; });
    SetRandomSeed(seed);
    EXPECT_EQ(Run(HandleStrategyEvent33), found ? 33 : kNoPendingEvent);
    EXPECT_EQ(StepsSince(seed), 1) << "one item: the pick makes no draw, the chance one";
    if (found) {
      EXPECT_EQ(Slot(14), 9);
    }
  }
  Rank(9, 11);
  // Even the lowest draw, 0, is not below a chance of 0.
  SetRandomSeed(SeedWhere([](uint32_t a, uint32_t) { return a % 20 == 0; }));
  EXPECT_EQ(Run(HandleStrategyEvent33), kNoPendingEvent) << "rank 11: the draw is made and always fails";

  // Two items make the pick draw. On turn 12 the count is then 1, which fixes the order as pick,
  // turn test, chance; testing the turn first would give 0 and shift every later random result.
  OwnItemsBut({9, 30});
  Turn(12);
  uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent33), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 1) << "the pick draws before the turn test stops it";

  Turn(10);
  OwnItemsBut({});
  // One seed covers both runs below, so the final count of 0 speaks for the full collection and
  // for the poor land together.
  seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent33), kNoPendingEvent);
  OwnItemsBut({9});
  SetLandAdjustment(GetLandRecord(kGainLand), kFindValue - 1);
  EXPECT_EQ(Run(HandleStrategyEvent33), kNoPendingEvent);
  EXPECT_EQ(StepsSince(seed), 0) << "neither everything owned nor a poor land draws";
}

TEST_F(PersonalGainEvents, TheSuperiorsGiftsNeedAFriendlyLordOnAGiftTurn) {
  // A stratagem that the player lacks is always on offer here, so only the gates decide the
  // result.
  Know(kGainSuperior, 50);
  // Turns 10 and 15 are open. Turn 5 is closed although it is a multiple of five, and 11 is closed
  // for not being one.
  struct Case {
    const char* name;
    int32_t playerPosition;
    int32_t superiorPosition;
    uint8_t friendship;
    uint16_t turn;
    bool open;
  } cases[] = {
      {"position 5", 5, 4, kSuperiorFriendship, 10, true},
      {"position 6", 6, 4, kSuperiorFriendship, 15, true},
      {"the player a lord", 4, 4, kSuperiorFriendship, 10, false},
      {"the superior no lord", 5, 5, kSuperiorFriendship, 10, false},
      {"friendship one short", 5, 4, kSuperiorFriendship - 1, 10, false},
      {"turn 5", 5, 4, kSuperiorFriendship, 5, false},
      {"turn 11", 5, 4, kSuperiorFriendship, 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets all four gate values again, so no case depends on the one before it.
    SetOfficerPosition(kGainPlayer, c.playerPosition);
    SetOfficerPosition(kGainSuperior, c.superiorPosition);
    Officer(kGainSuperior)->live.rank = c.friendship;
    Turn(c.turn);
    EXPECT_EQ(Run(HandleStrategyEvent37), c.open ? 37 : kNoPendingEvent);
    if (c.open) {
      EXPECT_EQ(Slot(16), 50);
    }
  }
}

TEST_F(PersonalGainEvents, TheWeaponIsOneOfTheSuperiorsTypeGrade0To3PresentAndNotOwned) {
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), 500);
  WeaponTable* weapons = GetWeaponTable();
  ASSERT_NE(character, nullptr);
  ASSERT_NE(weapons, nullptr);
  // The weapon type is read from the character record, so the superior needs a character before a
  // type can be set for him.
  SetRootOfficerCharacter(kGainSuperior, 500);
  SetCharacterField(character, CHARACTER_WEAPON_TYPE, 12);
  // Bit 0x08 of the flags marks a weapon as present. The value 0x07 used below sets every lower
  // bit but not that one.
  auto make = [weapons](int32_t id, int16_t type, int8_t grade, uint8_t flags) {
    WeaponRecord* weapon = GetWeaponRecord(weapons, id);
    weapon->type = type;
    weapon->grade = grade;
    weapon->flags = flags;
  };
  // Weapon 40 meets every condition, with grade 3 as the highest that is allowed. Each of the next
  // five breaks exactly one condition, so a dropped check would add a candidate and cost a draw.
  make(40, 12, 3, 0x08);
  make(41, 12, 4, 0x08);    // grade 4
  make(42, 13, 0, 0x08);    // another type
  make(43, 12, 0, 0x07);    // not present
  make(44, 12, 1, 0x08);    // owned
  make(4416, 12, 0, 0x08);  // beyond the weapons that can be given
  SetWeaponFlag(44, Player(), true);
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent36), 36);
  EXPECT_EQ(Slot(15), 40);
  EXPECT_EQ(Slot(0), -1) << "the giver is not written";
  EXPECT_EQ(StepsSince(seed), 0);

  // Weapon 45 joins 40 in id order, so an even draw takes 40 and an odd one 45.
  make(45, 12, 0, 0x08);
  SetRandomSeed(seed);
  Run(HandleStrategyEvent36);
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(15), NextRandom() % 2 == 0 ? 40 : 45) << "two candidates: one pick";

  SetCharacterField(character, CHARACTER_WEAPON_TYPE, -1);
  EXPECT_EQ(Run(HandleStrategyEvent36), kNoPendingEvent) << "a character without a weapon type";
}

TEST_F(PersonalGainEvents, TheStratagemIsOneTheTeacherKnowsAndThePlayerDoesNot) {
  // Both know 7, which leaves nothing to teach although the gates are open.
  Know(kGainSuperior, 7);
  Know(kGainPlayer, 7);
  EXPECT_EQ(Run(HandleStrategyEvent37), kNoPendingEvent);
  Know(kGainSuperior, 90);
  EXPECT_EQ(Run(HandleStrategyEvent37), 37);
  EXPECT_EQ(Slot(16), 90);
}

// The two stratagems are 24 and 41. The event needs the player to hold land 15, one of the two to
// be missing, and a 1 in 20 draw.
TEST_F(PersonalGainEvents, Land15GivesTheMissingOneOfItsTwoStratagems) {
  SetOfficerPosition(kGainPlayer, 1);
  SetLandHolder(15, kGainPlayer);
  // With 24 known, only 41 can be given.
  Know(kGainPlayer, 24);
  uint32_t seed = SeedWhere([](uint32_t a, uint32_t) { return a % 20 == 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent46), 46);
  EXPECT_EQ(Slot(16), 41);
  EXPECT_EQ(StepsSince(seed), 1) << "one stratagem missing: no pick draw";

  seed = SeedWhere([](uint32_t a, uint32_t) { return a % 20 != 0; });
  SetRandomSeed(seed);
  EXPECT_EQ(Run(HandleStrategyEvent46), kNoPendingEvent);
  Know(kGainPlayer, 41);
  EXPECT_EQ(Run(HandleStrategyEvent46), kNoPendingEvent) << "both known";
  SetLandHolder(15, kGainSuperior);
  Officer(kGainPlayer)->live.flagSet[0] = 0;
  EXPECT_EQ(Run(HandleStrategyEvent46), kNoPendingEvent) << "another holds land 15";
}

TEST_F(PersonalGainEvents, ARequestComesFromAnOfficerOfThePlayersLandWhoseClassItAdmits) {
  // Position 9 is one without a post, which the event requires; the last check moves the player to
  // 6 to show it.
  SetOfficerPosition(kGainPlayer, 9);
  // Request kind k concerns officer class k % 4 (its definition's byte 8).
  for (int32_t kind = 0; kind < 64; ++kind) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(GetStrategyEventRecord(GetRealmTable6(), kind));
    bytes[8] = static_cast<uint8_t>(kind % 4);
  }
  // Writes only the requester and the kind. The first index is the land of the calendar entry,
  // which need not be the land where the requester stands.
  auto request = [](int32_t land, int32_t slot, int32_t requester, uint8_t kind) {
    RealmCalendarSlot& s = Calendar()->slots[land][slot];
    s.words[0] = static_cast<uint16_t>(requester);
    s.bytes[3] = kind;
  };
  Place(200, -1, 8, kGainLand);
  Place(201, 0, 6, kGainLand);
  Place(202, 0, 6, kGainLand + 1);
  request(5, 2, 200, 1);   // class 1 does not admit position 8
  request(6, 0, 202, 1);   // in another land
  // Kinds run from 0 to 63, so 64 stands for an empty entry even though its requester would
  // qualify.
  request(7, 3, 201, 64);  // no request
  request(9, 7, 201, 5);   // class 1: position 6
  const uint32_t seed = GetRandomSeed();
  EXPECT_EQ(Run(HandleStrategyEvent56), 56);
  EXPECT_EQ(StepsSince(seed), 1) << "one candidate: only the chance draws";
  EXPECT_EQ(Slot(0), 201);
  EXPECT_EQ(Slot(1), kGainPlayer);
  // Slot 13 packs the calendar position as land * 8 + slot, here 79, so slot numbers have to stay
  // below 8.
  EXPECT_EQ(Slot(13), 9 * 8 + 7);

  // Changing the kind from 1 to 0 makes officer 200 a second candidate.
  request(5, 2, 200, 0);  // class 0 admits position 8
  SetRandomSeed(seed);
  Run(HandleStrategyEvent56);
  EXPECT_EQ(StepsSince(seed), 2);
  // The first draw is the pick and the second the chance, so the replay needs one NextRandom: even
  // gives 5 * 8 + 2 = 42 and odd gives 79.
  SetRandomSeed(seed);
  EXPECT_EQ(Slot(13), NextRandom() % 2 == 0 ? 5 * 8 + 2 : 9 * 8 + 7);

  SetOfficerPosition(kGainPlayer, 6);
  EXPECT_EQ(Run(HandleStrategyEvent56), kNoPendingEvent) << "the player holds a post";
}

}  // namespace
