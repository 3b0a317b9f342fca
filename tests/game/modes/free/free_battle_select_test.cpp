// The free mode's event and request battle lists: which battles they offer,
// what the explanation follows while the cursor moves, and what a choice
// leaves for the main menu and the battle request.

#include "game/modes/free/free_battle_select.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/stage_info_record.h"
#include "game/modes/free/free_request_battle_select.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/game/modes/free/held_content.h"

namespace {

using UiFilteringFunc::Free::IsFreeEventBattle;
using UiFilteringFunc::Free::IsFreeRequestBattle;

// Each test starts with a freshly initialised battle request. The helpers have an order: Play
// comes before Build, because Build runs the window's SetUp, which fills the list from the
// progress flags set by then.
class FreeBattleSelectTest : public state_rules::StateRulesTest {
 protected:
  void SetUp() override {
    StateRulesTest::SetUp();
    InitBattleRequest(GetBattleRequest());
  }
  // Only sets flags and clears none, so calls add up, and an id left out of the braces counts as a
  // battle not played.
  static void Play(std::initializer_list<int32_t> ids) {
    GameProgressCopy* copy = SelectProgressCopy(GetGameProgressData(), false);
    for (int32_t id : ids) SetProgressFlag(copy, PROGRESS_SET_SECOND_256, id);
  }
  // Copies just the first count entries of the sequence; whatever lies beyond count does not
  // belong to the list. In these two windows the entries are the battle ids themselves.
  template <class Window>
  static std::vector<int32_t> Listed(Window* window) {
    const CUiListBase* data = window->list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // Wires the owner callback to a counter before SetUp runs. The lambda captures nothing and finds
  // the counter through userData, so the counter has to outlive the window.
  template <class Window>
  static void Build(Window* window, int32_t* calls) {
    window->userData = calls;
    window->callback = [](void* data) { ++*static_cast<int32_t*>(data); };
    window->SetUp();
  }
};

TEST_F(FreeBattleSelectTest, OnlyPlayedBattlesWithTheirStageOrContentAreOffered) {
  // A content item's number is the base plus the battle id, so this holds the content of battle
  // 130 and leaves that of 131 absent.
  HeldContentItems held({kFreeEventContentItemBase + 130});
  ASSERT_TRUE(held.Held(1));
  Play({12, 13, 9, 40, 81, 82, 103, 130, 131});
  GetStageInfoRecord(GetStageInfoTable(), 12)->value2 = 55;
  GetStageInfoRecord(GetStageInfoTable(), 13)->value2 = 180;  // no stage: never offered
  // Both filters run on the same ids, which shows that no listed battle belongs to both lists. 9,
  // 82 and 103 are played and still fall in neither, and -1 and 256 lie just outside the 256
  // progress flags.
  struct Case {
    int32_t id;
    bool event, request;
  } cases[] = {
      {12, true, false},  {13, false, false}, {14, false, false},  // 14 not played
      {9, false, false},  {40, false, true},  {81, false, true},   {82, false, false},
      {103, false, false}, {130, true, false}, {131, false, false},  // 131's content absent
      {-1, false, false}, {256, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFreeEventBattle(c.id, 0), c.event) << c.id;
    EXPECT_EQ(IsFreeRequestBattle(c.id, 0), c.request) << c.id;
  }
  CUiFreeEventBattleSelectWin events;
  CUiFreeRequestBattleSelectWin requests;
  int32_t calls = 0;
  Build(&events, &calls);
  Build(&requests, &calls);
  // The windows must offer exactly the ids their filters accepted above, in ascending order.
  EXPECT_EQ(Listed(&events), (std::vector<int32_t>{12, 130}));
  EXPECT_EQ(Listed(&requests), (std::vector<int32_t>{40, 81}));
}

TEST_F(FreeBattleSelectTest, AnEventBattleNeedsItsOwnBitAndAStageInRange) {
  // 10 is left out on purpose: its stage 5 would be valid, so the clear flag alone can refuse it.
  Play({11, 20, 21, 22, 39});
  struct Case {
    int32_t id;
    int16_t stage;
    bool offered;
  } cases[] = {
      {10, 5, false},    // its bit is clear
      {11, 0, true},     {20, 179, true},   // both ends of the stage range
      {21, -1, false},   {22, 180, false},  // negative, and the "no stage" mark
      {39, 100, true},
  };
  // The accepted stages are 0 to 179. Each limit is tested with the value just outside it, -1 and
  // 180, on battles that are played, so there the stage alone decides.
  for (const Case& c : cases) GetStageInfoRecord(GetStageInfoTable(), c.id)->value2 = c.stage;
  for (const Case& c : cases) EXPECT_EQ(IsFreeEventBattle(c.id, 0), c.offered) << c.id;
}

// A content battle's picture is asked for only while the list would offer
// the battle: an unregistered content's picture file may not exist.
TEST_F(FreeBattleSelectTest, TheExplanationAsksForAContentPictureOnlyForAnOfferedBattle) {
  // The picture request is recorded in a texture slot, so the slot table has to exist before the
  // first draw and is given back at the end.
  ASSERT_TRUE(CreateTextureSlotTableObject());
  HeldContentItems held({kFreeEventContentItemBase + 130});
  ASSERT_TRUE(held.Held(1));
  Play({130, 131});
  CUiFreeEventExplainWin window;
  struct Case {
    int32_t id;
    bool asked;
  } cases[] = {{131, false}, {132, false}, {130, true}};  // 131: content absent; 132: not played
  for (const Case& c : cases) {
    DrawEventExplain(&window, c.id, 0.0f, 0.0f);
    // The file asked for is the base plus the battle id. For 130 the slot must hold base + 130,
    // while drawing 131 or 132 must leave their file numbers out of the slot.
    EXPECT_EQ(IsResourceSlotHolding(kFreeMenuPictureSlot, kFreeEventPictureFileBase + c.id), c.asked) << c.id;
    EXPECT_TRUE(window.picture.IsHidden()) << "nothing is loaded yet: " << c.id;
  }
  FreeTextureSlotTableObject();
}

// No flag is set here, so both filters turn down every id. The windows still build, and an empty
// list refuses decide because there is no item to choose.
TEST_F(FreeBattleSelectTest, WithNothingPlayedBothListsAreEmptyAndDecideIsRefused) {
  CUiFreeEventBattleSelectWin events;
  CUiFreeRequestBattleSelectWin requests;
  int32_t calls = 0;
  Build(&events, &calls);
  Build(&requests, &calls);
  EXPECT_TRUE(Listed(&events).empty());
  EXPECT_TRUE(Listed(&requests).empty());
  EXPECT_TRUE(events.list.IsDecideRefused());
  EXPECT_TRUE(requests.list.IsDecideRefused());
}

TEST_F(FreeBattleSelectTest, DecideAndBackReachTheOwnerAndTheBattleRequest) {
  // No stage is written for 14 and 16, so this test relies on the value the fixture leaves in
  // their records being within the accepted range.
  Play({14, 16, 41});
  CUiFreeEventBattleSelectWin events;
  CUiFreeRequestBattleSelectWin requests;
  int32_t calls = 0;
  Build(&events, &calls);
  Build(&requests, &calls);

  // 16 is the second entry, after 14, so a decide that took the first item instead of the one
  // under the cursor would be noticed.
  UiListBase::SelectId(events.list.Data(), 16);
  // Event 1 is decide and event 2 is back. Decide puts the id in both the window and the battle
  // request, back puts -1 in both, and each calls the owner once.
  OnEventListEvent(&events, 1);
  EXPECT_EQ(events.chosenScenario, 16);
  EXPECT_EQ(GetBattleRequest()->battleId, 16);
  EXPECT_EQ(calls, 1);
  OnEventListEvent(&events, 2);
  EXPECT_EQ(events.chosenScenario, -1);
  EXPECT_EQ(GetBattleRequest()->battleId, -1) << "backing out leaves no scenario in the request";
  EXPECT_EQ(calls, 2);

  // 41 is the only request battle offered, so the cursor already stands on it. Both windows share
  // one counter, which therefore goes from 2 to 4 here.
  OnRequestListEvent(&requests, 1);
  EXPECT_EQ(requests.chosenScenario, 41);
  EXPECT_EQ(GetBattleRequest()->battleId, 41);
  OnRequestListEvent(&requests, 2);
  EXPECT_EQ(requests.chosenScenario, -1);
  EXPECT_EQ(GetBattleRequest()->battleId, -1);
  EXPECT_EQ(calls, 4);
  // Other events change nothing and reach nobody.
  OnEventListEvent(&events, 7);
  OnRequestListEvent(&requests, 0);
  EXPECT_EQ(calls, 4);
}

// Nothing is played, so the filter leaves the list empty and the items are written in by hand. The
// explanation still follows 25 and 130, which shows that it goes by the id and not by whether the
// battle is offered.
TEST_F(FreeBattleSelectTest, TheEventExplanationKeepsTheLastEventBattleAndFollowsAScroll) {
  CUiFreeEventBattleSelectWin window;
  int32_t calls = 0;
  Build(&window, &calls);
  CUiListBase* list = window.list.Data();
  // Items as a screen could hold them: event battles and others.
  const int32_t items[] = {25, 9, 130, 40, 12};
  for (int32_t i = 0; i < 5; ++i) list->sequence[i] = items[i];
  list->count = 5;
  struct Case {
    int32_t cursor, item, shown;
  } cases[] = {{0, 25, 25}, {1, 9, 25}, {2, 130, 130}, {3, 40, 130}, {4, 12, 12}};
  // The rows depend on their order, since the shown battle carries over. The return value is the
  // item under the cursor, so 9 is returned while 25 stays shown, and 40 while 130 stays; 12 is an
  // event battle again and replaces 130.
  for (const Case& c : cases) {
    list->cursor = c.cursor;
    EXPECT_EQ(UpdateFreeEventExplain(&window), c.item);
    EXPECT_EQ(window.shownScenario, c.shown) << c.item;
    EXPECT_EQ(window.explain.shownScenario, c.shown) << c.item;
  }
  // A downward scroll from 25 shows the arriving item already.
  list->cursor = 1;
  // With the cursor at position 1, a downward scroll brings in position 2, which holds 130.
  // Without the scroll the result would be 9.
  list->scrollState = kListScrollDown;
  list->scrollStage = 2;
  EXPECT_EQ(UpdateFreeEventExplain(&window), 130);
  EXPECT_EQ(window.shownScenario, 130);
  EXPECT_EQ(UpdateFreeEventExplain(nullptr), -1);
}

TEST_F(FreeBattleSelectTest, TheRequestExplanationOpensOnRequestsOnly) {
  CUiFreeRequestBattleSelectWin window;
  int32_t calls = 0;
  Build(&window, &calls);
  CUiListBase* list = window.list.Data();
  list->sequence[0] = 103;
  list->sequence[1] = 104;
  list->sequence[2] = 120;
  list->count = 3;
  struct Case {
    int32_t cursor;
    bool open, emptyText;
  } cases[] = {{0, true, false}, {1, true, true}, {2, false, true}, {0, true, false}};
  // The last row returns to 103 after 120 has closed the explanation, to show that it opens again.
  for (const Case& c : cases) {
    list->cursor = c.cursor;
    UpdateFreeRequestExplain(&window);
    EXPECT_EQ(window.explainOpen != 0, c.open) << c.cursor;
  }
  // Null and empty mean different things: 104 is a request with an empty text and still opens the
  // explanation, whereas 39 and 120 are no requests and give null. The null test comes first so
  // that a null text is not dereferenced.
  EXPECT_EQ(GetFreeRequestExplainText(104) != nullptr && GetFreeRequestExplainText(104)[0] == '\0', true);
  EXPECT_EQ(GetFreeRequestExplainText(39), nullptr);
  EXPECT_EQ(GetFreeRequestExplainText(120), nullptr);
}

// Runs without a fixture because the number and the picture follow from the id alone. Ids 120 to
// 255 are their own number, lower ones are mapped (30 becomes 75), and -1 means no number. Picture
// 0 does not mean the same, as battle 10 has number 40 and picture 0.
TEST(FreeBattleSelect, EventBattleNumbersAndPictures) {
  struct Case {
    int32_t id, number, picture;
  } cases[] = {
      {10, 40, 0}, {12, 1, 1}, {14, 6, 2}, {16, 23, 3}, {17, 9, 3}, {30, 75, 4},
      {11, -1, 0}, {39, -1, 0}, {120, 120, 0}, {255, 255, 0}, {256, -1, 0}, {-1, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetEventBattleNumber(c.id), c.number) << c.id;
    EXPECT_EQ(GetEventPictureIndex(c.id), c.picture) << c.id;
  }
  // Without the text tables every text reads empty and none is null.
  for (int32_t id : {-1, 10, 11, 120, 255, 300}) {
    ASSERT_NE(GetFreeEventLineText(id), nullptr);
    ASSERT_NE(GetEventExplainText(GetEventBattleNumber(id)), nullptr);
    ASSERT_NE(GetFreeRequestLineText(id), nullptr);
  }
}

// The lines and explanations read the stage texts: the main rows by the
// event battle's number, the additional-content texts for 120..255.
class FreeBattleTextTest : public TextTableFixture {
 protected:
  void SetUp() override {
    TextTableFixture::SetUp();
    // Each row's text is M followed by its row number. Only the sixth table is large, because the
    // stage texts lie there: the highest row read below is 15326, which 15600 rows cover.
    LoadNumberedTextTables({4, 4, 4, 4, 4, 15600, 4, 4, 4});
    tablesServices_->dlcText = [](DLC_TEXT_ID kind, int32_t n) -> const char* {
      // Null imitates a content text that is missing; the callers have to turn it into an empty
      // string.
      if (n == 131) return nullptr;
      return kind == DLC_TEXT_STAGE_NAME ? "name" : kind == DLC_TEXT_STAGE_TEXT ? "explain" : "other";
    };
  }
};

TEST_F(FreeBattleTextTest, EventLinesAndExplanationsAreTheStageTextsOfTheirNumber) {
  // A line is row 14651 plus the number and an explanation row 15251 plus the number: number 75
  // gives 14726 and 15326. With no number, -1 gives line row 14650, but the explanation is empty
  // and not row 15250.
  struct Case {
    int32_t id;
    const char* line;
    const char* explain;
  } cases[] = {
      {12, "M14652", "M15252"},  // number 1
      {30, "M14726", "M15326"},  // number 75
      {11, "M14650", ""},        // no number: the row before the numbered ones, no explanation
      {13, "M14650", ""},
      {29, "M14650", ""},
      {130, "name", "explain"},
      {131, "", ""},             // its content texts are missing
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetFreeEventLineText(c.id), c.line) << c.id;
    EXPECT_STREQ(GetEventExplainText(GetEventBattleNumber(c.id)), c.explain) << c.id;
  }
}

}  // namespace
