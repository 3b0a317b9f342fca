// The scene rules of gifts, resources and influence relations: each gift
// event's giver and item with their refusals, the income panel's amounts,
// the amity bounds, alliances and their campaigns, and the tribute.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 by
// officer 20 from land 8, influence 3 by officer 30 from land 9; the
// player's officer 50 serves influence 1 and follows officer 11; the
// player's second officer is 12; officer 21 serves influence 2.
// Parameters 6, 64, 83 and 224 are 12, 5, 7 and -3 (whole units); the raw
// entries 222 and 227 are 7,500 and -2,500.

#include "game/realm/events/scene_rules_gifts_relations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/events/scene_rule_world.h"

namespace gift_scene_rules {

using namespace scene_rule_world;

// Calls the scene rules directly, without going through the resolution of an event, and compares
// three results: the request that describes the scene, the realm records, and what the faked
// services were told. Input reaches a rule through the context's pending event, officer slots and
// gold amount, so each test fills these before Run, which itself resets the request. Refusals are
// checked with a byte copy of the realm taken just before the call. The amity and alliance
// functions are tested alone first and then through the rules that use them.
constexpr int32_t kPlayer = 50;
constexpr int32_t kLinked = 11;
constexpr int32_t kSecond = 12;
constexpr int32_t kEnvoy = 21;
constexpr int32_t kTerm = 12;

// The service hooks capture nothing, so they record into these globals. SetUp empties them, and a
// test with several cases must empty them again itself.
std::vector<int32_t> g_achievements;
std::vector<std::vector<int32_t>> g_shown;

class SceneRulesGiftsRelations : public scene_rule_world::SceneRuleWorld {
 protected:
  void SetUp() override {
    SceneRuleWorld::SetUp();
    Begin({{6, kTerm * 1000}, {64, 5000}, {83, 7000}, {222, 7500}, {224, -3000}, {227, -2500}});
    g_achievements.clear();
    g_shown.clear();
    services_->achievement = [](int32_t event) { g_achievements.push_back(event); };
    realm_->showDirectionResources = [](int32_t a, int32_t b, int32_t c) { g_shown.push_back({a, b, c}); };
    Realm();
  }
  // Also serves as the repair after a refusal case, since it sets the leaders, links and second
  // officer again. It writes through the player record and must not run once that is released.
  static void Realm() {
    RuleFrom(1, 10, 5);
    RuleFrom(2, 20, 8);
    RuleFrom(3, 30, 9);
    JoinAs(kLinked, 1, 6, 5, 10);
    JoinAs(kPlayer, 1, 6, 5, kLinked);
    SetPlayerOfficer(kPlayer);
    Player()->secondOfficer = kSecond;
    JoinAs(kEnvoy, 2, 6, 8, 20);
  }

