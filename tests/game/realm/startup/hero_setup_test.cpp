// The hero set-up: the two-choice windows, the minion slots' cursor,
// limits and moves, and the steps of the whole window: an existing
// officer without influence or as a ruler with minions, an edit army's
// leader or member, every way back, the skip-type start, and the land
// confirmation with its two questions.

#include "game/realm/startup/hero_setup_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include <memory>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_services.h"
#include "game/app/mode_services.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/start_record.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_open_record.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/realm/edit_army_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/startup/startup_window_fixture.h"
#include "tests/support/scoped_services.h"
#include "tests/support/stepped_text_colours.h"

namespace {
namespace hero_setup {

constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kClear = 4;
constexpr int32_t kUp = 13;
constexpr int32_t kDown = 14;
constexpr uint32_t kDecideMask = 0x1u;
constexpr uint32_t kCancelMask = 0x2u;
constexpr uint32_t kStartButton = 0x8u;
// The category of the officers 0..99 in the hero list.
constexpr int32_t kMainCategory = 5;

struct Question {
  int32_t asked = 0;
  void* object = nullptr;
  void (*function)(void*) = nullptr;
  int32_t answer = 0;
};
Question& TheQuestion() {
  static Question question;
  return question;
}

class HeroSetupTest : public StartupWindowTest<CDominyScenarioEiyuuSelectWindow> {
 protected:
  void SetUp() override {
    StartupWindowTest::SetUp();
    // The frame world's pads, with the masks the presses use.
    ASSERT_NE(GetPadStateBlock(), nullptr);
    SetButtonMasks(GetPadStateBlock(), kDecideMask, kCancelMask);
    DiscardNewRealmSetupUndo();
    TheQuestion() = Question{};
    ui_->openFrameQuestion = [](const char*, int32_t, int32_t) {
      ++TheQuestion().asked;
      return true;
    };
    ui_->setFrameMessageCallback = [](void* object, void (*function)(void*)) {
      TheQuestion().object = object;
      TheQuestion().function = function;
    };
    ui_->frameMessageAnswer = []() { return TheQuestion().answer; };
    for (int32_t officer : {3, 4, 5, 6}) Serve(officer, -1);
    window_->SetUp();
    window_->character.list.SetFilterParam(kMainCategory);
    window_->minion.list.SetFilterParam(kMainCategory);
  }
  // One press on the land select while it confirms.
  void PressLand(uint32_t buttons) {
    GetPadStateBlock()->pads[0].pressed = buttons;
    window_->land.OnInput();
    GetPadStateBlock()->pads[0].pressed = 0;
  }
  // The question's answer, as the frame's message gives it when it closes.
  static void Answer(int32_t answer) {
    Question& q = TheQuestion();
    ASSERT_NE(q.function, nullptr);
    q.answer = answer;
    q.function(q.object);
  }
  // The look part of edit slot `slot`'s character record.
  static CharacterRecord* LookOf(int32_t slot) {
    return GetCharacterRecord(GetCharacterTable(), kEditOfficerEntryPerson + slot);
  }
  // The hero list's cursor on `officer`, decided.
  void ChooseHero(int32_t officer) {
    UiListBase::SelectId(window_->character.list.Data(), officer);
    ASSERT_EQ(window_->character.list.GetCurrentItem(), officer);
    window_->character.OnListEvent(kDecide);
  }
  // The land map's cursor on `land`, decided.
  void ChooseLand(int32_t land) {
    window_->land.map.cursorLand = land;
    ASSERT_TRUE(window_->land.map.OnDecide());
    window_->land.OnMapEvent(kDecide);
  }

  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST(HeroChoiceTest, BothKeysGoToTheOtherChoice) {
  CDominyEiyuuTypeSelectWin type;
  type.SetUp();
  EXPECT_EQ(type.choice, 0);
  EXPECT_TRUE(type.OnUp(true));
  EXPECT_EQ(type.choice, 1);
  EXPECT_TRUE(type.OnUp(true));
  EXPECT_EQ(type.choice, 0) << "wraps";
  EXPECT_TRUE(type.OnDown(true));
  EXPECT_EQ(type.choice, 1);
  EXPECT_TRUE(type.OnDecide());
  EXPECT_TRUE(type.OnCancel());
}

TEST(HeroMinionSlotsTest, TheCursorWrapsAndTheLimitsHold) {
  CDominyEiyuuMinionSlotlWin slots;
  slots.SetUp();
  EXPECT_EQ(slots.cursor, 0);
  EXPECT_TRUE(slots.OnUp(true));
  EXPECT_EQ(slots.cursor, kHeroMinionConfirmRow) << "up from the first slot: the confirm row";
  EXPECT_TRUE(slots.OnDown(true));
  EXPECT_EQ(slots.cursor, 0) << "down from the confirm row: the first slot";
  // Nobody in a slot: the confirm row refuses, clearing is not taken.
  EXPECT_FALSE(slots.OnPadBit23(true));
  EXPECT_TRUE(slots.OnPadBit3());
  EXPECT_EQ(slots.cursor, kHeroMinionConfirmRow);
  EXPECT_TRUE(slots.IsDecideRefused());
  // An officer in slot 2, then the same officer into slot 5: slot 2 empties.
  slots.cursor = 2;
  EXPECT_FALSE(slots.IsDecideRefused()) << "a slot takes decide";
  AssignMinionSlot(40, &slots, slots.cursor);
  EXPECT_TRUE(slots.OnPadBit23(true));
  slots.cursor = 5;
  AssignMinionSlot(40, &slots, slots.cursor);
  EXPECT_EQ(slots.minions[2], -1);
  EXPECT_EQ(slots.minions[5], 40);
  AssignMinionSlot(5000, &slots, slots.cursor);
  EXPECT_EQ(slots.minions[5], -1) << "no officer only empties the slot";
  AssignMinionSlot(41, &slots, slots.cursor);
  slots.cursor = kHeroMinionConfirmRow;
  AssignMinionSlot(42, &slots, slots.cursor);
  EXPECT_EQ(slots.minions[5], 41) << "nothing is put on the confirm row";
  EXPECT_FALSE(slots.IsDecideRefused());
  slots.Reset();
  EXPECT_EQ(slots.cursor, 0);
  EXPECT_FALSE(HasAnyMinion(&slots));
  EXPECT_FALSE(HasAnyMinion(nullptr));
  AssignMinionSlot(40, nullptr, 0);  // no window: nothing
}

TEST_F(HeroSetupTest, TheSmallWindowsDrawTheirRows) {
  struct Case {
    const char* name;
    CDominyWindowBase* window;
    int32_t entries;
  } const cases[] = {
      {"type: frame and two choices", &window_->typeWin, 3},
      {"position: frame and two choices", &window_->positionWin, 3},
      // Frame, nine captions and nine names; the confirm row only once a
      // slot is filled or the cursor is on it.
      {"minions, all empty", &window_->minion.slots, 19},
      {"army officers: frame and ten slots", &window_->armyOfficer.slots, 11},
  };
  for (const Case& c : cases) {
    Reset2DDrawList();
    c.window->DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), c.entries) << c.name;
  }
  window_->minion.slots.minions[4] = 3;
  Reset2DDrawList();
  window_->minion.slots.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), 20) << "the confirm row enabled";
  // A hero line with a taken minion carries the check mark.
  CDominyEiyuuCharacterSelectLine line;
  line.active = true;
  line.item = static_cast<BUSHOU_ID>(3);
  Reset2DDrawList();
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 1);
  line.marked = true;
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 3);
  Reset2DDrawList();
}

