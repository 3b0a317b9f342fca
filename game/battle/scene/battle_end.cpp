/*
 * Turns the end of a battle into an outcome code, posts the matching event and books what the end
 * leaves behind. A winning side and an expired clock are separate ways in, and both run
 * BookBattleEnd before anything is posted, so armies, objectives and base counts are dealt with
 * first. They share the outcome-held game-mode flag, which classification and objective settling
 * read and PostBattleResult may set once it has its code. StoreBattleEndResults takes the outcome
 * from the game-mode state, not from a code returned here.
 */
#include "game/battle/scene/battle_end.h"

#include <algorithm>

#include "game/battle/event/battle_notices.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/notice_words.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

constexpr int32_t kSceneTypeFirstOther = 12;
// PostBattleResult turns a win in this type into code 5, so it never returns 2 for it.
constexpr int32_t kSceneTypeTallyRaised = 10;

// A battle type of the attacking kind: 0, 2, 4, 6, 8, 10 and 11.
bool IsAttackBattleType(int32_t type) { return type == 11 || (type >= 0 && type <= 10 && type % 2 == 0); }
// The range stops at 9 because type 11, though an odd number, counts as attacking.
bool IsOddBattleType(int32_t type) { return type >= 1 && type <= 9 && type % 2 == 1; }
// No set-up record reads as type -1; a type of 12 or more (255 none) is
// outside the battles.
bool IsOtherBattleType(int32_t type) { return type < 0 || type >= kSceneTypeFirstOther; }

bool OutcomeHeld() { return TestGameModeFlags(0, kModeOutcomeHeld); }

// An objective's kinds and states.
constexpr int32_t kObjectiveOpen = 0;
constexpr int32_t kObjectiveDone = 1;
constexpr int32_t kObjectiveFailed = 2;
constexpr int32_t kMostObjectiveKind = 99;
constexpr int32_t kTicksPerSecond = 60;

// The state an open objective of `entry`'s kind settles to; open for the
// kinds the end does not settle.
int32_t SettleObjective(const BattleDataBlock& block, const BattleMissionEntry& entry, uint32_t now) {
  const auto doneIf = [](bool done) { return done ? kObjectiveDone : kObjectiveFailed; };
  // Widened before multiplying so a large limit cannot overflow, and signed so it compares
  // correctly with the unsigned frame counter. A limit of 300 gives 18000 ticks: at tick 18000
  // kind 11 can still be done and kind 13 fails, at 18001 the reverse.
  const int64_t due = int64_t{entry.timeLimit} * kTicksPerSecond;
  switch (entry.kind) {
    case 8:
    case 20:
      return doneIf(block.tallies.counters[0] >= entry.target);
    case 9:
      // Strict, unlike its neighbours: with a target of 5, a counter of 4 is done and 5 is failed.
      return doneIf(block.map.missionCounters[17] < entry.target);
    case 10:
      return doneIf(block.map.missionCounters[18] >= entry.target);
    case 11:
      return doneIf(due >= int64_t{now} && !OutcomeHeld());
    case 13:
      return doneIf(due < int64_t{now} && IsSceneRequestTypeOdd());
    default:
      return kObjectiveOpen;
  }
}

}  // namespace

int32_t ClassifyBattleOutcome(int32_t selector) {
  const bool held = OutcomeHeld();
  const bool record = GetBattleSetup() != nullptr;
  const int32_t type = GetBattleSetupKind();
  switch (selector) {
    case 0:
      if (!record || IsOtherBattleType(type)) return kBattleOutcomeLost;
      // The held flag works in opposite directions: here it turns a win (2) into 6, while for the
      // attacking types below it softens a loss (3) into 5.
      if (IsOddBattleType(type)) return held ? kBattleOutcomeLostHeld : kBattleOutcomeWon;
      return held ? kBattleOutcomeHeld : kBattleOutcomeLost;
    case 1:
      return IsAttackBattleType(type) ? kBattleOutcomeWon : kBattleOutcomeLost;
    case 2:
      if (!IsAttackBattleType(type)) return kBattleOutcomeLost;
      return held ? kBattleOutcomeHeld : kBattleOutcomeLost;
    case 3:
      if (IsAttackBattleType(type)) return held ? kBattleOutcomeHeld : kBattleOutcomeLost;
      if (IsOddBattleType(type)) return held ? kBattleOutcomeLostHeld : kBattleOutcomeWon;
      // Reached only by types neither attacking nor odd, such as 12; no other path gives the drawn
      // code.
      return kBattleOutcomeDrawn;
    default:
      return kBattleOutcomeLost;
  }
}

