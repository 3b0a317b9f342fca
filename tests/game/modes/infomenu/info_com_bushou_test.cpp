// The officer command and its pages: the detail panel's rows for a full,
// an empty and an out-of-range officer, the band's lost part of a stat,
// the level-up view, the action information page's specials and actions,
// the officer card, and the command's way into a page and back (the panel
// reading the officer again, a refused command, a page leaving the whole
// menu, the once-per-battle set-up).

#include "game/modes/infomenu/info_com_bushou.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/system_option_record.h"
#include "game/data/state/weapon_record.h"
#include "game/modes/infomenu/info_menu_pause.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/officer_card.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_services.h"

namespace officer_command_test {

// Officer 3 plays pad 0, officer 4 pad 1. Officer 3 is character 10 with
// action set 5 (weapon type 7, specials in columns 2 and 4) and actions 3,
// 468 (none) and 0; weapon 5 is of type 7.
constexpr int32_t kOfficer = 3;
constexpr int32_t kOtherOfficer = 4;
constexpr int32_t kCharacter = 10;
constexpr int32_t kActionSet = 5;
constexpr int32_t kType = 7;
constexpr int32_t kWeapon = 5;

// A null string reads as empty here, so a text that was released and one laid out empty compare
// the same. Checks that care about the difference look at the font's string pointer directly, as
// the release check in the detail panel test does.
std::string Text(const CPrimFont& font) { return font.string != nullptr ? font.string : ""; }
bool Shown(const CPrim& prim) { return !prim.IsHidden(); }
// Measures layer 0, the fill, from its left to its right edge. A pip that is shown but empty has
// width 0, which is how the grade test tells it from a filled one, since the frames of both are
// visible.
float FillWidth(const OfficerGaugePrims& gauge) { return gauge.layers[0].x1 - gauge.layers[0].x0; }

// An empty frame that is put in as the current frame, so that calls asking for the current frame's
// focus window or message owner have one to answer from. Reporting that it isn't done and drawing
// nothing keeps it out of the results.
class MenuScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// Builds the state that the panel, page and command tests share: numbered text tables, the game
// state, the 2D and pad services, and two officers on pads 0 and 1. The derived fixtures rely on
// this set-up having run before they create or open a window.
class OfficerCommandTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // The numbered tables hold texts that spell out their own number, so an expected string such
    // as M22293 shows which entry was looked up. The highest numbers expected in these tests are
    // M22298 and S973, so the counts of 22400 and 3000 must not be cut below them.
    LoadNumberedTextTables({4, 4, 4, 4, 3000, 22400, 4, 4, 4});
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(AllocateSystemOptionRecord());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    InitBattleRequest(GetBattleRequest());
    // The index is the pad and the value is the officer that pad plays. The pages find their
    // officer through this table, so a test can change an entry while a page is open to see
    // whether the panel reads it again.
    GetBattleRequest()->playerOfficer[0] = kOfficer;
    GetBattleRequest()->playerOfficer[1] = kOtherOfficer;
    SetModeFlags(0);
    // The list is static and outlives each test, so sounds left from the test before have to be
    // dropped here.
    sounds_.clear();
    ui_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
    ui_->currentFocusSlot = [] { return GetCurrentFrameFocusSlot(); };
    // Forwards to the real flag test instead of giving a fixed answer, so code that asks through
    // the service sees whatever SetModeFlags stored last. The focus slot above is forwarded in the
    // same way.
    state_->gameModeFlags = [](uint32_t a, uint32_t b) { return TestGameModeFlags(a, b); };
    GetGameSystem()->currentFrame.store(&screen_);
    GetInfoMenuState() = InfoMenuState{};

