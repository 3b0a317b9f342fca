// The actors of an event message or scene resolved from its actor codes:
// the two passes and their order, who a message keeps out, the side
// values, and a scene's extra actors. The codes and what each names are
// doubles of RealmServices: code c names officer Named(c).

#include "game/realm/event_actor_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/realm/realm_services.h"
#include "game/ui/list_sort/list_sort.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace event_actor_slots_test {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

constexpr int32_t kMessage = 7;
constexpr int32_t kScene = 3;
constexpr int32_t kInfluence = 4;
constexpr int16_t kInfluenceStyle = 6;

struct Codes {
  int8_t message[kEventMessageActors];
  int8_t scene[kEventSceneActors];
  std::map<int32_t, int32_t> named;  // code -> officer; a missing code names -1
  std::vector<int32_t> asked;        // the codes resolved, in order
  std::vector<int32_t> tablesAsked;  // kind * 1000 + number
};
Codes& TheCodes() {
  static Codes codes;
  return codes;
}

class EventActorSlotsTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    TheCodes() = Codes{};
    for (int8_t& code : TheCodes().message) code = -1;
    for (int8_t& code : TheCodes().scene) code = -1;
    realm_->eventActorCodes = [](int32_t kind, int32_t number) -> const int8_t* {
      TheCodes().tablesAsked.push_back(kind * 1000 + number);
      if (kind == kEventActorsOfMessage && number == kMessage) return TheCodes().message;
      if (kind == kEventActorsOfScene && number == kScene) return TheCodes().scene;
      return nullptr;
    };
    realm_->resolveActorCode = [](int32_t, int32_t code, const int32_t*, int32_t, int32_t, int32_t) {
      TheCodes().asked.push_back(code);
      const auto it = TheCodes().named.find(code);
      return it != TheCodes().named.end() ? it->second : -1;
    };
    InfluenceAt(kInfluence)->colour = kInfluenceStyle;
    // Every possible extra actor has a person and style byte 12 unless a
    // test says otherwise.
    for (int32_t officer = kSceneExtraFirst; officer <= kSceneExtraLast; ++officer) {
      Serve(officer, -1, 0);
      OfficerAt(officer)->master.byteF = 12;
    }
  }

  // An officer with a person, in play or out of it, of the influence or of
  // none, with its own style byte.
  static void Officer(int32_t officer, bool inPlay, int32_t influence, int8_t style) {
    Serve(officer, influence, inPlay ? 1 : 0);
    OfficerAt(officer)->master.byteF = style;
  }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

struct Pair {
  int32_t officer;
  int32_t value;
};
void ExpectPairs(const int32_t* words, std::initializer_list<Pair> expected) {
  int32_t i = 0;
  for (const Pair& pair : expected) {
    EXPECT_EQ(words[2 * i], pair.officer) << "pair " << i;
    EXPECT_EQ(words[2 * i + 1], pair.value) << "pair " << i;
    ++i;
  }
}

TEST_F(EventActorSlotsTest, TheSideValueIsTheInfluencesStyleElseTheOfficersOwn) {
  Officer(10, true, kInfluence, 2);
  Officer(11, true, -1, 3);
  Officer(12, false, kInfluence, 4);
  OfficerAt(13)->live.influence = kInfluence;  // no person: its influence byte is not its own
  OfficerAt(13)->master.byteF = 5;
  EXPECT_EQ(GetOfficerSideValue(10), kInfluenceStyle);
  EXPECT_EQ(GetOfficerSideValue(11), 3);
  EXPECT_EQ(GetOfficerSideValue(12), kInfluenceStyle) << "out of play, still of the influence";
  EXPECT_EQ(GetOfficerSideValue(13), 5);
  EXPECT_EQ(GetOfficerSideValue(-1), -1);
  EXPECT_EQ(GetOfficerSideValue(2103), -1);
}

TEST_F(EventActorSlotsTest, AMessageResolvesTheFixedCodesFirstAndKeepsOutOfficersOutOfPlay) {
  Officer(10, true, kInfluence, 1);
  Officer(11, true, -1, 3);
  Officer(12, false, -1, 4);
  const int8_t codes[kEventMessageActors] = {5, 0, 9, -1, 16, 3, 8, 2};
  std::copy(codes, codes + kEventMessageActors, TheCodes().message);
  TheCodes().named = {{5, 11}, {0, 10}, {9, 12}, {16, 3000}, {3, 12}, {8, 10}, {2, -1}};
  int32_t words[2 * kEventMessageActors + 2];
  for (int32_t& w : words) w = 77;
  ResolveEventActorSlots(kMessage, words, 1, 2, 3);
  // First pass: slots 1, 2, 4 and 6 (codes 0, 9, 16, 8); second pass: the
  // pairs still without an officer 0..2102, slots 2 (out of play) and 4
  // (no officer) asked again.
  EXPECT_EQ(TheCodes().asked, (std::vector<int32_t>{0, 9, 16, 8, 5, 9, 16, 3, 2}));
  ExpectPairs(words, {{11, 3}, {10, kInfluenceStyle}, {-1, -1}, {-1, -1}, {3000, -1}, {-1, -1},
                      {10, kInfluenceStyle}, {-1, -1}});
  EXPECT_EQ(words[16], 77) << "a message writes eight pairs only";
}

