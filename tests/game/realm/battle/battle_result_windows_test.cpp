// The purpose window's lines: which purpose records give a line, what each
// line carries, and the cursor moving round the lines.

#include "game/realm/battle/battle_result_windows.h"
#include "game/realm/battle/item_icons.h"
#include "game/realm/battle/war_council_stratagem_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/format_text.h"
#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/ui/queued_range.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

TEST(BattleResultPurposeWindow, RecordsWithAPurposeGiveLines) {
  BattleSetup setup{};
  // Record: purpose id, state, ..., reward at the seventh value.
  const int32_t ids[4] = {5, -1, 99, 100};
  const int32_t states[4] = {1, 1, 0, 1};
  for (int32_t r = 0; r < 4; ++r) {
    int32_t* values = GetSetupParamGroup(&setup, r);
    values[0] = ids[r];
    values[1] = states[r];
    values[6] = 300 + r;
  }
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  window.cursor = 3;
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 2);
  EXPECT_EQ(window.lines[0].record, 0);
  EXPECT_EQ(window.lines[0].state, 1);
  EXPECT_EQ(window.lines[0].reward, 300);
  EXPECT_EQ(window.lines[1].record, 2);
  EXPECT_EQ(window.lines[1].reward, 0);  // not achieved: no reward
  EXPECT_EQ(window.lines[2].record, -1);
  EXPECT_EQ(window.cursor, 0);  // the cursor stays inside the lines
  FillPurposeLines(&window, nullptr);
  EXPECT_EQ(window.lineCount, 0);
  EXPECT_FALSE(window.OnPadBit20(true));
}

TEST(BattleResultPurposeWindow, TheCursorWrapsRoundTheLines) {
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  EXPECT_FALSE(SelectNextPurposeLine(&window));
  EXPECT_FALSE(SelectPrevPurposeLine(&window));
  EXPECT_FALSE(SelectNextPurposeLine(nullptr));
  window.lineCount = 3;
  EXPECT_TRUE(SelectPrevPurposeLine(&window));
  EXPECT_EQ(window.cursor, 2);
  EXPECT_TRUE(SelectNextPurposeLine(&window));
  EXPECT_EQ(window.cursor, 0);
  EXPECT_TRUE(SelectNextPurposeLine(&window));
  EXPECT_EQ(window.cursor, 1);
  EXPECT_TRUE(window.OnPadBit20(true));
}

// The cursor keys reach the controller only while there is another line
// to move to; the detail key needs a line under the cursor.
TEST(BattleResultPurposeWindow, TheCursorKeysNeedTwoLines) {
  struct Case {
    int32_t lines;
    bool moves;
    bool detail;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, true}, Case{4, true, true}}) {
    SCOPED_TRACE(c.lines);
    CDominyBattleResultPurposeWindow window;
    window.SetUp();
    window.lineCount = c.lines;
    EXPECT_EQ(window.OnUp(true), c.moves);
    EXPECT_EQ(window.OnDown(false), c.moves);
    EXPECT_EQ(window.OnPadBit20(true), c.detail);
    EXPECT_FALSE(window.OnCancel());
  }
}

// The argument orders of the description rows, by purpose id.
TEST(BattleResultPurposeState, EachPurposeNamesItsDescriptionArguments) {
  constexpr PurposeDescriptionArg M = kPurposeArgMinutes;
  constexpr PurposeDescriptionArg B = kPurposeArgOfficerB;
  constexpr PurposeDescriptionArg C = kPurposeArgOfficerC;
  constexpr PurposeDescriptionArg N = kPurposeArgNumber;
  struct Case {
    std::initializer_list<int32_t> ids;
    std::vector<PurposeDescriptionArg> args;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 6, 7, 15, 16, 17, 18, 19}, {M, B, N}},
      {{4, 5, 8, 14, 20}, {M, N}},
      {{9, 10, 48, 50, 51}, {B, N}},
      {{11, 13, 40, 42, 46}, {N}},
      {{12, 22}, {M, B}},
      {{21}, {N, B, C}},
      {{49}, {B}},
      {{23, 30, 39, 41, 43, 45, 47, 52, 99, 100, -1}, {}},
  };
  for (const Case& c : cases) {
    for (const int32_t id : c.ids) {
      SCOPED_TRACE(id);
      PurposeDescriptionArg args[kPurposeDescriptionArgsMax];
      ASSERT_EQ(GetPurposeDescriptionArgs(id, args), static_cast<int32_t>(c.args.size()));
      for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(args[i], c.args[i]) << i;
    }
  }
  EXPECT_EQ(GetPurposeDescriptionArgs(0, nullptr), 0);
}

