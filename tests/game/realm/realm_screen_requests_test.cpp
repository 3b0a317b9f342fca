// What the realm screens ask the realm to prepare: the step help line, the
// screen mark under its lock, the shared message box request and the
// summary of the player's influence.

#include "game/realm/realm_screen_requests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_text_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::RuleFrom;

// ------------------------------------------------------------ the step help

TEST(StepHelp, EachStateAndSlotHasItsMessage) {
  struct Case {
    int32_t state;
    int32_t slot;
    bool holdsOfficer;
    int32_t message;
  };
  // With no officer held, state 0 asks for 333 whatever the slot. With one, slots 0 and 1 ask for
  // 261 and slots 2 and 6 for 259. The rows of the later states show one message per state: 260
  // for states 1 and 4, 261 for state 5.
  const Case cases[] = {
      {0, 0, false, 333}, {0, 4, false, 333}, {0, 0, true, 261}, {0, 1, true, 261}, {0, 2, true, 259},
      {0, 6, true, 259},  {1, 0, true, 260},  {4, 1, false, 260}, {5, 3, false, 261}, {5, 0, true, 261},
  };
  for (const Case& c : cases) {
    HelpRequest request;
    SetStepHelpMessage(c.state, c.slot, c.holdsOfficer, &request);
    EXPECT_EQ(request.kind, kStepHelpRequestKind) << c.state << "/" << c.slot;
    EXPECT_EQ(request.message, c.message) << c.state << "/" << c.slot << "/" << c.holdsOfficer;
  }
}

TEST(StepHelp, AStateOutsideTheStepsLeavesTheRequest) {
  for (const int32_t state : {-1, 6, 255}) {
    // Both fields are filled beforehand, so finding 7 and 99 again shows that a state outside 0 to
    // 5 writes neither the kind nor the message.
    HelpRequest request{7, 99};
    SetStepHelpMessage(state, 0, true, &request);
    EXPECT_EQ(request.kind, 7) << state;
    EXPECT_EQ(request.message, 99) << state;
    EXPECT_EQ(ChooseStepHelpMessage(state, 0, true), -1) << state;
  }
  SetStepHelpMessage(0, 0, true, nullptr);
}

// ---------------------------------------------------------- the screen mark

TEST(ScreenMark, TheLockKeepsEveryMark) {
  // The lock is shared by all callers, so the test must find it at 0 and put it back to 0. Left at
  // 1, it would make later clears in the same process do nothing.
  ASSERT_EQ(*GetScreenMarkLock(), 0) << "the lock starts clear";
  uint8_t mark = 1;
  *GetScreenMarkLock() = 1;
  ClearScreenMark(&mark);
  EXPECT_EQ(mark, 1);
  *GetScreenMarkLock() = 0;
  ClearScreenMark(&mark);
  EXPECT_EQ(mark, 0);
  ClearScreenMark(nullptr);
}

// ------------------------------------------------------------ message boxes

struct Opened {
  // Copies of the requests in the order they were asked. Copying matters because the realm fills
  // one shared request again for the next box.
  std::vector<MessageBoxRequest> requests;
  // The answer to messageBoxOnHighScreen: false gives layer 1 and order 3072, true gives layer 11
  // and order 3084.
  bool high = false;
  // What the replaced openMessageBox returns; the Open functions hand this result on to their
  // caller.
  bool opens = true;
};
// The hooks set in SetUp capture nothing, so they reach the running test's record through this
// pointer. It is valid only between SetUp and TearDown.
Opened* g_opened = nullptr;

struct Answer {
  void* owner;
  int32_t value;
  int32_t answer;
};
std::vector<Answer>& Answers() {
  // The list outlives a single test, so SetUp clears it; otherwise answers from an earlier test
  // would be counted in the next one.
  static std::vector<Answer> answers;
  return answers;
}
void Remember(void* owner, int32_t value, int32_t answer) { Answers().push_back({owner, value, answer}); }

