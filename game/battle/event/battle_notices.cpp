/*
 * Turns what happens in a battle into events for the battle event system, each a header followed
 * by 32-bit command words. The posting functions look up the group, army, side or base concerned,
 * choose texts, names and colours, and write the words through PostNoticeEvent, PostSideMessage or
 * a NoticeMessage. A group's defeat is first sorted by who can be named as the defeater, and a
 * great kill first needs an ally to speak. Names, colours and cells are read at posting time, so
 * an event carries them as they stood then.
 */
#include "game/battle/event/battle_notices.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "engine/core/shared_random.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/script/battle_event_script.h"
#include "game/data/state/character_record.h"

// Lays the record out as header, commands, conditions, with byte offsets from the record's start.
// With 2 command words and 6 condition words, the conditions start 8 bytes after the header and
// the size is the header plus 32. commandCount counts commands, not words, and must match what
// `commands` holds, because only the word counts are checked here.
bool PostBuiltEvent(BattleEventSystem* system, int32_t eventId, const int32_t* conditions, int32_t conditionWords,
                    const int32_t* commands, int32_t commandWords, int32_t commandCount) {
  // These tests come before any size is computed: they keep both copies inside the fixed buffer
  // and negative counts out of the unsigned arithmetic.
  if (system == nullptr || conditionWords < 0 || conditionWords > kBuiltEventMostConditionWords ||
      commandWords < 0 || commandWords > kBuiltEventMostCommandWords || (conditionWords > 0 && conditions == nullptr) ||
      (commandWords > 0 && commands == nullptr)) {
    return false;
  }
  uint8_t bytes[kBattleEventHeaderBytes + (kBuiltEventMostCommandWords + kBuiltEventMostConditionWords) * 4] = {};
  const uint32_t commandBytes = static_cast<uint32_t>(commandWords) * 4;
  const uint32_t conditionsAt = kBattleEventHeaderBytes + commandBytes;
  const uint32_t size = conditionsAt + static_cast<uint32_t>(conditionWords) * 4;
  BattleEvent header{};
  // The record's total byte size shares this word with the posted bit.
  header.flagWord = kEventPostedBit | size;
  header.eventId = eventId;
  header.postedCapacity = static_cast<int32_t>(kEventFlagsPerSet);
  // An absent list leaves its offset at 0, which can't be mistaken for a real one because the
  // lists start after the header.
  header.conditions = conditionWords > 0 ? conditionsAt : 0;
  header.listCount0 = commandCount;
  header.list0 = commandCount > 0 ? kBattleEventHeaderBytes : 0;
  std::memcpy(bytes, &header, sizeof header);
  if (commandWords > 0) std::memcpy(bytes + kBattleEventHeaderBytes, commands, commandBytes);
  if (conditionWords > 0) std::memcpy(bytes + conditionsAt, conditions, static_cast<size_t>(conditionWords) * 4);
  return PostBattleEvent(system, bytes, size);
}

// Posts without conditions. Only the notice's own upper limit is tested here; a negative count, or
// words without a pointer, is refused by PostBuiltEvent.
bool PostNoticeEvent(BattleEventSystem* system, int32_t eventId, const int32_t* words, int32_t wordCount,
                     int32_t commandCount) {
  if (wordCount > kNoticeMostWords) return false;
  return PostBuiltEvent(system, eventId, nullptr, 0, words, wordCount, commandCount);
}

namespace {
// The battles of type 0, 2, 4, 6, 8, 10 and 11: a player's defeat in them
// may read as a withdrawal and a mission's end ends them.
bool EndsByMission(int32_t battleType) {
  // The lower bound is needed because -2 % 2 is 0 as well, so parity alone would let negative even
  // types through.
  return battleType >= 0 && (battleType == 11 || (battleType <= 10 && battleType % 2 == 0));
}
}  // namespace

