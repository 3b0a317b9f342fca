/*
 * Checks which actor kind is chosen from a character's row, its unit or event binding and the
 * frame's actor flags. A single table row serves all cases: Bind writes the case into it and into
 * the global flags, while the fake services read the army, talk and event numbers from the same
 * case through a shared pointer. Bind therefore has to run before a chooser is called, and the
 * case has to outlive those calls. Smaller tests cover the gallery, the binding of slots to
 * characters, the count of lead officers and the mounted kinds.
 */
#include "game/actor/core/actor_kind_choice.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/data/state/character_record.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kCharacter = 1000;
constexpr int32_t kUnit = 5;
constexpr int32_t kEventIndex = 310;

// One character row bound to battle unit 5 and event index 310.
struct RowCase {
  // The defaults describe a plain row, so each case names only what makes it differ. Designated
  // initialisers have to follow the order of these members.
  const char* name;
  int16_t officer = 1000;  // neither below 100 nor playable
  int32_t kindWord = 0;    // 2,308 / 2,309: special officers
  bool edit = false;
  bool ownLook = false;    // look byte 0..79: a model of its own
  int16_t model = 500;
  int16_t classCode = 0;
  bool flag40 = false;
  uint32_t actorFlags = 0;
  // -1 means that the unit has no army edit number; a number here turns an own look back into the
  // generic kind 26.
  int32_t army = -1;
  int32_t talkWord = 0;
  int32_t eventEdit = -1;
  int32_t unitKind = -1;   // -1: not checked
  int32_t talkKind = -1;
  int32_t eventKind = -1;
  int32_t stillKind = -1;
};

class ActorKindChoiceTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1024 * 1024;

  void SetUp() override {
    // Static, because the heap and the character table go on using the arena after SetUp returns.
    // Each test starts it afresh with Init, which has to come before the table is allocated.
    alignas(16) static uint8_t arena[kArenaBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kArenaBytes));
    ASSERT_TRUE(AllocateCharacterTable());
    services_->unitRecord = [](int32_t unit, ActorUnitRecord* out) {
      // Units 5 and 0 share the one character; any other unit has no record, which the slot tests
      // rely on.
      if (unit != kUnit && unit != 0) return false;
      out->character = kCharacter;
      // Read when the service is called, so a later Bind changes the answer without installing the
      // service again.
      out->armyEditNumber = current_->army;
      return true;
    };
    services_->eventActorCharacter = [](int32_t index, int32_t* talkWord) {
      *talkWord = current_->talkWord;
      return index == kEventIndex ? kCharacter : -1;
    };
    services_->eventEditNumber = []() { return current_->eventEdit; };
    services_->stillActorCharacter = []() { return kCharacter; };
  }
  void TearDown() override {
    ReleaseCharacterTable();
    // These flags are global and would otherwise carry over into the next test.
    GetActorSystemGlobals().frameFlags = 0;
  }

  void Bind(const RowCase& c) {
    // Keeps the address, not a copy, so a temporary must not be passed in.
    current_ = &c;
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kCharacter);
    // The row is shared by all cases; clearing it keeps fields of the previous one from deciding
    // this one.
    ClearCharacterRecord(row);
    row->officer = c.officer;
    // The names cross here: the case's kind word goes into the row's index field and its model
    // into the row's kind field.
    row->index = c.kindWord;
    row->kind = c.model;
    row->typeCode = c.classCode;
    // 3 lies within 0 to 79 and so gives the character a model of its own; -1 gives none.
    row->lookBytes[4] = c.ownLook ? 3 : -1;
    row->flags = (c.edit ? 0x80000000u : 0u) | (c.flag40 ? 0x40000000u : 0u);
    GetActorSystemGlobals().frameFlags = c.actorFlags;
  }

  // Static so that the service lambdas, which capture nothing, can reach the current case.
  static inline const RowCase* current_ = nullptr;
  ScopedServices<&GetActorServices, &InstallActorServices> services_;
};