// Main rows read "M" + their number, except the description rows, which
// show every text they are given: "%s|%s|%s|%s"; system rows read "S" +
// their number, except the captive caption, "[%s]%d".
class PurposeStateTexts : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    datawriters::XLTableWriter main({XL_KIND_TEXT});
    for (int32_t r = 0; r < 20900; ++r) {
      main.AddRow({r >= 20778 && r < 20878 ? std::string("%s|%s|%s|%s") : "M" + std::to_string(r)});
    }
    datawriters::LinkDataContainerWriter entry(0);
    entry.SetAlignment(16);
    datawriters::XLTableWriter system({XL_KIND_TEXT});
    for (int32_t r = 0; r < kSystemTextRows; ++r) {
      // The purpose state lines take the state argument.
      system.AddRow({r == 709                 ? std::string("[%s]%d")
                     : r >= 1286 && r <= 1288 ? "L" + std::to_string(r) + "%s"
                                              : "S" + std::to_string(r)});
    }
    const int32_t rows[kTextTableCount] = {4, 4, 4, 4, 0, 0, 4, 4, 4};
    for (uint32_t i = 0; i < kTextTableCount; ++i) {
      entry.Add(i == 5 ? main.Build() : i == 4 ? system.Build() : NumberedTextTable(kTextTablePrefixes[i], rows[i]));
    }
    writer_.AddStored(kTextTableFileId, LanguageContainer(entry.Build()));
    OpenArchive();
    ASSERT_TRUE(LoadTextTables());
  }
  static std::string Wide(int32_t value) {
    char text[32];
    FormatText(text, sizeof text, "%w", value);
    return text;
  }
};