// Needs both the flag and a fitting battle type for a withdrawal. With `withdraws` set, player 1
// gives 0 and 5 in type 4, but 1 and 1 in type 3.
void PlayerDefeatedOperands(int32_t player, int32_t battleType, bool withdraws, int32_t* g, int32_t* m) {
  const bool withdrawal = withdraws && EndsByMission(battleType);
  *g = withdrawal ? 0 : 1;
  *m = withdrawal ? 5 : player;
}

bool PostKillMilestoneEvent(BattleEventSystem* system, int32_t player, int32_t officer, int32_t cellX, int32_t cellZ,
                            int32_t kills) {
  if (player != 0 && player != 1) return false;
  // The quiet flag drops the second player's milestones only; player 0's are posted regardless.
  if (player == 1 && TestGameModeFlags(kModeSecondPlayerQuiet, 0)) return false;
  // Two commands in 14 words, three for the cell and eleven for the message. The officer and the
  // kill count sit in the first two value words to match the first two tags; the third tag is
  // none, so its value is 0.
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

// Odd types from 1 to 9 give 6 or 2, and types from 12 up give 4 whatever `withdraws` says. All
// the rest, 11 and negative types among them, give 5 or 4. So with `withdraws` set, type 3 gives
// 6, type 10 gives 5 and type 12 gives 4.
int32_t BattleTimeUpOutcome(int32_t battleType, bool withdraws) {
  if (battleType >= 1 && battleType <= 9 && battleType % 2 == 1) return withdraws ? 6 : 2;
  if (battleType >= 12) return 4;
  return withdraws ? 5 : 4;
}

// The outcome is fixed when the event is posted, so a later change of the withdraw flag doesn't
// alter an event already waiting.
bool PostBattleTimeUpEvent(BattleEventSystem* system, int32_t battleType) {
  const int32_t t = BattleTimeUpOutcome(battleType, TestGameModeFlags(0, kModeDefeatWithdraws));
  const int32_t words[] = {kNoticeCommandEndBattle, t};
  const bool posted = PostNoticeEvent(system, kBattleTimeUpEventId, words, static_cast<int32_t>(std::size(words)), 1);
  // Cleared only after a successful post, so a refused event leaves the script's flags as they
  // were. A null system can't get this far, because PostBuiltEvent refuses it and `posted` is then
  // false.
  if (posted && system->script != nullptr) system->script->flagWord &= ~kEventPostedHeld;
  return posted;
}

// Which player lost reaches the event only as the end command's operand. In a withdrawal that
// operand is 5 and the player's number is dropped.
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
// Cells along each axis of the grid, so a cell's coordinates run from 0 to 127.
constexpr int32_t kGridCells = 128;
// Sides 0 and 1 serve as their own colour numbers; any other value becomes neutral, so callers can
// pass a side they haven't checked.
int32_t SideColour(int32_t side) { return side == 0 || side == 1 ? side : kNoticeNeutralColour; }
}  // namespace

// Sends one command of 11 words, or two in 14 when the cell lies on the grid, which fills the
// array exactly. A cell outside the grid drops the cell command but not the message. Sides are
// turned into colours here, so callers fill in side numbers.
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
  // The flag is read at this moment, so whether the caller takes the army out of play before or
  // after posting decides the text.
  message.text = (record->flags & kArmyOutOfPlay) != 0 ? kArmyWithdrawnOutText : kArmyWithdrawText;
  message.kinds[0] = kNoticeTagOfficer;
  message.values[0] = record->officer;
  return PostSideMessage(system, message);
}