    for (int32_t officer : {kOfficer, kOtherOfficer}) {
      OfficerRecord* record = Officer(officer);
      record->index = officer;
      SetRootOfficerPerson(officer, officer);
      // Both slots start at -1, which names no weapon. A test that wants a weapon row writes the
      // slot itself, and a loop that does so has to put -1 back for its next case.
      record->live.weapons[0] = -1;
      record->live.weapons[1] = -1;
    }
    SetRootOfficerCharacter(kOfficer, kCharacter);
    CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), kCharacter);
    row->value18 = kActionSet;
    row->lookWords[0] = 3;
    row->lookWords[1] = 468;
    row->lookWords[2] = 0;
    // The block is addressed by field and action set: field A holds the weapon type, B the column
    // of the first special and C that of the second. The officer reaches them through his
    // character's value18, set above.
    SetExTypeField(GetExTypeBlock(), EX_TYPE_A, kActionSet, kType);
    SetExTypeField(GetExTypeBlock(), EX_TYPE_B, kActionSet, 2);
    SetExTypeField(GetExTypeBlock(), EX_TYPE_C, kActionSet, 4);
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), kWeapon);
    weapon->index = kWeapon;
    weapon->type = kType;
  }
  // Runs the set-up backwards. The menu window goes first, while the pads, the draw list and the
  // game state still exist, and the base fixture goes last because its set-up ran first. The
  // current frame is cleared because screen_ is a member of the test and is destroyed soon after
  // this returns, which would leave a dangling pointer.
  void TearDown() override {
    DeleteInfoMenuWin();
    GetInfoMenuState() = InfoMenuState{};
    GetGameSystem()->currentFrame.store(nullptr);
    SetModeFlags(0);
    InitBattleRequest(GetBattleRequest());
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseSystemOptionRecord();
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseGameState();
    TextTableFixture::TearDown();
  }

  static OfficerRecord* Officer(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }
  // Replaces the whole of word A and clears word B, so flags from an earlier call don't survive.
  // To have two flags at once, pass them together in one call.
  static void SetModeFlags(uint32_t a) {
    GetGameModeState()->flagsA.store(a);
    GetGameModeState()->flagsB.store(0);
  }
  // One frame of `window`'s input with `trigger` newly pressed on `pad`.
  static bool Press(CUIWindow* window, uint32_t trigger, int32_t pad = 0) {
    PadStateBlock* pads = GetPadStateBlock();
    // Both words are set for one call of Input and cleared after it, so a button doesn't stay down
    // into the next call. With a trigger of 0 this is a frame without buttons, which the command
    // tests use to move a pending step on.
    pads->pads[pad].pressed = trigger;
    pads->pads[pad].repeat = trigger;
    const bool taken = window->Input();
    pads->pads[pad].pressed = 0;
    pads->pads[pad].repeat = 0;
    return taken;
  }
  // The masks are read from the pad block and not written out as constants, so the tests follow
  // the button assignment in use. The block must exist before either of these is called.
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }

  // Static because the sound hook is a lambda without captures, which can't reach an ordinary
  // member of the fixture.
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  MenuScreen screen_;
};

// ------------------------------------------------------------ the detail panel ---

