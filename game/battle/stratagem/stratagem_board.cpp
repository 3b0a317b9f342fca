/*
 * Owns the single stratagem board and answers questions about its records and the stratagem
 * table's rows. A cast enters through AllocStratagemRecord (item slot) or CreateStratagemInstance
 * (stratagem id); both ask TakeStratagemRecord for a record and fill it in StartStratagemRecord,
 * leaving it in state kStratagemNew. The row readers accept a null row and give a fixed default,
 * so callers can chain them onto GetStratagemRow. The last part turns an army's running timers
 * into one strength bonus and prepares AI requests.
 */
#include "game/battle/stratagem/stratagem_board.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// Null before AllocStratagemBoard and after ReleaseStratagemBoard; GetStratagemBoard hands it out
// in either case.
StratagemBoard* g_board = nullptr;

// The row's 16-bit words after the effects, by the row's byte offset.
int32_t Value18(const StratagemEffectRecord* row, int32_t offset, int32_t none) {
  if (row == nullptr) return none;
  // Byte offsets become word indices: 30 gives 0, 32 gives 1, 64 gives 17. An offset must be even
  // and at least 30. The default is for a null row only; a stored word is returned as it stands.
  return row->values18[(offset - 30) / 2];
}

// Army timer i's stratagem; the inverse of StratagemTimerIndex.
constexpr int32_t kTimerStratagems[25] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 25,
                                          41, 42, 43, 44, 45, 48, 50, 52, 61, 73, 74, 75};
constexpr int32_t kLastSetupArmy = 41;

}  // namespace

// ------------------------------------------------------------ stratagem rows

const StratagemEffectRecord* GetStratagemRow(int32_t stratagem) {
  return GetStratagemEffectRecord(GetStratagemEffectTable(), stratagem);
}

StratagemEffect StratagemRowEffect(const StratagemEffectRecord* row, int32_t entry) {
  // A null row or an entry out of range reads as kind 0 with zero parameters, so loops over
  // effects need no null test of their own.
  if (row == nullptr || entry < 0 || entry >= kStratagemRowEffects) return {0, {0, 0, 0}};
  return {row->groups[entry][0], {row->groups[entry][1], row->groups[entry][2], row->groups[entry][3]}};
}

int32_t StratagemDuration(const StratagemEffectRecord* row) { return row != nullptr ? row->pair[1] : 0; }
int32_t StratagemReuseDelay(const StratagemEffectRecord* row) { return Value18(row, 32, -1); }
int32_t StratagemActivationMode(const StratagemEffectRecord* row) { return Value18(row, 36, kActivateAtOnce); }
int32_t StratagemGatheringCount(const StratagemEffectRecord* row) { return Value18(row, 38, 0); }
int32_t StratagemTimeLimit(const StratagemEffectRecord* row) { return Value18(row, 40, 0); }
int32_t StratagemBaseCount(const StratagemEffectRecord* row) {
  const int32_t count = Value18(row, 42, 0);
  // A count above kBattleBases reads as 0 instead of being cut down to the limit; one equal to it
  // passes.
  return count > kBattleBases ? 0 : count;
}
int32_t StratagemCampSelection(const StratagemEffectRecord* row) { return Value18(row, 44, 0); }
int32_t StratagemFireMode(const StratagemEffectRecord* row) { return Value18(row, 46, -1); }
int32_t StratagemTargetSelection(const StratagemEffectRecord* row) { return Value18(row, 50, -1); }
int32_t StratagemLimitWord(const StratagemEffectRecord* row) { return Value18(row, 48, 0); }
int32_t StratagemRadius(const StratagemEffectRecord* row) { return Value18(row, 52, 0); }
int32_t StratagemSceneId(const StratagemEffectRecord* row) { return Value18(row, 56, -1); }
int32_t StratagemNoticeMode(const StratagemEffectRecord* row) { return Value18(row, 58, 0); }
int32_t StratagemNoticeKind(const StratagemEffectRecord* row) { return Value18(row, 64, 0); }
int32_t StratagemRange(const StratagemEffectRecord* row) { return row != nullptr ? row->values3[0] : 0; }
int32_t StratagemChance(const StratagemEffectRecord* row) { return row != nullptr ? row->values3[1] : 0; }
// Rarity and chance are the same word of the row, so a change to one reader's source changes both.
int32_t StratagemRarity(const StratagemEffectRecord* row) { return StratagemChance(row); }
int32_t StratagemClass(const StratagemEffectRecord* row) { return Value18(row, 30, -1); }
uint32_t StratagemConditionMask(const StratagemEffectRecord* row) {
  // The low flags fill bits 0 to 15 and the high flags start at bit 16: low 0x0001 with high
  // 0x0002 gives 0x00020001. Widening comes before the shift so that no high bit is lost.
  return row != nullptr ? uint32_t{row->flagsLow} | (uint32_t{row->flagsHigh} << 16) : 0u;
}
int32_t StratagemWeatherBonus(const StratagemEffectRecord* row, int32_t weather) {
  if (row == nullptr || weather < 0 || weather >= kStratagemWeathers) return 0;
  return row->values21[weather];
}
bool StratagemHasEffectKind(const StratagemEffectRecord* row, int32_t kind) {
  if (row == nullptr) return false;
  for (int32_t e = 0; e < kStratagemRowEffects; ++e) {
    if (StratagemRowEffect(row, e).kind == kind) return true;
  }
  return false;
}