// The time limit is shown in whole minutes; purpose 21 puts the number
// before both officers; ids without arguments give the row its texts
// empty; an id past 99 empties both texts.
TEST_F(PurposeStateTexts, TheDescriptionTakesThePurposesArgumentsInOrder) {
  CDominyBattleResultPurposeStateWindow window;
  // id, A, B, C, N, time limit (seconds), count, state argument.
  const int32_t values[8] = {0, 0, -1, -1, 25, 185, 0, 0};
  std::copy(values, values + 8, window.setting);
  const std::string b = GetOfficerNameAlt(-1);
  struct Case {
    int32_t id;
    std::string description;
  };
  const Case cases[] = {
      {0, Wide(3) + "|" + b + "|" + Wide(25) + "|"},
      {21, Wide(25) + "|" + b + "|" + b + "|"},
      {4, Wide(3) + "|" + Wide(25) + "||"},
      {11, Wide(25) + "|||"},
      {30, "|||"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    window.setting[0] = c.id;
    window.OnUpdate();
    EXPECT_EQ(std::string(window.name), "M" + std::to_string(20678 + c.id));
    EXPECT_EQ(std::string(window.description), c.description);
  }
  window.setting[0] = 100;
  window.OnUpdate();
  EXPECT_EQ(std::string(window.name), "");
  EXPECT_EQ(std::string(window.description), "");
}

// The state text and line follow the definition's state kind: none for
// kind -1 or a kind past 2, nor without the purpose table; purposes 8 and
// 20 say nothing more once value A is set, the others do; an id past 99
// empties both.
TEST_F(PurposeStateTexts, TheStateLineFollowsTheDefinitionsStateKind) {
  CDominyBattleResultPurposeStateWindow window;
  // id, A, B, C, N, time limit (seconds), count, state argument.
  const int32_t values[8] = {5, 1, -1, -1, 25, 185, 0, 1500};
  std::copy(values, values + 8, window.setting);
  window.OnUpdate();
  EXPECT_EQ(std::string(window.stateText), "") << "no purpose table";
  EXPECT_EQ(std::string(window.stateLine), "");

  ASSERT_TRUE(AllocateBattlePurposeTable());
  struct Release {
    ~Release() { ReleaseBattlePurposeTable(); }
  } release;
  const auto setKind = [](int32_t id, int32_t kind) {
    SetBattlePurposeWord(GetBattlePurposeRecord(GetBattlePurposeTable(), id), kPurposeDefinitionStateWord, kind);
  };
  struct Case {
    int32_t id;
    int32_t kind;
    int32_t valueA;
    bool shown;
  };
  const Case cases[] = {
      {5, 0, 1, true},   {5, 2, 0, true},   {5, -1, 0, false}, {5, 3, 0, false},
      {8, 1, 1, false},  {20, 1, 7, false}, {8, 1, 0, true},   {20, 0, 0, true},
      {21, 1, 1, true},  {99, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " kind " << c.kind << " A " << c.valueA);
    setKind(c.id, c.kind);
    window.setting[0] = c.id;
    window.setting[1] = c.valueA;
    window.OnUpdate();
    EXPECT_EQ(GetPurposeStateKind(c.id), c.kind >= 0 && c.kind <= 2 ? c.kind : -1);
    EXPECT_EQ(std::string(window.stateText), c.shown ? "S" + std::to_string(1283 + c.kind) : "");
    EXPECT_EQ(std::string(window.stateLine), c.shown ? "L" + std::to_string(1286 + c.kind) + Wide(1500) : "");
  }
  window.setting[0] = 100;
  window.OnUpdate();
  EXPECT_EQ(std::string(window.stateText), "");
  EXPECT_EQ(std::string(window.stateLine), "");
  EXPECT_EQ(GetPurposeStateKind(100), -1);
  EXPECT_EQ(GetPurposeStateKind(-1), -1);
}

// The treatment choice's blink runs at the frame's ticks and comes round
// at 60, at 60 and at 30 frames per second.
TEST(BattleResultTreatmentChoice, TheBlinkFollowsTheFrameTicks) {
  for (const int32_t ticks : {1, 2}) {
    SCOPED_TRACE(ticks);
    ASSERT_TRUE(SetFrameRate(ticks));
    CDominyBattleResultArrestShoguuSelWindow choice;
    choice.SetUp();
    choice.blinkTimer = 58;
    choice.OnUpdate();
    EXPECT_EQ(choice.blinkTimer, (58 + ticks) % 60);
  }
  SetFrameRate(1);
}

// Each line is named by its purpose; the summary carries the outcome and
// the sides' percentages.
TEST_F(PurposeStateTexts, TheLinesAreNamedAndTheSummaryFilled) {
  BattleSetup setup{};
  for (int32_t r = 0; r < 4; ++r) GetSetupParamGroup(&setup, r)[0] = -1;
  GetSetupParamGroup(&setup, 1)[0] = 5;
  GetSetupParamGroup(&setup, 3)[0] = 99;
  SetSetupParamByte(&setup, 0, 2);
  SetSlotFirstValue(&setup, 0, 0, 50);
  SetSlotSecondValue(&setup, 0, 0, 10);
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 2);
  EXPECT_EQ(std::string(window.lines[0].name), "M20683");
  EXPECT_EQ(std::string(window.lines[1].name), "M20777");
  EXPECT_EQ(std::string(window.lines[2].name), "");
  EXPECT_EQ(window.outcome, 2);
  EXPECT_EQ(window.percentages[0], 80);
  EXPECT_EQ(window.percentages[1], 0);
  EXPECT_EQ(window.summaryCounters[0], 0);
  setup.params.pairA[0] = 17;
  setup.params.pairA[1] = 4;
  FillPurposeLines(&window, &setup);
  EXPECT_EQ(window.summaryCounters[0], 17);
  EXPECT_EQ(window.summaryCounters[1], 4);
  FillPurposeLines(&window, nullptr);
  EXPECT_EQ(window.outcome, 255);
  EXPECT_EQ(window.percentages[0], 0);
  EXPECT_EQ(window.summaryCounters[0], 0);
  EXPECT_EQ(window.summaryCounters[1], 0);
}