// The plain form is one message with the side and the report kind. The detailed form opens with a
// head message using the same two tags and adds a second whose text depends on the kind and the
// variant. In both, the value behind the side tag is the side's commander army, not the side's
// number.
bool PostOfficerReport(BattleEventSystem* system, bool secondVariant, int32_t side, int32_t reportKind,
                       bool detailed) {
  const BattleSideRecord* record = side == 0 || side == 1 ? GetSideRecord(side) : nullptr;
  if (record == nullptr) return false;
  const int32_t leader = record->commanderArmy;
  if (!detailed) {
    SideMessage message;
    message.side1 = side;
    message.side2 = side;
    message.text = kOfficerReportText;
    message.eventId = kOfficerReportEventId;
    message.kinds[0] = kNoticeTagSide;
    message.values[0] = leader;
    message.kinds[1] = kNoticeTagReportKind;
    message.values[1] = reportKind;
    return PostSideMessage(system, message);
  }
  // Only the detailed form limits the kind, because it turns it into a text number; the plain form
  // passes it on as a value.
  const int32_t k = reportKind - kOfficerReportFirstKind;
  if (k < 0 || k >= kOfficerReportKinds) return false;
  // Texts lie in pairs, one pair for each kind. The third kind (k = 2) uses the first text plus 4,
  // or plus 5 for the second variant.
  const int32_t text = kOfficerReportFirstKindText + 2 * k + (secondVariant ? 1 : 0);
  const int32_t colour = SideColour(side);
  const int32_t words[] = {kNoticeCommandMessage, kOfficerReportHeadText, kNoticeTagSide, kNoticeTagReportKind,
                           kNoticeTagNone,        leader,                 reportKind,     0,
                           colour,                colour,                 kNoticeNeutralColour,
                           kNoticeCommandMessage, text,                   kNoticeTagSide, kNoticeTagNone,
                           kNoticeTagNone,        leader,                 0,              0,
                           colour,                colour,                 kNoticeNeutralColour};
  return PostNoticeEvent(system, kOfficerReportEventId, words, static_cast<int32_t>(std::size(words)), 2);
}

// ------------------------------------------------ defeats, kills and bases

