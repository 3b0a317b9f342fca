// The request step over the step world (the player 10 in land 3, whose
// neighbours are lands 2 and 4): the lands the selection window offers,
// the list following the map cursor, the map and list phases, the
// confirmation and what a confirmed request writes; the request predicate,
// the requester and the information window's content; the player's
// stratagem slots tidied before a request is taken.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/commands/dominy_cmd_elem_request.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_list_predicates.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/commands/step_world.h"
#include "tests/support/scoped_services.h"

namespace request_step_test {

// Plays the request step from opening to confirmation against a small realm. Requests are placed
// in the calendar block's land slots, and the step's window offers the lands within reach that
// hold one. Map and list take turns with the input: a decide on the map hands over to the list, a
// decide there opens a notice, and the answer arrives later through a callback that takes the
// request or leaves the list open. The message services are replaced by functions that record
// their arguments in seen_. A request is named by one id, land x 8 + slot, so slot 1 of land 2 is
// 17 and the ids run from 0 to 191.
constexpr int32_t kPlayer = 10;
constexpr int32_t kPlayerLand = 3;

// A request slot's fields as the rules write them.
struct Request {
  // A kind from 0 to 63 makes the slot a request; 64 and above mean it is empty. The defaults
  // describe a request without an officer behind it and without a reward.
  int32_t land, slot, kind;
  int32_t requester = -1;
  int32_t rewardKind = 255;
  int32_t rewardId = 0;
};

// A request definition's fields at their byte offsets.
struct Definition {
  // The three amounts are stored in the order of resource kinds 0, 2, 1, not in counting order. A
  // test that writes 100, 300, 200 therefore reads back 100, 200, 300.
  int8_t requesterClass = 0;
  int32_t amounts[3] = {};  // resource kinds 0, 2, 1
  int32_t shownNumber = 0;
  int32_t sign = 0;
};

// What the screen's message services were given.
struct Seen {
  // Notices are kept as the pointers that were passed in, not as copies, so a test can check that
  // a notice is the very text the system table returns.
  std::vector<int32_t> owners;
  std::vector<const char*> notices;
  void* callbackObject = nullptr;
  void (*callback)(void*) = nullptr;
  int32_t answer = 0;
};

class RequestStep : public step_world::StepWorld {
 protected:
  // Leaves a realm with no requests and no neighbours except those of the player's land. What the
  // scan then finds comes from the test alone.
  void SetUp() override {
    StepWorld::SetUp();
    // Slots have to be freed, not just zeroed: kind 0 counts as a request, so zeroed slots would
    // make every land a holder of eight.
    for (auto& land : GetRealmCalendarBlock()->slots) {
      for (RealmCalendarSlot& slot : land) FreeLandSlot(&slot);
    }
    for (int32_t land = 0; land < 24; ++land) {
      // The five bytes name a land's neighbours, and -1 marks an unused place. Zeros would make
      // land 0 a neighbour of every land.
      int8_t* five = GetRealmTable2Record(GetRealmTable2(), land)->five;
      std::fill(five, five + 5, int8_t{-1});
    }
    int8_t* five = GetRealmTable2Record(GetRealmTable2(), kPlayerLand)->five;
    five[0] = 2;
    five[1] = 4;
    // seen_ is static and outlives a test, so the records of the test before have to be thrown
    // away here.
    seen_ = Seen{};
    // The services are plain function pointers, which a lambda can become only without captures.
    // That is why these write to a static member and not to the fixture.
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { seen_.owners.push_back(id); };
    ui_->openFrameNotice = [](const char* text, int32_t) {
      seen_.notices.push_back(text);
      return true;
    };
    // Keeps the object and function so that a test can deliver the answer itself, at the moment it
    // chooses.
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      seen_.callbackObject = object;
      seen_.callback = function;
    };
    ui_->frameMessageAnswer = [] { return seen_.answer; };
  }