TEST_F(HeroSetupTest, ATakenEditOfficerWhoCopiesAnotherIsDimmed) {
  // The name is the last entry a line queues.
  const auto nameAlpha = [](CDominyEiyuuCharacterSelectLine* line) {
    Reset2DDrawList();
    line->Draw();
    const DrawEntry2D* entry = Get2DDrawEntry(Get2DDrawListCount() - 1);
    return entry != nullptr ? int{static_cast<const CPrimFont*>(entry->first)->alpha} : -1;
  };
  struct Case {
    int32_t officer;
    int16_t reference;  // of edit record 0 (officer 850)
    bool marked;
    int alpha;
  } const cases[] = {
      {850, 3, true, 128}, {850, 3, false, 255}, {850, -1, true, 255}, {3, -1, true, 255},
  };
  for (const Case& c : cases) {
    GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = c.reference;
    CDominyEiyuuCharacterSelectLine line;
    line.active = true;
    line.item = static_cast<BUSHOU_ID>(c.officer);
    line.marked = c.marked;
    EXPECT_EQ(nameAlpha(&line), c.alpha) << c.officer << " " << c.reference << " " << c.marked;
  }
  // Drawn again unmarked, the same line is opaque once more.
  GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = 3;
  CDominyEiyuuCharacterSelectLine line;
  line.active = true;
  line.item = static_cast<BUSHOU_ID>(850);
  line.marked = true;
  EXPECT_EQ(nameAlpha(&line), 128);
  line.marked = false;
  EXPECT_EQ(nameAlpha(&line), 255);
  GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = -1;
  Reset2DDrawList();
}