// A line shows the value its purpose asks for with the unit of the
// purpose's definition, and the detail's title the number N with it;
// without the purpose table the value stands alone, and a purpose past 99
// empties the title.
TEST_F(PurposeStateTexts, ValuesCarryTheUnitOfTheirPurpose) {
  BattleSetup setup{};
  for (int32_t r = 0; r < 4; ++r) GetSetupParamGroup(&setup, r)[0] = -1;
  GetSetupParamGroup(&setup, 2)[0] = 5;
  GetSetupParamGroup(&setup, 2)[3] = 1200;
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 1);
  EXPECT_EQ(std::string(window.lines[0].text), Wide(1200)) << "no purpose table: no unit";

  ASSERT_TRUE(AllocateBattlePurposeTable());
  struct Release {
    ~Release() { ReleaseBattlePurposeTable(); }
  } release;
  SetBattlePurposeWord(GetBattlePurposeRecord(GetBattlePurposeTable(), 5), 1, 2);
  SetBattlePurposeWord(GetBattlePurposeRecord(GetBattlePurposeTable(), 21), 1, 0);
  FillPurposeLines(&window, &setup);
  EXPECT_EQ(std::string(window.lines[0].text), Wide(1200) + "S510");

  CDominyBattleResultPurposeStateWindow detail;
  // id, A, B, C, N, time limit (seconds), count, state argument.
  const int32_t values[8] = {21, 0, -1, -1, 7, 0, 0, 0};
  std::copy(values, values + 8, detail.setting);
  detail.OnUpdate();
  EXPECT_EQ(std::string(detail.title), Wide(7) + "S508");
  detail.setting[0] = 100;
  detail.OnUpdate();
  EXPECT_EQ(std::string(detail.title), "");
}

// The purpose detail takes only the cancel button: it plays UI sound 5
// and reports event 2; the decide button, which the button dispatch would
// report as 1, does nothing; a pad the window does not accept is not read.
int32_t g_purposeStateSound = -1;
TEST(BattleResultPurposeState, OnlyCancelLeavesTheDetail) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ScopedServices<&GetUiServices, &InstallUiServices> services;
  services->playSystemSe = [](int32_t id, float) { g_purposeStateSound = id; };
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  std::vector<int32_t> events;
  CDominyBattleResultPurposeStateWindow window;
  window.eventTarget = &events;
  window.eventHandler = [](void* target, int32_t code) { static_cast<std::vector<int32_t>*>(target)->push_back(code); };
  g_purposeStateSound = -1;
  pads->pads[0].pressed = GetButtonMaskA(pads);
  EXPECT_FALSE(window.Input());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(g_purposeStateSound, -1);
  pads->pads[1].pressed = GetButtonMaskB(pads);
  pads->pads[0].pressed = 0;
  EXPECT_FALSE(window.Input()) << "pad 1 is not accepted";
  pads->pads[1].pressed = 0;
  pads->pads[0].pressed = GetButtonMaskB(pads);
  EXPECT_TRUE(window.Input());
  EXPECT_EQ(events, std::vector<int32_t>{2});
  EXPECT_EQ(g_purposeStateSound, 5);
  EXPECT_EQ(window.currentPad, 0);
  window.frozen = 1;
  EXPECT_FALSE(window.Input()) << "a frozen window takes nothing";
  EXPECT_EQ(events.size(), 1u);
  DestroyPadStateBlock();
}

// The caption names the officer and nothing else, whatever the row asks
// for; an officer outside 0..2102 gets none.
TEST_F(PurposeStateTexts, TheCaptiveCaptionNamesTheOfficer) {
  CDominyBattleResultArrestInfoWindow window;
  struct Case {
    int32_t officer;
    std::string caption;
  };
  const auto named = [](int32_t officer) { return "[" + std::string(GetOfficerNameAlt(officer)) + "]0"; };
  for (const Case& c : {Case{40, named(40)}, Case{2102, named(2102)}, Case{-1, ""}, Case{2103, ""}}) {
    window.officer = c.officer;
    FormatArrestCaption(&window);
    EXPECT_EQ(std::string(window.caption), c.caption) << c.officer;
  }
}