TEST_F(OfficerCommandTest, TheDetailPanelShowsTheOfficersRecord) {
  // The expected names are a base number plus the id: person 3 gives 512 + 3 = M515, weapon 5
  // gives 2752 + 5 = M2757, and stratagems 3 and 4 give 20878 + 3 = M20881 and 20878 + 4 = M20882.
  OfficerRecord* record = Officer(kOfficer);
  record->live.level = 98;
  record->live.total = 1234;
  record->live.weapons[0] = kWeapon;
  record->live.weapons[1] = 4944;
  record->master.byteG = 7;
  record->master.byteD = 1;
  const int8_t stratagems[6] = {3, -1, 4, -1, -1, -1};
  for (int32_t s = 0; s < 6; ++s) record->live.byteGroup[s] = stratagems[s];
  // Byte 2 is the icon code. Code 2 lies within 0..7 and 9 outside, so stratagem 3 gets an icon
  // while stratagem 4, in slot 2, shows its name alone.
  GetStratagemRecord(GetStratagemTable(), 3)->bytes[2] = 2;
  GetStratagemRecord(GetStratagemTable(), 4)->bytes[2] = 9;

  OfficerDetailPrims p;
  DrawOfficerDetail(kOfficer, &p, Point2D{100.0f, 50.0f}, false);
  EXPECT_EQ(Text(p.name), "M515") << "person 3 by its main-table name";
  EXPECT_EQ(Text(p.level), "99") << "the level byte plus one";
  EXPECT_EQ(Text(p.counter), "1234");
  EXPECT_TRUE(Shown(p.gender));
  EXPECT_EQ(Text(p.personal), "M22293");

  // A weapon row with a weapon, and one whose slot holds none.
  EXPECT_TRUE(Shown(p.weaponIcons[0][0]));
  EXPECT_EQ(Text(p.weaponNames[0]), "M2757");
  for (const CPrimSprt& icon : p.weaponIcons[1]) EXPECT_TRUE(icon.IsHidden());
  EXPECT_EQ(Text(p.weaponNames[1]), "");

  struct Case {
    int32_t slot;
    const char* name;
    bool icon;
  };
  const Case cases[] = {{0, "M20881", true}, {1, "", false}, {2, "M20882", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(Text(p.stratagemNames[c.slot]), c.name);
    EXPECT_EQ(Shown(p.stratagemIcons[c.slot]), c.icon) << "an icon code outside 0..7 shows no icon";
  }
  // The panel is drawn at x 100 here, so this also proves that the given position is added to the
  // part's own offset of 311. The other tests draw at 0, 0 and compare bare offsets.
  EXPECT_FLOAT_EQ(p.stratagemIcons[0].x0, 100.0f + 311.0f);

  // Gender values other than 0 and 1 have no mark.
  record->master.byteD = 5;
  DrawOfficerDetail(kOfficer, &p, Point2D{100.0f, 50.0f}, false);
  EXPECT_TRUE(p.gender.IsHidden());

  // The tear-down lets go of every text laid out, first to last.
  ReleaseOfficerDetailPrims(&p);
  for (const CPrimFont* font : {&p.name, &p.level, &p.personal, &p.weaponNames[0], &p.stratagemNames[0]}) {
    EXPECT_EQ(font->string, nullptr);
  }
  // A null set is accepted; getting past this call is the whole check.
  ReleaseOfficerDetailPrims(nullptr);
}

TEST_F(OfficerCommandTest, NoOfficerLeavesOnlyTheFrameAndLabels) {
  Officer(kOfficer)->live.weapons[0] = kWeapon;
  OfficerDetailPrims p;
  // The same primitives are first laid out for a real officer. Without that, the hidden parts and
  // the empty name below could simply be how new primitives start, and would not show that the
  // second call clears them.
  DrawOfficerDetail(kOfficer, &p, Point2D{0.0f, 0.0f}, false);
  ASSERT_TRUE(Shown(p.name));
  DrawOfficerDetail(2103, &p, Point2D{0.0f, 0.0f}, false);
  EXPECT_TRUE(Shown(p.frame));
  EXPECT_EQ(Text(p.columnLabels[0]), "S160");
  EXPECT_EQ(Text(p.attributeHeading), "S261S961S800");
  for (const CPrim* prim : {static_cast<const CPrim*>(&p.name), static_cast<const CPrim*>(&p.level),
                            static_cast<const CPrim*>(&p.relation), static_cast<const CPrim*>(&p.weaponIcons[0][0]),
                            static_cast<const CPrim*>(&p.weaponNames[0]),
                            static_cast<const CPrim*>(&p.statGauges[0].frame),
                            static_cast<const CPrim*>(&p.levelPips[0].frame),
                            static_cast<const CPrim*>(&p.personal)}) {
    EXPECT_TRUE(prim->IsHidden());
  }
  EXPECT_EQ(Text(p.weaponNames[0]), "") << "no name left from the officer before";
}

TEST_F(OfficerCommandTest, ALoweredStatShowsWhatItLostExceptInTheLevelUpView) {
  OfficerRecord* record = Officer(kOfficer);
  record->live.statW4 = 500;
  record->live.band = 255;
  // The last argument chooses the stat without the band's effect: true gives the stored 500 and
  // false the lowered value. The panel should print the lowered one normally and the stored one in
  // the level-up view.
  const int32_t current = GetOfficerStatValue(kOfficer, 3, false);
  const int32_t base = GetOfficerStatValue(kOfficer, 3, true);
  ASSERT_EQ(base, 500);
  ASSERT_LT(current, base) << "the band must lower the stat for this test";

  OfficerDetailPrims p;
  DrawOfficerDetail(kOfficer, &p, Point2D{0.0f, 0.0f}, false);
  EXPECT_EQ(Text(p.statValues[3]), std::to_string(current));
  EXPECT_TRUE(Shown(p.statGauges[3].layers[2])) << "the lost part after the fill";
  // Layer 2 ends where the full stat would end. The gauge starts at 43, its inside 1 further on,
  // and 206 is the full length; a base of 500 fills half, so the edge is 43 + 1 + 103 = 147.
  EXPECT_FLOAT_EQ(p.statGauges[3].layers[2].x1, 43.0f + 1.0f + 0.5f * 206.0f);
  EXPECT_TRUE(p.statGauges[4].layers[2].IsHidden()) << "the fifth stat loses nothing";

  DrawOfficerDetail(kOfficer, &p, Point2D{0.0f, 0.0f}, true);
  EXPECT_EQ(Text(p.statValues[3]), "500");
  EXPECT_TRUE(p.statGauges[3].layers[2].IsHidden()) << "the level-up view shows the fill only";
}

TEST_F(OfficerCommandTest, BarsPipsAndGradesFollowTheLevelAndTheAttributes) {
  OfficerRecord* record = Officer(kOfficer);
  // Above the level table: one bar and one pip.
  record->live.level = 120;
  // Attribute 0: cap 70 (three pips shown), value 20 (one filled).
  record->master.valueGroup[0] = 70;
  record->live.percentages[0] = 20;
  OfficerDetailPrims p;
  DrawOfficerDetail(kOfficer, &p, Point2D{0.0f, 0.0f}, false);
  EXPECT_TRUE(Shown(p.bars[0].frame));
  EXPECT_TRUE(p.bars[1].frame.IsHidden());
  EXPECT_TRUE(Shown(p.levelPips[0].frame));
  EXPECT_TRUE(p.levelPips[1].frame.IsHidden());
  // Three outcomes have to be told apart: filled, shown but empty, and hidden beyond the cap.
  // Visibility alone can't separate the first two, so the fill width is compared as well.
  const auto& grade = p.gradePips[0];
  EXPECT_GT(FillWidth(grade[0]), 0.0f) << "filled";
  EXPECT_TRUE(Shown(grade[1].frame));
  EXPECT_EQ(FillWidth(grade[1]), 0.0f) << "shown empty";
  EXPECT_TRUE(Shown(grade[2].frame));
  EXPECT_TRUE(grade[3].frame.IsHidden()) << "beyond the cap";
  EXPECT_FLOAT_EQ(grade[2].frame.x0, 43.0f + 44.0f);
}

TEST_F(OfficerCommandTest, TheRealmPlayersOfficerShowsTheWayOfLifeThePlayerRecordKeeps) {
  // A value that must not be shown: 7 would give M22293. The player record's 12 gives 22286 + 12 =
  // M22298, and its 255 gives an empty text, without falling back to this byte.
  Officer(kOfficer)->master.byteG = 7;
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  ASSERT_NE(player, nullptr);
  SetRealmPlayerOfficer(player, kOfficer);
  struct Case {
    uint8_t value;
    const char* text;
  };
  for (const Case c : {Case{12, "M22298"}, Case{255, ""}}) {
    player->valueByte = c.value;
    OfficerDetailPrims p;
    DrawOfficerDetail(kOfficer, &p, Point2D{0.0f, 0.0f}, false);
    EXPECT_EQ(Text(p.personal), c.text) << int{c.value};
  }
}

TEST_F(OfficerCommandTest, SetOfficerKeepsThePanelOnAValidOfficer) {
  CBushouInfoDetail panel;
  panel.SetOfficer(kOfficer, 1, 0);
  EXPECT_EQ(panel.officer, kOfficer);
  EXPECT_EQ(panel.mode, 1);
  // The three arguments are handled separately. Officer 2103 is refused and the old one stays,
  // mode 7 comes out as 2, and the pad is still taken over, so a refused officer doesn't cancel
  // the rest of the call.
  panel.SetOfficer(2103, 7, 1);
  EXPECT_EQ(panel.officer, kOfficer) << "a pad without an officer keeps the one shown";
  EXPECT_EQ(panel.mode, 2);
  EXPECT_EQ(panel.pad, 1);
  panel.SetUp();
  EXPECT_EQ(panel.officer, -1);
  EXPECT_EQ(panel.value, -1);
}

// --------------------------------------------------------- action information ---

class ActionInfoTest : public OfficerCommandTest {
 protected:
  // Lays the panel out directly, without opening the page. The set-up comes first each time, so a
  // case in a loop doesn't begin with the texts of the case before.
  void Layout() {
    page_.SetUp();
    page_.panel.Layout(kOfficer);
  }
  CPersonalActionInfoWin page_;
};

TEST_F(ActionInfoTest, SpecialsAndActionsShowTheirColumnsOrTheirNoneTexts) {
  struct Case {
    const char* name;
    int32_t type, first, second;
    bool firstMarker;
    const char* firstName;
    const char* secondName;
  };
  const Case cases[] = {
      {"both specials", kType, 2, 4, true, "M18214", "M18354"},
      {"second outside the chart", kType, 2, 9, true, "M18214", "S973"},
      {"first outside the columns", kType, 6, 4, false, "S342", "M18354"},
      {"no weapon type", 125, 2, 4, false, "S973", "S973"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetExTypeField(GetExTypeBlock(), EX_TYPE_A, kActionSet, c.type);
    SetExTypeField(GetExTypeBlock(), EX_TYPE_B, kActionSet, c.first);
    SetExTypeField(GetExTypeBlock(), EX_TYPE_C, kActionSet, c.second);
    Layout();
    const ActionInfoSpecialPrims& first = page_.panel.contentPrims.specials[0];
    EXPECT_EQ(Shown(first.mark), c.firstMarker);
    if (c.firstMarker) {
      // Columns count from 0, so column 2 is the third one. The mark is placed at the panel's x
      // plus 284 plus 124.
      EXPECT_FLOAT_EQ(first.mark.x0, kActionInfoPanelX + 284.0f + 124.0f) << "the third column";
    }
    EXPECT_EQ(Text(first.name), c.firstName);
    EXPECT_EQ(Text(page_.panel.contentPrims.specials[1].name), c.secondName);
  }
  const ActionInfoContentPrims& content = page_.panel.contentPrims;
  // Names are 16665 plus the action id, so action 3 gives M16668 and action 0 gives M16665. The
  // description of action 3, M17136, lies 468 entries after its name, so id 468 is the first past
  // the names and would land on a description if it were not caught. The cases above change the
  // specials alone, so the last layout serves here.
  EXPECT_EQ(Text(content.actionNames[0]), "M16668");
  EXPECT_EQ(Text(content.actionTexts[0]), "M17136");
  EXPECT_TRUE(content.actionNames[1].IsHidden());
  EXPECT_EQ(Text(content.actionTexts[1]), "S972") << "an action id of 468 names none";
  EXPECT_EQ(Text(content.actionNames[2]), "M16665");
}

TEST_F(ActionInfoTest, OnlyCancelLeavesThePage) {
  int32_t returns = 0;
  SetWindowCallback(&page_, &returns, [](void* count) { ++*static_cast<int32_t*>(count); });
  page_.SetUp();
  page_.pad = 0;
  // Opened at once, so the page is open and takes input without any frames being run. Decide and
  // pause must come back as not taken, which is a different thing from being taken and ignored.
  page_.Open(1, 1, 1);
  ASSERT_EQ(page_.menuState, kSubMenuOpen);
  EXPECT_EQ(page_.panel.officer, kOfficer) << "the menu pad's officer";
  EXPECT_EQ(GetCurFrameMessageOwner(), kActionInfoHelp);
  EXPECT_FALSE(Press(&page_, Decide()));
  EXPECT_FALSE(Press(&page_, 0x8)) << "the pause button";
  EXPECT_EQ(returns, 0);
  EXPECT_TRUE(Press(&page_, Cancel()));
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeCancel});
}