// ---------------------------------------------------------- the board's life

void ResetActiveStratagem(ActiveStratagem* record) {
  if (record == nullptr) return;
  *record = ActiveStratagem{};
  // Zero is a valid index for armies, bases, units and slots, so after the zero fill each such
  // field needs its own "none" value. A field added to the record needs the same care if 0 means
  // something in it.
  record->state = kStratagemEmpty;
  record->point = {0.0f, 0.0f, 0.0f, 1.0f};
  record->itemSlot = -1;
  record->stratagem = -1;
  record->unit = -1;
  record->caster = kBattleNoArmy;
  record->targetArmy = kBattleNoArmy;
  record->base = kBattleNoBase;
  record->thirdArmy = kBattleNoArmy;
  record->battleObject = kNoBattleObject;
  record->side = kBattleNoSide;
  for (uint8_t& army : record->chosen) army = kBattleNoArmy;
  record->lastWord = -1;
}

void ConstructStratagemInstanceSet(StratagemBoard* board) {
  if (board == nullptr) return;
  board->noticePosted = 0;
  for (ActiveStratagem& record : board->records) ResetActiveStratagem(&record);
  // Both sides start with -1 here because 0 would read as a countdown with no seconds left.
  board->remainingSeconds[0] = board->remainingSeconds[1] = -1;
  for (int32_t& id : board->fireIds) id = -1;
}

StratagemBoard* AllocStratagemBoard() {
  // Only the first call builds and resets the board. Later calls return it with its running
  // stratagems untouched, so this cannot serve as a reset.
  if (g_board == nullptr) {
    g_board = NewOnProgramHeap<StratagemBoard>();
    ConstructStratagemInstanceSet(g_board);
  }
  return g_board;
}

StratagemBoard* GetStratagemBoard() { return g_board; }

void ReleaseStratagemBoard() {
  if (g_board == nullptr) return;
  DeleteOnProgramHeap(g_board);
  // Clearing the pointer lets a later AllocStratagemBoard build a new board. Pointers taken
  // earlier from GetStratagemBoard or GetActiveStratagem are dead from here on.
  g_board = nullptr;
}

ActiveStratagem* GetActiveStratagem(StratagemBoard* board, int32_t index) {
  if (board == nullptr || index < 0 || index >= kStratagemRecords) return nullptr;
  return &board->records[index];
}

// ----------------------------------------------------------- starting a record

namespace {

// The record a cast of `stratagem` by a caster of side `side` takes: a
// side-wide stratagem its side's own record, others the first free one. -1
// when none is free.
int32_t TakeStratagemRecord(const StratagemBoard& board, int32_t stratagem, int32_t side) {
  if (StratagemHasEffectKind(GetStratagemRow(stratagem), kSideOwnRecordKind)) {
    // A side-wide stratagem has its side's record. Taking it from a
    // stratagem still running there would leave that one's fire, weather,
    // marks and withdrawn armies with nothing to conclude them, so the cast
    // waits until the record is free.
    if (side != 0 && side != 1) return -1;
    const int32_t state = board.records[side].state;
    // Records 0 and 1 double as the own records of sides 0 and 1. A record can be taken when its
    // state is negative or has reached kStratagemReusableState.
    return state < 0 || state >= kStratagemReusableState ? side : -1;
  }
  // The scan starts at 0, so an ordinary stratagem may occupy record 0 or 1; a side-wide cast of
  // that side is then refused until the record is free.
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    const int32_t state = board.records[i].state;
    if (state < 0 || state >= kStratagemReusableState) return i;
  }
  return -1;
}

