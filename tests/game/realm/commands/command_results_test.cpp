// The result routines of a finished command: the message row by outcome
// and the participants a result script names by code.

#include "game/realm/command_results.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "game/data/state/influence_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace command_results {

constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;

class CommandResults : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    for (ElementResult& r : results_) InitElementResult(&r);
  }
  static void SetRuler(int32_t influence, int32_t ruler) {
    GetInfluenceRecord(GetInfluenceTable(), influence)->leader = static_cast<int16_t>(ruler);
  }
  ElementResult results_[kCommandSteps];
};

TEST_F(CommandResults, TheMessageRowFollowsTheOutcome) {
  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 8));
  const int16_t success = 17;
  const int16_t failure = 300;
  std::memcpy(bytes + 192, &success, sizeof(success));
  std::memcpy(bytes + 194, &failure, sizeof(failure));
  EXPECT_EQ(GetCommandResultMessage(8, true), 17);
  EXPECT_EQ(GetCommandResultMessage(8, false), 300);
  EXPECT_EQ(GetCommandResultMessage(100, true), -1);
  EXPECT_EQ(GetCommandResultMessage(-1, false), -1);
}

TEST_F(CommandResults, ParticipantCodesNameTheElementResults) {
  results_[0].officer = 100;
  results_[1].officer = 101;
  results_[2].officer = 102;
  results_[0].influence = 10;
  results_[1].influence = 11;
  results_[2].influence = 12;
  SetRuler(10, 200);
  SetRuler(11, 201);
  SetRuler(12, 202);
  struct Case {
    int32_t code;
    int32_t officer;
  };
  for (const Case& c : {Case{0, kPlayer}, Case{1, 101}, Case{2, 102}, Case{3, 100}, Case{4, 201}, Case{5, 202},
                        Case{6, 200}, Case{8, -1}, Case{-1, -1}, Case{100, -1}}) {
    EXPECT_EQ(ResolveResultParticipant(c.code, results_), c.officer) << "code " << c.code;
  }
  EXPECT_EQ(ResolveResultParticipant(2, nullptr), -1);
  EXPECT_EQ(ResolveResultParticipant(0, nullptr), kPlayer);
  results_[1].influence = -1;
  EXPECT_EQ(ResolveResultParticipant(4, results_), -1) << "no influence, no ruler";
}

TEST_F(CommandResults, CodeSevenIsAnotherOfficerOfThePlayersInfluence) {
  EXPECT_EQ(ResolveResultParticipant(7, results_), -1) << "the player alone";
  Serve(60, kInfluence);
  Serve(61, kInfluence);
  Serve(70, kInfluence + 1);
  for (int32_t draw = 0; draw < 20; ++draw) {
    const int32_t officer = ResolveResultParticipant(7, results_);
    EXPECT_TRUE(officer == 60 || officer == 61) << officer;
  }
}

}  // namespace command_results