TEST_F(EventActorSlotsTest, AMessageWithoutCodesOrOutsideTheTableIsEmpty) {
  int32_t words[2 * kEventMessageActors];
  ResolveEventActorSlots(kMessage, words, 10, 11, 12);
  ExpectPairs(words, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}});
  EXPECT_TRUE(TheCodes().asked.empty()) << "code -1 names no participant";
  TheCodes().tablesAsked.clear();
  for (const int32_t number : {-1, kEventMessageRecords}) {
    for (int32_t& w : words) w = 5;
    ResolveEventActorSlots(number, words, 10, 11, 12);
    EXPECT_EQ(words[0], -1);
    EXPECT_EQ(words[15], -1);
  }
  EXPECT_TRUE(TheCodes().tablesAsked.empty()) << "no record is read outside 0..399";
  ResolveEventActorSlots(kMessage, nullptr, -1, -1, -1);  // null pairs are ignored
}

TEST_F(EventActorSlotsTest, ASceneStoresEveryResultAndMayRepeatAnOfficer) {
  Officer(10, false, kInfluence, 1);
  Officer(11, true, -1, 3);
  const int8_t codes[kEventSceneActors] = {1, 0, 8, 1, -1, -1, -1, -1, -1};
  std::copy(codes, codes + kEventSceneActors, TheCodes().scene);
  TheCodes().named = {{0, 10}, {8, 11}, {1, 10}};
  int32_t words[2 * kEventSceneActors];
  ResolveSceneActorSlots(kScene, words, -1, -1, -1);
  ExpectPairs(words, {{10, kInfluenceStyle}, {10, kInfluenceStyle}, {11, 3}, {10, kInfluenceStyle}, {-1, -1},
                      {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}});
  EXPECT_EQ(TheCodes().asked, (std::vector<int32_t>{0, 8, 1, 1}));
}

TEST_F(EventActorSlotsTest, ASceneFillsItsCodedPairsWithExtrasOfItsSide) {
  Officer(10, true, kInfluence, 1);  // slot 0: the scene's side is the influence's style
  for (const int32_t officer : {200, 300, 400}) OfficerAt(officer)->master.byteF = kInfluenceStyle;
  SetRootOfficerPerson(104, -1);  // no person: never an extra
  const int8_t codes[kEventSceneActors] = {0, 30, 30, 30, 30, 30, 30, 30, -1};
  std::copy(codes, codes + kEventSceneActors, TheCodes().scene);
  TheCodes().named = {{0, 10}};
  SetRandomSeed(12345);
  int32_t shuffled[] = {200, 300, 400};
  ShuffleIds(3, shuffled);
  SetRandomSeed(12345);
  int32_t words[2 * kEventSceneActors];
  ResolveSceneActorSlots(kScene, words, -1, -1, -1);
  // The three of its side shuffled, then the run from officer 103 on.
  ExpectPairs(words, {{10, kInfluenceStyle}, {shuffled[0], kInfluenceStyle}, {shuffled[1], kInfluenceStyle},
                      {shuffled[2], kInfluenceStyle}, {103, kInfluenceStyle}, {105, kInfluenceStyle},
                      {106, kInfluenceStyle}, {107, kInfluenceStyle}, {-1, -1}});
}

TEST_F(EventActorSlotsTest, ASceneWithoutASideStillTakesExtrasUntilTheyRunOut) {
  const int8_t codes[kEventSceneActors] = {30, -1, 30, -1, -1, -1, -1, -1, -1};
  std::copy(codes, codes + kEventSceneActors, TheCodes().scene);
  int32_t words[2 * kEventSceneActors];
  ResolveSceneActorSlots(kScene, words, -1, -1, -1);
  ExpectPairs(words, {{100, -1}, {-1, -1}, {101, -1}, {-1, -1}});

  // Officer 101 resolved with side -1 is the one officer of that style:
  // the run after it starts at 100 + 1, and 101 is not taken twice.
  OfficerAt(101)->master.byteF = -1;
  TheCodes().scene[1] = 0;
  TheCodes().named = {{0, 101}};
  ResolveSceneActorSlots(kScene, words, -1, -1, -1);
  ExpectPairs(words, {{102, -1}, {101, -1}, {103, -1}, {-1, -1}});

  for (int32_t officer = kSceneExtraFirst; officer <= kSceneExtraLast; ++officer) SetRootOfficerPerson(officer, -1);
  TheCodes().named.clear();
  ResolveSceneActorSlots(kScene, words, -1, -1, -1);
  ExpectPairs(words, {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}});
}

TEST_F(EventActorSlotsTest, TheServicesProductionResolvesByKind) {
  TheCodes().message[0] = 0;
  TheCodes().scene[0] = 0;
  TheCodes().named = {{0, 11}};
  Officer(11, true, -1, 3);
  int32_t words[2 * kEventSceneActors];
  for (int32_t& w : words) w = 9;
  ResolveEventActors(kEventActorsOfMessage, kMessage, words, -1, -1, -1);
  ExpectPairs(words, {{11, 3}, {-1, -1}});
  EXPECT_EQ(words[16], 9);
  ResolveEventActors(kEventActorsOfScene, kScene, words, -1, -1, -1);
  EXPECT_EQ(words[16], -1) << "the ninth pair is a scene's";
  for (int32_t& w : words) w = 9;
  ResolveEventActors(2, kScene, words, -1, -1, -1);
  EXPECT_EQ(words[0], 9);
}

}  // namespace event_actor_slots_test