int32_t PostBattleResult(BattleEventSystem* system, bool sideOneWon) {
  const bool record = GetBattleSetup() != nullptr;
  const int32_t type = GetBattleSetupKind();
  // Selector 4 has no case of its own, so a battle without a record or of an outside type falls to
  // the default and is lost.
  int32_t selector = 4;
  if (record && !IsOtherBattleType(type)) {
    // Type 4 won by side 0 compares false with false: selector 1, code 2. Type 3 won by side 1
    // also gives selector 1, but code 3, because that selector is a win only for attacking types.
    selector = IsOddBattleType(type) == sideOneWon ? 1 : 0;
  }
  int32_t outcome = ClassifyBattleOutcome(selector);
  // The flag changes only after classification has read it; setting it earlier would alter the
  // code. A lost battle of this type leaves it untouched.
  if (type == kSceneTypeTallyRaised) {
    if (outcome == kBattleOutcomeWon || outcome == kBattleOutcomeHeld) {
      SetGameFlags(0, kModeOutcomeHeld);
      outcome = kBattleOutcomeHeld;
    }
  } else if (outcome != kBattleOutcomeHeld) {
    SetGameFlags(0, kModeOutcomeHeld);
  }
  const bool lost = outcome == kBattleOutcomeLost || outcome == kBattleOutcomeLostHeld;
  BookBattleEnd(lost);

  const BattleDataBlock* block = GetBattleDataBlock();
  const int32_t first = sideOneWon ? 1 : 0;
  const int32_t second = 1 - first;
  const int32_t firstValue = block != nullptr ? block->sides[first].commanderArmy : -1;
  const int32_t secondValue = block != nullptr ? block->sides[second].commanderArmy : -1;
  const int32_t tallyA = block != nullptr ? block->tallies.counters[0] : 0;
  const int32_t tallyB = block != nullptr ? block->tallies.counters[1] : 0;
  NoticeWords words;
  words.Raw({kNoticeCommandFlag, sideOneWon ? 1 : 0});
  words.Message(kResultTextSides, {kNoticeTagSide, firstValue}, {kNoticeTagSide, secondValue}, {}, first, second);
  // Code 5 shows the won text yet goes out under kResultEventOther, since only code 2 takes the
  // won event.
  words.Message(lost ? kResultTextLost : kResultTextWon, {kNoticeTagNumber, tallyA}, {kNoticeTagNumber, tallyB}, {},
                3, 3);
  words.Raw({kNoticeCommandEndBattle, outcome});
  words.Post(system, outcome == kBattleOutcomeWon ? kResultEventWon : kResultEventOther);
  return outcome;
}

// Only code 6 is booked as a defeat here, whereas PostBattleResult also books 3 as one; for any
// other code the open objectives are settled.
bool PostBattleTimeUp(BattleEventSystem* system) {
  const int32_t type = GetBattleSetupKind();
  // The armies stand down and the objectives settle before the event can
  // run its end command and the result screens read them.
  BookBattleEnd(BattleTimeUpOutcome(type, OutcomeHeld()) == kBattleOutcomeLostHeld);
  return PostBattleTimeUpEvent(system, type);
}

void CountBattleResultBases(const BattleDataBlock& block, BattleRequest* request) {
  if (request == nullptr) return;
  uint8_t count = 0;
  uint8_t sideZero = 0;
  for (const BattleBaseRecord& base : block.bases) {
    // Flags 0x2 count, 0x22 do not. Totals start from zero and overwrite the request, so counting
    // again does not add up.
    if (!IsBaseValid(base) || (base.baseFlags & kResultBaseFlag) == 0 || (base.baseFlags & kResultBaseExcluded) != 0) {
      continue;
    }
    ++count;
    if (base.owner == 0) ++sideZero;
  }
  request->resultBaseCount = count;
  request->resultBaseCountSide0 = sideZero;
}

void StoreBattleEndResults(BattleRequest* request) {
  if (request == nullptr) return;
  request->outcome = GetGameModeState()->outcome.load(std::memory_order_relaxed);
  // A held second player lasts one battle: the screens after it see one
  // player. A continued battle's end sequence has cleared the byte already
  // (its resume into the next battle), so that battle keeps its count.
  if (request->secondPlayerHeld != 0) {
    request->secondPlayerHeld = 0;
    request->playerCount = 1;
  }
}

int32_t BookBattleEnd(bool defeat) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return 0;
  constexpr uint32_t kArmyGone = 0x5u;
  constexpr int32_t kMostSideValue = 48;
  const BattlePlayerBlock* players = GetCurrentBattlePlayerBlock();
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    const int32_t value = block->sides[s].commanderArmy;
    // A side whose commander army lies outside 0..48 is passed over, and its armies keep their AI
    // flags.
    if (value < 0 || value > kMostSideValue) continue;
    for (int32_t a = 0; a < kBattleArmies; ++a) {
      const BattleArmyRecord& army = block->armies[a];
      if (army.side != s || (army.flagsB & kPlayersArmy) != 0 || (army.flags & kArmyGone) != 0) continue;
      // Both player records are checked whatever the player count.
      if (players != nullptr && (players->players[0].army == a || players->players[1].army == a)) continue;
      if (ArmyAiRecord* ai = GetArmyAiRecord(a)) ai->flags |= kArmyAiStoodDown;
    }
  }
  SetGameFlags(kModeBattleOver, 0);
  CountBattleResultBases(*block, GetBattleRequest());
  // The steps above apply to a defeat too; only the objectives are left as they stand.
  if (defeat) return 0;
  // Read once, so all timed objectives are judged against the same tick.
  const uint32_t now = GetModeFrameCounter();
  int32_t done = 0;
  for (BattleMissionEntry& entry : block->map.missions) {
    if (entry.kind >= 0 && entry.kind <= kMostObjectiveKind && entry.state != kObjectiveDone &&
        entry.state != kObjectiveFailed) {
      // Kinds that are not settled here are written back as open. Done and failed entries are
      // skipped, so a second booking does not judge them again.
      entry.state = SettleObjective(*block, entry, now);
    }
    // Includes objectives completed during the battle, not just those settled now.
    if (entry.state == kObjectiveDone) ++done;
  }
  return done;
}

bool IsBattleVictoryMusicBlocked() {
  const BattleSceneServices& services = GetBattleSceneServices();
  // An uninstalled hook counts as not blocking.
  if (services.battleInfoBlocksResult != nullptr && services.battleInfoBlocksResult()) return true;
  // The speech test first: the event scene's voice test is only asked
  // while the battle's own speech channel is busy.
  return IsBattleSpeechBusy() && services.eventSceneVoiceBusy != nullptr && services.eventSceneVoiceBusy();
}