  // Officer and reward ids pass through int16_t on their way into unsigned words, so -1 is stored
  // as 0xFFFF and reads back as -1 when taken as signed. Nothing here checks that the slot was
  // free; a second Place overwrites the first.
  static void Place(const Request& r) {
    RealmCalendarSlot* slot = GetLandRequestSlot(r.land, r.slot);
    slot->words[0] = static_cast<uint16_t>(static_cast<int16_t>(r.requester));
    slot->words[3] = static_cast<uint16_t>(static_cast<int16_t>(r.rewardId));
    slot->bytes[2] = static_cast<uint8_t>(r.rewardKind);
    slot->bytes[3] = static_cast<uint8_t>(r.kind);
  }
  static void Define(int32_t kind, const Definition& d) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(GetStrategyEventRecord(GetRealmTable6(), kind));
    // A failed ASSERT leaves only this helper, not the test that called it. It is enough to keep
    // the writes below off a null record.
    ASSERT_NE(bytes, nullptr);
    bytes[8] = static_cast<uint8_t>(d.requesterClass);
    std::memcpy(bytes + 28, d.amounts, sizeof d.amounts);
    std::memcpy(bytes + 40, &d.shownNumber, 4);
    std::memcpy(bytes + 44, &d.sign, 4);
  }
  // Entering prepares the step and Activate opens its window. The tests on the window need both,
  // in this order.
  CDominyCmdElemRequest* Open() {
    auto* step = static_cast<CDominyCmdElemRequest*>(EnterStep(8, 0));
    step->Activate();
    return step;
  }
  // One bit per land: a result of 12 is lands 2 and 3.
  static uint32_t Targets(const CDominyCmdElemRequest* step) { return step->window.map.view.selectableLands; }

  static inline Seen seen_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(RequestStep, TheFactoryBuildsTheRequestStepForKind8) {
  CDominyCmdElemBase* step = EnterStep(8, 0);
  EXPECT_EQ(step->stepClassKind, kRequestStepClassKind);
}

// The filter takes an id and the land it is asked about, and both must agree. Id 17 is slot 1 of
// land 2, so it passes for land 2 and fails for lands 1 and 3. Kind 63 in slot 3 is the last that
// counts as filled.
TEST_F(RequestStep, OnlyTheIdsOfALandsFilledSlotsPassTheFilter) {
  Place({2, 1, 5});
  Place({2, 3, 63});
  Place({2, 4, 64});  // kind 64: an empty slot
  struct Case {
    int32_t id, land;
    bool passes;
  };
  // The pairs 192 with 24 and -8 with -1 agree by arithmetic alone, since 192 / 8 = 24 and -8 / 8
  // = -1. They pass only if the range of the id goes unchecked.
  for (const Case& c : {Case{17, 2, true}, Case{19, 2, true}, Case{17, 1, false}, Case{17, 3, false},
                        Case{16, 2, false}, Case{20, 2, false}, Case{-1, -1, false}, Case{192, 24, false},
                        Case{-8, -1, false}}) {
    EXPECT_EQ(UiFilteringFunc::IsRequestHappenLand(c.id, c.land), c.passes) << c.id << " in " << c.land;
    EXPECT_FALSE(UiFilteringFunc::IsNotAcceptableRequest(c.id));
  }
}