// Record `index` started for `stratagem` from item slot `slot` by `caster`.
int32_t StartStratagemRecord(StratagemBoard* board, int32_t index, int32_t stratagem, int32_t slot, int32_t caster,
                             int32_t side, int32_t unit, const hxgl::S_VECTOR4* point) {
  ActiveStratagem& record = board->records[index];
  // Resetting first removes the previous stratagem's target, base and chosen armies, which the
  // lines below do not set. The index is not checked here, so it must come from
  // TakeStratagemRecord.
  ResetActiveStratagem(&record);
  record.itemSlot = slot;
  record.stratagem = stratagem;
  record.caster = caster;
  // An out-of-range unit or side is stored as "none" and does not refuse the cast.
  record.unit = unit >= 0 && unit < kBattleUnits ? unit : kBattleNoUnit;
  record.side = side == 0 || side == 1 ? side : kBattleNoSide;
  if (point != nullptr) record.point = *point;
  record.state = kStratagemNew;
  return index;
}

}  // namespace

int32_t AllocStratagemRecord(int32_t army, StratagemBoard* board, int32_t slot, const hxgl::S_VECTOR4* point) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (board == nullptr || block == nullptr || army < 0 || army > kLastSetupArmy || slot < 0 ||
      slot >= kSideSetupItemSlots) {
    return -1;
  }
  const int32_t stratagem = block->sideSetup[army].itemSlots[slot];
  // The slot's content is checked as well as its number, so a slot holding no valid id starts
  // nothing.
  if (stratagem < 0 || stratagem >= kStratagemIds) return -1;
  const int32_t side = block->armies[army].side;
  const int32_t index = TakeStratagemRecord(*board, stratagem, side);
  // Nothing has been written to the board or the item slot at this point, so a refused cast leaves
  // both as they were.
  if (index < 0) return -1;
  return StartStratagemRecord(board, index, stratagem, slot, army, side, kBattleNoUnit, point);
}

namespace {

// Records reset to stratagem -1 fail this test, which keeps empty records out of the searches
// below and out of the row lookup.
bool NamesStratagem(const ActiveStratagem& record) {
  return record.stratagem >= 0 && record.stratagem < kStratagemIds;
}

}  // namespace

bool HasActiveEntryForKey(const StratagemBoard* board, int32_t caster) {
  if (board == nullptr) return false;
  for (const ActiveStratagem& record : board->records) {
    // Only the waiting state counts: a record just started by the same caster, still
    // kStratagemNew, does not match.
    if (NamesStratagem(record) && record.state == kStratagemWaiting && record.caster == caster) return true;
  }
  return false;
}

int32_t FindEntryWithKind31(const StratagemBoard* board, int32_t side) {
  if (board == nullptr) return -1;
  for (int32_t i = 0; i < kStratagemRecords; ++i) {
    const ActiveStratagem& record = board->records[i];
    // The state is not tested, so a record matches for as long as it names its stratagem, whatever
    // stage it has reached.
    if (!NamesStratagem(record) || record.side != side) continue;
    if (StratagemHasEffectKind(GetStratagemRow(record.stratagem), kSideOwnRecordKind)) return i;
  }
  return -1;
}

bool HasFreeEntryForKey(const StratagemBoard* board, int32_t side) {
  if (board == nullptr) return false;
  for (const ActiveStratagem& record : board->records) {
    if (!NamesStratagem(record) || record.side != side) continue;
    // A new record counts like a waiting one, so a gathering is seen from the moment its record is
    // started, before its first step.
    if (record.state != kStratagemNew && record.state != kStratagemWaiting) continue;
    // A row the table lacks reads as "at once", never as gathering.
    if (StratagemActivationMode(GetStratagemRow(record.stratagem)) == kActivateGathering) return true;
  }
  return false;
}

int32_t FindStratagemItemSlot(int32_t army, int32_t stratagem) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army > kLastSetupArmy || stratagem < 0 || stratagem >= kStratagemIds) {
    return kNoStratagemItemSlot;
  }
  for (int32_t slot = 0; slot < kSideSetupItemSlots; ++slot) {
    // When two slots hold the same stratagem, the lower one is reported.
    if (block->sideSetup[army].itemSlots[slot] == stratagem) return slot;
  }
  return kNoStratagemItemSlot;
}