TEST_F(ActionInfoTest, InTheRealmThePageShowsTheRealmPlayersOfficer) {
  SetModeFlags(0x1000);
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), kOtherOfficer);
  // Pad 1 also plays kOtherOfficer, so the officer alone doesn't show where the page looked him
  // up. The pad check at the end does: with the realm flag set the panel goes by pad 0, although
  // the menu's player is 1.
  GetInfoMenuState().player = 1;
  page_.SetUp();
  page_.Open(1, 0, 0);
  EXPECT_EQ(page_.panel.officer, kOtherOfficer);
  EXPECT_EQ(page_.panel.pad, 0);
}

// --------------------------------------------------------------- the officer card ---

TEST_F(OfficerCommandTest, AnOfficerCardWaitsForItsPortrait) {
  CPrimSprt sprites[3];
  // The sprites are shown beforehand so that the two outcomes differ. For officer 5 the portrait
  // isn't there yet and the call leaves them untouched; for officer 100 it hides the portrait
  // sprite.
  ShowSprites(sprites, 3);
  DrawOfficerCardDefault(Point2D{10.0f, 20.0f}, sprites, 5, nullptr, nullptr);
  for (const CPrimSprt& sprite : sprites) EXPECT_TRUE(Shown(sprite)) << "left as it was";
  DrawOfficerCardDefault(Point2D{10.0f, 20.0f}, sprites, 100, nullptr, nullptr);
  EXPECT_TRUE(sprites[2].IsHidden()) << "no portrait beyond officer 82";
}