// Both hero-mode lists colour a disabled line 5, the cursor line 0 and any
// other 4 (an edit officer who copies a stock person keeps his 11, see the
// character select tests).
TEST_F(HeroSetupTest, HeroLinesTakeTheirColourFromTheLineState) {
  ScopedServices<&GetUiServices, &InstallUiServices> ui;
  ui->textColours = &SteppedTextColours;
  ASSERT_TRUE(CreateTextArena());
  GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = -1;
  ASSERT_TRUE(SetEditOfficerName(GetEditOfficerEntry(GetEditOfficerTable(), 0), "A"));
  realm_world::MakeRealmArmy(0, {-1});
  ASSERT_TRUE(SetRealmArmyName(GetEditOfficerTable(), 0, "A"));
  // The red byte of the first glyph of the last queued text.
  const auto lastTextRed = []() -> int {
    const DrawEntry2D* entry = Get2DDrawEntry(Get2DDrawListCount() - 1);
    const CPrimFont* font = entry != nullptr ? static_cast<const CPrimFont*>(entry->first) : nullptr;
    return font != nullptr && font->count > 0 ? int{font->quads[0].colour.r} : -1;
  };
  const auto styleRed = [](int32_t colour) {
    CPrimFont expected;
    LayFontText(&expected, 0.0f, 0.0f, 22.0f, colour, TEXT_ALIGN_LEFT, "A");
    return expected.count > 0 ? int{expected.quads[0].colour.r} : -2;
  };
  struct Case {
    bool cursor, disabled;
    int32_t colour;
  } const cases[] = {{false, false, 4}, {true, false, 0}, {false, true, 5}, {true, true, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cursor " << c.cursor << " disabled " << c.disabled);
    CDominyEiyuuCharacterSelectLine line;
    line.active = true;
    line.item = static_cast<BUSHOU_ID>(850);
    line.cursor = c.cursor;
    line.disabled = c.disabled;
    Reset2DDrawList();
    line.Draw();
    EXPECT_EQ(lastTextRed(), styleRed(c.colour)) << "officer line";
    CUiLineEiyuuEditArmyFileSel army;
    army.active = true;
    army.item = 0;
    army.cursor = c.cursor;
    army.disabled = c.disabled;
    Reset2DDrawList();
    army.Draw();
    EXPECT_EQ(lastTextRed(), styleRed(c.colour)) << "army line";
  }
  ReleaseTextArena();
  Reset2DDrawList();
}

// An edit army line carries the protection mark of an army in use that its
// owner protected (flag bits 0 and 1), queued before the name; any other
// line queues the name alone.
TEST_F(HeroSetupTest, AnArmyLineMarksAProtectedArmyInUse) {
  realm_world::MakeRealmArmy(0, {-1});
  RealmArmyRecord* army = GetRealmArmy(GetEditOfficerTable(), 0);
  ASSERT_NE(army, nullptr);
  struct Case {
    uint8_t flags;
    int32_t entries;
  } const cases[] = {{0x3, 2}, {0x1, 1}, {0x2, 1}, {0x0, 1}};
  for (const Case& c : cases) {
    army->flags = c.flags;
    CUiLineEiyuuEditArmyFileSel line;
    line.active = true;
    line.item = 0;
    Reset2DDrawList();
    line.Draw();
    ASSERT_EQ(Get2DDrawListCount(), c.entries) << int{c.flags};
    const DrawEntry2D* first = Get2DDrawEntry(0);
    ASSERT_NE(first, nullptr);
    const DrawEntry2D* last = Get2DDrawEntry(c.entries - 1);
    ASSERT_NE(last, nullptr);
    if (c.entries == 2) {
      EXPECT_EQ(static_cast<const char*>(first->end) - static_cast<const char*>(first->first),
                static_cast<std::ptrdiff_t>(sizeof(CPrimSprt)))
          << "the mark alone, before the name";
    }
  }
  army->flags = 1;
  Reset2DDrawList();
}

TEST_F(HeroSetupTest, AnOfficerWithoutInfluenceStartsInTheChosenLand) {
  window_->Open();
  EXPECT_EQ(window_->step, kHeroStepType);
  EXPECT_EQ(window_->inputChild, &window_->typeWin);
  window_->OnTypeEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepCharacter);
  EXPECT_EQ(window_->character.open, 1);
  ChooseHero(4);
  EXPECT_EQ(GetPlayerOfficerIndex(), 4);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[0], 4);
  EXPECT_EQ(GetBattleRequest()->playerOfficer[1], -1);
  ASSERT_EQ(window_->step, kHeroStepPosition);
  EXPECT_EQ(window_->character.open, 0);
  EXPECT_TRUE(window_->positionWin.OnDown(true));
  ASSERT_EQ(window_->positionWin.choice, kHeroPositionFree);
  window_->OnPositionEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepLand);
  EXPECT_EQ(window_->land.choice.officer, 4);
  EXPECT_EQ(window_->land.choice.role, kHeroRoleFree);
  EXPECT_EQ(window_->land.choice.army, -1);
  for (int32_t minion : window_->land.choice.companions) EXPECT_EQ(minion, -1);

  ChooseLand(7);
  EXPECT_EQ(window_->land.confirming, 1);
  EXPECT_EQ(window_->land.panel, 1);
  EXPECT_EQ(GetOfficerLand(4), 7) << "the realm is set up while the player confirms";
  window_->land.OnUpdate();
  EXPECT_EQ(window_->land.busy, 0);
  // The start question: any other answer keeps confirming.
  PressLand(kStartButton);
  EXPECT_EQ(TheQuestion().asked, 1);
  Answer(3);
  EXPECT_TRUE(reports_.results.empty());
  EXPECT_EQ(window_->land.confirming, 1);
  PressLand(kStartButton);
  // The owner is called with the result stored and the land window closed.
  struct Seen {
    CDominyScenarioEiyuuSelectWindow* window;
    std::vector<int32_t> results;
    int32_t mapKind = -100;
  };
  Seen seen{window_.get(), {}};
  const int32_t openKind = window_->land.map.showPart.kind;
  window_->owner = &seen;
  window_->onResult = [](void* owner) {
    auto* s = static_cast<Seen*>(owner);
    s->results.push_back(s->window->result);
    s->mapKind = s->window->land.map.showPart.kind;
  };
  Answer(2);
  EXPECT_EQ(seen.results, std::vector<int32_t>{4});
  EXPECT_NE(seen.mapKind, openKind) << "the land window is closed before the owner is called";
  EXPECT_EQ(window_->step, kHeroStepLand);
  EXPECT_FALSE(UndoNewRealmSetup()) << "a confirmed start is not undone";
}

TEST_F(HeroSetupTest, CancellingTheConfirmationUndoesTheRealmOnlyOnAYes) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(3);
  window_->positionWin.choice = kHeroPositionFree;
  window_->OnPositionEvent(kDecide);
  ChooseLand(2);
  window_->land.OnUpdate();
  ASSERT_EQ(GetOfficerLand(3), 2);
  PressLand(kCancelMask);
  EXPECT_EQ(TheQuestion().asked, 1);
  PressLand(kCancelMask);
  EXPECT_EQ(TheQuestion().asked, 1) << "nothing more is asked while the question is open";
  Answer(3);
  EXPECT_EQ(window_->land.confirming, 1) << "no: still confirming";
  EXPECT_EQ(GetOfficerLand(3), 2);
  PressLand(kCancelMask);
  Answer(2);
  EXPECT_EQ(window_->land.confirming, 0);
  EXPECT_EQ(window_->land.panel, 0);
  EXPECT_EQ(window_->land.inputChild, &window_->land.map);
  EXPECT_EQ(GetOfficerLand(3), -1) << "the set-up undone";
  // Cancelled on the map while choosing: back to the position window.
  window_->land.OnMapEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepPosition);
  EXPECT_TRUE(reports_.results.empty());
}

