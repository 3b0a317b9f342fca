#include "game/event/realm/realm_event_loader.h"

#include <cstdint>
#include <new>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_sync_loads.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/state/character_record.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"

namespace {

// Bits of the costume character's flag word: byte 60 bits 3..7 and byte 63
// bit 3 each mean it takes part in the realm.
constexpr uint32_t kCostumeCharacterFlags = 0xF8u | (0x08u << 24);

// A block of `size` bytes from `heap` holding archive file `id`; null when
// the file is missing or empty, the heap has no room or the load fails.
void* LoadFileInto(hxgl::IMemoryAllocator* heap, int32_t id, uint32_t* size) {
  *size = 0;
  if (heap == nullptr) return nullptr;
  const uint32_t bytes = GetLinkDataFileSize(id);
  if (bytes == 0) return nullptr;
  void* block = heap->AllocAligned(bytes, 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  if (LoadLinkDataFile(id, block, 0, 0) == nullptr) {
    heap->Free(block);
    return nullptr;
  }
  *size = bytes;
  return block;
}

// `count` empty entries of T from `heap`; null for no entries or no room.
template <typename T>
T* TakeEntries(hxgl::IMemoryAllocator* heap, int32_t count) {
  if (heap == nullptr || count <= 0) return nullptr;
  void* block = heap->AllocAligned(static_cast<uint32_t>(sizeof(T)) * static_cast<uint32_t>(count), 16, kGameWorkTag);
  if (block == nullptr) return nullptr;
  T* entries = static_cast<T*>(block);
  for (int32_t i = 0; i < count; ++i) new (&entries[i]) T();
  return entries;
}

void ResetRecord(hxgl::IMemoryAllocator* heap, RealmEventRecord* record) {
  // Whatever the record held was given back by the release of the last
  // scene; it starts over empty.
  record->~RealmEventRecord();
  new (record) RealmEventRecord();
  record->allocator = heap;
  record->enabled = 1;
}

}  // namespace

void BindRealmEventSlot(hxgl::IMemoryAllocator* heap, RealmEventRecord* record) {
  if (record == nullptr) return;
  ResetRecord(heap, record);
}

void BindRealmEventCommonSlot(hxgl::IMemoryAllocator* heap, RealmEventRecord* record) {
  if (record == nullptr) return;
  ResetRecord(heap, record);
  record->cast = TakeEntries<EventCastEntry>(heap, kCommonCastEntries);
  record->castCapacity = record->cast != nullptr ? kCommonCastEntries : 0;
  record->castCount = 0;
}

bool ReadRealmEventPack(RealmEventRecord* record, int32_t slot) {
  if (record == nullptr || slot < 0 || slot >= kRealmEventSlotCount) return false;
  const int32_t id = kRealmEventPackFileBase + slot;
  if (GetLinkDataFileSize(id) == 0) return true;
  uint32_t size = 0;
  void* file = LoadFileInto(record->allocator, id, &size);
  if (file == nullptr) return false;
  record->fileBuffer = file;
  if (!record->pack.Attach(0, file, size)) return false;
  // A damaged table keeps its empty values; the event still has its slot.
  ReadRealmEventPackTables(record->pack, &record->tables);

  const int32_t capacity = GetEventCastCapacity(record->tables);
  bool complete = true;
  if (capacity > 0) {
    record->cast = TakeEntries<EventCastEntry>(record->allocator, capacity);
    complete = record->cast != nullptr;
  }
  record->castCapacity = record->cast != nullptr ? capacity : 0;

  const EventCastSetHeader& header =
      record->header != nullptr ? *record->header : record->tables.castSets[kEventCastSetCount - 1];
  const int32_t props = header.words[EventCastSetHeader::kPropCount];
  int32_t read = 0;
  if (props > 0) {
    record->props = TakeEntries<EventPropEntry>(record->allocator, props);
    if (record->props == nullptr) complete = false;
    // Only the props the file holds are counted: the rest would be empty.
    read = ReadEventProps(record->pack, record->props, props);
  }
  record->propCount = read;
  record->slot = slot;
  record->stepIndex = -1;
  return complete;
}

bool ReadRealmEventCameras(DemoRequest* request) {
  if (request == nullptr) return false;
  uint32_t size = 0;
  void* file = LoadFileInto(&request->heap, kRealmEventCameraFile, &size);
  if (file == nullptr) return false;
  request->cameraFile = file;
  // A short table leaves the anchors it did not reach empty.
  ReadRealmEventCameraImage(static_cast<const uint8_t*>(file), size, request->cameraAnchors);
  return true;
}

bool ReadRealmEventChoices(DemoRequest* request) {
  if (request == nullptr) return false;
  uint32_t size = 0;
  void* file = LoadFileInto(&request->heap, kRealmEventChoiceFile, &size);
  if (file == nullptr) return false;
  request->choiceFile = file;
  ReadRealmEventChoiceImage(static_cast<const uint8_t*>(file), size, request->choiceRecords);
  return true;
}

void SetUpRealmEventRequest(DemoRequest* request, hxgl::IMemoryAllocator* demoHeap) {
  if (request == nullptr) return;
  request->arenaSource = demoHeap;
  request->arena = demoHeap != nullptr ? demoHeap->AllocAligned(kRealmEventArenaBytes, 16, kGameWorkTag) : nullptr;
  if (request->arena == nullptr || !request->heap.InitOver(request->arena, kRealmEventArenaBytes)) {
    // Without its arena the request reads nothing: every file load fails.
    if (request->arena != nullptr) demoHeap->Free(request->arena);
    request->arena = nullptr;
    request->heap.Detach();
  }

  // The talk faces are made from the request's heap; the holder lives on.
  PrepareRealmEventFaceHolder(request->heap.IsSetUp() ? &request->heap : nullptr);

  request->table = NewOnProgramHeap<RealmEventTable>();
  request->scenes = request->table != nullptr ? request->table->scenes : nullptr;
  for (RealmEventRecord*& slot : request->slots) slot = NewOnProgramHeap<RealmEventRecord>();
  ClearEventChoices(request->choiceRecords);
  for (int32_t i = 0; i < kEventChoiceCount; ++i) request->choices[i] = &request->choiceRecords[i];
  ClearRealmEventCameraAnchors(request->cameraAnchors);

  request->cameraFile = nullptr;
  request->choiceFile = nullptr;
  request->currentSlot = -1;
  request->currentScene = -1;
  request->requestedScene = -1;
  if (request->state != kRealmEventRequested) request->state = kRealmEventIdle;
  request->currentMusic = -1;
  request->current = nullptr;
  request->previousCast = nullptr;
  request->lastAnswer = 0;
  request->stepWait = 0.0f;
  request->holdTimer = 0.0f;
  request->loaded = 0;
}

bool LoadRealmEventData(DemoRequest* request) {
  if (request == nullptr) return false;
  hxgl::IMemoryAllocator* heap = request->heap.IsSetUp() ? &request->heap : nullptr;
  if (RealmEventTable* table = request->table) {
    ReleaseRealmEventValueRows(table);
    InitRealmEventTable(table);
    table->allocator = heap;
    // A table that cannot be read leaves every scene without an event.
    ReadRealmEventTables(table);
  }
  for (int32_t slot = 0; slot < kRealmEventSlotCount; ++slot) {
    RealmEventRecord* record = request->slots[slot];
    if (record == nullptr) continue;
    BindRealmEventSlot(heap, record);
    // Packs 0..2 are read now; the others when the player needs them. A pack
    // that cannot be read leaves its slot empty.
    if (slot <= 2) ReadRealmEventPack(record, slot);
  }
  BindRealmEventCommonSlot(heap, &request->common);
  if (!ReadRealmEventChoices(request)) return false;
  if (!ReadRealmEventCameras(request)) return false;
  request->state = kRealmEventRequested;

  CharaRscLoader* loader = GetCharaRscLoader();
  RequestTalkCharaRsc(loader);
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), kRealmEventCostumeCharacter);
  if (character != nullptr && (character->flags & kCostumeCharacterFlags) != 0) {
    for (int32_t costume = 0; costume <= kLastCostume; ++costume) {
      RequestCharaRsc(0, kRealmEventCostumeCharacter, loader, costume, false, -1);
    }
  }
  request->loaded = 1;
  return true;
}