// ----------------------------------------------------------------- the command ---

class BushouCommandTest : public OfficerCommandTest {
 protected:
  void SetUp() override {
    OfficerCommandTest::SetUp();
    menu_ = CreateInfoMenuWin();
    ASSERT_NE(menu_, nullptr);
    SetUpInfoMenu(menu_, false);
    menu_->topMenu.padEnabled[0] = 1;
    OpenInfoMenuForPreparation(menu_);
    // The cursor has to be searched for, because it is a row among the items on show and not an
    // item id. The press after it then decides whichever item stands in that row.
    ASSERT_TRUE(PointAt(menu_->topMenu.m_visible, menu_->topMenu.m_visibleCount, kInfoComBushou,
                        &menu_->topMenu.m_cursor[0]));
    Press(menu_, Decide());
    ASSERT_EQ(menu_->currentCommand, &command());
    Frames(2);
    ASSERT_EQ(command().menuState, kSubMenuOpen);
    // Drops the sounds of getting here, so that the tests can compare the list with exactly what
    // their own presses play.
    sounds_.clear();
  }
  CInfoComBushou& command() { return menu_->bushou; }
  static bool PointAt(const int32_t* visible, int32_t count, int32_t item, int32_t* cursor) {
    // The list holds item ids in the order shown, and the cursor is an index into it: with items
    // 4, 0 and 1 on show, item 0 gives cursor 1. If the item isn't on show the cursor is left
    // alone and the result is false.
    for (int32_t i = 0; i < count; ++i) {
      if (visible[i] == item) {
        *cursor = i;
        return true;
      }
    }
    return false;
  }
  bool PointMenuAt(int32_t item) {
    return PointAt(command().menu.m_visible, command().menu.m_visibleCount, item, &command().menu.m_cursor[0]);
  }
  // With the game mode `flags`, decides `item` in the command's menu and
  // runs the step that opens its page and the page's opening.
  void OpenPageOf(int32_t item, uint32_t flags) {
    SetModeFlags(flags);
    sounds_.clear();
    // Set up after the mode flags are stored, so the item is searched for in the menu as it stands
    // in that mode. The preparation commands and those of a running battle are tested under
    // different flags.
    command().menu.SetUp();
    ASSERT_TRUE(PointMenuAt(item)) << item;
    ASSERT_TRUE(Press(&command(), Decide()));
    EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeDecide});
    sounds_.clear();
    // Deciding only records the choice; the page opens on the command's next input, so a frame
    // without buttons is needed before the step reads open. The frames that follow let the page
    // finish opening.
    Press(&command(), 0);
    ASSERT_EQ(command().subPageStep, kBushouSubPageOpen);
    EXPECT_FALSE(command().menu.IsShown());
    Frames(20);
  }
  // Runs the frames of a page's closing and the step that gives the menu
  // the pad again.
  void FinishReturn() {
    EXPECT_EQ(command().subPageStep, kBushouSubPageClosing);
    EXPECT_TRUE(IsCurFrameFocusWindow(&command()));
    Frames(20);
    // The step moves on in the command's input and not in its update. Frames alone close the page
    // but leave the step at closing, so this empty press is what gives the menu back.
    Press(&command(), 0);
    EXPECT_EQ(command().subPageStep, kBushouSubPageNone);
    EXPECT_EQ(command().currentPage, nullptr);
    EXPECT_TRUE(command().menu.IsShown());
    EXPECT_EQ(menu_->currentCommand, &command()) << "still in the officer command";
  }
  // Frames of the menu: its update and its drawing (a part window ends its
  // moves when it is drawn).
  void Frames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      menu_->Update();
      menu_->Draw();
      // The list is emptied after each drawn frame, so the entries of a long run of frames don't
      // pile up in it.
      Reset2DDrawList();
    }
  }

  CInfoMenuWin* menu_ = nullptr;
};