TEST_F(ActorKindChoiceTest, RowsAndActorFlagsChooseTheKinds) {
  // Neighbouring cases mostly differ in one input, to show what decides. Kind word 2308 with
  // officer 200 and flag 0x10 gives unit kind 3, and adding 0x40 makes it 8. In the arms classes,
  // model 126 gives 44 and model 125 gives 43. Without an army edit number, an own look gives 21,
  // and class 179 raises that to 22.
  const RowCase cases[] = {
      {.name = "special, 0x10 without 0x40", .officer = 200, .kindWord = 2308, .actorFlags = 0x10,
       .unitKind = 3, .talkKind = 32, .eventKind = 49, .stillKind = 130},
      {.name = "special, 0x10 with 0x40", .officer = 200, .kindWord = 2308, .actorFlags = 0x50, .unitKind = 8},
      {.name = "special edit, 0x40", .officer = 900, .kindWord = 2308, .edit = true, .actorFlags = 0x40,
       .unitKind = 16, .stillKind = 127},
      {.name = "special playable own, 0x40", .officer = 200, .kindWord = 2308, .ownLook = true,
       .actorFlags = 0x40, .unitKind = 12},
      {.name = "special, 0x40", .officer = 50, .kindWord = 2308, .actorFlags = 0x40, .unitKind = 4,
       .stillKind = 128},
      {.name = "second special, 0x20", .officer = 50, .kindWord = 2309, .actorFlags = 0x20, .unitKind = 2,
       .talkKind = 33},
      {.name = "second special playable, 0x20", .officer = 200, .kindWord = 2309, .actorFlags = 0x20,
       .unitKind = 7},
      {.name = "second special edit, 0x20", .officer = 900, .kindWord = 2309, .edit = true, .actorFlags = 0x20,
       .unitKind = 15},
      {.name = "first special, 0x20", .officer = 50, .kindWord = 2308, .actorFlags = 0x20, .unitKind = 1,
       .talkKind = 32},
      {.name = "special edit", .officer = 900, .kindWord = 2309, .edit = true, .unitKind = 14},
      {.name = "special playable own", .officer = 2060, .kindWord = 2309, .ownLook = true, .unitKind = 10},
      {.name = "second special, talking", .officer = 50, .kindWord = 2309, .talkWord = 1, .eventKind = 57},
      {.name = "officer below 100", .officer = 50, .unitKind = 18, .talkKind = 36, .eventKind = 52,
       .stillKind = 130},
      {.name = "officer below 100, talking", .officer = 50, .talkWord = 1, .eventKind = 60},
      {.name = "edit officer", .officer = 900, .edit = true, .unitKind = 17, .talkKind = 35, .eventKind = 51,
       .stillKind = 129},
      {.name = "edit officer, talking", .officer = 900, .edit = true, .talkWord = 1, .eventKind = 59},
      {.name = "playable own", .officer = 200, .ownLook = true, .unitKind = 19, .talkKind = 37, .eventKind = 53},
      {.name = "playable", .officer = 200, .unitKind = 20, .talkKind = 38, .eventKind = 54},
      {.name = "beast class", .classCode = 200, .unitKind = 45, .talkKind = 38, .eventKind = 55},
      {.name = "beast class, talking", .classCode = 210, .talkWord = 1, .eventKind = 63},
      {.name = "arms, light model", .model = 126, .classCode = 190, .unitKind = 44, .eventKind = 56},
      {.name = "arms", .model = 125, .classCode = 184, .unitKind = 43},
      {.name = "model 100..106", .model = 103, .unitKind = 31},
      {.name = "model 123 outside arms", .model = 123, .unitKind = 26},
      {.name = "flag 0x40 own", .model = 3000, .flag40 = true, .unitKind = 19},
      {.name = "flag 0x40", .flag40 = true, .unitKind = 20},
      {.name = "own, no army edit, mounted", .ownLook = true, .classCode = 179, .unitKind = 22},
      {.name = "own, no army edit", .ownLook = true, .unitKind = 21, .talkKind = 37, .eventKind = 53},
      {.name = "own, event edit number", .ownLook = true, .eventEdit = 4, .eventKind = 54},
      {.name = "own, 0x2", .ownLook = true, .actorFlags = 0x2, .talkKind = 38},
      {.name = "own, army edit", .ownLook = true, .army = 5, .unitKind = 26},
      {.name = "army edit, mounted", .classCode = 180, .army = 5, .unitKind = 27},
      {.name = "plain", .unitKind = 26, .talkKind = 38, .eventKind = 54, .stillKind = 130},
      {.name = "plain own, talking", .ownLook = true, .talkWord = 1, .eventKind = 61},
      {.name = "plain, talking", .talkWord = 1, .eventKind = 62},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bind(c);
    // A kind left at -1 is not checked, so a case may cover only the choosers it is about.
    if (c.unitKind >= 0) {
      EXPECT_EQ(ChooseUnitActorKind(kUnit), c.unitKind);
    }
    if (c.talkKind >= 0) {
      EXPECT_EQ(ChooseTalkUnitKind(kUnit), c.talkKind);
    }
    if (c.eventKind >= 0) {
      // The character and talk word come from the event service here. An officer below 100 gives
      // 52, and 60 once the talk word is set.
      EXPECT_EQ(ChooseEventActorKind(kEventIndex), c.eventKind);
    }
    if (c.stillKind >= 0) {
      // Takes the character itself, not a unit or an event index.
      EXPECT_EQ(ChooseStillActorKind(kCharacter), c.stillKind);
    }
  }
}

