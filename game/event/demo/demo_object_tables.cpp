/*
 * Keeps the lookup tables for demo actors, props and effect tracks, each pairing direct slots with
 * packed lists that end at the first null. Registering fills a slot and appends to a list;
 * removing an actor or prop gives its index or code back through the host, closes the list gap and
 * clears the slot. Effect tracks are only appended until Clear empties everything, while Update
 * derives the per-frame lists from each track's state. The tables hold plain pointers: nothing
 * here deletes an entry, and no function takes a lock.
 */
#include "game/event/demo/demo_object_tables.h"

#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_track_records.h"

namespace {

// Appends at the first free place of a list of `capacity` (one more slot
// than that stays null as its end); false when it is full.
template <class T>
bool AppendToList(T** list, int32_t capacity, T* item) {
  for (int32_t i = 0; i < capacity; ++i) {
    if (list[i] == nullptr) {
      list[i] = item;
      return true;
    }
  }
  return false;
}

// Takes `item` out of a null-ended list, closing the gap.
template <class T>
void RemoveFromList(T** list, int32_t capacity, const T* item) {
  int32_t at = 0;
  while (at < capacity && list[at] != nullptr && list[at] != item) ++at;
  if (at >= capacity || list[at] == nullptr) return;
  // The copy runs one place past the last entry, so the closing null moves down too: a, b, c
  // without b becomes a, c, null. In a full list that null comes from the spare slot at index
  // `capacity`, which must therefore stay null.
  for (; at < capacity && list[at] != nullptr; ++at) list[at] = list[at + 1];
}

constexpr int32_t kEventObjectTimed = 2;
constexpr int32_t kEventObjectStarted = 1;

}  // namespace

// An object in state 2 is put in `timed` and dropped from `running`, so right after this call no
// object is in both. `all` itself is not changed.
void DemoEventObjectList::Update() {
  int32_t n = 0;
  for (DemoEffectTrack*& slot : timed) slot = nullptr;
  for (int32_t i = 0; i < kDemoEventObjectSlots && all[i] != nullptr; ++i) {
    if (all[i]->state == kEventObjectTimed) timed[n++] = all[i];
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < kDemoEventObjectSlots && running[i] != nullptr; ++i) {
    DemoEffectTrack* object = running[i];
    // Survivors are written back into the same array; `kept` never passes `i`, so no entry is
    // overwritten before it is read. With A ended and B and C still started, B moves to 0 and C to
    // 1, and the loop below nulls the rest.
    if (object->kind != 0 && object->state == kEventObjectStarted) running[kept++] = object;
  }
  for (int32_t i = kept; i <= kDemoEventObjectSlots; ++i) running[i] = nullptr;
}

void UnbindDemoActorEntry(DemoActorHead* head, IDemoEntryHost* host) {
  if (head == nullptr || host == nullptr) return;
  if (head->actorIndex >= kDemoActorIndexFirst && head->actorIndex <= kDemoActorIndexLast) {
    host->ReleaseActor(head->actorIndex);
  }
  head->actorIndex = -1;
  head->indexAssigned = 0;
}

void ReleaseDemoActors(DemoActorTable* table, IDemoEntryHost* host) {
  if (table == nullptr || host == nullptr) return;
  for (DemoActorHead*& slot : table->byIndex) {
    DemoActorHead* head = slot;
    if (head == nullptr) continue;
    UnbindDemoActorEntry(head, host);
    RemoveFromList(table->lists[head->listKind == 0 ? 0 : 1], kDemoActorSlots, head);
    slot = nullptr;
  }
}