namespace {

// Rows 0 to 2359 can be looked up; MasterRow gives null for the others.
constexpr int32_t kOfficerRows = 2360;
constexpr int32_t kNoticeOfficerIds = 2270;
// The highest officer number that RowHasOfficer accepts as an officer worth naming.
constexpr int32_t kLastRealOfficer = 2102;
constexpr int32_t kLowOfficerIndex = 100;
constexpr int32_t kLowOfficerBonus = 5;
// An army whose officer is of a higher class is passed over as the speaking ally.
constexpr int32_t kMostAllyClass = 5;
// A player's officer above this class gets no line from PostGreatKillEventA, unless it is of the
// praising class, which is tested first.
constexpr int32_t kMostBoastingClass = 6;
// The words of the condition that holds a posted event until the script
// lets it start: an all-of record over the one record of kind 80.
constexpr int32_t kAllOfCondition = 99998;
constexpr int32_t kScriptFreeCondition = 80;

// The row helpers below rest on this null: a missing row becomes -1 or false there. That lets
// callers hand the -1 of a failed ArmyRow straight on without testing it.
const CharacterRecord* MasterRow(int32_t row) {
  return row >= 0 && row < kOfficerRows ? GetCharacterRecord(GetCharacterTable(), row) : nullptr;
}
// The officer id a message tag names; -1 none.
int32_t RowOfficerId(int32_t row) {
  const CharacterRecord* record = MasterRow(row);
  return record != nullptr && record->person >= 0 && record->person < kNoticeOfficerIds ? record->person : -1;
}
// Tests the record's `officer`, while RowOfficerId returns its `person`. The two are ranged
// separately, so a row that passes here can still have -1 as its name.
bool RowHasOfficer(int32_t row) {
  const CharacterRecord* record = MasterRow(row);
  return record != nullptr && record->officer >= 0 && record->officer <= kLastRealOfficer;
}
int32_t RowClass(int32_t row) {
  const CharacterRecord* record = MasterRow(row);
  return record != nullptr ? record->byte32 : -1;
}
int32_t ArmyRow(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr ? record->masterRow : -1;
}
int32_t ArmySide(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  return record != nullptr ? record->side : kBattleNoSide;
}

// A notice's commands with its message record.
class NoticeMessage : public NoticeCommands {
 public:
  // Writes the same eleven-word record as PostSideMessage, with the third tag, value and colour
  // fixed at none, 0 and neutral. Each name's tag, value and colour must be given in the same
  // position, 1 or 2. The sides must already be colours, since nothing is converted here.
  void Message(int32_t text, int32_t k1, int32_t k2, int32_t w1, int32_t w2, int32_t c1, int32_t c2) {
    Add({kNoticeCommandMessage, text, k1, k2, kNoticeTagNone, w1, w2, 0, c1, c2, kNoticeNeutralColour});
  }
};

// A beaten group with its army.
struct BeatenGroup {
  // Borrowed pointers to the battle's own records, both set once FindBeatenGroup returns true.
  const BattleGroupRecord* group = nullptr;
  const BattleArmyRecord* army = nullptr;
  int32_t cell[2] = {0, 0};
};
// True means that both the group and its army exist, which callers rely on when they follow the
// pointers untested. On false the cell is left unwritten.
bool FindBeatenGroup(int32_t index, BeatenGroup* out) {
  out->group = GetGroupRecord(index);
  out->army = out->group != nullptr ? GetArmyRecord(out->group->army) : nullptr;
  if (out->army == nullptr) return false;
  WorldToGridCellPair(out->cell, out->group->position);
  return true;
}

// The beaten army's retreat mode; one outside 0..3 reads as 0 (the army
// stays) for the voice, the texts, the names' order and the taunt alike.
int32_t RetreatModeOf(const BattleArmyRecord& army) {
  return army.retreatMode >= 0 && army.retreatMode <= 3 ? army.retreatMode : 0;
}

// The beaten officer's situation voice, when its row may speak and the
// voice player is free.
void AddSituationVoice(NoticeMessage* commands, const BeatenGroup& a) {
  const int32_t voice = DefeatNoticeLinesOf(a.army->retreatMode).voice;
  // A mode whose voice is negative has no line. Failing one of these tests leaves out the voice
  // alone; the cell and the message still follow.
  if (voice < 0 || !GetBattleEventServices().speakingRow(a.group->masterRow) || IsBattleVoicePlaying()) return;
  commands->Add({kNoticeCommandSituationVoice, voice, SideColour(a.army->side), a.group->masterRow});
}

// The beaten-by message: a's officer and the defeater's in that order
// while a's army stays, exchanged (with their colours) otherwise.
void AddBeatenByMessage(NoticeMessage* commands, const BeatenGroup& a, int32_t defeaterOfficer,
                        int32_t defeaterSide) {
  const int32_t mode = RetreatModeOf(*a.army);
  const int32_t text = DefeatNoticeLinesOf(mode).beatenByText;
  const int32_t beaten = RowOfficerId(a.group->masterRow);
  const int32_t beatenColour = SideColour(a.army->side);
  const int32_t defeaterColour = SideColour(defeaterSide);
  // If officer 40 is beaten by officer 7, mode 0 names 40 then 7 and the other modes name 7 then
  // 40. The text comes from the same mode, so its wording and this order must be changed together.
  if (mode == 0) {
    commands->Message(text, kNoticeTagOfficer, kNoticeTagOfficer, beaten, defeaterOfficer, beatenColour,
                      defeaterColour);
  } else {
    commands->Message(text, kNoticeTagOfficer, kNoticeTagOfficer, defeaterOfficer, beaten, defeaterColour,
                      beatenColour);
  }
}

// The player (0 or 1) whose army's officer row is `row`; -1 none.
int32_t PlayerOfRow(int32_t row) {
  for (int32_t p = 0; p < 2; ++p) {
    // The test for a negative row matters: a player without an army has row -1 from ArmyRow, and a
    // missing row would otherwise match it.
    if (row >= 0 && ArmyRow(GetBattleEventServices().playerArmy(p)) == row) return p;
  }
  return -1;
}

bool BaseCell(const BattleBaseRecord& base, int32_t cell[2]) {
  WorldToGridCellPair(cell, base.position);
  return true;
}

// The two commands around an ally's line: the ally's army pinged before
// and after it.
void AddAllyLine(NoticeMessage* commands, int32_t ally, std::initializer_list<int32_t> line) {
  commands->Add({kNoticeCommandPingArmy, ally, 0});
  commands->Add(line);
  commands->Add({kNoticeCommandPingArmy, ally, 0});
}

}  // namespace