  static int32_t AmityOf(int32_t a, int32_t b) { return GetInfluenceGoodwill(a, b); }
  // Each influence keeps its own byte, so both directions are written. The cast stores a negative
  // in two's complement: -120 becomes 136 and is read back as signed.
  static void SetAmity(int32_t a, int32_t b, int32_t value) {
    InfluenceAt(a)->relations[b].byte3 = static_cast<uint8_t>(value);
    InfluenceAt(b)->relations[a].byte3 = static_cast<uint8_t>(value);
  }
  // The campaign of `influence` aims at `land`.
  static void Campaign(int32_t influence, int32_t land) {
    // The count marks a campaign as present and the land byte names its target. HasCampaign looks
    // at the count alone, so a cleared target needs its own check.
    InfluenceAt(influence)->state.counts[1] = 1;
    InfluenceAt(influence)->state.landBytes[1] = static_cast<int8_t>(land);
  }
  static bool HasCampaign(int32_t influence) { return InfluenceAt(influence)->state.counts[1] != 0; }
};

enum class Item { kWeapon, kEquip, kStratagem };

// Weapons and equipment are flagged in the player record, stratagems in the record of the player's
// officer. 4943 and 127 are the highest numbers accepted, since 4944 and 128 are refused further
// down.
bool Owned(Item item) {
  switch (item) {
    case Item::kWeapon: return TestOwnedWeapon(GetRealmPlayerRecord(), 4943);
    case Item::kEquip: return TestOwnedEquipItem(GetRealmPlayerRecord(), 127);
    case Item::kStratagem: return TestOfficerFlag128(&OfficerAt(kPlayer)->live, 127);
  }
  return false;
}

TEST_F(SceneRulesGiftsRelations, EachGiftEventNamesItsGiverAndRecordsTheItem) {
  // The event number decides the giver. Event 33 names the player himself as first officer; the
  // others use the second place: the officer he follows for 36 and 37, slot 0 for 40 and 52, his
  // ruler for 41 to 43, the second officer for 47 to 49, and nobody for 46.
  struct Case {
    int32_t event;
    SceneRuleRoutine rule;
    Item item;
    int32_t first, second;
  } cases[] = {
      {33, GrantEquipItemScene, Item::kEquip, kPlayer, -1},
      {36, GrantWeaponScene, Item::kWeapon, -1, kLinked},
      {37, GrantStratagemScene, Item::kStratagem, -1, kLinked},
      {40, GrantStratagemScene, Item::kStratagem, -1, kEnvoy},
      {41, GrantWeaponScene, Item::kWeapon, -1, 10},
      {42, GrantEquipItemScene, Item::kEquip, -1, 10},
      {43, GrantStratagemScene, Item::kStratagem, -1, 10},
      {46, GrantStratagemScene, Item::kStratagem, -1, -1},
      {47, GrantWeaponScene, Item::kWeapon, -1, kSecond},
      {48, GrantEquipItemScene, Item::kEquip, -1, kSecond},
      {49, GrantStratagemScene, Item::kStratagem, -1, kSecond},
      {52, GrantStratagemScene, Item::kStratagem, -1, kEnvoy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    // The cases share one realm, so a flag left by the previous gift would make the ownership
    // check fail.
    SetWeaponFlag(4943, Player(), false);
    SetEquipmentItemFlag(127, Player(), false);
    SetOfficerFlag128(&OfficerAt(kPlayer)->live, 127, false);
    g_achievements.clear();
    context.state.pendingEvent = c.event;
    Slot(0, kEnvoy);
    // The slots of all three kinds hold a valid item, so a rule that granted more than its own
    // kind would show up in the request and in the flags.
    Slot(14, 127);
    Slot(15, 4943);
    Slot(16, 127);
    ASSERT_TRUE(Run(c.rule));
    EXPECT_EQ(request.firstOfficer, c.first);
    EXPECT_EQ(request.secondOfficer, c.second);
    EXPECT_EQ(request.weapon, c.item == Item::kWeapon ? 4943 : -1);
    EXPECT_EQ(request.equipItem, c.item == Item::kEquip ? 127 : -1);
    EXPECT_EQ(request.stratagem, c.item == Item::kStratagem ? 127 : -1);
    for (Item item : {Item::kWeapon, Item::kEquip, Item::kStratagem}) EXPECT_EQ(Owned(item), item == c.item);
    const std::vector<int32_t> reported = c.item == Item::kWeapon  ? std::vector<int32_t>{10}
                                          : c.item == Item::kEquip ? std::vector<int32_t>{11}
                                                                   : std::vector<int32_t>{};
    EXPECT_EQ(g_achievements, reported);
  }
}

TEST_F(SceneRulesGiftsRelations, AGiftRefusesWithoutItsGiverOrAValidItemAndChangesNothing) {
  // Either value replaces a valid slot entry, or fault breaks the realm and value is just the
  // usual 3. The case that releases the player record has to stay last, because Realm cannot put
  // the record back.
  struct Case {
    const char* name;
    int32_t event;
    SceneRuleRoutine rule;
    int32_t slot, value;
    void (*fault)();
  } cases[] = {
      {"stratagem 128", 46, GrantStratagemScene, 16, 128, [] {}},
      {"weapon 4944", 41, GrantWeaponScene, 15, 4944, [] {}},
      {"weapon -1", 47, GrantWeaponScene, 15, -1, [] {}},
      {"equipment item 128", 33, GrantEquipItemScene, 14, 128, [] {}},
      {"no linked officer", 36, GrantWeaponScene, 15, 3, [] { OfficerAt(kPlayer)->live.link = -1; }},
      {"a linked officer out of range", 37, GrantStratagemScene, 16, 3,
       [] { OfficerAt(kPlayer)->live.link = 2103; }},
      {"no officer in slot 0", 40, GrantStratagemScene, 0, -1, [] {}},
      {"slot 0 out of range", 52, GrantStratagemScene, 0, 2103, [] {}},
      {"the player serves no influence", 42, GrantEquipItemScene, 14, 3, [] { JoinAs(kPlayer, -1, 9, 5, -1); }},
      {"the player has no person", 41, GrantWeaponScene, 15, 3, [] { SetRootOfficerPerson(kPlayer, -1); }},
      {"the influence has no ruler", 43, GrantStratagemScene, 16, 3, [] { InfluenceAt(1)->leader = 2103; }},
      {"no second officer", 48, GrantEquipItemScene, 14, 3, [] { GetRealmPlayerRecord()->secondOfficer = -1; }},
      {"an event of another gift", 37, GrantWeaponScene, 15, 3, [] {}},
      {"an event without a gift", 38, GrantEquipItemScene, 14, 3, [] {}},
      {"no realm player record", 47, GrantWeaponScene, 15, 3,
       [] { ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context.state.pendingEvent = c.event;
    Slot(0, kEnvoy);
    for (int32_t slot : {14, 15, 16}) Slot(slot, 3);
    Slot(c.slot, c.value);
    c.fault();
    g_achievements.clear();
    // Taken after the fault, so the comparison shows what the rule changed and not what the case
    // broke. A released player record adds no bytes to either copy.
    const RealmBytes before = RealmBytes::Take();
    EXPECT_FALSE(Run(c.rule));
    EXPECT_TRUE(before == RealmBytes::Take());
    EXPECT_TRUE(g_achievements.empty());
    EXPECT_EQ(request.secondOfficer, -1) << "nothing is shown";
    if (Player() != nullptr) Realm();
  }
}

TEST_F(SceneRulesGiftsRelations, AGiftWithoutAPlayerRecordIsShownButRecordsNothing) {
  // Event 46 has no giver to look up, so it goes on without the record, while event 47 is refused
  // because its giver is read from there. The stratagem's flag lies in the officer record and
  // still stays clear.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  context.state.pendingEvent = 46;
  Slot(16, 5);
  ASSERT_TRUE(Run(GrantStratagemScene));
  EXPECT_EQ(request.stratagem, 5);
  EXPECT_FALSE(TestOfficerFlag128(&OfficerAt(kPlayer)->live, 5));
}

TEST_F(SceneRulesGiftsRelations, ResourceDisplaysShowTheClampedAmountAndMoveNoPurse) {
  struct Case {
    int32_t amount, shown;
  } cases[] = {{250, 250}, {1500000, 999999}, {-2000000, -999999}, {-999999, -999999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // The hook appends, and the expected list depends on the order of the two runs: the second
    // resource alone, then all three. 1500000 is cut to 999999, and -999999 is the bound itself
    // and stays.
    g_shown.clear();
    context.state.goldAmount = c.amount;
    Slot(0, kEnvoy);
    const RealmBytes before = RealmBytes::Take();
    ASSERT_TRUE(Run(ShowAmountAsSecondResource));
    ASSERT_TRUE(Run(ShowAmountAsAllResources));
    EXPECT_EQ(request.firstOfficer, kEnvoy);
    EXPECT_EQ(request.secondOfficer, -1);
    EXPECT_EQ(g_shown, (std::vector<std::vector<int32_t>>{{0, c.shown, 0}, {c.shown, c.shown, c.shown}}));
    EXPECT_TRUE(before == RealmBytes::Take());
  }
}

TEST_F(SceneRulesGiftsRelations, MutualAmityStaysWithinASignedByte) {
  // 120 + 10 would be 130 and stops at 127; -120 - 10 stops at -128. The last two cases name
  // influences 40 and -1, and the pair 1 and 2 must keep its 5.
  struct Case {
    int32_t a, b, start, amount, result;
  } cases[] = {{1, 2, 120, 10, 127}, {1, 2, -120, -10, -128}, {2, 1, 5, -7, -2}, {1, 40, 5, 10, 5}, {-1, 2, 5, 10, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.amount);
    SetAmity(1, 2, c.start);
    ChangeMutualAmity(c.a, c.b, c.amount);
    EXPECT_EQ(AmityOf(1, 2), c.result);
    EXPECT_EQ(AmityOf(2, 1), c.result);
  }
}

TEST_F(SceneRulesGiftsRelations, AnAllianceRaisesAmitySetsTheTermAndDropsCampaignsAgainstTheAlly) {
  // An alliance adds 10, so starting at 125 would give 135 and the result has to stop at the bound
  // of the signed byte.
  SetAmity(1, 2, 125);
  Campaign(1, 8);  // held for influence 2
  Campaign(2, 9);  // held for influence 3, not the ally
  Campaign(3, 5);  // not part of the alliance
  FormAlliance(1, 2);
  EXPECT_EQ(AmityOf(1, 2), 127);
  EXPECT_EQ(AmityOf(2, 1), 127);
  EXPECT_EQ(GetInfluenceAllianceTerm(1, 2), kTerm);
  EXPECT_EQ(GetInfluenceAllianceTerm(2, 1), kTerm);
  EXPECT_FALSE(HasCampaign(1));
  EXPECT_EQ(InfluenceAt(1)->state.landBytes[1], -1);
  EXPECT_TRUE(HasCampaign(2));
  EXPECT_TRUE(HasCampaign(3));
  // The ally's campaign goes too when it aims at the other.
  Campaign(2, 5);
  FormAlliance(1, 2);
  EXPECT_FALSE(HasCampaign(2));
  // Influences outside 0..39 ally with nobody.
  const RealmBytes before = RealmBytes::Take();
  FormAlliance(1, 40);
  FormAlliance(-1, 2);
  EXPECT_TRUE(before == RealmBytes::Take());
}

TEST_F(SceneRulesGiftsRelations, AllianceRulesAllyTheirInfluences) {
  // The parties are found through officers: the envoy stands for influence 2 and the player's
  // officer for influence 1.
  Slot(0, kEnvoy);
  ASSERT_TRUE(Run(FormAllianceWithOfficerInfluence));
  EXPECT_EQ(GetInfluenceAllianceTerm(1, 2), kTerm);
  EXPECT_EQ(request.firstOfficer, kPlayer);
  EXPECT_EQ(request.secondOfficer, kEnvoy);
  EXPECT_EQ(request.firstNumber, kTerm);

  // Now the two slots name both parties, and the player has no share in it. The amity of 10 below
  // is the alliance's raise alone.
  Slot(0, 20);
  Slot(1, 30);
  ASSERT_TRUE(Run(FormAllianceBetweenInfluences));
  EXPECT_EQ(GetInfluenceAllianceTerm(2, 3), kTerm);
  EXPECT_EQ(AmityOf(3, 2), 10);

  // Slot 0 earns the merit while slot 1 brings the ally. 999998 + 5 is held at 999999, but sumB
  // still takes the full 5.
  OfficerAt(kEnvoy)->live.counterB = 999998;
  OfficerAt(kEnvoy)->live.sumB = 0;
  Slot(0, kEnvoy);
  Slot(1, 30);
  ASSERT_TRUE(Run(FormAllianceForPlayer));
  EXPECT_EQ(GetInfluenceAllianceTerm(1, 3), kTerm);
  EXPECT_EQ(request.firstOfficer, kEnvoy);
  EXPECT_EQ(request.secondOfficer, 30);
  EXPECT_EQ(request.firstNumber, kTerm);
  EXPECT_EQ(request.secondNumber, 0);
  EXPECT_EQ(OfficerAt(kEnvoy)->live.counterB, 999999u) << "counter B stays within 999,999";
  EXPECT_EQ(OfficerAt(kEnvoy)->live.sumB, 5u);
}

TEST_F(SceneRulesGiftsRelations, AllianceRulesRefuseOrSkipWithoutTheirInfluences) {
  Slot(0, -1);
  EXPECT_FALSE(Run(FormAllianceWithOfficerInfluence));
  struct Case {
    const char* name;
    int32_t slot0, slot1;
  } cases[] = {{"no officer", -1, 30}, {"no person", 20, 60}, {"no influence", 20, 61}};
  // Officer 61 exists without an influence; 60 is not set up in this realm and serves as the case
  // without a person.
  JoinAs(61, -1, 9, 3, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slot(0, c.slot0);
    Slot(1, c.slot1);
    const RealmBytes before = RealmBytes::Take();
    EXPECT_FALSE(Run(FormAllianceBetweenInfluences));
    EXPECT_EQ(request.firstOfficer, c.slot0) << "the speakers are written first";
    EXPECT_EQ(request.secondOfficer, c.slot1);
    EXPECT_TRUE(before == RealmBytes::Take());
  }
  // An envoy of a special group (influence bytes 40..48) still plays the
  // scene, with no alliance made; past 48 the scene is refused.
  struct Group {
    int8_t influence;
    bool played;
  } groups[] = {{40, true}, {48, true}, {49, false}};
  for (const Group& g : groups) {
    SCOPED_TRACE(g.influence);
    // Written before the copy is taken, so the comparison covers the rule alone. 48 and 49 are the
    // two sides of the bound between playing and refusing the scene.
    OfficerAt(61)->live.influence = g.influence;
    Slot(0, 20);
    Slot(1, 61);
    const RealmBytes before = RealmBytes::Take();
    EXPECT_EQ(Run(FormAllianceBetweenInfluences), g.played);
    EXPECT_EQ(request.secondOfficer, 61);
    EXPECT_TRUE(before == RealmBytes::Take());
  }
  // Without the player's influence the alliance is skipped, the merit not.
  JoinAs(kPlayer, -1, 9, 5, -1);
  // Cleared so that the 5 found afterwards is the merit of this scene, earned although no alliance
  // was made.
  OfficerAt(kEnvoy)->live.counterB = 0;
  Slot(0, kEnvoy);
  Slot(1, 30);
  ASSERT_TRUE(Run(FormAllianceForPlayer));
  EXPECT_EQ(GetInfluenceAllianceTerm(3, 1), 0);
  EXPECT_EQ(OfficerAt(kEnvoy)->live.counterB, 5u);
}

TEST_F(SceneRulesGiftsRelations, TheTributeMovesTheAmountAndChangesAmityTwice) {
  struct Case {
    const char* name;
    int32_t amount, moved;
  } cases[] = {{"a purse amount", 400, 400}, {"above the purse bound", 1000000, 0}, {"negative", -300, -300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Purses and amity are set anew because a case changes them. A negative amount flows
    // backwards: -300 leaves influence 2 at -300 and influence 1 at 1300. 1000000 moves nothing,
    // yet the amity changes and the scene is shown.
    InfluenceAt(1)->resources = CounterBlock{1000, 1000, 1000};
    InfluenceAt(2)->resources = CounterBlock{0, 0, 0};
    SetAmity(1, 2, 0);
    context.state.goldAmount = c.amount;
    Slot(0, kEnvoy);
    ASSERT_TRUE(Run(GiveTributeToOfficerInfluence));
    EXPECT_EQ(InfluenceAt(2)->resources.counter0, c.moved);
    EXPECT_EQ(InfluenceAt(2)->resources.counter1, c.moved);
    EXPECT_EQ(InfluenceAt(2)->resources.counter2, c.moved);
    EXPECT_EQ(InfluenceAt(1)->resources.counter1, 1000 - c.moved);
    // +10, then trunc(7500 / -1000) - trunc(-2500 / -1000) = -7 - 2.
    EXPECT_EQ(AmityOf(1, 2), 1);
    EXPECT_EQ(AmityOf(2, 1), 1);
    EXPECT_EQ(request.firstOfficer, kPlayer);
    EXPECT_EQ(request.secondOfficer, kEnvoy);
    EXPECT_EQ(request.firstNumber, c.amount) << "the amount is shown as it is";
    EXPECT_EQ(request.secondNumber, 0);
  }
  // The goldAmount of the last case is still set, so the unchanged realm shows that an officer out
  // of range stops the rule before the purses and the amity.
  Slot(0, 2103);
  const RealmBytes before = RealmBytes::Take();
  EXPECT_FALSE(Run(GiveTributeToOfficerInfluence));
  EXPECT_TRUE(before == RealmBytes::Take());
}

TEST_F(SceneRulesGiftsRelations, RelationRulesMoveTheAmityOfTheirInfluences) {
  // Amity starts at 50. The first two rules work between the player's influence and that of slot
  // 0: 50 - 5 - 3 = 42 and 50 - 5 = 45. Raising works between the influences of both slots, 50 + 7
  // = 57, and names no second officer.
  struct Case {
    const char* name;
    SceneRuleRoutine rule;
    int32_t slot0, slot1;
    int32_t a, b, amity;
    int32_t first, second;
  } cases[] = {
      {"adjusted", AdjustMutualRelation, kEnvoy, -1, 1, 2, 42, kPlayer, kEnvoy},    // -5, then -3
      {"lowered", LowerMutualRelation, kEnvoy, -1, 1, 2, 45, kPlayer, kEnvoy},      // -5
      {"raised", RaiseMutualRelation, 20, 30, 2, 3, 57, 20, -1},                     // +7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAmity(c.a, c.b, 50);
    Slot(0, c.slot0);
    Slot(1, c.slot1);
    ASSERT_TRUE(Run(c.rule));
    EXPECT_EQ(AmityOf(c.a, c.b), c.amity);
    EXPECT_EQ(AmityOf(c.b, c.a), c.amity);
    EXPECT_EQ(request.firstOfficer, c.first);
    EXPECT_EQ(request.secondOfficer, c.second);
  }
  // Slot 1 still holds 30, so raising would pair influence 3 with none. It reports success and
  // leaves the 57 of the last case, while the other two rules refuse.
  Slot(0, -1);
  EXPECT_FALSE(Run(AdjustMutualRelation));
  EXPECT_FALSE(Run(LowerMutualRelation));
  EXPECT_TRUE(Run(RaiseMutualRelation)) << "no check: an officer without an influence changes nothing";
  EXPECT_EQ(AmityOf(2, 3), 57);
}

}  // namespace gift_scene_rules