TEST_F(ActorKindChoiceTest, GalleryOfficerAndSlotBindings) {
  RowCase c{.name = "gallery"};
  Bind(c);
  EXPECT_EQ(ChooseGalleryOfficerKind(), 39);  // unit 0 holds character 1,000
  // Sets the edit bit directly in the bound row; that single change moves the gallery kind from 39
  // to 40.
  GetCharacterRecord(GetCharacterTable(), kCharacter)->flags = 0x80000000u;
  EXPECT_EQ(ChooseGalleryOfficerKind(), 40);
  EXPECT_EQ(ResolveActorSlotId(kUnit), kCharacter);
  EXPECT_EQ(ResolveActorSlotId(kEventIndex), kCharacter);
  // Neither the unit nor the event service knows 1802, so the character has to come from the
  // still-actor service.
  EXPECT_EQ(ResolveActorSlotId(1802), kCharacter);
  EXPECT_EQ(ResolveActorSlotId(200), -1);
  EXPECT_EQ(ResolveActorSlotId(6), -1) << "no unit record";
  // An unbound index reads the empty row: officer 0.
  EXPECT_EQ(ChooseUnitActorKind(200), 18);
}

TEST_F(ActorKindChoiceTest, LeadOfficerClasses) {
  services_->leadOfficers = [](int32_t out[3]) {
    // 5 counts as an officer below 100, 2060 as a playable one, and the empty place -1 as neither.
    out[0] = 5;
    out[1] = 2060;
    out[2] = -1;
  };
  // Starting at -1 shows that both results are really written and not just added to.
  int32_t low = -1;
  int32_t playable = -1;
  CountLeadOfficerClasses(&low, &playable);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(playable, 1);
}

TEST_F(ActorKindChoiceTest, MountedFormsOfTheGenericUnitKinds) {
  // Only unit 5 has a mounted model, so unit 6 below serves as the counterpart.
  services_->hasMountedModel = [](int32_t unit, int32_t) { return unit == kUnit; };
  // Each pair is the kind passed in and the kind expected for unit 5. The four generic kinds move
  // up by 2, as 21 to 23, while 25, 20 and 17 have no mounted form and stay.
  const int32_t kinds[][2] = {{21, 23}, {22, 24}, {26, 28}, {27, 29}, {25, 25}, {20, 20}, {17, 17}};
  for (const auto& kind : kinds) {
    EXPECT_EQ(AdjustUnitActorKind(kUnit, kind[0]), kind[1]) << kind[0];
    // Without a mounted model even a generic kind has to come back unchanged.
    EXPECT_EQ(AdjustUnitActorKind(kUnit + 1, kind[0]), kind[0]) << kind[0];
  }
}

}  // namespace