// Callers may pass the army's raw mode, because one outside 0 to 3 gets the first row, the same
// fallback as in RetreatModeOf. The two must agree, or the text and the order of the names would
// come from different modes.
DefeatNoticeLines DefeatNoticeLinesOf(int32_t retreatMode) {
  static constexpr DefeatNoticeLines kLines[] = {{10, 11, 8}, {6, 12, 9}, {-1, 10, 7}, {7, 12, 9}};
  return retreatMode >= 0 && retreatMode < 4 ? kLines[retreatMode] : kLines[0];
}

bool IsBattleVoicePlaying() { return GetBattleEventServices().battleVoicePlaying(); }

// `record` must have room for four words, and its contents count only when the result is true.
bool FillPlayerVoiceRecord(int32_t player, int32_t voice, int32_t record[4]) {
  if (player != 0 && player != 1) return false;
  return GetBattleEventServices().fillPlayerVoiceRecord(player, voice, record);
}

// Looks for the defeater's name from the nearest source outwards: the group's own officer, then
// the officer leading its army, then nobody. A group of plain troops under a named officer
// therefore credits that officer. A missing defeater is treated like a nameless one, so the defeat
// is still reported.
bool PostGroupDefeatNotice(BattleEventSystem* system, int32_t a, int32_t b) {
  const BattleGroupRecord* defeater = GetGroupRecord(b);
  if (defeater == nullptr) return PostRoutedGroupEvent(system, a);
  if (RowHasOfficer(defeater->masterRow)) return PostOfficerBeatenEvent(system, a, b);
  if (RowHasOfficer(ArmyRow(defeater->army))) return PostArmyBeatenEvent(system, a, b);
  return PostRoutedGroupEvent(system, a);
}

// Names only the beaten officer; the second tag is none and its colour neutral. The voice comes
// first when there is one, then the cell, then the message.
bool PostRoutedGroupEvent(BattleEventSystem* system, int32_t a) {
  BeatenGroup beaten;
  if (!FindBeatenGroup(a, &beaten)) return false;
  NoticeMessage commands;
  AddSituationVoice(&commands, beaten);
  commands.Add({kNoticeCommandCell, beaten.cell[0], beaten.cell[1]});
  commands.Message(DefeatNoticeLinesOf(beaten.army->retreatMode).routedText, kNoticeTagOfficer, kNoticeTagNone,
                   RowOfficerId(beaten.group->masterRow), 0, SideColour(beaten.army->side), kNoticeNeutralColour);
  return commands.Post(system, kGroupNoticeEventId);
}

// Takes the defeater's name from its army's row, not from the group's own, which is what sets it
// apart from PostOfficerBeatenEvent. Both groups must exist: the beaten one supplies the mode,
// cell and side, the other the name.
bool PostArmyBeatenEvent(BattleEventSystem* system, int32_t a, int32_t b) {
  BeatenGroup beaten;
  const BattleGroupRecord* defeater = GetGroupRecord(b);
  if (!FindBeatenGroup(a, &beaten) || defeater == nullptr) return false;
  NoticeMessage commands;
  AddSituationVoice(&commands, beaten);
  commands.Add({kNoticeCommandCell, beaten.cell[0], beaten.cell[1]});
  AddBeatenByMessage(&commands, beaten, RowOfficerId(ArmyRow(defeater->army)), ArmySide(defeater->army));
  return commands.Post(system, kGroupNoticeEventId);
}