// The treatment choice shows one row per entry: all three while recruit
// is offered and execution allowed, release alone after a refusal when
// execution is not; the box is queued whole.
TEST_F(PurposeStateTexts, TheTreatmentChoiceShowsARowPerEntry) {
  ASSERT_TRUE(Create2DDrawList());
  CDominyBattleResultArrestShoguuSelWindow choice;
  choice.SetUp();
  choice.executeAllowed = 1;
  choice.RebuildEntries();
  choice.DrawContents();
  const ChoiceBoxRect three = GetChoiceBoxRect(5, 3);
  EXPECT_FLOAT_EQ(choice.box.frame.y1 - choice.box.frame.y0, static_cast<float>(three.height));
  EXPECT_TRUE(IsRangeQueued(&choice.box.frame, &choice.box + 1));
  choice.recruitOffered = 0;
  choice.executeAllowed = 0;
  choice.cursor = 2;
  choice.RebuildEntries();
  ASSERT_EQ(choice.entryCount, 1);
  choice.DrawContents();
  const ChoiceBoxRect one = GetChoiceBoxRect(5, 1);
  EXPECT_FLOAT_EQ(choice.box.frame.y1 - choice.box.frame.y0, static_cast<float>(one.height));
  EXPECT_FLOAT_EQ(choice.box.frame.y0, static_cast<float>(one.y));
  EXPECT_FALSE(choice.box.highlights[0][1].IsHidden()) << "the cursor's row, moved onto the only entry";
  DestroyDrawList();
}

// The allies' panel queues as one range with both percentages and the
// land value's bands taken at the draw; a full draw list takes nothing.
TEST_F(PurposeStateTexts, TheAlliesPanelShowsBothSharesAndTheLandBands) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Arena {
    ~Arena() { ReleaseTextArena(); }
  } arena;
  CDominyBattleResultAllyInfoWindow allies;
  allies.SetUp();
  allies.percentages[0] = 80;
  allies.percentages[1] = 5;
  allies.landBefore = 3;
  allies.landAfter = 4;
  allies.landBands[0] = allies.landBands[1] = -1;
  allies.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&allies.prims.frame, &allies.prims + 1));
  // "S705", "80", "S509": the pen runs on from the label to the unit.
  EXPECT_EQ(allies.prims.shares[0][1].count, 2);
  EXPECT_EQ(allies.prims.shares[1][1].count, 1);
  EXPECT_GT(allies.prims.shares[0][2].quads[0].x0, allies.prims.shares[0][1].quads[0].x0);
  EXPECT_EQ(allies.landBands[0], GetValueBand5(3));
  EXPECT_EQ(allies.landBands[1], GetValueBand5(4));
  EXPECT_TRUE(allies.prims.landBands[0].IsHidden());
  // The caption, the two labels, the two shares and the land value each
  // take a row of their own inside the frame: no two texts share a line.
  const CPrimFont* rows[] = {&allies.prims.caption,      &allies.prims.labels[0],    &allies.prims.shares[0][0],
                             &allies.prims.shares[1][0], &allies.prims.labels[1],    &allies.prims.landTexts[0]};
  for (size_t i = 0; i < std::size(rows); ++i) {
    ASSERT_GT(rows[i]->count, 0) << i;
    EXPECT_GE(rows[i]->quads[0].y0, allies.prims.frame.y0) << i;
    EXPECT_LE(rows[i]->quads[0].y1, allies.prims.frame.y1) << i;
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GE(std::fabs(rows[i]->quads[0].y0 - rows[j]->quads[0].y0), rows[i]->quads[0].y1 - rows[i]->quads[0].y0)
          << i << " overlaps " << j;
    }
  }
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&allies, &allies + 1, kDrawLayerAll));
  const int32_t full = Get2DDrawListCount();
  allies.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), full);
  DestroyDrawList();
}