TEST_F(BushouCommandTest, ActionInformationOpensInPlaceOfTheMenuAndTheWayBackReadsTheOfficerAgain) {
  EXPECT_EQ(command().detail.officer, kOfficer);
  ASSERT_TRUE(PointMenuAt(BUSHOU_COM_4));
  EXPECT_TRUE(Press(&command(), Decide()));
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeDecide});
  EXPECT_EQ(command().subPageStep, kBushouSubPageDecided);
  EXPECT_TRUE(command().menu.IsShown()) << "the page opens next frame";

  Press(&command(), 0);
  CPersonalActionInfoWin& page = command().actionInfo;
  EXPECT_EQ(command().subPageStep, kBushouSubPageOpen);
  EXPECT_FALSE(command().menu.IsShown());
  EXPECT_TRUE(IsCurFrameFocusWindow(&page));
  Frames(20);
  ASSERT_EQ(page.menuState, kSubMenuOpen);

  // Another officer for pad 0 meanwhile: the way back shows him.
  GetBattleRequest()->playerOfficer[0] = kOtherOfficer;
  // The cancel does two things at once: the command reads the pad's officer again and takes the
  // focus back. The menu itself has to wait until the page has closed, which the next presses
  // check.
  EXPECT_TRUE(Press(&page, Cancel()));
  EXPECT_EQ(command().subPageStep, kBushouSubPageClosing);
  EXPECT_EQ(command().detail.officer, kOtherOfficer);
  EXPECT_TRUE(IsCurFrameFocusWindow(&command()));
  Press(&command(), 0);
  EXPECT_EQ(command().subPageStep, kBushouSubPageClosing) << "waits for the page to close";
  Frames(20);
  Press(&command(), 0);
  EXPECT_EQ(page.menuState, kSubMenuClosed);
  EXPECT_EQ(command().subPageStep, kBushouSubPageNone);
  EXPECT_EQ(command().currentPage, nullptr);
  EXPECT_TRUE(command().menu.IsShown());
  EXPECT_EQ(menu_->currentCommand, &command()) << "still in the officer command";
}