bool PostOfficerBeatenEvent(BattleEventSystem* system, int32_t a, int32_t b) {
  BeatenGroup beaten;
  const BattleGroupRecord* defeater = GetGroupRecord(b);
  if (!FindBeatenGroup(a, &beaten) || defeater == nullptr) return false;
  NoticeMessage commands;
  // AddSituationVoice makes this test for itself; made here too, it also keeps the taunt from
  // being added while a voice is playing.
  if (!IsBattleVoicePlaying()) {
    AddSituationVoice(&commands, beaten);
    const int32_t player = PlayerOfRow(defeater->masterRow);
    const BattleEventServices& services = GetBattleEventServices();
    // A taunt needs three things: the defeater's row is that of a player's army, the beaten army
    // isn't staying (mode 1, 2 or 3), and the row's second bit is clear.
    if (player >= 0 && RetreatModeOf(*beaten.army) != 0 && !services.secondRowBit(defeater->masterRow)) {
      const int32_t voice = services.playerTauntVoice(player, defeater->masterRow);
      int32_t record[4] = {};
      // The taunt follows the situation voice. If there is no taunt voice or the record can't be
      // filled, only the taunt is lost.
      if (voice >= 0 && FillPlayerVoiceRecord(player, voice, record)) commands.Add(record, 4);
    }
  }
  commands.Add({kNoticeCommandCell, beaten.cell[0], beaten.cell[1]});
  AddBeatenByMessage(&commands, beaten, RowOfficerId(defeater->masterRow), ArmySide(defeater->army));
  return commands.Post(system, kGroupNoticeEventId);
}

// Unlike the other group defeats, this adds no voice and names no defeater, so the second side is
// left as none and its colour turns out neutral.
bool PostReinforcementDefeatNotice(BattleEventSystem* system, int32_t a) {
  BeatenGroup beaten;
  if (!FindBeatenGroup(a, &beaten)) return false;
  SideMessage message;
  message.side1 = beaten.army->side;
  message.side2 = kBattleNoSide;
  message.text = kReinforcementDefeatText;
  message.eventId = kGroupNoticeEventId;
  message.kinds[0] = kNoticeTagOfficer;
  message.values[0] = RowOfficerId(beaten.group->masterRow);
  message.cellX = beaten.cell[0];
  message.cellZ = beaten.cell[1];
  return PostSideMessage(system, message);
}

bool PostBaseTakenNotice(BattleEventSystem* system, int32_t base, int32_t value) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr) return false;
  SideMessage message;
  message.side1 = record->owner;
  // Owner 0 gives colours 0 and 1, owner 1 gives 1 and 0, and any other owner gives neutral for
  // both. The owner is read now, so posting before or after it changes swaps the colours.
  message.side2 = record->owner == 0 || record->owner == 1 ? 1 - record->owner : kBattleNoSide;
  message.text = kBaseTakenText;
  message.eventId = kGroupNoticeEventId;
  message.kinds[0] = kNoticeTagBase;
  message.values[0] = base;
  message.kinds[1] = kNoticeTagValue;
  message.values[1] = value;
  int32_t cell[2] = {};
  BaseCell(*record, cell);
  message.cellX = cell[0];
  message.cellZ = cell[1];
  return PostSideMessage(system, message);
}

