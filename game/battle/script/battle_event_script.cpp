/*
 * Checks a binary event script once, then hands out its events by group and index. LoadEventScript
 * walks from the group counts to each table and each event header, and fills the block only after
 * all of them pass. GetScriptEvent follows the same path for one event, resolving each offset
 * against the script size. The block keeps a pointer to the caller's bytes, not a copy, so
 * ClearEventScript has to run before those bytes go away.
 */
#include "game/battle/script/battle_event_script.h"

#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "game/battle/script/battle_table_readers.h"

namespace {

uint32_t ReadWord(const uint8_t* bytes, uint32_t at) { return LoadLe32(bytes + at); }

// A pointer field: 0 (none) or an offset inside the script past its header.
bool FieldInside(uint32_t offset, uint32_t size) {
  // Tests only where a field starts, not how much lies behind it: with size 200, 0 and 48..199
  // pass, 47 and 200 do not.
  return offset == 0 || (offset >= kEventScriptHeaderBytes && offset < size);
}

// The byte length is formed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits.
// An empty list may still carry an offset, but it must be inside.
bool ListInside(int32_t count, uint32_t first, uint32_t size) {
  if (count < 0) return false;
  if (count == 0) return FieldInside(first, size);
  // Every record is at least its 4-byte kind word.
  return first != 0 && first >= kEventScriptHeaderBytes && RangeInside(first, uint64_t{4} * uint32_t(count), size);
}

bool EventInside(const uint8_t* script, uint32_t size, uint32_t offset) {
  if (offset < kEventScriptHeaderBytes || !RangeInside(offset, kBattleEventHeaderBytes, size)) return false;
  BattleEvent event;
  // Copied out because nothing here requires an event's offset to be aligned.
  std::memcpy(&event, script + offset, sizeof event);
  // Bit 31 would make the runner take the event for a posted one and free
  // it; a flag number past the sets would index outside them.
  if ((event.flagWord & kEventPostedBit) != 0 || (event.flagWord & kEventFlagNumberMask) >= kEventFlagsPerSet) {
    return false;
  }
  return EventFieldsInside(event, size);
}

}  // namespace

bool EventFieldsInside(const BattleEvent& event, uint32_t size) {
  return FieldInside(event.conditions, size) && FieldInside(event.conditionsB, size) &&
         ListInside(event.listCount0, event.list0, size) && ListInside(event.listCount1, event.list1, size);
}

BattleEventBlock& GetBattleEventBlock() {
  static BattleEventBlock block;
  return block;
}

void ClearEventScript(BattleEventBlock* block) {
  block->script = nullptr;
  block->scriptSize = 0;
  for (int32_t g = 0; g < kEventScriptGroups; ++g) {
    block->groupCounts[g] = 0;
    block->groupTables[g] = 0;
  }
}

// ClearEventScript leaves the phases and flag word alone, so loading a script does not disturb
// them; a new battle needs them cleared as well.
void ResetBattleEventBlock(BattleEventBlock* block) {
  ClearEventScript(block);
  block->phase = 0;
  block->requestedPhase = 0;
  block->flagWord = 0;
}

bool LoadEventScript(BattleEventBlock* block, const uint8_t* script, uint32_t size) {
  // Cleared first, so every refusal below leaves the block empty rather than holding the earlier
  // script.
  ClearEventScript(block);
  if (script == nullptr || size < kEventScriptHeaderBytes) return false;
  int32_t counts[kEventScriptGroups];
  uint32_t tables[kEventScriptGroups];
  for (int32_t g = 0; g < kEventScriptGroups; ++g) {
    // Counts fill bytes 0-23 and table offsets bytes 24-47: group 2 has its count at 8 and its
    // table offset at 32.
    counts[g] = static_cast<int32_t>(ReadWord(script, 4u * uint32_t(g)));
    tables[g] = ReadWord(script, 24u + 4u * uint32_t(g));
    if (counts[g] < 0) return false;
    // An empty group's table offset is not checked, which is why it is stored as 0 below.
    if (counts[g] == 0) continue;
    if (tables[g] < kEventScriptHeaderBytes || !RangeInside(tables[g], uint64_t{4} * uint32_t(counts[g]), size)) {
      return false;
    }
    for (int32_t i = 0; i < counts[g]; ++i) {
      // An entry of 0 fails too, since an event must start past the script header.
      if (!EventInside(script, size, ReadWord(script, tables[g] + 4u * uint32_t(i)))) return false;
    }
  }
  block->script = script;
  block->scriptSize = size;
  for (int32_t g = 0; g < kEventScriptGroups; ++g) {
    block->groupCounts[g] = counts[g];
    block->groupTables[g] = counts[g] > 0 ? tables[g] : 0;
  }
  return true;
}

const uint8_t* ResolveScriptOffset(const BattleEventBlock& block, uint32_t offset, uint32_t bytes) {
  if (block.script == nullptr || offset == 0 || !RangeInside(offset, bytes, block.scriptSize)) return nullptr;
  return block.script + offset;
}

bool GetScriptEvent(const BattleEventBlock& block, int32_t group, int32_t index, BattleEvent* event,
                    uint32_t* offset) {
  if (block.script == nullptr || group < 0 || group >= kEventScriptGroups || index < 0 ||
      index >= block.groupCounts[group]) {
    return false;
  }
  // With a table at 48, index 2 reads its entry at 56. The load has already proved the whole table
  // inside, so the sum cannot wrap.
  const uint8_t* entry = ResolveScriptOffset(block, block.groupTables[group] + 4u * uint32_t(index), 4);
  if (entry == nullptr) return false;
  const uint32_t at = LoadLe32(entry);
  const uint8_t* header = ResolveScriptOffset(block, at, kBattleEventHeaderBytes);
  if (header == nullptr) return false;
  std::memcpy(event, header, sizeof *event);
  if (offset != nullptr) *offset = at;
  return true;
}