TEST_F(HeroSetupTest, ARulerChoosesHisMinions) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(3);
  ASSERT_EQ(window_->positionWin.choice, kHeroPositionRuler);
  window_->OnPositionEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepMinions);
  CDominyEiyuuMinionSelWin& minion = window_->minion;
  EXPECT_EQ(minion.inputChild, &minion.slots);
  // Slot 2: decide opens the list, decide there fills the slot.
  minion.slots.cursor = 2;
  minion.OnMinionSlotEvent(kDecide);
  EXPECT_EQ(minion.inputChild, &minion.list);
  UiListBase::SelectId(minion.list.Data(), 5);
  minion.OnMinionListEvent(kDecide);
  EXPECT_EQ(minion.slots.minions[2], 5);
  EXPECT_TRUE(minion.list.IsMarked(5));
  EXPECT_EQ(minion.inputChild, &minion.slots);
  // The hero himself is no minion.
  minion.slots.cursor = 3;
  minion.OnMinionSlotEvent(kDecide);
  UiListBase::SelectId(minion.list.Data(), 3);
  minion.OnMinionListEvent(kDecide);
  EXPECT_EQ(minion.slots.minions[3], -1);
  minion.OnMinionListEvent(kCancel);
  // Officer 5 moved to slot 5 empties slot 2; officer 6 in slot 2 and
  // cleared again.
  minion.slots.cursor = 5;
  minion.OnMinionSlotEvent(kDecide);
  UiListBase::SelectId(minion.list.Data(), 5);
  minion.OnMinionListEvent(kDecide);
  EXPECT_EQ(minion.slots.minions[2], -1);
  EXPECT_EQ(minion.slots.minions[5], 5);
  minion.slots.cursor = 2;
  minion.OnMinionSlotEvent(kDecide);
  UiListBase::SelectId(minion.list.Data(), 6);
  minion.OnMinionListEvent(kDecide);
  ASSERT_EQ(minion.slots.minions[2], 6);
  minion.OnMinionSlotEvent(kClear);
  EXPECT_EQ(minion.slots.minions[2], -1);
  EXPECT_FALSE(minion.list.IsMarked(6));
  minion.OnMinionSlotEvent(kUp);
  EXPECT_EQ(minion.previewed, -1) << "moving previews the slot's officer";
  // Confirmed: the land select with the minions and the ruler's role, the
  // hero on the viewer again in place of the last minion previewed.
  SetViewerPerson(GetModelViewerContext(), 5, false, false);
  ASSERT_EQ(GetModelViewerContext()->officerId, 5);
  minion.slots.cursor = kHeroMinionConfirmRow;
  minion.OnMinionSlotEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepLand);
  EXPECT_EQ(GetModelViewerContext()->officerId, 3);
  EXPECT_EQ(GetModelViewerContext()->visible, 1);
  EXPECT_EQ(window_->land.choice.role, kHeroRoleRuler);
  EXPECT_EQ(window_->land.choice.companions[5], 5);
  EXPECT_EQ(window_->land.choice.companions[2], -1);
  // Back from the land: the minions as they were.
  window_->land.OnMapEvent(kCancel);
  ASSERT_EQ(window_->step, kHeroStepMinions);
  EXPECT_EQ(minion.slots.minions[5], 5);
  // Cancelled there: empty slots and the position window.
  minion.OnMinionSlotEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepPosition);
  EXPECT_EQ(minion.slots.minions[5], -1);
  EXPECT_FALSE(minion.list.IsMarked(5));

  // Back from the land the minion window leaves out the hero the character
  // window decided, whoever it left out before.
  window_->OnPositionEvent(kDecide);
  minion.slots.minions[0] = 5;
  minion.slots.cursor = kHeroMinionConfirmRow;
  minion.OnMinionSlotEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepLand);
  minion.hero = 9;
  window_->land.OnMapEvent(kCancel);
  ASSERT_EQ(window_->step, kHeroStepMinions);
  EXPECT_EQ(minion.hero, 3);
  EXPECT_EQ(window_->inputChild, &minion);
}

TEST_F(HeroSetupTest, ALandCancelThatNoStepLedToOnlyClosesTheLand) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(3);
  window_->positionWin.choice = kHeroPositionFree;
  window_->OnPositionEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepLand);
  window_->typeWin.choice = 2;
  window_->land.OnMapEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepLand);
  EXPECT_EQ(window_->inputChild, nullptr);
  EXPECT_TRUE(reports_.results.empty()) << "a cancel never reports";
}

TEST_F(HeroSetupTest, TheMinionListTakesTheSlotsPlaceWhileItIsOpen) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(3);
  window_->OnPositionEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepMinions);
  CDominyEiyuuMinionSelWin& minion = window_->minion;
  // Both lie over the same place: only one of them is up at a time.
  struct Case {
    const char* name;
    void (*act)(CDominyEiyuuMinionSelWin&);
  } const cases[] = {
      {"an officer put in the slot", [](CDominyEiyuuMinionSelWin& m) {
         UiListBase::SelectId(m.list.Data(), 5);
         m.OnMinionListEvent(kDecide);
       }},
      {"the list cancelled", [](CDominyEiyuuMinionSelWin& m) { m.OnMinionListEvent(kCancel); }},
  };
  for (const Case& c : cases) {
    minion.slots.cursor = 1;
    minion.OnMinionSlotEvent(kDecide);
    EXPECT_EQ(minion.slots.showPart.kind, 13) << c.name << ": the slots go while the list is open";
    EXPECT_EQ(minion.list.showPart.kind, 0) << c.name;
    c.act(minion);
    EXPECT_EQ(minion.slots.showPart.kind, 0) << c.name << ": the slots are back";
    EXPECT_EQ(minion.list.showPart.kind, 13) << c.name;
    EXPECT_EQ(minion.inputChild, &minion.slots) << c.name;
  }
}