// The purpose detail draws the texts its update made, the count beside
// its label, as one range; a full draw list takes nothing.
TEST_F(PurposeStateTexts, ThePurposeDetailDrawsItsTextsAsOneRange) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Arena {
    ~Arena() { ReleaseTextArena(); }
  } arena;
  CDominyBattleResultPurposeStateWindow detail;
  // id, A, B, C, N, time limit (seconds), count, state argument.
  const int32_t values[8] = {30, 0, -1, -1, 7, 0, 123, 0};
  std::copy(values, values + 8, detail.setting);
  detail.OnUpdate();
  detail.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&detail.prims.frames[0], &detail.prims + 1));
  EXPECT_EQ(detail.prims.name.count, 6) << "M20708";
  EXPECT_EQ(detail.prims.count.count, 3) << "123";
  EXPECT_GT(detail.prims.count.quads[0].x0, detail.prims.countLabel.quads[0].x0);
  EXPECT_FALSE(detail.prims.stateIcon.IsHidden()) << "state 0 has an icon";
  EXPECT_EQ(detail.prims.stateText.count, 0) << "no state kind without the table";
  for (const int32_t state : {-1, 3}) {
    detail.setting[1] = state;
    detail.DrawContents();
    EXPECT_TRUE(detail.prims.stateIcon.IsHidden()) << state;
  }
  detail.setting[1] = 2;
  detail.DrawContents();
  EXPECT_FALSE(detail.prims.stateIcon.IsHidden());
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&detail, &detail + 1, kDrawLayerAll));
  const int32_t full = Get2DDrawListCount();
  detail.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), full);
  DestroyDrawList();
}

// The purpose window draws the lines that exist and hides the others,
// also lines shown by an earlier draw; the cursor's line is highlighted
// only while the state is shown.
TEST_F(PurposeStateTexts, ThePurposeWindowDrawsItsLinesAndHidesTheRest) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Arena {
    ~Arena() { ReleaseTextArena(); }
  } arena;
  BattleSetup setup{};
  for (int32_t r = 0; r < 4; ++r) GetSetupParamGroup(&setup, r)[0] = r;
  GetSetupParamGroup(&setup, 1)[1] = 1;
  GetSetupParamGroup(&setup, 1)[6] = 350;
  CDominyBattleResultPurposeWindow window;
  window.SetUp();
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 4);
  window.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&window.prims.frame, &window.prims + 1));
  for (const PurposeLinePrims& line : window.prims.lines) EXPECT_FALSE(line.name.IsHidden());
  EXPECT_EQ(window.prims.lines[1].reward.count, 3) << "350";
  EXPECT_TRUE(window.prims.highlight.IsHidden());
  // States 0 and 1 have icons; the outcome of a zeroed set-up (0) has one;
  // each counter is shown with its unit.
  EXPECT_FALSE(window.prims.stateIcons[0].IsHidden());
  EXPECT_FALSE(window.prims.stateIcons[1].IsHidden());
  EXPECT_FALSE(window.prims.outcomeIcon.IsHidden());
  EXPECT_EQ(window.prims.summaryCounts[0][0].count, 1) << "0";
  EXPECT_EQ(window.prims.summaryCounts[0][1].count, 4) << "S508";

  // A state without an icon and an outcome past 3 show none.
  GetSetupParamGroup(&setup, 0)[1] = 5;
  SetSetupParamByte(&setup, 0, 4);
  setup.params.pairA[1] = 2025;
  FillPurposeLines(&window, &setup);
  window.DrawContents();
  EXPECT_TRUE(window.prims.stateIcons[0].IsHidden());
  EXPECT_TRUE(window.prims.outcomeIcon.IsHidden());
  EXPECT_EQ(window.prims.summaryCounts[1][0].count, 4) << "2025";

  for (int32_t r = 1; r < 4; ++r) GetSetupParamGroup(&setup, r)[0] = -1;
  FillPurposeLines(&window, &setup);
  ASSERT_EQ(window.lineCount, 1);
  window.stateShown = 1;
  window.DrawContents();
  EXPECT_FALSE(window.prims.lines[0].name.IsHidden());
  for (int32_t i = 1; i < 4; ++i) {
    EXPECT_TRUE(window.prims.lines[i].name.IsHidden()) << i;
    EXPECT_EQ(window.prims.lines[i].reward.count, 0) << i;
  }
  EXPECT_FALSE(window.prims.highlight.IsHidden());
  for (int32_t i = 1; i < 4; ++i) EXPECT_TRUE(window.prims.stateIcons[i].IsHidden()) << "no line " << i;
  DestroyDrawList();
}