// All three records must exist before anything is built. The officer of `c` is named first and
// that of `b` second, each in its own side's colour. An army whose row names nobody is still
// reported, with -1 as the value.
bool PostBaseAttackNotice(BattleEventSystem* system, int32_t base, int32_t b, int32_t c) {
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (record == nullptr || GetArmyRecord(b) == nullptr || GetArmyRecord(c) == nullptr) return false;
  SideMessage message;
  message.side1 = ArmySide(c);
  message.side2 = ArmySide(b);
  message.text = kBaseAttackText;
  message.eventId = kGroupNoticeEventId;
  message.kinds[0] = kNoticeTagOfficer;
  message.values[0] = RowOfficerId(ArmyRow(c));
  message.kinds[1] = kNoticeTagOfficer;
  message.values[1] = RowOfficerId(ArmyRow(b));
  int32_t cell[2] = {};
  BaseCell(*record, cell);
  message.cellX = cell[0];
  message.cellZ = cell[1];
  return PostSideMessage(system, message);
}

// Goes once through side 1's regular armies and keeps the best score. Armies out of play, without
// a named officer or of too high a class are skipped, and kBattleNoArmy comes back when none is
// left. `percentRoll` only selects which random call settles a tie.
int32_t ChooseAlliedVoiceArmy(int32_t excluded, bool percentRoll) {
  const BattleSideRecord* side = GetSideRecord(1);
  if (side == nullptr) return kBattleNoArmy;
  int32_t best = kBattleNoArmy;
  int32_t bestScore = -1;
  for (int32_t i = 0; i < side->regularArmies.Size(); ++i) {
    const int32_t army = side->regularArmies.entries[i];
    const BattleArmyRecord* record = GetArmyRecord(army);
    if (army == excluded || record == nullptr || record->side < 0 || record->side >= 2 ||
        (record->flags & kArmyOutOfPlay) != 0 || !RowHasOfficer(record->masterRow)) {
      continue;
    }
    const int32_t c = RowClass(record->masterRow);
    if (c < 0 || c > kMostAllyClass) continue;
    // Low officer numbers outrank class: class 2 with number 50 scores 7 and beats class 5 with
    // number 500, which scores 5. RowHasOfficer has already shown that the row exists, so the
    // pointer isn't null here.
    const int32_t score = c + (MasterRow(record->masterRow)->officer < kLowOfficerIndex ? kLowOfficerBonus : 0);
    if (score > bestScore) {
      best = army;
      // Each later army with an equal score takes over half of the time. Of three tied armies the
      // last wins in half the cases and the first two in a quarter each. No random number is drawn
      // without a tie, so the armies present affect how far the random sequence moves.
      bestScore = score;
    } else if (score == bestScore && (percentRoll ? RandomPercent(50) : NextRandom() % 100 < 50)) {
      best = army;
    }
  }
  return best;
}

namespace {

// The ally's spoken `line` after an officer's great kill, then the kill's
// message naming the officer of `row` and the ally's (the second name in
// colour `allyColour`). False, nothing posted, without an ally.
bool PostAllyKillLine(BattleEventSystem* system, int32_t row, int32_t ally, std::initializer_list<int32_t> line,
                      int32_t allyColour) {
  // Callers build `line` before they know whether an ally was found; stopping here keeps such
  // words from being posted.
  if (ally == kBattleNoArmy) return false;
  NoticeMessage commands;
  AddAllyLine(&commands, ally, line);
  commands.Message(kGreatKillText, kNoticeTagOfficer, kNoticeTagOfficer, RowOfficerId(row), RowOfficerId(ArmyRow(ally)),
                   0, allyColour);
  return commands.Post(system, kKillMilestoneEventId);
}

}  // namespace

bool PostGreatKillEventA(BattleEventSystem* system, int32_t player) {
  if (player != 0 && player != 1) return false;
  const int32_t army = GetBattleEventServices().playerArmy(player);
  const int32_t row = ArmyRow(army);
  const int32_t officerClass = RowClass(row);
  // Tested before the class limit, so an officer of the praising class gets the praise however its
  // number compares with that limit.
  if (officerClass == kPraisingOfficerClass) return PostAllyPraiseEvent(system, army);
  if (officerClass > kMostBoastingClass) return false;
  const int32_t ally = ChooseAlliedVoiceArmy(kBattleNoArmy, false);
  const int32_t allyRow = ArmyRow(ally);
  return PostAllyKillLine(system, row, ally, {kNoticeCommandThirdGroupLine, 6, 1, allyRow, row}, 1);
}