TEST_F(HeroSetupTest, TheSkipTypeStartTakesAnExistingOfficerWhateverTheTypeWindowLastHeld) {
  // A first set-up goes to the edit armies and is cancelled out.
  window_->Open();
  window_->typeWin.choice = kHeroTypeEditArmy;
  window_->OnTypeEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepEditArmy);
  window_->army.OnListEvent(kCancel);
  window_->OnTypeEvent(kCancel);
  ASSERT_EQ(reports_.results, std::vector<int32_t>{kHeroSetupCancelled});
  // Opened again without the type window: the hero list's officer is the
  // one who starts, and the land goes back to the position window.
  window_->skipType = 1;
  window_->Open();
  ChooseHero(4);
  window_->positionWin.choice = kHeroPositionFree;
  window_->OnPositionEvent(kDecide);
  ASSERT_EQ(window_->step, kHeroStepLand);
  EXPECT_EQ(window_->land.choice.officer, 4);
  EXPECT_EQ(window_->land.choice.army, -1);
  EXPECT_EQ(window_->land.choice.role, kHeroRoleFree);
  window_->land.OnMapEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepPosition);
}

TEST_F(HeroSetupTest, AnEditArmysLeaderRulesAndAnyOtherOfficerServes) {
  realm_world::MakeRealmArmy(4, {10, 11, -1, 12});
  const int32_t leader = kEditOfficerEntryPerson + 10;
  const int32_t member = kEditOfficerEntryPerson + 12;
  struct Case {
    int32_t slot;
    int32_t officer;
    int32_t role;
  } const cases[] = {{0, leader, kHeroRoleRuler}, {3, member, kHeroRoleMember}};
  for (const Case& c : cases) {
    window_->Open();
    window_->typeWin.choice = kHeroTypeEditArmy;
    window_->OnTypeEvent(kDecide);
    ASSERT_EQ(window_->step, kHeroStepEditArmy);
    // An army not in use is not taken.
    UiListBase::SelectId(window_->army.list.Data(), 3);
    window_->army.OnListEvent(kDecide);
    EXPECT_EQ(window_->step, kHeroStepEditArmy);
    UiListBase::SelectId(window_->army.list.Data(), 4);
    window_->army.OnListEvent(kDecide);
    ASSERT_EQ(window_->step, kHeroStepEditArmyOfficer);
    // An empty slot is not decided.
    window_->armyOfficer.slots.cursor = 2;
    EXPECT_FALSE(window_->armyOfficer.slots.OnDecide());
    window_->armyOfficer.slots.cursor = c.slot;
    ASSERT_TRUE(window_->armyOfficer.slots.OnDecide());
    window_->armyOfficer.OnSlotEvent(kDecide);
    ASSERT_EQ(window_->step, kHeroStepLand) << c.slot;
    EXPECT_EQ(window_->land.choice.officer, c.officer);
    EXPECT_EQ(window_->land.choice.army, 4);
    EXPECT_EQ(window_->land.choice.role, c.role);
    // Back: the army officer, the army, the type window.
    window_->land.OnMapEvent(kCancel);
    EXPECT_EQ(window_->step, kHeroStepEditArmyOfficer);
    window_->armyOfficer.OnSlotEvent(kCancel);
    EXPECT_EQ(window_->step, kHeroStepEditArmy);
    window_->army.OnListEvent(kCancel);
    EXPECT_EQ(window_->step, kHeroStepType);
  }
  EXPECT_TRUE(reports_.results.empty());
}

TEST_F(HeroSetupTest, TheFirstStepsCancelOutOfTheSetUp) {
  // From the type window.
  window_->Open();
  window_->OnTypeEvent(kCancel);
  EXPECT_EQ(reports_.results, std::vector<int32_t>{kHeroSetupCancelled});
  // The officer list goes back to the type window, the position window to
  // the officer list.
  window_->Open();
  window_->OnTypeEvent(kDecide);
  window_->character.OnListEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepType);
  window_->OnTypeEvent(kDecide);
  ChooseHero(5);
  window_->OnPositionEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepCharacter);
  EXPECT_EQ(reports_.results.size(), 1u);
  // With the skip-type flag the officer list comes first and cancels out.
  window_->skipType = 1;
  window_->Open();
  EXPECT_EQ(window_->step, kHeroStepCharacter);
  EXPECT_EQ(window_->inputChild, &window_->character);
  window_->character.OnListEvent(kCancel);
  EXPECT_EQ(reports_.results, (std::vector<int32_t>{kHeroSetupCancelled, kHeroSetupCancelled}));
}

// The type window's cancel refreshes the viewer while unit 0 still holds
// the hero, then resets unit 0; a decide touches neither.
TEST_F(HeroSetupTest, CancellingTheTypeRefreshesTheViewerBeforeUnitZeroIsReset) {
  static std::vector<char> order;
  order.clear();
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  mode->refreshViewerModel = [](CModelDispMgr*) { order.push_back('v'); };
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  actors->resetGalleryUnit = [](int32_t) { order.push_back('u'); };
  window_->Open();
  window_->OnTypeEvent(kDecide);
  EXPECT_TRUE(order.empty());
  window_->Open();
  window_->OnTypeEvent(kCancel);
  EXPECT_EQ(order, (std::vector<char>{'v', 'u'}));
  EXPECT_EQ(reports_.results, std::vector<int32_t>{kHeroSetupCancelled});
}

