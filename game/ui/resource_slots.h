#pragma once
// Requests of large UI pictures by resource id (or character image) into the
// texture-slot table, the queries windows use to know when a slot is ready,
// and the maps from game objects to resource ids (archive file ids).
//
// Sections: slot requests, the per-frame loader, resource-id maps.

#include <atomic>
#include <cstdint>

class DlcRegistry;
struct TextureSlotTable;
namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// ------------------------------------------------------------ slot requests ---

// Archive file ids a slot can ask for.
inline constexpr int32_t kResourceIdLimit = 75607;
// The loading slot when no slot is loading.
inline constexpr int32_t kNoLoadingSlot = 47;

// The loader's process-wide state. Its frame side is one thread at a time:
// the frame runner runs the loader step on the thread that steps the
// screen, before each step (on the main thread, or on the frame-step worker
// while the screen runs there), and waits for the worker to go idle before
// the main thread takes the screen back or a screen's end forgets the
// requests, so slot requests and queries (made from the screen's step)
// never run beside the loader step. The
// frame side alone changes the loading slot and the slots' ids and bytes;
// the loading id (-1 when none, or when the read in flight is to be
// discarded), the staging pointer and the staged size are shared with the
// read on background reader 1, which the frame side lets alone while that
// read is registered there, and reads only after the reader reports it done.
struct ResourceLoaderState {
  int32_t loadingSlot = kNoLoadingSlot;
  std::atomic<int32_t> loadingId{-1};
  // Where the read put the file (null when none) and its size.
  std::atomic<uint8_t*> stagingPointer{nullptr};
  std::atomic<uint32_t> stagedBytes{0};
  // The table whose staging block the read fills; set when it is queued.
  std::atomic<TextureSlotTable*> table{nullptr};
  // Where the next look for work starts (frame side): past a slot whose
  // read failed, so a file that never loads cannot hold back the slots
  // after it; 0 again after a load.
  int32_t scanStart = 0;
  // The id the read in flight was started for (frame side; -1 when none).
  int32_t requestedId = -1;
  // The slot whose read failed last and the id it failed for (frame side):
  // once the slot asks for another, the look starts at slot 0 again.
  int32_t failedSlot = kNoLoadingSlot;
  int32_t failedId = -1;
  // The slot and character the renderer was told (frame side; the hand-over
  // byte is their answer's wait, and is dropped when they change).
  int32_t handOverSlot = kNoLoadingSlot;
  int32_t handOverCharacter = -1;
};
ResourceLoaderState& GetResourceLoaderState();

// Asks for picture `id` in `slot`. A different id discards the read in flight
// for that slot, clears the character id and both bytes; the id the slot
// already holds changes nothing, so a ready picture stays ready.
void SetResourceSlot(TextureSlotTable* table, int32_t slot, int32_t id);
// The same for a character image: the resource id becomes -1.
void SetResourceSlotCharacter(TextureSlotTable* table, int32_t slot, int32_t characterId);
bool IsResourceSlotReady(const TextureSlotTable* table, int32_t slot);
bool IsResourceSlotHolding(const TextureSlotTable* table, int32_t slot, int32_t id);
// Slot 4's character id equals `character`.
bool IsCharacterSlotHolding(const TextureSlotTable* table, int32_t character);

// The forms on the process-wide table: without one, requests do nothing and
// queries answer false. Slots outside 0..46 behave the same.
void SetResourceSlot(int32_t slot, int32_t id);
void SetResourceSlotCharacter(int32_t slot, int32_t characterId);
bool IsResourceSlotReady(int32_t slot);
bool IsResourceSlotHolding(int32_t slot, int32_t id);
bool IsCharacterSlotHolding(int32_t character);

