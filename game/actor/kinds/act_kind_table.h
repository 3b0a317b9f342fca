#pragma once
// The kind table: for every kind code 0..130 the byte size of its actor
// class and the function that builds it in place in a pool block. The nine
// pairs of codes that share a class have equal entries. The actor core
// reaches the table through ActorServices (kindSize, constructKind);
// InstallActorKinds fills those members.

#include <cstdint>

class CActDataBase;
struct ActorServices;

struct ActorKindEntry {
  uint32_t size;  // sizeof the kind's class
  // Default-constructs the class in `block` (at least `size` bytes, 16-byte
  // aligned) and returns it; nothing is cleared first.
  CActDataBase* (*construct)(void* block);
};

// Null for a code outside 0..130.
const ActorKindEntry* GetActorKindEntry(int32_t kind);
// 0 for a code outside 0..130.
uint32_t GetActorKindSize(int32_t kind);
// Null, with the block untouched, for a code outside 0..130 or a null block.
CActDataBase* ConstructActorKind(int32_t kind, void* block);

// Points the kinds members of `services` at this table, and sizes the
// added-state pool for the action library's records.
void InstallActorKinds(ActorServices* services);