// A weapon reward shows its rank + 1 stars in the special look of a special
// weapon and its name; a stratagem only its name; no reward item hides the
// icon and the stars. The panel is queued whole.
TEST_F(PurposeStateTexts, TheRequestPanelShowsTheRewardItem) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(AllocateWeaponTable());
  struct Release {
    ~Release() {
      ReleaseTextArena();
      ReleaseWeaponTable();
    }
  } release;
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), 40);
  ASSERT_NE(weapon, nullptr);
  weapon->grade = 2;
  SetWeaponRecordFlag(weapon, 1, true);
  SetWeaponRecordFlag(weapon, 3, true);
  CDominyBattleResultRequestInfo request;
  request.result = kRequestResultSuccess;
  request.merit = 12;
  request.rewardKind = kRequestRewardKindWeapon;
  request.rewardId = 40;
  request.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&request.prims.frame, &request.prims + 1));
  for (int32_t i = 0; i < kWeaponGradePips; ++i) EXPECT_EQ(request.prims.stars[i].IsHidden(), i > 2) << i;
  EXPECT_FALSE(request.prims.itemIcon.IsHidden()) << "the affinity of flag bit 1";
  EXPECT_EQ(request.prims.rewards[0].count, 2) << "12";

  request.rewardKind = kRequestRewardKindStratagem;
  request.rewardId = 5;
  request.DrawContents();
  for (const CPrimSprt& star : request.prims.stars) EXPECT_TRUE(star.IsHidden());
  EXPECT_TRUE(request.prims.itemIcon.IsHidden());
  EXPECT_EQ(request.prims.itemName.count, 6) << "M20883";

  // With the tables a stratagem shows the icon of its icon-code byte (codes
  // 0..7, not its category byte) and an equipment item its own, shrunk; an
  // item without an icon none.
  ASSERT_TRUE(AllocateStratagemTable());
  ASSERT_TRUE(AllocateEquipItemTable());
  struct ReleaseItems {
    ~ReleaseItems() {
      ReleaseStratagemTable();
      ReleaseEquipItemTable();
    }
  } releaseItems;
  StratagemRecord* stratagem = GetStratagemRecord(GetStratagemTable(), 5);
  ASSERT_NE(stratagem, nullptr);
  for (const int32_t code : {3, 8}) {
    SetStratagemField(stratagem, STRATAGEM_BYTE, code, 2);
    SetStratagemField(stratagem, STRATAGEM_BYTE, code == 3 ? 8 : 3, 0);
    request.DrawContents();
    EXPECT_EQ(request.prims.itemIcon.IsHidden(), code > 7) << code;
  }
  request.rewardKind = kRequestRewardKindEquipment;
  request.rewardId = 9;
  request.DrawContents();
  EXPECT_FALSE(request.prims.itemIcon.IsHidden()) << "icon entry 0";
  const float shrunk = request.prims.itemIcon.x1 - request.prims.itemIcon.x0;
  PlaceEquipItemIcon(&request.prims.itemIcon, 9, Point2D{0.0f, 0.0f}, 1.0f);
  EXPECT_FLOAT_EQ(shrunk, 0.73f * (request.prims.itemIcon.x1 - request.prims.itemIcon.x0));
  request.rewardId = 128;
  request.DrawContents();
  EXPECT_TRUE(request.prims.itemIcon.IsHidden());

  request.rewardKind = kRequestRewardItemNone;
  request.DrawContents();
  EXPECT_EQ(request.prims.itemName.count, 0);
  DestroyDrawList();
}