class MessageBoxes : public realm_world::RealmTextWorld {
 protected:
  void SetUp() override {
    RealmTextWorld::SetUp();
    g_opened = &opened_;
    Answers().clear();
    // Stands in for the screen: it stores the request before answering, so a box that is refused
    // is recorded too.
    realm_->openMessageBox = [](const MessageBoxRequest& request) {
      g_opened->requests.push_back(request);
      return g_opened->opens;
    };
    realm_->messageBoxOnHighScreen = [] { return g_opened->high; };
  }
  void TearDown() override { g_opened = nullptr; }

  Opened opened_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(MessageBoxes, TheConfirmBoxAsksWithSystemTextsOneAndZero) {
  datawriters::MasterArchiveWriter master;
  // Text 1 is the agreeing one and text 0 the refusing one. The box shows them in the reverse of
  // their numbers, text 1 first, and the two different words make a swap visible.
  ASSERT_NO_FATAL_FAILURE(StartWithTexts(&master, realm_world::RealmTextFile({{0, "no"}, {1, "yes"}})));
  int owner = 0;
  EXPECT_TRUE(OpenConfirmBox(&owner, &Remember, 42));
  ASSERT_EQ(opened_.requests.size(), 1u);
  const MessageBoxRequest& request = opened_.requests[0];
  EXPECT_EQ(request.mode, kMessageBoxConfirm);
  EXPECT_STREQ(request.texts[0], "yes");
  EXPECT_STREQ(request.texts[1], "no");
  EXPECT_EQ(request.owner, &owner);
  EXPECT_EQ(request.value, 42);
  EXPECT_EQ(request.layer, 1);
  EXPECT_EQ(request.order, 3072);
  EXPECT_EQ(GetMessageBoxRequest()->value, 42) << "the shared request keeps what was asked";
}

TEST_F(MessageBoxes, TextBoxesCarryTheirTextsAndTheHighScreensOrder) {
  opened_.high = true;
  // A null entry and a null array both have to arrive as empty strings, so whoever draws the box
  // never meets a null text. The second text covers the entry, the OpenTextBox2 call below covers
  // the array.
  const char* texts[2] = {"first", nullptr};
  int owner = 0;
  EXPECT_TRUE(OpenTextBox1(&owner, &Remember, 1, texts));
  EXPECT_TRUE(OpenTextBox2(&owner, &Remember, 2, nullptr));
  opened_.opens = false;
  EXPECT_FALSE(OpenTextBox2(nullptr, nullptr, 3, texts)) << "a box that does not open says so";
  ASSERT_EQ(opened_.requests.size(), 3u);
  EXPECT_EQ(opened_.requests[0].mode, kMessageBoxText1);
  EXPECT_STREQ(opened_.requests[0].texts[0], "first");
  EXPECT_STREQ(opened_.requests[0].texts[1], "");
  EXPECT_EQ(opened_.requests[1].mode, kMessageBoxText2);
  EXPECT_STREQ(opened_.requests[1].texts[0], "");
  // All three requests are checked, the refused one included: layer and order are settled before
  // the screen is asked to open the box.
  for (const MessageBoxRequest& request : opened_.requests) {
    EXPECT_EQ(request.layer, 11);
    EXPECT_EQ(request.order, 3084);
  }
}

TEST_F(MessageBoxes, TheAnswerReachesOnlyAPairWithAnOwner) {
  int owner = 0;
  MessageBoxRequest request;
  request.owner = &owner;
  request.callback = &Remember;
  request.value = 9;
  AnswerMessageBox(request, 1);
  request.owner = nullptr;
  AnswerMessageBox(request, 0);
  request.owner = &owner;
  request.callback = nullptr;
  AnswerMessageBox(request, 0);
  // Three answers were given, but the second lacked the owner and the third the callback, so only
  // the first call reached Remember.
  ASSERT_EQ(Answers().size(), 1u);
  EXPECT_EQ(Answers()[0].owner, &owner);
  EXPECT_EQ(Answers()[0].value, 9);
  EXPECT_EQ(Answers()[0].answer, 1);
}

TEST(MessageBoxesWithoutAScreen, NoBoxOpensByDefault) {
  EXPECT_FALSE(OpenConfirmBox(nullptr, nullptr, 0));
  // No hook is replaced in this test, so the open fails; the shared request still carries the
  // confirm mode afterwards.
  EXPECT_EQ(GetMessageBoxRequest()->mode, kMessageBoxConfirm);
}

// ---------------------------------------------------- the influence summary

class InfluenceSummaries : public realm_world::RealmWorld {};

TEST_F(InfluenceSummaries, PostsThenMembersWithTheirHoldings) {
  constexpr int32_t kInfluence = 4;
  // Every land is freed first, so the land count at the end comes only from the lands handed out
  // below.
  for (int32_t l = 0; l < kLandCount; ++l) GetLandRecord(l)->rulingOfficer = -1;
  RuleFrom(kInfluence, 10, 0);
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), 10);
  JoinAs(11, kInfluence, 2, 3, -1);  // post 2, holds lands 3 and 5
  JoinAs(12, kInfluence, 3, 6, -1);  // post 3, holds nothing
  JoinAs(13, kInfluence, 4, 7, -1);  // a member slot with two followers
  JoinAs(14, kInfluence, 5, 7, 13);
  JoinAs(15, kInfluence, 5, 7, 13);
  GetLandRecord(3)->rulingOfficer = 11;
  GetLandRecord(5)->rulingOfficer = 11;
  GetLandRecord(7)->rulingOfficer = 13;
  InfluenceRecord* record = InfluenceAt(kInfluence);
  record->second = 11;
  record->third = 12;
  // The member slots are emptied and only slot 1 is filled, which shows that an empty slot keeps
  // its place in the summary instead of being closed up.
  for (int16_t& member : record->members) member = -1;
  record->members[1] = 13;

  InfluenceSummary summary;
  FillInfluenceSummary(&summary);

  // The third post comes before the second, then the member slots follow from index 2, so
  // members[1] lands at index 3. Officer 13 stands in land 7, leads officers 14 and 15 and holds
  // one land: {13, 7, 2, 1}. An empty place has officer and land -1 and both counts 0.
  const OfficerHoldings want[kInfluenceSummaryMembers] = {
      {12, 6, 0, 0}, {11, 3, 0, 2}, {-1, -1, 0, 0}, {13, 7, 2, 1}, {-1, -1, 0, 0}, {-1, -1, 0, 0}, {-1, -1, 0, 0}};
  for (int32_t i = 0; i < kInfluenceSummaryMembers; ++i) {
    EXPECT_EQ(summary.members[i].officer, want[i].officer) << i;
    EXPECT_EQ(summary.members[i].land, want[i].land) << i;
    EXPECT_EQ(summary.members[i].followers, want[i].followers) << i;
    EXPECT_EQ(summary.members[i].lands, want[i].lands) << i;
  }
  // The ruler's land 0, lands 3 and 5 of officer 11 and land 7 of officer 13 make four.
  EXPECT_EQ(summary.landCount, 4);
  FillInfluenceSummary(nullptr);
}

TEST_F(InfluenceSummaries, WithoutAPlayerInfluenceEverythingIsEmpty) {
  InfluenceSummary summary;
  // Old values are left in the summary on purpose: the fill has to overwrite them even when there
  // is no influence to describe.
  summary.landCount = 5;
  summary.members[0] = {3, 3, 3, 3};
  FillInfluenceSummary(&summary);
  for (const OfficerHoldings& member : summary.members) {
    EXPECT_EQ(member.officer, -1);
    EXPECT_EQ(member.lands, 0);
  }
  EXPECT_EQ(summary.landCount, 0);
}

}  // namespace
