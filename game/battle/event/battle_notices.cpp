#include "game/battle/event/battle_notices.h"

#include <cstring>
#include <iterator>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_event_script.h"

bool PostBuiltEvent(BattleEventSystem* system, int32_t eventId, const int32_t* conditions, int32_t conditionWords,
                    const int32_t* commands, int32_t commandWords, int32_t commandCount) {
  if (system == nullptr || conditionWords < 0 || conditionWords > kBuiltEventMostConditionWords ||
      commandWords < 0 || commandWords > kBuiltEventMostCommandWords || (conditionWords > 0 && conditions == nullptr) ||
      (commandWords > 0 && commands == nullptr)) {
    return false;
  }
  uint8_t bytes[kBattleEventHeaderBytes + (kBuiltEventMostCommandWords + kBuiltEventMostConditionWords) * 4] = {};
  const uint32_t commandBytes = static_cast<uint32_t>(commandWords) * 4;
  const uint32_t conditionsAt = kBattleEventHeaderBytes + commandBytes;
  const uint32_t size = conditionsAt + static_cast<uint32_t>(conditionWords) * 4;
  BattleEventHeader header{};
  header.flagWord = kEventPostedBit | size;
  header.eventId = eventId;
  header.postedCapacity = static_cast<int32_t>(kEventFlagsPerSet);
  header.conditions = conditionWords > 0 ? conditionsAt : 0;
  header.listCount0 = commandCount;
  header.list0 = commandCount > 0 ? kBattleEventHeaderBytes : 0;
  std::memcpy(bytes, &header, sizeof header);
  if (commandWords > 0) std::memcpy(bytes + kBattleEventHeaderBytes, commands, commandBytes);
  if (conditionWords > 0) std::memcpy(bytes + conditionsAt, conditions, static_cast<size_t>(conditionWords) * 4);
  return PostBattleEvent(system, bytes, size);
}

bool PostNoticeEvent(BattleEventSystem* system, int32_t eventId, const int32_t* words, int32_t wordCount,
                     int32_t commandCount) {
  if (wordCount > kNoticeMostWords) return false;
  return PostBuiltEvent(system, eventId, nullptr, 0, words, wordCount, commandCount);
}

void PlayerDefeatedOperands(int32_t player, int32_t battleType, bool withdraws, int32_t* g, int32_t* m) {
  const bool withdrawal =
      withdraws && battleType >= 0 && (battleType == 11 || (battleType <= 10 && battleType % 2 == 0));
  *g = withdrawal ? 0 : 1;
  *m = withdrawal ? 5 : player;
}

bool PostKillMilestoneEvent(BattleEventSystem* system, int32_t player, int32_t officer, int32_t cellX, int32_t cellZ,
                            int32_t kills) {
  if (player != 0 && player != 1) return false;
  if (player == 1 && TestGameModeFlags(kModeSecondPlayerQuiet, 0)) return false;
  const int32_t words[] = {kNoticeCommandCell,
                           cellX,
                           cellZ,
                           kNoticeCommandMessage,
                           kKillMilestoneText,
                           kNoticeTagOfficer,
                           kNoticeTagNumber,
                           kNoticeTagNone,
                           officer,
                           kills,
                           0,
                           0,
                           3,
                           3};
  return PostNoticeEvent(system, kKillMilestoneEventId, words, static_cast<int32_t>(std::size(words)), 2);
}

int32_t BattleTimeUpOutcome(int32_t battleType, bool withdraws) {
  if (battleType >= 1 && battleType <= 9 && battleType % 2 == 1) return withdraws ? 6 : 2;
  if (battleType >= 12) return 4;
  return withdraws ? 5 : 4;
}

bool PostBattleTimeUpEvent(BattleEventSystem* system, int32_t battleType) {
  const int32_t t = BattleTimeUpOutcome(battleType, TestGameModeFlags(0, kModeDefeatWithdraws));
  const int32_t words[] = {kNoticeCommandEndBattle, t};
  const bool posted = PostNoticeEvent(system, kBattleTimeUpEventId, words, static_cast<int32_t>(std::size(words)), 1);
  if (posted && system->script != nullptr) system->script->flagWord &= ~kEventPostedHeld;
  return posted;
}

bool PostPlayerDefeatedEvent(BattleEventSystem* system, int32_t player, int32_t battleType) {
  if (player != 0 && player != 1) return false;
  int32_t g = 0;
  int32_t m = 0;
  PlayerDefeatedOperands(player, battleType, TestGameModeFlags(0, kModeDefeatWithdraws), &g, &m);
  const int32_t words[] = {kNoticeCommandFlag, g, kNoticeCommandEndBattle, m};
  const bool posted =
      PostNoticeEvent(system, kPlayerDefeatedEventId, words, static_cast<int32_t>(std::size(words)), 2);
  if (posted && system->script != nullptr) system->script->flagWord &= ~kEventPostedHeld;
  return posted;
}

namespace {
constexpr int32_t kGridCells = 128;
int32_t SideColour(int32_t side) { return side == 0 || side == 1 ? side : kNoticeNeutralColour; }
}  // namespace

bool PostSideMessage(BattleEventSystem* system, const SideMessage& message) {
  int32_t words[14] = {};
  int32_t count = 0;
  int32_t commands = 0;
  if (message.cellX >= 0 && message.cellX < kGridCells && message.cellZ >= 0 && message.cellZ < kGridCells) {
    words[count++] = kNoticeCommandCell;
    words[count++] = message.cellX;
    words[count++] = message.cellZ;
    ++commands;
  }
  const int32_t record[] = {kNoticeCommandMessage,
                            message.text,
                            message.kinds[0],
                            message.kinds[1],
                            message.kinds[2],
                            message.values[0],
                            message.values[1],
                            message.values[2],
                            SideColour(message.side1),
                            SideColour(message.side2),
                            kNoticeNeutralColour};
  for (const int32_t word : record) words[count++] = word;
  ++commands;
  return PostNoticeEvent(system, message.eventId, words, count, commands);
}

bool PostArmyWithdrawMessage(BattleEventSystem* system, int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  if (record == nullptr) return false;
  SideMessage message;
  message.side1 = 0;
  message.side2 = kNoticeNeutralColour;
  message.eventId = kArmyWithdrawEventId;
  message.text = (record->flags & 0x7u) != 0 ? kArmyWithdrawnOutText : kArmyWithdrawText;
  message.kinds[0] = kNoticeTagOfficer;
  message.values[0] = record->officer;
  return PostSideMessage(system, message);
}