// Loads picture `id` into `slot` at once, outside the per-frame loader:
// nothing when the slot holds id already; a read in flight for the slot is
// discarded. The file's first texture is copied into the slot's texture and
// the slot holds id, ready. When the file cannot be read, its container is
// damaged or the slot has no texture, the slot holds -1 and is not ready.
// The character id stays. Slots outside 0..46 and a missing table do
// nothing.
void LoadResourceSlotNow(TextureSlotTable* table, int32_t slot, int32_t id);
void LoadResourceSlotNow(int32_t slot, int32_t id);

// ------------------------------------------------------ the per-frame loader ---

// The reader the loader reads on, and its request's priority value.
inline constexpr int32_t kResourceSlotReader = 1;
inline constexpr uint32_t kResourceSlotReadPriority = 32;

// Once a frame: completes the read in flight (its texture copied into the
// slot's texture, the slot ready) or, with none, starts the read of the
// first slot in slot order that asks for a picture and has a texture to
// take it, or hands the first slot that asks for a character image to the
// character-image renderer (two frames). One archive read at most is in
// flight; a slot whose read failed asks again once the slots after it have
// had their turn. Nothing without a table.
void UpdateResourceSlots(TextureSlotTable* table);
void UpdateResourceSlotsIfPresent();
// Forgets every request: loading id -1, staging block emptied, every
// slot's ids -1 and both bytes 0, the hand-over byte 0. Windows ask again.
void ResetResourceSlots(TextureSlotTable* table);
void ResetResourceSlotsIfPresent();
// The read, on reader 1's thread: the loading id's file into the free part
// of the staging block; a file that does not fit, or a read that fails,
// sets the loading id to -1.
void ResourceSlotReadJob();
// Told every state of the loader's request; on a stop of the readers
// (kBackReadAborted) it waits for a running read to end and then forgets
// every request (ResetResourceSlots on the process-wide table).
void ResourceSlotReadNotify(uint32_t state, uint32_t waited);

// ---------------------------------------------------------- resource-id maps ---

// Items 0..929 have their own pictures; 930..1,445 are additional-content
// items (registry item i + 980) shown only when registered; every other item
// shows the first picture.
int32_t GetItemResourceId(const DlcRegistry& dlc, int32_t item);
// Screen guide pages 0..586; -1 outside.
int32_t GetGuideResourceId(const DlcRegistry& dlc, int32_t entry);
// The item picture of weapon w's picture index; the first item picture for
// a weapon outside 0..4,943 or without the weapon table.
int32_t GetWeaponResourceId(const DlcRegistry& dlc, int32_t weapon);

// The portrait of unique-officer kind 0..82, its costume variant when the
// realm officer record's costume has the kind's part flag; 26,406 outside.
int32_t GetOfficerKindResourceId(int32_t kind);
// The character image of `character` (0..2,359) in face `variant` (0..5);
// 28,668 for anything else. -1 for an edited character whose resources the
// character-resource loader takes: it then becomes the loader's pending
// character and its picture comes through a character slot.
int32_t GetCharacterImageResourceId(int32_t character, int32_t variant);

// The ranged families: base + n for n below the count (n taken unsigned),
// base otherwise.
struct ResourceRange {
  int32_t base;
  uint32_t count;
};
inline constexpr ResourceRange kResourceRangeA{24163, 12};
inline constexpr ResourceRange kResourceRangeB{29708, 100};
inline constexpr ResourceRange kResourceRangeC{29452, 256};
inline constexpr ResourceRange kResourceRangeD{28476, 128};
inline constexpr ResourceRange kResourceRangeE{27715, 150};
inline constexpr ResourceRange kResourceRangeF{29444, 1};
int32_t GetRangedResourceId(ResourceRange range, int32_t n);
// Pictures in groups of four; only groups 32..121 have pictures of their own.
int32_t GetGroupedResourceId(int32_t n);
// The archive file id of picture n (additional content where its item is
// registered).
int32_t GetPictureFileId(const DlcRegistry& dlc, int32_t n);
// Picture n as a texture context of its own, outside the slot table (the
// process's registry decides the additional content); null when it cannot
// be read. The caller owns the context.
hxgl::CDX9TexContext* LoadPictureTexture(int32_t n);