// Each panel queues its primitives as one range, and nothing once the draw
// list is full; the captive notice queues its caption only while it is on.
TEST_F(PurposeStateTexts, PanelsQueueAsOneRangeUntilTheListIsFull) {
  ASSERT_TRUE(Create2DDrawList());
  CDominyBattleResultPrivikegePointWindow points;
  points.earnedPoints = 120;
  points.pointBalance = 4500;
  points.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&points.prims.frame, &points.prims + 1));
  CDominyBattleResultArrestInfoWindow notice;
  notice.officer = 40;
  notice.DrawContents();
  EXPECT_TRUE(IsRangeQueued(&notice.captionPrims.frame, &notice.captionPrims + 1));
  EXPECT_EQ(Get2DDrawListCount(), 2);
  notice.captionShown = 0;
  notice.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), 2);
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&points, &points + 1, kDrawLayerAll));
  const int32_t full = Get2DDrawListCount();
  points.DrawContents();
  notice.captionShown = 1;
  notice.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), full);
  DestroyDrawList();
}

// The success-rate plate writes the rate without leading places, puts
// the no-rate text in the tens place instead, and lays every text out
// from the plate's own position; a full list drops the plate.
TEST_F(PurposeStateTexts, TheSuccessRatePlateShowsOnlyTheRatesOwnDigits) {
  ASSERT_TRUE(Create2DDrawList());
  ASSERT_TRUE(CreateTextArena());
  struct Arena {
    ~Arena() { ReleaseTextArena(); }
  } arena;
  struct Case {
    int32_t rate;
    bool hundreds, tens;
  };
  const Case cases[] = {{0, false, false}, {5, false, false}, {9, false, false},
                        {10, false, true}, {45, false, true}, {100, true, true}};
  CDominySuccessRatePlate plate;
  PlaceDominyWindow(&plate, 300.0f, 200.0f);
  SuccessRatePlatePrims& p = plate.prims;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    plate.SetRate(c.rate);
    plate.DrawContents();
    EXPECT_EQ(p.hundreds.IsHidden(), !c.hundreds);
    EXPECT_EQ(p.tens.IsHidden(), !c.tens);
    ASSERT_FALSE(p.units.IsHidden());
    ASSERT_EQ(p.units.count, 1);
    EXPECT_FLOAT_EQ(p.units.quads[0].x0, 300.0f + 125.0f);
    if (c.tens) {
      EXPECT_FLOAT_EQ(p.tens.quads[0].x0, 300.0f + 111.0f);
    }
    if (c.hundreds) {
      EXPECT_FLOAT_EQ(p.hundreds.quads[0].x0, 300.0f + 97.0f);
    }
    EXPECT_FLOAT_EQ(p.caption.quads[0].x0, 300.0f + 26.0f);
    EXPECT_FLOAT_EQ(p.caption.quads[0].y0, 200.0f + 8.0f);
    EXPECT_EQ(p.caption.count, 4) << "S723";
    EXPECT_FLOAT_EQ(p.unit.quads[0].x0, 300.0f + 139.0f);
    EXPECT_FLOAT_EQ(p.frame.x1 - p.frame.x0, 184.0f);
    EXPECT_TRUE(IsRangeQueued(&p.frame, &p.caption + 1));
    Reset2DDrawList();
  }
  plate.SetRate(300);
  plate.DrawContents();
  EXPECT_TRUE(p.hundreds.IsHidden());
  EXPECT_TRUE(p.units.IsHidden());
  ASSERT_FALSE(p.tens.IsHidden());
  EXPECT_EQ(p.tens.count, 4) << "S974";
  EXPECT_FLOAT_EQ(p.tens.quads[0].x0, 300.0f + 111.0f);
  EXPECT_FALSE(p.unit.IsHidden());
  Reset2DDrawList();
  while (!Is2DDrawListFull()) ASSERT_TRUE(PushDrawEntry(&plate, &plate + 1, kDrawLayerAll));
  const int32_t full = Get2DDrawListCount();
  plate.DrawContents();
  EXPECT_EQ(Get2DDrawListCount(), full);
  DestroyDrawList();
}

}  // namespace