TEST_F(BushouCommandTest, ADecideThatOpensNoPageIsRefused) {
  // A cursor past the shown items decides no command.
  command().menu.m_cursor[0] = command().menu.m_visibleCount;
  CInfoComBushou::OnBushouMenuEvent(&command(), 1);
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeRefused});
  EXPECT_EQ(command().subPageStep, kBushouSubPageNone);
  EXPECT_EQ(command().currentPage, nullptr);
}

TEST_F(BushouCommandTest, CancelGoesBackToTheTopMenuAndThePauseButtonDoesNothing) {
  // The command leaves the pause button untaken, unlike the battle information command, which
  // answers it by leaving the menu.
  EXPECT_FALSE(Press(&command(), 0x8));
  EXPECT_EQ(command().menuState, kSubMenuOpen);
  EXPECT_TRUE(Press(&command(), Cancel()));
  EXPECT_EQ(sounds_, std::vector<int32_t>{kUiSeCancel}) << "one cancel sound, not two";
  EXPECT_EQ(command().menuState, kSubMenuClosing);
  Frames(2);
  EXPECT_EQ(menu_->currentCommand, nullptr);
  EXPECT_TRUE(menu_->topMenu.IsShown());
}

TEST_F(BushouCommandTest, APageLeavingTheWholeMenuTakesTheCommandWithIt) {
  ASSERT_TRUE(PointMenuAt(BUSHOU_COM_4));
  Press(&command(), Decide());
  Press(&command(), 0);
  Frames(20);
  CPersonalActionInfoWin& page = command().actionInfo;
  // Set by hand in place of a page that asks to leave the whole menu. The return handler then has
  // to skip the usual wait: it closes the page at once, clears the step and the current page, and
  // hands the request up through the command's own closeAll.
  page.closeAll = 1;
  CInfoComBushou::OnBushouSubPageReturn(&command());
  EXPECT_EQ(page.menuState, kSubMenuClosed) << "closed at once";
  EXPECT_EQ(command().closeAll, 1);
  EXPECT_EQ(command().menuState, kSubMenuClosing) << "the menu heard the command";
  EXPECT_EQ(command().subPageStep, kBushouSubPageNone);
  EXPECT_EQ(command().currentPage, nullptr);
}

TEST_F(BushouCommandTest, TheSetUpRunsOncePerBattle) {
  // A cursor off its starting row serves as the marker. A set-up that really ran would put it back
  // to 0, so it staying at 1 shows that setUpDone stopped the second call, and its return to 0
  // after the reset shows that the work ran again.
  command().menu.m_cursor[0] = 1;
  command().SetUp();
  EXPECT_EQ(command().menu.m_cursor[0], 1) << "a second set-up changes nothing";
  ResetInfoMenu(menu_);
  EXPECT_EQ(command().setUpDone, 0);
  command().SetUp();
  EXPECT_EQ(command().menu.m_cursor[0], 0);
  EXPECT_EQ(command().actionInfo.userData, &command()) << "the pages report to the command";
}

TEST_F(BushouCommandTest, EachWeaponCommandOpensThePageInItsModeAndItsCancelBringsTheMenuBack) {
  struct Case {
    uint32_t flags;
    int32_t item;
    uint8_t equip;
    uint8_t preparation;
  };
  for (const Case& c : {Case{kModePreparation, BUSHOU_COM_0, 1, 1}, Case{0, BUSHOU_COM_1, 0, 0}}) {
    SCOPED_TRACE(c.item);
    OpenPageOf(c.item, c.flags);
    CPersonalWpnEquip& page = command().weaponPage;
    // Both commands share this one page, so the mode bytes must be written afresh on each opening.
    // The second case expects 0 in all of them, which fails if anything stays from the first.
    ASSERT_EQ(command().currentPage, &page);
    EXPECT_EQ(page.menuState, kSubMenuOpen);
    EXPECT_TRUE(IsCurFrameFocusWindow(&page));
    EXPECT_EQ(page.pad, 0);
    EXPECT_EQ(page.equipMode, c.equip);
    // The four bytes that keep the pause button from leaving the menu.
    EXPECT_EQ(page.preparation, c.preparation);
    EXPECT_EQ(page.typeList.preparation, c.preparation);
    EXPECT_EQ(page.ownList.preparation, c.preparation);
    EXPECT_EQ(command().skillPage.noExit, c.preparation);
    EXPECT_EQ(page.ownList.equipMode, c.equip);

    // The officer's weapon changes while the page is open: the way back
    // shows it.
    Officer(kOfficer)->live.weapons[0] = kWeapon;
    Press(&page, Cancel());
    EXPECT_EQ(page.menuState, kSubMenuClosing);
    // Ten frames are enough to close the page, but the command's step still reads closing because
    // its input hasn't run. FinishReturn relies on that in its first check.
    Frames(10);
    EXPECT_EQ(page.menuState, kSubMenuClosed);
    FinishReturn();
    EXPECT_EQ(command().detail.officer, kOfficer);
    Officer(kOfficer)->live.weapons[0] = -1;
  }
}

