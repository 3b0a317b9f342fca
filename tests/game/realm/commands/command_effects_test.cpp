// The success effects of a resolved command: the reward by its target,
// the player's counters, the development, relation and level changes of
// the follow-up, the land's order value, their officer and land targets,
// and a whole resolution through the installed effects.

#include "game/realm/command_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/realm/command_tally.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_turn_commands.h"
#include "tests/game/realm/commands/command_world.h"
#include "tests/support/scoped_services.h"

namespace command_world::effects_test {

// Writes one row of the command table, runs the effects of a resolved command over it and reads
// back the officers, influences, lands and tallies they touched. Row words are set by offset and
// work in groups: a target word picks who is reached and the words beside it say by how much, as
// 148 does with 152 and 156 for levels. The target lists are also checked directly, and one test
// runs Resolve to see cost, reward, merit and land order applied together.
constexpr int32_t kInfluence = 3;
constexpr int32_t kRow = 31;

class CommandEffects : public CommandWorld {
 protected:
  void SetUp() override {
    CommandWorld::SetUp();
    SetPlayerOfficer(kPlayer);
    command_.commandId = kRow;
    // Level and land targets that reach nobody unless a case sets them.
    Row(kRow).Word(148, 4).Word(160, 99).Word(196, 4).Word(200, 4).Word(212, 99).Word(116, 3);
  }
  static CounterBlock& Own(int32_t officer) { return Rec(officer)->live.counters; }
  std::vector<int32_t> OfficerTargets(int32_t kind, bool withPlayer) const {
    std::vector<int32_t> out(kCommandTargetOfficers);
    // The list function writes into a raw buffer and returns how many entries it used, so the
    // vector is made at full size first and cut to that count afterwards.
    out.resize(static_cast<size_t>(ListCommandOfficerTargets(command_, kind, withPlayer, out.data())));
    return out;
  }
  std::vector<int32_t> LandTargets(int32_t kind) const {
    std::vector<int32_t> out(kCommandTargetLands);
    out.resize(static_cast<size_t>(ListCommandLandTargets(command_, kind, out.data())));
    return out;
  }
  CDominyCmdTurnStart command_;
};

TEST_F(CommandEffects, TheRewardGoesWhereItsTargetSays) {
  // A lord (position 4) of influence 3 with three followers; officer 44
  // serves the influence without following him; 45 is without influence.
  Rule(kInfluence, 30, 0);
  Officer(kPlayer, kInfluence, 4, 1, 30);
  for (const int32_t follower : {41, 42, 43}) Officer(follower, kInfluence, 6, 1, kPlayer);
  Officer(44, kInfluence, 6, 0, 30);
  Officer(45, -1, 9, 2);
  struct Case {
    int32_t target;
    int32_t position;
    std::vector<int32_t> rewarded;
    bool influencePurse;
  };
  // With target 1 the position decides: 4 pays the player and the officers linked to him, 2 the
  // whole influence, 0 nobody. Officer 44 is linked to 30, so he is paid by the influence-wide
  // rows alone, and 45, without an influence, by none.
  const Case cases[] = {
      {0, 4, {}, true},
      {1, 4, {41, 42, 43, kPlayer}, false},
      {1, 0, {}, false},
      {1, 2, {30, kPlayer, 41, 42, 43, 44}, false},
      {2, 4, {30, kPlayer, 41, 42, 43, 44}, false},
      {3, 4, {}, false},
  };
  for (const Case& c : cases) {
    Rec(kPlayer)->live.officerClass = static_cast<int8_t>(c.position);
    // Rewards add to what a purse holds, so the purses start from 0; an exact 30 then also shows
    // that nobody is paid twice.
    for (const int32_t officer : {30, kPlayer, 41, 42, 43, 44, 45}) Own(officer) = CounterBlock{0, 0, 0};
    Influence(kInfluence)->resources = CounterBlock{0, 0, 0};
    Row(kRow).Word(116, c.target).Reward(10, 20, 30);
    GrantCommandReward(&command_);
    for (const int32_t officer : {30, kPlayer, 41, 42, 43, 44, 45}) {
      const bool rewarded = std::find(c.rewarded.begin(), c.rewarded.end(), officer) != c.rewarded.end();
      EXPECT_EQ(Own(officer).counter2, rewarded ? 30 : 0) << "target " << c.target << " officer " << officer;
    }
    EXPECT_EQ(Influence(kInfluence)->resources.counter0, c.influencePurse ? 10 : 0) << c.target;
  }
  // The command's own reward replaces the row's and is what the tally keeps.
  Row(kRow).Word(116, 0);
  command_.useOwnReward = 1;
  // The row still offers 20 for counter1, and the influence's purse stands at 0 after the last
  // case, so -7 shows a replacement and not a sum. The tally reads -7 too, holding this grant and
  // not the ones before it.
  command_.ownReward[1] = -7;
  GrantCommandReward(&command_);
  EXPECT_EQ(Influence(kInfluence)->resources.counter1, -7);
  EXPECT_EQ(GetCommandPurseChange()->rewardPart.counter1, -7);
  EXPECT_EQ(GetCommandPurseChange()->total.counter1, -7);
}

TEST_F(CommandEffects, ThePlayersCountersStayInTheirRanges) {
  Officer(kPlayer, -1, 9, 0);
  struct Case {
    int32_t merit;
    int32_t meritGain;
    int32_t band;
    int32_t bandGain;
    uint32_t meritAfter;
    int32_t bandAfter;
  };
  // Merit is held to 0..999999 and score to -9999..9999. 999000 + 5000 would be 1004000, and 100 -
  // 500 would be -400, which the unsigned total cannot store.
  for (const Case& c : {Case{999000, 5000, 9000, 5000, 999999, 9999}, Case{100, -500, -9000, -5000, 0, -9999},
                        Case{100, 50, 0, -3, 150, -3}}) {
    Rec(kPlayer)->live.total = static_cast<uint32_t>(c.merit);
    Rec(kPlayer)->live.score = static_cast<int16_t>(c.band);
    Row(kRow).Word(132, c.meritGain).Word(136, c.bandGain);
    GrantCommandCounter(&command_);
    EXPECT_EQ(Rec(kPlayer)->live.total, c.meritAfter) << c.merit << " + " << c.meritGain;
    EXPECT_EQ(Rec(kPlayer)->live.score, c.bandAfter) << c.band << " + " << c.bandGain;
  }
}

TEST_F(CommandEffects, TheLevelChangeStopsAtItsCapAndIsNoted) {
  Officer(12, kOther, 6, 0);
  command_.elementResults[1].officer = 12;
  struct Case {
    uint8_t level;
    int32_t gain;
    int32_t capFlag;
    uint8_t after;
  };
  // Cap flag 0 stops a gain at 9 and flag 1 at 10, so 8 + 3 gives 9 or 10. An officer already at
  // 10 is not pulled down to 9 by a capped gain, and 5 - 20 stops at 1.
  for (const Case& c : {Case{8, 3, 0, 9}, Case{8, 3, 1, 10}, Case{5, -20, 0, 1}, Case{10, 1, 0, 10},
                        Case{10, -2, 0, 8}}) {
    CDominyCmdTurnStart fresh;
    fresh.commandId = kRow;
    fresh.elementResults[1].officer = 12;
    Rec(12)->live.rank = c.level;
    Row(kRow).Word(148, 1).Word(152, c.gain).Word(156, c.capFlag);
    RunCommandFollowUp(&fresh);
    EXPECT_EQ(Rec(12)->live.rank, c.after) << int{c.level} << " + " << c.gain << " cap " << c.capFlag;
    EXPECT_TRUE(IsOfficerLevelNoted(12));
    // The note keeps the level from before the change, and is made even when the level stays as it
    // was, as with 10 + 1.
    EXPECT_EQ(GetNotedOfficerLevel(12), c.level);
  }
}

TEST_F(CommandEffects, TheRelationChangeReachesBothTargetsAndNotesTheMerit) {
  Officer(kPlayer, kInfluence, 2, 0);
  Officer(12, kOther, 6, 0);
  command_.elementResults[0].officer = 12;
  Rec(12)->live.band = 250;
  Rec(kPlayer)->live.band = 3;
  Rec(kPlayer)->live.total = 10;
  Row(kRow).Word(196, 0).Word(200, 10).Word(204, -40).Word(208, 10);
  RunCommandFollowUp(&command_);
  EXPECT_EQ(Rec(12)->live.band, 255);
  EXPECT_EQ(Rec(kPlayer)->live.band, 13);
  EXPECT_EQ(Rec(kPlayer)->live.total, 0u);
  // The note holds the change asked for, -40, not the 10 the player really lost before his merit
  // stopped at 0.
  EXPECT_EQ(GetNotedOfficerMerit(12), -40);
  EXPECT_EQ(GetNotedOfficerMerit(kPlayer), -40);
  EXPECT_FALSE(IsOfficerLevelNoted(12)) << "level target 4 reaches nobody";
}

TEST_F(CommandEffects, OfficerTargetsByKind) {
  Rule(kInfluence, 30, 0);
  Officer(kPlayer, kInfluence, 6, 0, 30);
  Officer(31, kInfluence, 6, 0, 30);
  Rule(kOther, 50, 1);
  command_.elementResults[2].officer = 2103;
  command_.elementResults[1].influence = kOther;
  command_.issuerInfluence = kOther;
  // Kind 3 goes by the issuer's influence, here ruled by 50, and kind 5 by the player's own,
  // leaving the player out. Kind 10 is the player himself, listed when withPlayer is set.
  EXPECT_EQ(OfficerTargets(3, false), (std::vector<int32_t>{50}));
  EXPECT_EQ(OfficerTargets(5, false), (std::vector<int32_t>{30, 31}));
  EXPECT_EQ(OfficerTargets(8, false), (std::vector<int32_t>{50}));
  EXPECT_EQ(OfficerTargets(9, false), (std::vector<int32_t>{}));
  EXPECT_EQ(OfficerTargets(2, false), (std::vector<int32_t>{})) << "an officer past the table";
  EXPECT_EQ(OfficerTargets(10, true), (std::vector<int32_t>{kPlayer}));
  EXPECT_EQ(OfficerTargets(10, false), (std::vector<int32_t>{}));
  for (const int32_t nobody : {4, 6, 11, -1}) EXPECT_TRUE(OfficerTargets(nobody, true).empty()) << nobody;
  command_.issuerInfluence = -1;
  // Officer 45 shares influence -1 with the issuer, and below with the player, so a plain
  // comparison of influences would list him.
  Officer(45, -1, 9, 2);
  EXPECT_TRUE(OfficerTargets(3, false).empty()) << "an issuer without influence reaches nobody";
  Officer(kPlayer, -1, 9, 0);
  EXPECT_TRUE(OfficerTargets(5, false).empty());
}

TEST_F(CommandEffects, LandTargetsAndTheirChanges) {
  Rule(kInfluence, 30, 0);
  Officer(kPlayer, kInfluence, 4, 2, 30);
  Hold(1, kPlayer);
  Hold(2, kPlayer);
  Rule(kOther, 50, 5);
  command_.elementResults[2].land = 5;
  command_.elementResults[0].land = 24;
  // The first three kinds widen in reach: 0 is the land the player stands in, 1 the lands he
  // holds, 2 those of his influence, adding the ruler's land 0. Kind 5 takes the land of result 2.
  // Land 24 in result 0 is past the map, so it is listed nowhere.
  EXPECT_EQ(LandTargets(0), (std::vector<int32_t>{2}));
  EXPECT_EQ(LandTargets(1), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(LandTargets(2), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(LandTargets(5), (std::vector<int32_t>{5}));
  EXPECT_TRUE(LandTargets(3).empty());
  EXPECT_TRUE(LandTargets(6).empty());

  // Development stops below parameter 153 (6); the order value at -30..29.
  GetLandRecord(5)->bytes[0] = 3;
  GetLandRecord(5)->adjustment = 28;
  GetLandRecord(2)->adjustment = -28;
  // Development 3 + 5 is cut to 5 here; further down the order values go from 28 + 5 to 29 and
  // from -28 - 5 to -30.
  Row(kRow).Word(212, 5).Word(216, 5);
  RunCommandFollowUp(&command_);
  EXPECT_EQ(GetLandRecord(5)->bytes[0], 5);
  Row(kRow).Word(160, 5).Word(164, 5);
  ApplyCommandLandEffect(&command_);
  EXPECT_EQ(GetLandRecord(5)->adjustment, 29);
  Row(kRow).Word(160, 0).Word(164, -5);
  ApplyCommandLandEffect(&command_);
  EXPECT_EQ(GetLandRecord(2)->adjustment, -30);
}

TEST_F(CommandEffects, AResolvedCommandPaysAndTakesEveryEffect) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  // Resolve reaches the effects through this service entry, so it has to be installed before the
  // call.
  realm->applyCommandEffect = &ApplyCommandEffect;
  Officer(kPlayer, -1, 9, 2);
  Own(kPlayer) = CounterBlock{100, 100, 100};
  Row(kRow)
      .Byte(1, 0)
      .Byte(108, 0)
      .Cost(10, 0, 0)
      .Byte(110, 10)
      .Word(116, 0)
      .Reward(0, 0, 5)
      .Word(132, 7)
      .Word(160, 0)
      .Word(164, 3);
  command_.succeeded = 1;
  command_.Resolve();
  // The player has no influence, so the cost and the reward of target 0 both fall on his own
  // purse: 100 - 10 and 100 + 5. The tally's total keeps both, as -10 and 5.
  EXPECT_EQ(Own(kPlayer).counter0, 90);
  EXPECT_EQ(Own(kPlayer).counter2, 105);
  EXPECT_EQ(Rec(kPlayer)->live.total, 7u);
  EXPECT_EQ(GetLandRecord(2)->adjustment, 3);
  EXPECT_EQ(GetCommandPurseChange()->total.counter0, -10);
  EXPECT_EQ(GetCommandPurseChange()->total.counter2, 5);
  // Nothing without a row.
  command_.commandId = 100;
  command_.Resolve();
  EXPECT_EQ(Own(kPlayer).counter0, 90);
}

TEST_F(CommandEffects, PurseShortcuts) {
  Officer(kPlayer, -1, 9, 2);
  Own(kPlayer) = CounterBlock{5, 10, 15};
  EXPECT_EQ(GetPlayerPurseAmount(2), 15);
  EXPECT_EQ(GetPlayerPurseAmount(3), 0);
  // counter0 may go into debt, so 5 - 2000000 stops at -999999, while counter1 stops at 0. Index 3
  // names no counter: reading it gives 0 and adding to it changes nothing.
  AddPlayerPurseAmount(0, -2000000);
  EXPECT_EQ(Own(kPlayer).counter0, -999999);
  AddPlayerTroops(-50);
  EXPECT_EQ(Own(kPlayer).counter1, 0) << "troops never fall below 0";
  AddPurseAmount(&Own(kPlayer), 3, 99);
  EXPECT_EQ(Own(kPlayer).counter2, 15);
}

TEST_F(CommandEffects, TheLandHoldersHomeLandIsNotItsStyle) {
  // Home land and style differ, so reading the wrong word shows.
  Rule(kInfluence, 30, 4);
  Influence(kInfluence)->homeLand = 17;
  Influence(kInfluence)->colour = 5;
  // The land leads to its holder 30, he to influence 3, and that record to home land 17.
  EXPECT_EQ(GetLandHolderHomeLand(4), 17);
  Hold(6, -1);
  EXPECT_EQ(GetLandHolderHomeLand(6), -1) << "a land without holder";
  EXPECT_EQ(GetLandHolderHomeLand(24), -1) << "a land outside 0..23";
}

}  // namespace command_world::effects_test
