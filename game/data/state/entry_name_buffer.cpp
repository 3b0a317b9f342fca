#include "game/data/state/entry_name_buffer.h"

#include <cstring>

namespace {

EntryNameBuffer* g_entryNameBuffer = nullptr;

void ConstructEntryNameBuffer(EntryNameBuffer* buffer) { ResetEntryNameBuffer(buffer); }

using EntryNameSlot = GameStateTableSlot<EntryNameBuffer, g_entryNameBuffer,
                                         ConstructEntryNameBuffer, ResetEntryNameBuffer>;

}  // namespace

EntryNameBuffer* GetEntryNameBuffer() { return g_entryNameBuffer; }
bool AllocateEntryNameBuffer() { return EntryNameSlot::Allocate(); }
void ReleaseEntryNameBuffer() { EntryNameSlot::Release(); }

void ResetEntryNameBuffer(EntryNameBuffer* buffer) {
  // All 13 bytes, not just the first: a later text shorter than the old one
  // must not leave its tail readable past a lost terminator.
  if (buffer != nullptr) std::memset(buffer->text, 0, sizeof buffer->text);
}

const GameStateTableOps kEntryNameBufferOps = {
    "EntryNameBuffer", AllocateEntryNameBuffer, EntryNameSlot::ResetIfPresent,
    ReleaseEntryNameBuffer, nullptr, nullptr,
};

const char* GetEntryName() {
  // The last byte is forced to stay the terminator by nothing else, so the
  // text is read only when it ends inside the buffer.
  const EntryNameBuffer* buffer = g_entryNameBuffer;
  if (buffer == nullptr || std::memchr(buffer->text, 0, sizeof buffer->text) == nullptr) return "";
  return buffer->text;
}
