// The confession, the talk and the partner talk: their events by the
// positions and partners, what resolving them changes, the talk's answers
// and the factory's requests for them.

#include "game/realm/commands/confession_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_effects.h"
#include "game/realm/command_pool.h"
#include "game/realm/command_tally.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/realm_services.h"
#include "tests/game/app/idle_frame.h"
#include "tests/game/realm/commands/command_world.h"

namespace command_world::confession_test {

// Runs the three talk commands against a generated realm and checks what they leave in the
// command, the player record and the officers. A case places officers and partners, writes
// definition row kRow where it needs one, then drives Execute, Resolve, the follow-up effects or
// an answer by hand. The row must be written and the officers placed before the command runs,
// because the results are taken from that state. The last case goes through the factory and the
// command pool instead.
constexpr int32_t kRow = 33;

// The background picture kinds the commands asked for.
std::vector<int32_t>& TalkPictures() {
  // The list outlives a single case because it is a function-level static, so SetUp has to empty
  // it or pictures from an earlier case would be counted.
  static std::vector<int32_t> pictures;
  return pictures;
}

// Adds the talk texts and a recording picture service to the realm. The texts go in from the
// constructor because the base SetUp already writes them into the archive; the player and the row
// are set after that SetUp, which prepares the state they live in.
class ConfessionCommands : public CommandWorld {
 protected:
  ConfessionCommands() {
    systemRows_[kTalkQuestionText] = "talk for %s?";
    systemRows_[kTalkNoticeCompanion] = "%s is not alone";
    systemRows_[kTalkNoticeRuler] = "%s talked with %s";
  }
  void SetUp() override {
    CommandWorld::SetUp();
    SetPlayerOfficer(kPlayer);
    Row(kRow).Byte(111, 1);
    TalkPictures().clear();
    // The lambda captures nothing, so it records through TalkPictures and not through a member of
    // the fixture.
    realmServices_.switchBackgroundPicture = [](int32_t kind) { TalkPictures().push_back(kind); };
    InstallRealmServices(&realmServices_);
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture, so it is withdrawn before the
    // fixture goes away.
    InstallRealmServices(nullptr);
    CommandWorld::TearDown();
  }
  RealmServices realmServices_;
};

TEST_F(ConfessionCommands, TheConfessionsEventFollowsBothPositions) {
  struct Case {
    int32_t player;
    int32_t target;
    int32_t event;
  };
  // Both positions count: a player at 7 gets 568 towards 2 but 566 towards 9. Position -1 is
  // accepted as well and gives 561.
  for (const Case& c : {Case{0, 1, 569}, Case{1, 4, 570}, Case{5, 0, 570}, Case{3, 8, 567}, Case{7, 2, 568},
                        Case{7, 9, 566}, Case{9, 8, 564}, Case{9, 9, 564}, Case{9, 6, 565}, Case{8, 0, 561},
                        Case{2, 10, 561}, Case{-1, 0, 561}}) {
    EXPECT_EQ(GetConfessionEvent(c.player, c.target), c.event) << c.player << " to " << c.target;
  }
}

TEST_F(ConfessionCommands, AConfessionMakesTheSecondOfficerAndPaysNothing) {
  Officer(kPlayer, -1, 9, 0);
  Officer(kTarget, kOther, 8, 0);
  Rec(kPlayer)->live.counters = CounterBlock{100, 0, 0};
  // The row asks for 50 while the player holds 100, so the unchanged 100 at the end shows that
  // resolving takes no payment.
  Row(kRow).Byte(1, 0).Byte(108, 0).Cost(50, 0, 0);
  GetRealmPlayerRecord()->officerList[0] = 70;
  CDominyCmdKokuhaku command;
  command.commandId = kRow;
  command.elementResults[1].officer = kTarget;
  command.Execute();
  EXPECT_EQ(command.ended, 1);
  EXPECT_EQ(command.resultShown, 1);
  command.Resolve();
  EXPECT_EQ(command.followUp.eventId, 564);
  EXPECT_EQ(command.followUp.officerA, kPlayer);
  EXPECT_EQ(command.followUp.officerB, kTarget);
  EXPECT_EQ(command.followUp.flag, 1);
  EXPECT_EQ(GetSecondOfficer(GetRealmPlayerRecord()), kTarget);
  EXPECT_EQ(GetRealmPlayerRecord()->officerList[0], -1) << "the companion list starts again";
  EXPECT_EQ(GetRealmPlayerRecord()->word, 7) << "stamped with the month";
  EXPECT_EQ(Rec(kPlayer)->live.counters.counter0, 100);

  // Within the player's own influence the table is not asked.
  Officer(kPlayer, kHome, 2, 0);
  Officer(kTarget, kHome, 9, 0);
  command.Resolve();
  EXPECT_EQ(command.followUp.eventId, kConfessionEventDefault);
  // Without a row there is no target: the table's default.
  command.commandId = 100;
  // elementResults still names kTarget here, so the -1 comes from the missing row and not from an
  // empty result.
  command.Resolve();
  EXPECT_EQ(command.followUp.officerB, -1);
}

TEST_F(ConfessionCommands, ThePartnerTalksVariantAndEvent) {
  EventRunTable* table = GetEventRunTable();
  ASSERT_NE(table, nullptr);
  // Every line is emptied first, so only the two lines filled below can supply a table event.
  for (EventRunEntry& line : table->entries) line.event = kNoFollowUpEvent;
  table->entries[21].event = 300;
  table->entries[22].event = 310;
  Row(kRow).Half(36, 20);
  SetPlayerOfficer(12);
  for (const int32_t officer : {11, 12, 14}) Officer(officer, kHome, 6, 0);
  struct Case {
    int32_t first;
    int32_t second;
    int32_t target;
    int32_t variant;
    int32_t event;
    int32_t officerA;
  };
  for (const Case& c : {Case{14, 11, 14, 2, 310, -1}, Case{14, 14, 14, 1, 300, 14}, Case{11, 14, 13, 0, 577, -1}}) {
    Partners(c.first, c.second);
    CDominyCmdTalkEventBrother command;
    command.commandId = kRow;
    command.elementResults[1].officer = c.target;
    EXPECT_EQ(TalkEventBrotherVariant(&command), c.variant) << c.first << " " << c.second;
    command.Execute();
    EXPECT_EQ(command.ended, 1);
    EXPECT_EQ(command.resultShown, 1);
    EXPECT_EQ(command.followUp.eventId, c.event) << c.variant;
    EXPECT_EQ(command.followUp.officerA, c.officerA);
    EXPECT_EQ(command.followUp.flag, c.variant == 2 ? 0 : 1);
  }
  // A row whose line is none arms nothing.
  Partners(14, 14);
  // With both slots at 14 the variant is 1, so the line read is 40 + 1 = 41, which the loop above
  // emptied.
  Row(kRow).Half(36, 40);
  CDominyCmdTalkEventBrother none;
  none.commandId = kRow;
  none.elementResults[1].officer = 14;
  none.Execute();
  EXPECT_EQ(none.followUp.eventId, kNoFollowUpEvent);
}

TEST_F(ConfessionCommands, TheTriosTalkRaisesBothPartnersInsteadOfTheTarget) {
  SetPlayerOfficer(12);
  for (const int32_t officer : {11, 12, 14, 30}) Officer(officer, kHome, 6, 0);
  for (const int32_t officer : {11, 14, 30}) Rec(officer)->live.rank = 5;
  Partners(14, 11);
  // Level target 0: the officer of step 0 (30), +2.
  Row(kRow).Word(148, 0).Word(152, 2).Word(196, 4).Word(200, 4).Word(212, 99);
  CDominyCmdTalkEventBrother command;
  command.commandId = kRow;
  command.elementResults[0].officer = 30;
  command.elementResults[1].officer = 14;
  // Both partners go from 5 to 5 + 2 = 7, while officer 30, whom the row itself points at, stays
  // at 5.
  RunCommandFollowUp(&command);
  EXPECT_EQ(Rec(14)->live.rank, 7);
  EXPECT_EQ(Rec(11)->live.rank, 7);
  EXPECT_EQ(Rec(30)->live.rank, 5);
  EXPECT_TRUE(IsOfficerLevelNoted(11));

  // With 70 in place of 11 the target is still a partner, but the pair no longer matches, so the
  // raise goes to officer 30: 5 + 2 = 7.
  Partners(14, 70);
  RunCommandFollowUp(&command);
  EXPECT_EQ(Rec(30)->live.rank, 7) << "any other talk keeps the row's target";
}

TEST_F(ConfessionCommands, TheTalkAsksOnlyForItsCommandAndTakesTheAnswer) {
  CDominyCmdTalkEvent other;
  other.commandId = kRow;
  other.Execute();
  EXPECT_EQ(other.ended, 1);
  EXPECT_EQ(other.resultShown, 1);

  Rule(kHome, 30, 0);
  Officer(kPlayer, kHome, 6, 0, 30);
  // With no name of its own the influence appears in the texts under its leader, here officer 30,
  // "M542".
  Influence(kHome)->nameId = -1;
  CDominyCmdTalkEvent talk;
  talk.commandId = kTalkCommandId;
  talk.Execute();
  EXPECT_EQ(talk.ended, 0) << "no frame: it waits";
  EXPECT_TRUE(TalkPictures().empty()) << "neither another command nor a talk without a frame changes the picture";
  IdleFrame screen;
  GetGameSystem()->currentFrame.store(&screen);
  // The same command is executed again: the first call left it open, so it can ask once a frame
  // exists.
  talk.Execute();
  EXPECT_EQ(TalkPictures(), std::vector<int32_t>{kTalkPicture}) << "the question is asked over the talk's picture";
  EXPECT_EQ(std::string(talk.followUpText), "talk for " + Name(30) + "?");
  EXPECT_EQ(talk.ended, 0);

  AnswerTalkConfirmation(&talk, 1);
  EXPECT_EQ(talk.ended, 0) << "an answer that is neither yes nor no";
  AnswerTalkConfirmation(&talk, kTalkAnswerYes);
  EXPECT_EQ(talk.ended, 1);
  EXPECT_EQ(talk.cancelled, 0);
  EXPECT_EQ(talk.wantsFollowUpWindow, 1);
  EXPECT_EQ(talk.ownNoticeSet, 1);
  EXPECT_EQ(std::string(talk.followUpText), Name(kPlayer) + " talked with " + Name(30));

  // A companion in the first partner slot changes the notice: it now names only the player and no
  // longer the ruler.
  Officer(77, kHome, 6, 0, 30);
  Partners(77, -1);
  AnswerTalkConfirmation(&talk, kTalkAnswerYes);
  EXPECT_EQ(std::string(talk.followUpText), Name(kPlayer) + " is not alone");

  // This command was never executed; the answer alone ends it, marks it cancelled and leaves the
  // follow-up window unrequested.
  CDominyCmdTalkEvent refused;
  AnswerTalkConfirmation(&refused, kTalkAnswerNo);
  EXPECT_EQ(refused.ended, 1);
  EXPECT_EQ(refused.cancelled, 1);
  EXPECT_EQ(refused.wantsFollowUpWindow, 0);
}

TEST_F(ConfessionCommands, TheFactoryBuildsThem) {
  CreateCommandPool();
  struct Case {
    int32_t request;
    int32_t kind;
  };
  for (const Case& c : {Case{0, kCommandKindTalkEvent}, Case{14, kCommandKindTalkEventBrother},
                        Case{15, kCommandKindKokuhaku}}) {
    CDominyCmdBase* command = CommandFactory(c.request, GetCommandPool(), 0);
    ASSERT_NE(command, nullptr) << c.request;
    EXPECT_EQ(command->kind, c.kind);
    // Taking the command out shows that the factory also queued it, and leaves the pool ready for
    // the next request.
    EXPECT_EQ(TakeNextCommand(GetCommandPool()), command);
  }
}

}  // namespace command_world::confession_test