// The edit army's officer decides the land route for officers 0..2102
// only; a number past the officer table, like a cancel, goes back to the
// army list.
TEST_F(HeroSetupTest, AnArmyOfficerPastTheOfficerTableGoesBackToTheArmyList) {
  realm_world::MakeRealmArmy(4, {10, 11, -1, 12});
  struct Case {
    int32_t officer;
    int32_t step;
  } const cases[] = {{2103, kHeroStepEditArmy},
                     {5000, kHeroStepEditArmy},
                     {-1, kHeroStepEditArmy},
                     {2102, kHeroStepLand},
                     {kEditOfficerEntryPerson + 10, kHeroStepLand}};
  for (const Case& c : cases) {
    window_->Open();
    window_->typeWin.choice = kHeroTypeEditArmy;
    window_->OnTypeEvent(kDecide);
    UiListBase::SelectId(window_->army.list.Data(), 4);
    window_->army.OnListEvent(kDecide);
    ASSERT_EQ(window_->step, kHeroStepEditArmyOfficer);
    window_->armyOfficer.result = c.officer;
    window_->OnEditArmyOfficerResult();
    EXPECT_EQ(window_->step, c.step) << c.officer;
    EXPECT_EQ(window_->inputChild, c.step == kHeroStepLand ? static_cast<CUIWindow*>(&window_->land)
                                                           : static_cast<CUIWindow*>(&window_->army))
        << c.officer;
  }
  EXPECT_TRUE(reports_.results.empty());
}

// Either first step, the window's guide entry opens and its help line
// becomes the screen's message owner, after the step's own.
TEST_F(HeroSetupTest, OpeningShowsTheGuideEntryAndTheHelpLineAfterTheFirstStep) {
  ASSERT_TRUE(CreateScreenGuide());
  static std::vector<int32_t> owners;
  ui_->setCurrentMessageOwner = [](int32_t id, bool immediate) {
    EXPECT_FALSE(immediate);
    owners.push_back(id);
  };
  for (uint8_t skipType : {0, 1}) {
    owners.clear();
    GetScreenGuide()->state = kUiHidden;
    GetScreenGuide()->entry = -1;
    window_->skipType = skipType;
    window_->Open();
    EXPECT_EQ(window_->step, skipType != 0 ? kHeroStepCharacter : kHeroStepType);
    EXPECT_EQ(GetScreenGuide()->entry, kHeroSetupGuideEntry) << int{skipType};
    EXPECT_EQ(GetScreenGuide()->state, kUiOpening) << int{skipType};
    ASSERT_FALSE(owners.empty()) << int{skipType};
    EXPECT_EQ(owners.back(), kHeroSetupHelpOwner) << int{skipType};
    window_->Close();
  }
  DestroyScreenGuide();
}

TEST_F(HeroSetupTest, OpeningAsksSlot0ForItsPictureOnce) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  SetResourceSlot(0, kHeroSetupResource - 1);
  window_->Open();
  EXPECT_TRUE(IsResourceSlotHolding(0, kHeroSetupResource));
  window_->Close();
  // Held already: a second opening leaves the slot (and a ready picture)
  // as it is.
  TextureSlot& slot = GetTextureSlotTable()->slots[0];
  slot.state = 0;
  slot.ready = 1;
  window_->Open();
  EXPECT_EQ(slot.resourceId, kHeroSetupResource);
  EXPECT_EQ(slot.ready, 1);
  EXPECT_EQ(slot.state, 0);
  window_->Close();
  FreeTextureSlotTableObject();
}

TEST_F(HeroSetupTest, TheLandSelectShowsItsGuideEntry) {
  ASSERT_TRUE(CreateScreenGuide());
  GetScreenGuide()->state = kUiHidden;
  GetScreenGuide()->entry = -1;
  window_->land.Open(HeroStartChoice{});
  EXPECT_EQ(GetScreenGuide()->entry, kLandSelectGuideEntry);
  EXPECT_EQ(GetScreenGuide()->state, kUiOpening);
  window_->land.Close();
  DestroyScreenGuide();
}

TEST_F(HeroSetupTest, TheHeroListPreviewsTheOfficerTheCursorRestsOn) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  CDominyEiyuuCharacterSelectWindow& character = window_->character;
  const int32_t first = character.list.GetCurrentItem();
  EXPECT_EQ(character.info.officer, first) << "the first officer at once";
  WindowOpenRecord wait;
  WindowOpenRecord* const frameWait = character.waitMessage;
  character.waitMessage = &wait;
  ClearViewerContent(GetModelViewerContext());
  character.OnUpdate();
  EXPECT_EQ(wait.state, kUiHidden) << "nothing loads";
  ASSERT_TRUE(character.list.OnDown(false));
  character.OnListEvent(kDown);
  EXPECT_EQ(GetModelViewerContext()->visible, 0);
  for (int32_t f = 0; f + 1 < kCharacterPreviewFrames; ++f) character.OnUpdate();
  EXPECT_EQ(character.info.officer, first);
  EXPECT_EQ(wait.state, kUiOpening) << "the wait for the rest counts as loading";
  character.waitMessage = frameWait;
  character.OnUpdate();
  EXPECT_EQ(character.info.officer, character.list.GetCurrentItem());
  EXPECT_EQ(GetModelViewerContext()->officerId, character.list.GetCurrentItem());
  // Locked, the list's events are not taken.
  character.locked = 1;
  character.OnListEvent(kDecide);
  EXPECT_EQ(window_->step, kHeroStepCharacter);
}