// A land is offered when it is the player's own or one of its neighbours and also has a filled
// slot. Land 9 fails the first condition, land 4 with kind 200 the second. Without a land for the
// player there is nothing to reach from, so even land 3 drops out.
TEST_F(RequestStep, TheScanOffersThePlayersLandAndNeighboursThatHoldARequest) {
  struct Case {
    const char* name;
    int32_t playerLand;  // -2: no player officer
    std::vector<Request> requests;
    uint32_t targets;
  };
  const Case cases[] = {
      {"own land and a neighbour", kPlayerLand, {{3, 0, 1}, {2, 7, 9}, {9, 0, 1}}, (1u << 3) | (1u << 2)},
      {"a neighbour whose slots are empty", kPlayerLand, {{2, 7, 9}, {4, 0, 200}}, 1u << 2},
      {"a land out of reach only", kPlayerLand, {{9, 0, 1}}, 0},
      {"a player without a land", -1, {{3, 0, 1}, {2, 7, 9}}, 0},
      {"no player officer", -2, {{3, 0, 1}, {2, 7, 9}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DropStep();
    // DropStep does not touch the calendar block, so requests of the case before are freed here.
    for (auto& land : GetRealmCalendarBlock()->slots) {
      for (RealmCalendarSlot& slot : land) FreeLandSlot(&slot);
    }
    for (const Request& r : c.requests) Place(r);
    // The officer's land is a signed byte with -1 for none. The marker -2 of the table is turned
    // into -1 here and is used below to take away the player officer itself.
    GetOfficerRecord(GetOfficerTable(), kPlayer)->live.extra = static_cast<int8_t>(std::max(c.playerLand, -1));
    GetRealmPlayerRecord()->playerOfficer = c.playerLand == -2 ? -1 : kPlayer;
    CDominyCmdElemRequest* step = Open();
    EXPECT_EQ(step->window.playerLand, std::max(c.playerLand, -1));
    EXPECT_EQ(Targets(step), c.targets);
  }
}

// The list is filled for whatever land the cursor is on, but shown only on an offered one. Land 9
// proves the difference: its request 72 is in the list while the list stays hidden. Land 4 is a
// neighbour without requests, so its list is both empty and hidden.
TEST_F(RequestStep, TheListFollowsTheMapCursorAndHidesOffTheTargets) {
  Place({3, 2, 1});
  Place({3, 5, 4});
  Place({2, 1, 9});
  Place({9, 0, 1});
  CDominyCmdElemRequest* step = Open();
  CDominyRequestSelWindow& w = step->window;
  EXPECT_EQ(w.map.cursorLand, kPlayerLand);
  EXPECT_EQ(w.list.hidden, 0);
  EXPECT_EQ(seen_.owners.back(), kRequestHelpLand);
  struct Case {
    int32_t land;
    std::vector<int32_t> listed;
    bool shown;
    int32_t help;
  };
  for (const Case& c : {Case{2, {17}, true, kRequestHelpLand}, Case{9, {72}, false, kRequestHelpNoLand},
                        Case{4, {}, false, kRequestHelpNoLand}, Case{3, {26, 29}, true, kRequestHelpLand}}) {
    // Setting the cursor changes nothing in the list by itself; code 14 tells the window that it
    // moved. The ids come back in a set and so in rising order, which means the order of the lines
    // is not tested.
    w.map.cursorLand = c.land;
    w.OnMapCode(14);
    const std::set<int32_t> listed = Listed(w.list.Data());
    EXPECT_EQ(std::vector<int32_t>(listed.begin(), listed.end()), c.listed) << c.land;
    EXPECT_EQ(w.list.hidden == 0, c.shown) << c.land;
    EXPECT_EQ(seen_.owners.back(), c.help) << c.land;
  }
}

// Two phases share one window. In the map phase the map has the input and the list has no cursor;
// in the list phase the map is frozen and the information window shows the request under the
// list's cursor. Code 1 decides and code 2 cancels in both.
TEST_F(RequestStep, DecideOnALandGivesTheListTheFocusAndCancelGivesItBack) {
  Place({2, 1, 9});
  Place({2, 6, 3});
  // The player is moved to land 2 so that the map cursor opens there, on the land that holds
  // requests 17 and 22.
  SetOfficerLand(kPlayer, 2);
  CDominyCmdElemRequest* step = Open();
  CDominyRequestSelWindow& w = step->window;
  EXPECT_FALSE(w.list.cursorOn);
  EXPECT_EQ(w.info.request, -1);

  w.OnMapCode(1);
  EXPECT_EQ(w.inputChild, &w.list);
  EXPECT_TRUE(w.list.cursorOn);
  EXPECT_EQ(w.map.frozen, 1);
  EXPECT_TRUE(w.info.IsShown());
  EXPECT_EQ(w.info.request, w.list.GetCurrentItem());
  EXPECT_EQ(w.info.request, 17);
  EXPECT_EQ(seen_.owners.back(), kRequestHelpList);

  // The list cursor moved: the info window follows it.
  w.list.Data()->cursor = 1;
  w.OnListCode(14);
  EXPECT_EQ(w.info.request, 22);

  // Cancelling the list goes back one phase only. The step's listener hears nothing until the map
  // itself is cancelled.
  w.OnListCode(2);
  EXPECT_EQ(w.inputChild, &w.map);
  EXPECT_FALSE(w.list.cursorOn);
  EXPECT_EQ(w.map.frozen, 0);
  EXPECT_EQ(seen_.owners.back(), kRequestHelpLand);
  EXPECT_EQ(listener_.decided + listener_.cancelled, 0);

  // Cancel on the map leaves the step without a request.
  selection_->elementResults[0].extraIds[kRequestExtraId] = -7;
  w.OnMapCode(2);
  EXPECT_EQ(listener_.cancelled, 1);
  EXPECT_EQ(selection_->elementResults[0].extraIds[kRequestExtraId], -7);
  EXPECT_EQ(w.list.showPart.kind, 18);
  EXPECT_EQ(w.map.showPart.kind, 22);
}

// Taking a request is split in two: the decide on the list only opens the notice, and the callback
// does the work once the answer is known. Until then neither the selection nor the player's
// stratagem slots may change, as the player can still say no.
TEST_F(RequestStep, OnlyTheConfirmingAnswerTakesTheRequestUnderTheCursor) {
  Place({3, 4, 9});
  // The player's slots: stratagems 5 (kept), 6 (not kept), 7 (kept).
  for (int32_t s : {5, 7}) SetStratagemFlag(GetStratagemRecord(GetStratagemTable(), s), 0, true);
  SetStratagemFlag(GetStratagemRecord(GetStratagemTable(), 6), 0, false);
  // Six signed bytes of the player officer's record, one stratagem id each, with -1 for an empty
  // slot. The pointer goes into the live record, so it shows the change made by the callback.
  int8_t* slots = GetOfficerRecord(GetOfficerTable(), kPlayer)->live.byteGroup;
  const int8_t start[6] = {6, 5, -1, 7, 6, -1};
  std::memcpy(slots, start, 6);
  CDominyCmdElemRequest* step = Open();
  CDominyRequestSelWindow& w = step->window;
  w.OnMapCode(1);
  w.OnListCode(1);
  ASSERT_EQ(seen_.notices.size(), 1u);
  EXPECT_EQ(seen_.notices[0], GetSystemText(kRequestConfirmText));
  ASSERT_EQ(seen_.callbackObject, &w);
  ASSERT_NE(seen_.callback, nullptr);

  // These answers all leave the request untaken and the input with the list. The same callback can
  // be called again, so the player may go on choosing after a refusal.
  for (int32_t answer : {3, 4, 0}) {
    seen_.answer = answer;
    seen_.callback(seen_.callbackObject);
    EXPECT_EQ(listener_.decided, 0) << answer;
    EXPECT_EQ(slots[0], 6) << "the slots wait for the confirming answer";
    EXPECT_EQ(w.inputChild, &w.list);
  }
  seen_.answer = kRequestAnswerYes;
  seen_.callback(seen_.callbackObject);
  EXPECT_EQ(listener_.decided, 1);
  // Slot 4 of land 3 is id 3 x 8 + 4 = 28.
  EXPECT_EQ(selection_->elementResults[0].extraIds[kRequestExtraId], 28);
  // Both 6s lack flag 0 and are dropped, the gaps close, and 5 and 7 keep their order at the
  // front.
  const int8_t tidied[6] = {5, 7, -1, -1, -1, -1};
  EXPECT_EQ(std::memcmp(slots, tidied, 6), 0);
  EXPECT_EQ(w.list.showPart.kind, 18) << "the step closes the window";
  EXPECT_EQ(w.info.showPart.kind, 19) << "the information window with it";
  EXPECT_EQ(seen_.owners.back(), kRequestHelpList);
}

// The selection comes back to a step with Activate alone when the player
// leaves the step after it: the window must open on the map again, not in
// the list phase it was closed from.
TEST_F(RequestStep, ComingBackAfterATakenRequestOpensOnTheMap) {
  Place({3, 4, 9});
  CDominyCmdElemRequest* step = Open();
  CDominyRequestSelWindow& w = step->window;
  w.OnMapCode(1);
  w.OnListCode(1);
  seen_.answer = kRequestAnswerYes;
  seen_.callback(seen_.callbackObject);
  ASSERT_EQ(listener_.decided, 1);

  // Enter is left out on purpose: Activate alone has to undo the list phase, giving the input back
  // to the map, unfreezing it and taking the cursor off the list.
  step->Activate();
  EXPECT_EQ(w.inputChild, &w.map);
  EXPECT_EQ(w.map.frozen, 0);
  EXPECT_FALSE(w.list.cursorOn);
  EXPECT_EQ(w.info.showPart.kind, 19) << "the information window stays closed";
  // The map takes the decide again and hands over to the list.
  w.OnMapCode(1);
  EXPECT_EQ(w.inputChild, &w.list);
  EXPECT_EQ(w.map.frozen, 1);
}

// Tidying moves the ids of flagged stratagems to the front and fills the rest with -1. Negative
// ids are treated as empty, including -128 and -2, and must not be used to look up a record.
// Duplicates are kept: 3, 3 stays 3, 3.
TEST_F(RequestStep, TidyingKeepsTheFlaggedStratagemsInOrderAtTheFront) {
  for (int32_t s = 0; s < kStratagemRecordCount; ++s) {
    // Odd ids carry the flag and even ones do not. In the second case the 0 is thus dropped as an
    // unflagged stratagem, not as an empty slot.
    SetStratagemFlag(GetStratagemRecord(GetStratagemTable(), s), 0, s % 2 == 1);
  }
  struct Case {
    int8_t before[6];
    int8_t after[6];
  };
  const Case cases[] = {
      {{1, 2, 3, 4, 5, 127}, {1, 3, 5, 127, -1, -1}},
      {{-1, -1, 9, -1, 11, 0}, {9, 11, -1, -1, -1, -1}},
      {{2, 4, 6, 8, 10, 12}, {-1, -1, -1, -1, -1, -1}},
      {{-128, -2, 3, 3, -1, 1}, {3, 3, 1, -1, -1, -1}},
  };
  int8_t* slots = GetOfficerRecord(GetOfficerTable(), kPlayer)->live.byteGroup;
  for (const Case& c : cases) {
    std::memcpy(slots, c.before, 6);
    TidyPlayerStratagemSlots();
    EXPECT_EQ(std::vector<int8_t>(slots, slots + 6), std::vector<int8_t>(c.after, c.after + 6));
  }
  // Without a player officer nothing changes.
  GetRealmPlayerRecord()->playerOfficer = -1;
  std::memcpy(slots, cases[0].before, 6);
  TidyPlayerStratagemSlots();
  EXPECT_EQ(std::vector<int8_t>(slots, slots + 6), std::vector<int8_t>(cases[0].before, cases[0].before + 6));
}

// The person is found through the officer's row in the character table, or, when the requester is
// no officer, through a fixed row chosen by the definition's class: 2211 for class 4 and 2242 for
// class 5. An officer who leads to no person gives -1; the class is not tried instead, though kind
// 1 would offer 1500.
TEST_F(RequestStep, TheRequesterIsTheOfficersMasterRowOrTheClassesFixedOne) {
  SetRootOfficerCharacter(41, 300);
  GetCharacterRecord(GetCharacterTable(), 300)->person = 612;
  SetRootOfficerCharacter(24, 301);
  GetCharacterRecord(GetCharacterTable(), 301)->person = 2270;  // no person
  GetCharacterRecord(GetCharacterTable(), 2211)->person = 1500;
  GetCharacterRecord(GetCharacterTable(), 2242)->person = 1501;
  Define(1, Definition{.requesterClass = 4});
  Define(2, Definition{.requesterClass = 5});
  Define(3, Definition{.requesterClass = 2});
  struct Case {
    const char* name;
    Request request;
    int32_t person;
  };
  const Case cases[] = {
      {"an officer", {5, 0, 3, 41}, 612},
      {"an officer over the class", {5, 0, 1, 41}, 612},
      {"an officer whose row names no person", {5, 0, 1, 24}, -1},
      {"an officer without a master row", {5, 0, 1, 42}, -1},
      {"class 4", {5, 0, 1, -1}, 1500},
      {"class 5", {5, 0, 2, 2103}, 1501},
      {"another class", {5, 0, 3, -1}, -1},
      {"an empty slot", {5, 0, 64, 41}, -1},
  };
  // Gives officer 42 the missing row that its case depends on, before the loop reads it.
  SetRootOfficerCharacter(42, -1);
  for (const Case& c : cases) {
    Place(c.request);
    // Id 40 is slot 0 of land 5, the slot that every case overwrites.
    EXPECT_EQ(GetRequestRequesterPerson(40), c.person) << c.name;
  }
  EXPECT_EQ(GetRequestRequesterPerson(-1), -1);
  EXPECT_EQ(GetRequestRequesterPerson(192), -1);
  // Reward kinds 0 to 2 have rows of their own from 918 on. The other kinds tried, below and above
  // that range, share row 23.
  for (auto [kind, row] : {std::pair{0, 918}, {1, 919}, {2, 920}, {3, 23}, {255, 23}, {-1, 23}}) {
    EXPECT_EQ(GetRequestRewardTypeRow(kind), row) << kind;
  }
}

// The reward icon depends on the reward's kind: a stratagem gives 68 plus a byte of its record,
// here 71, and an item gives its byte as it is. The sign is reduced to its direction, so 5 becomes
// icon 1, -2 becomes icon 3 and 0 shows none.
TEST_F(RequestStep, TheInformationShowsTheDefinitionAndTheReward) {
  Define(7, Definition{.amounts = {100, 300, 200}, .shownNumber = 4, .sign = 5});
  Define(8, Definition{.sign = -2});
  Define(9, Definition{.sign = 0});
  GetStratagemRecord(GetStratagemTable(), 12)->bytes[2] = 3;
  GetTable128Entry(GetEquipItemTable(), 20)->byte2 = 44;
  struct Case {
    const char* name;
    Request request;
    int32_t icon;
    int32_t sign;
  };
  const Case cases[] = {
      {"a stratagem", {6, 2, 7, -1, 1, 12}, 68 + 3, 1},
      {"an item", {6, 2, 8, -1, 2, 20}, 44, 3},
      {"a named reward has no icon", {6, 2, 9, -1, 3, 5}, -1, -1},
      {"a weapon", {6, 2, 9, -1, 0, 30}, -1, -1},
      {"no reward", {6, 2, 9, -1, 255, 0}, -1, -1},
      {"a stratagem id past the table", {6, 2, 9, -1, 1, 300}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(c.request);
    // Id 50 is slot 2 of land 6. The title row is found by adding the kind to 2954, so kind 7
    // reads row 2961.
    const RequestInfoContent content = GetRequestInfoContent(50);
    ASSERT_TRUE(content.valid);
    EXPECT_EQ(content.titleRow, 2954 + c.request.kind);
    EXPECT_EQ(content.rewardIcon, c.icon);
    EXPECT_EQ(content.signIcon, c.sign);
    // The name is never null, even without a reward or with an id past the table, so a caller can
    // draw it without a check.
    EXPECT_NE(content.rewardName, nullptr);
  }
  Place({6, 2, 7, -1, 2, 20});
  const RequestInfoContent item = GetRequestInfoContent(50);
  EXPECT_FLOAT_EQ(item.rewardIconScale, 0.73f);
  EXPECT_EQ(item.shownNumber, 4);
  EXPECT_EQ(std::vector<int32_t>(item.amounts, item.amounts + 3), (std::vector<int32_t>{100, 200, 300}));
  // Nothing is shown for -1 (an empty list), an id past 191 or an empty slot.
  Place({6, 2, 64});
  for (int32_t id : {-1, 192, 50}) EXPECT_FALSE(GetRequestInfoContent(id).valid) << id;
}

// The parts of a window or line hang together behind its first one, so drawing adds a single entry
// to the list. Without a request nothing is added at all.
TEST_F(RequestStep, LineAndInformationAreQueuedAsOneEntryAndNothingWithoutARequest) {
  ASSERT_TRUE(Create2DDrawList());
  Define(7, Definition{.amounts = {100, 300, 200}, .shownNumber = 4, .sign = 0});
  Place({6, 2, 7, 41, 3, 5});  // officer 41 is in position 5
  Place({6, 3, 7, -1, 0, 30});

  CDominyRequestInfoWindow info;
  info.x = 10.0f;
  info.y = 20.0f;
  info.request = 50;
  info.DrawContents();
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &info.prims.panel);
  EXPECT_FALSE(info.prims.number.IsHidden());
  EXPECT_FALSE(info.prims.rewardName.IsHidden());
  EXPECT_TRUE(info.prims.rewardIcon.IsHidden());
  EXPECT_TRUE(info.prims.signIcon.IsHidden());
  // Id 49 lies within the range but its slot was freed by SetUp and never filled, so it must draw
  // as little as -1 and 192 do.
  for (int32_t id : {-1, 192, 49}) {
    Reset2DDrawList();
    info.request = id;
    info.DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), 0) << id;
  }

  // The reward icon stands by its kind: a stratagem's at y + 203, an
  // item's at y + 201.
  GetStratagemRecord(GetStratagemTable(), 12)->bytes[2] = 3;
  GetTable128Entry(GetEquipItemTable(), 20)->byte2 = 44;
  for (auto [rewardKind, rewardId, iconY] : {std::tuple{1, 12, 203.0f}, {2, 20, 201.0f}}) {
    Place({6, 2, 7, 41, rewardKind, rewardId});
    Reset2DDrawList();
    info.request = 50;
    info.DrawContents();
    ASSERT_FALSE(info.prims.rewardIcon.IsHidden()) << rewardKind;
    // Positions are offsets from the window's corner at 10, 20: the icon's left edge is 123 for
    // both, its top 223 for the stratagem and 221 for the item.
    EXPECT_FLOAT_EQ(info.prims.rewardIcon.x0, 10.0f + 113.0f) << rewardKind;
    EXPECT_FLOAT_EQ(info.prims.rewardIcon.y0, 20.0f + iconY) << rewardKind;
  }

  struct Case {
    int32_t id;
    bool queued;
    bool iconShown;
  };
  for (const Case& c : {Case{50, true, true}, Case{51, true, false}, Case{52, false, false}, Case{-1, false, false}}) {
    Reset2DDrawList();
    CUiLineRequest line;
    line.item = c.id;
    // Hides the icon beforehand, so that one found visible afterwards was shown by Draw. Request
    // 50 comes from officer 41 and shows it; request 51 has no officer and leaves it hidden.
    line.prims.positionIcon.SetHidden(true);
    line.Draw();
    EXPECT_EQ(Get2DDrawListCount(), c.queued ? 1 : 0) << c.id;
    EXPECT_EQ(!line.prims.positionIcon.IsHidden(), c.iconShown) << c.id;
  }
  DestroyDrawList();
}

