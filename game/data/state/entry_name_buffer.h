#pragma once
// EntryNameBuffer: the 13-byte name text that the entry screens fill and
// the game state keeps; empty after every reset.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"

inline constexpr uint32_t kEntryNameBytes = 13;

struct EntryNameBuffer {
  char text[kEntryNameBytes];  // zero-terminated, at most 12 bytes of text
};
static_assert(sizeof(EntryNameBuffer) == 13);
static_assert(offsetof(EntryNameBuffer, text) == 0);

// The global buffer: null until AllocateEntryNameBuffer (nothing when it
// exists; false when the program heap has no room).
EntryNameBuffer* GetEntryNameBuffer();
bool AllocateEntryNameBuffer();
void ReleaseEntryNameBuffer();
// Every byte 0 (the empty text); nothing for null.
void ResetEntryNameBuffer(EntryNameBuffer* buffer);
// The root's entry for this table.
extern const GameStateTableOps kEntryNameBufferOps;

// The stored text, or the empty text while the buffer does not exist.
const char* GetEntryName();
