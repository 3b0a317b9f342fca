/*
 * Builds records that tie an owner actor to a spawned one and collects them in fixed-size groups.
 * InitLinkRecord comes first because it resets the whole record, SetLinkSpawned then fills the
 * spawned side, and AppendLink stores a copy.
 */
#include "game/actor/core/actor_link_table.h"

#include "game/actor/core/actor_manager.h"

uint32_t ActorIdOfIndex(const ActorManager* manager, int32_t index) {
  const uint32_t low = static_cast<uint32_t>(index) & 0xFFFFFFu;
  if (manager == nullptr || index < 0 || index >= kActorSlotCount) return low;
  // Generation 3 at index 5 gives 0x03000005.
  return (uint32_t{manager->generations[index]} << 24) | low;
}

void InitLinkRecord(const ActorManager* manager, ActorLinkRecord* record, int32_t ownerIndex, uint8_t linkKind) {
  *record = ActorLinkRecord{};
  record->owner = ActorIdOfIndex(manager, ownerIndex);
  record->spawned = 0xFFFFFFFFu;
  record->spawnedIndex = -1;
  record->c = -1;
  record->d = -1;
  record->e = 255;
  record->linkKind = linkKind;
  record->f = 255;
  record->g = 255;
}

void SetLinkSpawned(const ActorManager* manager, ActorLinkRecord* record, int32_t spawnedIndex) {
  record->spawnedIndex = static_cast<int16_t>(spawnedIndex);
  // Other indices are still stored above, but leave the spawned id as it was, 0xFFFFFFFF after
  // InitLinkRecord.
  if (spawnedIndex >= 0 && spawnedIndex <= 299) record->spawned = ActorIdOfIndex(manager, spawnedIndex);
}

bool AppendLink(ActorLinkTable* table, int32_t group, const ActorLinkRecord& record) {
  if (table == nullptr || group < 0 || group >= kActorLinkGroupCount) return false;
  ActorLinkGroup& list = table->groups[group];
  // A full group refuses the record and stays unchanged.
  if (list.count < 0 || list.count >= kActorLinksPerGroup) return false;
  list.records[list.count++] = record;
  return true;
}

void ResetActorLinkTable(ActorLinkTable* table) {
  // Only the counts are reset; old records stay until appends overwrite them.
  for (ActorLinkGroup& group : table->groups) group.count = 0;
}