// A weapon reward shows its type icon, its style icon and its rank stars
// beside the name; another reward hides all three.
TEST_F(RequestStep, AWeaponRewardShowsItsTypeStyleAndRank) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_NE(GetWeaponTable(), nullptr);
  Define(7, Definition{.sign = 0});
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 30);
  weapon->type = 7;
  weapon->grade = 3;
  weapon->flags = 0x02 | 0x08;  // style 1, special stars
  Place({6, 2, 7, -1, 0, 30});
  const RequestInfoContent content = GetRequestInfoContent(50);
  EXPECT_EQ(content.weaponType, 7);
  EXPECT_EQ(content.weaponStyle, 1);
  EXPECT_EQ(content.weaponRank, 3);
  EXPECT_TRUE(content.weaponSpecial);
  EXPECT_EQ(content.rewardIcon, -1);

  CDominyRequestInfoWindow info;
  info.x = 10.0f;
  info.y = 20.0f;
  info.request = 50;
  info.DrawContents();
  EXPECT_FALSE(info.prims.weaponStyleIcon.IsHidden());
  EXPECT_FLOAT_EQ(info.prims.weaponStyleIcon.x0, 10.0f + 135.0f);
  EXPECT_FLOAT_EQ(info.prims.weaponStyleIcon.y0, 20.0f + 211.0f);
  EXPECT_FLOAT_EQ(info.prims.weaponStyleIcon.x1 - info.prims.weaponStyleIcon.x0, 20.0f);
  int32_t stars = 0;
  // Ranks count from zero, so rank 3 lights 3 + 1 = 4 stars.
  for (const CPrimSprt& star : info.prims.weaponStars) stars += star.IsHidden() ? 0 : 1;
  EXPECT_EQ(stars, 4) << "rank 3 shows four stars";
  EXPECT_TRUE(info.prims.rewardIcon.IsHidden());

  // Type 125 and above and rank 8 and above show nothing of theirs.
  weapon->type = 125;
  weapon->grade = 8;
  const RequestInfoContent odd = GetRequestInfoContent(50);
  EXPECT_EQ(odd.weaponType, -1);
  EXPECT_EQ(odd.weaponRank, -1);
  info.DrawContents();
  for (const CPrimSprt& icon : info.prims.weaponTypeIcon) EXPECT_TRUE(icon.IsHidden());
  for (const CPrimSprt& star : info.prims.weaponStars) EXPECT_TRUE(star.IsHidden());

  // A stratagem reward hides the weapon's icons.
  Place({6, 2, 7, -1, 1, 12});
  // The weapon record still holds its values, but the reward is now of kind 1. The content must go
  // by the reward's kind and leave type and style at -1.
  const RequestInfoContent stratagem = GetRequestInfoContent(50);
  EXPECT_EQ(stratagem.weaponType, -1);
  EXPECT_EQ(stratagem.weaponStyle, -1);
  info.DrawContents();
  EXPECT_TRUE(info.prims.weaponStyleIcon.IsHidden());
  DestroyDrawList();
}

}  // namespace request_step_test