int32_t CreateStratagemInstance(int32_t caster, StratagemBoard* board, int32_t stratagem, int32_t unit,
                                const hxgl::S_VECTOR4* point) {
  const BattleArmyRecord* army = GetArmyRecord(caster);
  if (board == nullptr || army == nullptr || stratagem < 0 || stratagem >= kStratagemIds) return -1;
  const int32_t index = TakeStratagemRecord(*board, stratagem, army->side);
  if (index < 0) return -1;
  // The caster need not carry the stratagem: FindStratagemItemSlot then gives
  // kNoStratagemItemSlot, and the record starts without an item slot behind it.
  return StartStratagemRecord(board, index, stratagem, FindStratagemItemSlot(caster, stratagem), caster, army->side,
                              unit, point);
}

int32_t CreateStratagemInstanceForUnit(StratagemBoard* board, int32_t stratagem, int32_t unit,
                                       const hxgl::S_VECTOR4* point) {
  const BattleUnitRecord* record = GetUnitRecord(unit);
  // The caster is found through the unit's group and that group's army; a break anywhere in this
  // chain returns -1 before a record is taken.
  const BattleGroupRecord* group = record != nullptr ? GetGroupRecord(record->group) : nullptr;
  if (group == nullptr || GetArmyRecord(group->army) == nullptr) return -1;
  return CreateStratagemInstance(group->army, board, stratagem, unit, point);
}

// ------------------------------------------------------- army timers and bonus

int32_t StratagemTimerIndex(int32_t stratagem) {
  for (int32_t i = 0; i < kArmyStratagemTimers; ++i) {
    // The position in kTimerStratagems is the timer number: stratagem 17 gives 11, 25 gives 12, 41
    // gives 13, and 18 has no timer. Reordering the table would reassign the armies'
    // stratagemTimers entries.
    if (kTimerStratagems[i] == stratagem) return i;
  }
  return kNoStratagemTimer;
}

int32_t StratagemOfTimer(int32_t timer) {
  return timer >= 0 && timer < kArmyStratagemTimers ? kTimerStratagems[timer] : -1;
}

void RefreshArmyStratagemBonus(int32_t army) {
  const BattleArmyRecord* record = GetArmyRecord(army);
  ArmyAiRecord* ai = GetArmyAiRecord(army);
  if (record == nullptr || ai == nullptr) return;
  const uint32_t now = GetModeFrameCounter();
  int32_t best = 0;
  uint32_t bestEnd = 0;
  for (int32_t i = 0; i < kArmyStratagemTimers; ++i) {
    // Timers hold end frames, and one equal to the current frame has already run out.
    if (record->stratagemTimers[i] <= now) continue;
    const StratagemEffectRecord* row = GetStratagemRow(kTimerStratagems[i]);
    for (int32_t e = 0; e < kStratagemRowEffects; ++e) {
      const StratagemEffect effect = StratagemRowEffect(row, e);
      // Bonuses do not add up; the largest wins along with its own end frame. With +20 until frame
      // 900 and +30 until 700, the result is 30 and 700, and the +20 shows only after another call
      // once 700 is reached. On a tie the lower timer's end frame stays.
      if (effect.kind == kStratagemBonusKind && effect.parameters[0] > best) {
        best = effect.parameters[0];
        bestEnd = record->stratagemTimers[i];
      }
    }
  }
  // The value is a percentage-like base of 100 plus the bonus: +30 gives 130 unless
  // kMostStratagemBonus is lower. The cap is applied before narrowing to a byte. Without a running
  // bonus, 100 and end frame 0 are stored, which clears an older bonus.
  ai->stratagemStrengthBonus = static_cast<uint8_t>(std::min(100 + best, kMostStratagemBonus));
  ai->stratagemBonusEndFrame = bestEnd;
}

AiRequestRecord StratagemArmyRequest(int32_t army, int32_t order, int32_t base, int32_t delay) {
  AiRequestRecord request{};
  // The reset has to precede the assignments, since it would otherwise overwrite them. The request
  // is only built and returned; posting it is left to the caller.
  ResetAiRequest(&request);
  request.position = {0.0f, 0.0f, 0.0f, 1.0f};
  request.army = army;
  request.policy = kArmyAiNoPolicy;
  request.order = order;
  request.targetArmy = kBattleNoArmy;
  request.status = 0;
  request.lifetime = kStratagemRequestLifetime;
  request.side = kBattleNoSide;
  request.targetBase = base;
  // The destination is given by targetBase alone, so the node and the target army are set to
  // "none".
  request.targetNode = kBattleNoRouteNode;
  request.heading = 0.0f;
  request.itemSlot = 0;
  request.delay = delay;
  return request;
}