TEST_F(BushouCommandTest, EachItemCommandOpensThePageAndTheSummaryShowsWhatItEquipped) {
  constexpr int32_t kItem = 3;
  constexpr int32_t kPlace = 2;
  EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), kItem);
  record->index = kItem;
  // This is the one item the test flags, so deciding in the list is expected to give it without
  // moving the list's cursor.
  SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_EQUIP_ITEM, kItem);
  InitRealmPlayerRecord(GetRealmPlayerRecord());
  EXPECT_TRUE(command().equipSummary.IsShown()) << "beside the detail panel";

  struct Case {
    int32_t item;
    uint32_t flags;
    uint8_t equip;
  };
  // The order of the cases matters. The viewing case runs first and expects place 2 to be empty;
  // the preparation case then equips item 3 there, and nothing takes it off again.
  for (const Case& c : {Case{BUSHOU_COM_3, 0, 0}, Case{BUSHOU_COM_2, kModePreparation, 1}}) {
    SCOPED_TRACE(c.item);
    OpenPageOf(c.item, c.flags);
    CItemEquipWin& page = command().itemPage;
    CEquipItemControlWindow& control = page.control;
    ASSERT_EQ(command().currentPage, &page);
    EXPECT_EQ(control.equipEnabled, c.equip);
    EXPECT_TRUE(IsCurFrameFocusWindow(&control));
    EXPECT_TRUE(control.select.IsShown()) << "the command runs the page's windows";
    EXPECT_FALSE(command().equipSummary.IsShown());

    // Place 2, then the item in the list: once the battle runs the place
    // is not even chosen.
    control.select.cursor = kPlace;
    Press(&control, Decide());
    if (c.equip != 0) {
      ASSERT_EQ(control.inputChild, &control.list);
      Press(&control, Decide());
    }
    EXPECT_EQ(control.inputChild, &control.select);
    EXPECT_EQ(GetEquippedItem(kPlace), c.equip != 0 ? kItem : -1);
    Press(&control, Cancel());
    FinishReturn();
    EXPECT_EQ(page.menuState, kSubMenuClosed);
    EXPECT_TRUE(command().equipSummary.IsShown());
    // The summary's names are laid out when it is drawn, so one frame has to pass after it is
    // shown again before they reflect the equipped item.
    Frames(1);
    EXPECT_EQ(Shown(command().equipSummary.prims.names[kPlace]), c.equip != 0);
  }
}

TEST_F(BushouCommandTest, TheTeardownClosesAnOpenPageAndANewBattleSetsThePagesUpOnce) {
  OpenPageOf(BUSHOU_COM_1, 0);
  ResetInfoMenu(menu_);
  EXPECT_EQ(command().weaponPage.menuState, kSubMenuClosed);
  EXPECT_EQ(command().currentPage, nullptr);
  // This is the second set-up that does its work, after the one made on opening the menu. The
  // count below must still be 5, because windows added to the control a second time would be
  // updated twice in each frame.
  command().SetUp();
  const CEquipItemControlWindow& control = command().itemPage.control;
  int32_t children = 0;
  // Unused places in the child array are null, so the entries are counted and the size of the
  // array is not used.
  for (const CWindow* child : control.children) children += child != nullptr ? 1 : 0;
  EXPECT_EQ(children, 5) << "the item windows are stepped once a frame, not twice";
  for (CIMSubMenu* page : {static_cast<CIMSubMenu*>(&command().weaponPage),
                           static_cast<CIMSubMenu*>(&command().itemPage), static_cast<CIMSubMenu*>(&command().skillPage),
                           static_cast<CIMSubMenu*>(&command().animalPage)}) {
    EXPECT_EQ(page->userData, &command()) << "every page reports to the command";
  }
}

}  // namespace officer_command_test