// The edit armies' windows show the leader of the army and the member
// under the cursor once it rests; a cursor move turns the display off
// until then, and an entry without a created officer is never shown.
TEST_F(HeroSetupTest, TheEditArmyWindowsPreviewTheLeaderAndTheMemberTheCursorRestsOn) {
  realm_world::MakeRealmArmy(4, {10, 11, -1, 900});
  SetEditOfficerInUse(GetEditOfficerEntry(GetEditOfficerTable(), 10), true);
  // Each created officer's look names himself.
  for (int32_t slot : {10, 11}) LookOf(slot)->officer = static_cast<int16_t>(kEditOfficerEntryPerson + slot);
  ModelViewerContext* viewer = GetModelViewerContext();
  window_->Open();
  window_->typeWin.choice = kHeroTypeEditArmy;
  window_->OnTypeEvent(kDecide);
  CDominyEiyuuEditArmySelectWindow& army = window_->army;
  ASSERT_EQ(window_->step, kHeroStepEditArmy);
  EXPECT_EQ(army.preview, 0);
  EXPECT_EQ(army.shownArmy, army.list.GetCurrentItem()) << "the army under the cursor at once";
  int32_t decideSound = 0;
  army.list.GetDecideSound(&decideSound);
  EXPECT_EQ(decideSound, -1) << "the list's decide is silent";

  // An army not in use: nothing shown, the empty byte set.
  UiListBase::SelectId(army.list.Data(), 3);
  army.OnListEvent(kDown);
  EXPECT_EQ(viewer->visible, 0);
  for (int32_t f = 0; f < kCharacterPreviewFrames; ++f) army.OnUpdate();
  EXPECT_EQ(army.shownArmy, 3);
  EXPECT_EQ(army.empty, 1);
  EXPECT_EQ(viewer->visible, 0);
  // The army in use: its leader, once the cursor has rested.
  UiListBase::SelectId(army.list.Data(), 4);
  army.OnListEvent(kDown);
  for (int32_t f = 0; f + 1 < kCharacterPreviewFrames; ++f) army.OnUpdate();
  EXPECT_EQ(army.shownArmy, 3) << "not before the rest";
  army.OnUpdate();
  EXPECT_EQ(army.shownArmy, 4);
  EXPECT_EQ(army.empty, 0);
  EXPECT_EQ(viewer->officerId, kEditOfficerEntryPerson + 10);
  EXPECT_EQ(viewer->visible, 1);

  // The members: slot 0 at once, then the one the cursor rests on.
  army.OnListEvent(kDecide);
  CDominyEiyuuEditArmyBushouSelWin& member = window_->armyOfficer;
  ASSERT_EQ(window_->step, kHeroStepEditArmyOfficer);
  EXPECT_EQ(viewer->officerId, kEditOfficerEntryPerson + 10);
  EXPECT_EQ(member.empty, 0) << "entry 10 is in use";
  struct Case {
    int32_t slot;
    int32_t shown;  // -1: the display off
    uint8_t empty;
  } const cases[] = {
      {1, kEditOfficerEntryPerson + 11, 1},  // a person, but its entry is not in use
      {2, -1, 1},                            // an empty slot
      {3, -1, 1},                            // entry 900 has no created officer
  };
  for (const Case& c : cases) {
    member.slots.cursor = c.slot;
    member.OnSlotEvent(kDown);
    EXPECT_EQ(viewer->visible, 0) << c.slot;
    for (int32_t f = 0; f < kCharacterPreviewFrames; ++f) member.OnUpdate();
    EXPECT_EQ(member.empty, c.empty) << c.slot;
    EXPECT_EQ(viewer->visible, c.shown >= 0 ? 1 : 0) << c.slot;
    if (c.shown >= 0) {
      EXPECT_EQ(viewer->officerId, c.shown) << c.slot;
    }
  }
  member.empty = 0;
  ShowArmySlotPerson(-1, &member);
  EXPECT_EQ(member.empty, 1) << "no entry: only the empty byte";
  ShowArmySlotPerson(10, nullptr);  // no window: nothing
  EXPECT_EQ(GetEditArmyMemberSlot(4, 3), 900);
  EXPECT_EQ(GetEditArmyMemberSlot(4, 2), -1);
  EXPECT_EQ(GetEditArmyMemberSlot(4, kArmyOfficerSlots), -1);
  EXPECT_EQ(GetEditArmyMemberSlot(kRealmArmyCount, 0), -1);
  // Back to the armies: the display goes off with the member window.
  member.slots.cursor = 0;
  member.OnSlotEvent(kDown);
  for (int32_t f = 0; f < kCharacterPreviewFrames; ++f) member.OnUpdate();
  EXPECT_EQ(viewer->visible, 1);
  member.OnSlotEvent(kCancel);
  EXPECT_EQ(window_->step, kHeroStepEditArmy);
  EXPECT_EQ(army.shownArmy, army.list.GetCurrentItem()) << "the army list shows its army again";
  HideCharacterModel();
}

// The person shown for an edit entry is the one its look names, not the
// entry's own number: a look naming a master officer is not shown, one
// naming another created officer shows him.
TEST_F(HeroSetupTest, TheEditArmyWindowsShowThePersonTheLookNames) {
  realm_world::MakeRealmArmy(4, {10, 11});
  SetEditOfficerInUse(GetEditOfficerEntry(GetEditOfficerTable(), 10), true);
  SetEditOfficerInUse(GetEditOfficerEntry(GetEditOfficerTable(), 11), true);
  LookOf(10)->officer = 5;
  LookOf(11)->officer = static_cast<int16_t>(kEditOfficerEntryPerson + 20);
  ModelViewerContext* viewer = GetModelViewerContext();
  window_->Open();
  window_->typeWin.choice = kHeroTypeEditArmy;
  window_->OnTypeEvent(kDecide);
  CDominyEiyuuEditArmySelectWindow& army = window_->army;
  ASSERT_EQ(window_->step, kHeroStepEditArmy);
  UiListBase::SelectId(army.list.Data(), 4);
  army.OnListEvent(kDown);
  for (int32_t f = 0; f < kCharacterPreviewFrames; ++f) army.OnUpdate();
  ASSERT_EQ(army.shownArmy, 4);
  EXPECT_EQ(army.empty, 0);
  EXPECT_EQ(viewer->visible, 0) << "the leader's look names a master officer";
  CDominyEiyuuEditArmyBushouSelWin& member = window_->armyOfficer;
  ShowArmySlotPerson(11, &member);
  EXPECT_EQ(member.empty, 0);
  EXPECT_EQ(viewer->visible, 1);
  EXPECT_EQ(viewer->officerId, kEditOfficerEntryPerson + 20);
  ShowArmySlotPerson(10, &member);
  EXPECT_EQ(viewer->visible, 0);
  HideCharacterModel();
}