// Makes no test of the player's class. The spoken line carries the ally's row in both of its row
// words, so the killer is named only in the message that follows.
bool PostGreatKillEventB(BattleEventSystem* system, int32_t player) {
  if (player != 0 && player != 1) return false;
  const int32_t row = ArmyRow(GetBattleEventServices().playerArmy(player));
  const int32_t ally = ChooseAlliedVoiceArmy(kBattleNoArmy, false);
  const int32_t allyRow = ArmyRow(ally);
  return PostAllyKillLine(system, row, ally, {kNoticeCommandGroupLine, 18, allyRow, allyRow, 1}, 1);
}

// The praised army is excluded from the choice, so it can't end up praising itself.
bool PostAllyPraiseEvent(BattleEventSystem* system, int32_t army) {
  const int32_t row = ArmyRow(army);
  const int32_t ally = ChooseAlliedVoiceArmy(army, true);
  const int32_t allyRow = ArmyRow(ally);
  return PostAllyKillLine(system, row, ally, {kNoticeCommandGroupLine, 13, allyRow, row, 0}, 0);
}

bool PostMissionEndEvent(BattleEventSystem* system, int32_t battleType) {
  // Refused calls leave before a mode flag is touched.
  if (system == nullptr || !EndsByMission(battleType)) return false;
  int32_t outcome = 2;
  // Type 10 sets its flag through the services and ends with outcome 5; the other accepted types
  // set theirs directly and end with 2.
  if (battleType == 10) {
    GetBattleEventServices().setGameFlagsB(kModeMissionEnded);
    outcome = 5;
  } else {
    SetGameFlags(0, kModeMissionEnded);
  }
  // The side tags name each side by its commander word, as the battle's
  // result messages do.
  const BattleSideRecord* side0 = GetSideRecord(0);
  const BattleSideRecord* side1 = GetSideRecord(1);
  const int32_t result0 = side0 != nullptr ? side0->commanderArmy : -1;
  const int32_t result1 = side1 != nullptr ? side1->commanderArmy : -1;
  const int32_t first[] = {kNoticeCommandFlag, 0};
  // This first event has no conditions, and if it is refused the results are not tried. The
  // mission-ended flag is set by then, so a false result doesn't mean that nothing has changed.
  if (!PostNoticeEvent(system, kMissionEndEventId, first, static_cast<int32_t>(std::size(first)), 1)) return false;
  // The sides' results wait until the script lets an event start.
  const int32_t conditions[] = {kAllOfCondition, 0, 1, 2, kScriptFreeCondition, 0};
  // Two messages of 11 words and an end command of 2 make 24 words and the count of 3 passed
  // below. The end command stands last, behind both results, and it shares their condition, so the
  // battle isn't ended ahead of them.
  const int32_t commands[] = {kNoticeCommandMessage,
                              kMissionEndResultText,
                              kNoticeTagSide,
                              kNoticeTagSide,
                              kNoticeTagNone,
                              result0,
                              result1,
                              0,
                              0,
                              1,
                              kNoticeNeutralColour,
                              kNoticeCommandMessage,
                              kMissionEndWinnerText,
                              kNoticeTagSide,
                              kNoticeTagNone,
                              kNoticeTagNone,
                              result0,
                              0,
                              0,
                              0,
                              kNoticeNeutralColour,
                              kNoticeNeutralColour,
                              kNoticeCommandEndBattle,
                              outcome};
  return PostBuiltEvent(system, kMissionEndMessageEventId, conditions, static_cast<int32_t>(std::size(conditions)),
                        commands, static_cast<int32_t>(std::size(commands)), 3);
}
