#pragma once
// The link records that tie a spawned actor to the one it belongs to (a
// thrown object to its thrower, a summon to its caller, a weapon's variant
// to the weapon), kept per owner group so that either side can find the
// other. The records live until the manager clears its tables.

#include <cstdint>

struct ActorManager;

inline constexpr int32_t kActorLinkGroupCount = 4;
inline constexpr int32_t kActorLinksPerGroup = 300;

// Why a link exists.
inline constexpr uint8_t kLinkAnnouncedCarrier = 6;
inline constexpr uint8_t kLinkEventObject = 8;
inline constexpr uint8_t kLinkEventObjects = 11;
inline constexpr uint8_t kLinkSummon = 13;
inline constexpr uint8_t kLinkObjectActor = 14;
inline constexpr uint8_t kLinkDemoPerson = 16;

struct ActorLinkRecord {
  uint32_t reserved0;
  const void* event;  // the motion event record that caused the spawn, when there is one
  uint32_t reserved1;
  uint32_t owner;    // the owner's actor id
  uint32_t spawned;  // the spawned actor's id
  int16_t a;
  int16_t b;
  int16_t spawnedIndex;
  int16_t c;
  int16_t d;
  uint8_t e;
  uint8_t linkKind;
  uint8_t f;
  uint8_t g;
  uint16_t h;
};

struct ActorLinkGroup {
  ActorLinkRecord records[kActorLinksPerGroup];
  int32_t count = 0;
};

struct ActorLinkTable {
  ActorLinkGroup groups[kActorLinkGroupCount];
};

// The id of an actor index: its generation byte << 24 | index; an index
// outside the actor table keeps a generation of 0.
uint32_t ActorIdOfIndex(const ActorManager* manager, int32_t index);

// The construction values: owner = the id of ownerIndex, spawned -1,
// spawnedIndex, c and d -1, bytes e, f, g 255, the rest 0.
void InitLinkRecord(const ActorManager* manager, ActorLinkRecord* record, int32_t ownerIndex, uint8_t linkKind);
// Stores spawnedIndex always; the spawned id only for an index 0..299 (the
// other ranges are not looked up through the link).
void SetLinkSpawned(const ActorManager* manager, ActorLinkRecord* record, int32_t spawnedIndex);
// Copies the record into the group's list; a full list or a group outside
// 0..kActorLinkGroupCount-1 drops it. True when it was kept.
bool AppendLink(ActorLinkTable* table, int32_t group, const ActorLinkRecord& record);
void ResetActorLinkTable(ActorLinkTable* table);