TEST_F(HeroSetupTest, ALoadedRealmSetsNothingUp) {
  CDominyScenarioEiyuuSelectWindow other;
  SetRealmLoaded(true);
  other.SetUp();
  SetRealmLoaded(false);
  EXPECT_FALSE(other.IsChild(&other.typeWin));
  EXPECT_TRUE(window_->IsChild(&window_->typeWin));
}

TEST_F(HeroSetupTest, TheConfirmingLandTakesMovesAndThePanelKey) {
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(6);
  window_->positionWin.choice = kHeroPositionFree;
  window_->OnPositionEvent(kDecide);
  EXPECT_FALSE(window_->land.OnInput()) << "the map takes the input while choosing";
  EXPECT_TRUE(window_->land.regionInfo.IsShown()) << "the land's pages open with the map";
  EXPECT_TRUE(window_->land.regionItems.IsShown());
  EXPECT_EQ(window_->land.regionInfo.land, window_->land.map.cursorLand);
  window_->land.map.cursorLand = -1;
  EXPECT_FALSE(window_->land.map.OnDecide()) << "no land under the cursor";
  ChooseLand(3);
  EXPECT_TRUE(window_->land.OnInput()) << "busy: swallowed";
  window_->land.OnUpdate();
  // The map's cursor moves under the confirming window's own input, and
  // the land shown follows it.
  GetRealmTable2Record(GetRealmTable2(), 3)->four[3] = 8;
  PressLand(kPadRight);
  EXPECT_EQ(window_->land.map.cursorLand, 8);
  EXPECT_EQ(window_->land.shownLand, 8);
  EXPECT_EQ(window_->land.confirming, 1) << "a move is no new choice";
  EXPECT_EQ(GetOfficerLand(6), 3);
  EXPECT_EQ(window_->land.regionInfo.land, 8) << "the land page follows the cursor";
  // Confirming turns to the officer list: the pages close (kind 13).
  EXPECT_EQ(window_->land.regionInfo.showPart.kind, 13);
  PressLand(0x100000u);
  EXPECT_EQ(window_->land.panel, 0);
  EXPECT_EQ(window_->land.regionInfo.showPart.kind, 0);
  EXPECT_EQ(window_->land.regionItems.showPart.kind, 0);
  PressLand(0x100000u);
  EXPECT_EQ(window_->land.panel, 1);
  EXPECT_EQ(window_->land.regionItems.showPart.kind, 13);
  // Without a screen to ask on nothing waits.
  ui_->openFrameQuestion = [](const char*, int32_t, int32_t) { return false; };
  PressLand(kStartButton);
  EXPECT_EQ(window_->land.question, -1);
  EXPECT_TRUE(reports_.results.empty());
}

TEST_F(HeroSetupTest, TheConfirmingLandShowsItsOfficersAndPagesThemWhileShown) {
  static std::vector<int32_t> sounds;
  sounds.clear();
  ui_->playSystemSe = [](int32_t id, float) { sounds.push_back(id); };
  GetRealmTable2Record(GetRealmTable2(), 3)->four[3] = 8;
  window_->Open();
  window_->OnTypeEvent(kDecide);
  ChooseHero(6);
  window_->positionWin.choice = kHeroPositionFree;
  window_->OnPositionEvent(kDecide);
  CUiDominyEiyuuKingdomListWinDerived& officers = window_->land.officers;
  EXPECT_FALSE(officers.IsShown()) << "the land's pages come first";
  // The cursor rests on land 3 before the hero is placed there.
  window_->land.map.cursorLand = 3;
  window_->land.OnMapEvent(kUp);
  EXPECT_EQ(officers.land, 3);
  ChooseLand(3);
  window_->land.OnUpdate();
  // The list opens on the chosen land with the hero the set-up put there.
  EXPECT_EQ(officers.showPart.kind, 0);
  EXPECT_EQ(officers.land, 3);
  EXPECT_NE(std::find(officers.officers, officers.officers + officers.count, 6), officers.officers + officers.count);
  // Eleven more officers stand in land 8, right of land 3.
  for (int32_t officer = 200; officer < 211; ++officer) {
    Serve(officer, -1);
    SetOfficerPosition(officer, 9);
    SetOfficerLand(officer, 8);
  }
  PressLand(kPadRight);
  EXPECT_EQ(officers.land, 8) << "the list follows the cursor";
  ASSERT_GT(officers.count, 10);
  ASSERT_LE(officers.count, 20) << "two pages";
  sounds.clear();
  PressLand(0x80000u);
  EXPECT_EQ(officers.page, 1);
  EXPECT_EQ(sounds, (std::vector<int32_t>{1, 3})) << "the page sound, then the accepted input's";
  PressLand(0x40000u);
  EXPECT_EQ(officers.page, 0);
  // With the pages shown instead the list closes and is not paged.
  PressLand(0x100000u);
  EXPECT_EQ(officers.showPart.kind, 13);
  sounds.clear();
  PressLand(0x80000u);
  EXPECT_EQ(officers.page, 0);
  EXPECT_TRUE(sounds.empty());
}

}  // namespace hero_setup
}  // namespace