void ReleaseDemoActor(DemoActorTable* table, int32_t listKind, int32_t actorIndex, IDemoEntryHost* host) {
  if (table == nullptr || host == nullptr) return;
  if (actorIndex < kDemoActorIndexFirst || actorIndex > kDemoActorIndexLast) return;
  DemoActorHead*& slot = table->byIndex[actorIndex - kDemoActorIndexFirst];
  DemoActorHead* head = slot;
  if (head == nullptr) return;
  UnbindDemoActorEntry(head, host);
  // This has to precede the player test, which reads the head of the second list: if this entry
  // was the only one there, the list is now empty and the player reference may go.
  if (listKind == 0 || listKind == 1) RemoveFromList(table->lists[listKind], kDemoActorSlots, head);
  // The player entry goes with the player's actor, unless a second-list
  // actor still plays it.
  if (head->characterRow == kDemoPlayerRow && table->player != nullptr &&
      (table->player->listKind == 0 || table->lists[1][0] == nullptr)) {
    table->player = nullptr;
  }
  slot = nullptr;
}

void DemoEventObjectList::Clear() {
  for (DemoEffectTrack*& object : objects) object = nullptr;
  for (int32_t i = 0; i <= kDemoEventObjectSlots; ++i) {
    all[i] = nullptr;
    timed[i] = nullptr;
    running[i] = nullptr;
  }
}

void RegisterDemoActor(int32_t actorIndex, DemoActorTable* table, int32_t listKind, DemoActorHead* head) {
  if (table == nullptr || head == nullptr) return;
  if (actorIndex < kDemoActorIndexFirst || actorIndex > kDemoActorIndexLast) return;
  table->byIndex[actorIndex - kDemoActorIndexFirst] = head;
  if (head->characterRow == kDemoPlayerRow) table->player = head;
  AppendToList(table->lists[listKind == 0 ? 0 : 1], kDemoActorSlots, head);
  GetDemoServices().spawnDemoActor(actorIndex, *head);
}

bool RegisterDemoProp(DemoPropTable* table, int32_t code, DemoObjectTrack* track) {
  if (table == nullptr || code < kDemoPropCodeFirst || code > kDemoPropCodeLast) return false;
  table->byCode[code - kDemoPropCodeFirst] = track;
  AppendToList(table->list, kDemoPropSlots, track);
  return true;
}

void RemoveDemoProp(DemoPropTable* table, int32_t code, IDemoEntryHost* host) {
  if (table == nullptr || host == nullptr || code < kDemoPropCodeFirst || code > kDemoPropCodeLast) return;
  DemoObjectTrack*& slot = table->byCode[code - kDemoPropCodeFirst];
  DemoObjectTrack* registered = slot;
  if (registered == nullptr) return;
  host->ReleaseActor(registered->actorCode);
  registered->actorCode = -1;
  RemoveFromList(table->list, kDemoPropSlots, registered);
  slot = nullptr;
}

int32_t GetDemoObjectCode(DemoObjectTrack* track, IDemoEntryHost* host) {
  if (track == nullptr) return -1;
  // The code is taken once and kept, so later calls return the same one. After a -1 from the host
  // the next call asks again.
  if (track->actorCode == -1 && host != nullptr) track->actorCode = host->TakeObjectCode();
  return track->actorCode;
}

bool RegisterDemoEventObject(DemoEventObjectList* list, DemoEffectTrack* track) {
  if (list == nullptr) return false;
  int32_t n = 0;
  while (n < kDemoEventObjectSlots && list->all[n] != nullptr) ++n;
  if (n == kDemoEventObjectSlots) return false;
  list->objects[n] = track;
  list->all[n] = track;
  return true;
}

// A null from these accessors can be passed to the register, remove and release functions above,
// which then do nothing; Update and Clear need a real list.
DemoActorTable* DemoSceneActorTable() { return gDemoEventScene != nullptr ? gDemoEventScene->actorTable : nullptr; }

DemoPropTable* DemoScenePropTable() { return gDemoEventScene != nullptr ? gDemoEventScene->propTable : nullptr; }

DemoEventObjectList* DemoSceneEventObjects() {
  return gDemoEventScene != nullptr ? gDemoEventScene->eventObjects : nullptr;
}
