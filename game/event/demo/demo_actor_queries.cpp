/*
 * Answers questions about the actors and props of a running demo, and makes small changes to them,
 * by several routes. The table functions find an entry by index, code or list search in a table
 * the caller hands in, and fall back to a fixed neutral value when there is none. The event-scene
 * tests start from the current scene entry instead, find the track that carries the wanted actor
 * index, and may go on to an object linked from it. The role lookups search the same tracks by
 * actor code. Both track routes can give a track its actor index on the way, so asking may change
 * the entry.
 */
#include "game/event/demo/demo_actor_queries.h"

#include <cmath>
#include <cstdint>

#include "game/actor/core/actor_queries.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_accessors.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_entry_start.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"

namespace {

// Stands in for a missing position; the w of 1 marks it as a point, while missing rotations and
// vectors use kZero with w 0.
constexpr hxgl::S_VECTOR4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
constexpr hxgl::S_VECTOR4 kZero{0.0f, 0.0f, 0.0f, 0.0f};
constexpr int32_t kPlayWordPlaying = 2;
constexpr int32_t kPlayWordStopped = 3;
constexpr int32_t kDemoWaitDemoId = 22;

// Actor codes of officer slots 0 and 1 (five model variants each).
constexpr int32_t kSlot0CodeFirst = 0;
constexpr int32_t kSlot0CodeLast = 4;
constexpr int32_t kSlot1CodeFirst = 5;
constexpr int32_t kSlot1CodeLast = 9;
// Voice bytes beyond +-3 leave the middle band.
constexpr int32_t kVoiceBandLimit = 3;

bool IsDemoPropCode(int32_t code) { return code >= kDemoPropCodeFirst && code <= kDemoPropCodeLast; }

// The current entry while an event scene runs and the requested demo has
// per-demo data; null otherwise.
DemoSceneEntry* RunningEntry() {
  // Both gates come before the entry is fetched, and the result can still be null, so callers test
  // it again.
  if (!IsDemoSceneRunning(gDemoEventScene) || !IsPerDemoId(DemoRequestedDemoId)) return nullptr;
  return GetDemoCurrentEntry();
}

// The index of the entry's first actor track with a code in first..last,
// bound on first use; -1 when none has one.
int32_t FirstTrackWithCode(DemoSceneEntry* entry, int32_t first, int32_t last) {
  if (entry == nullptr || entry->actors == nullptr) return -1;
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    if (track->actorCode < first || track->actorCode > last) continue;
    // Only the matching track is bound; tracks passed over before it keep whatever index state
    // they had. The first match decides the result, even if later tracks carry a code in the range
    // too.
    return BindDemoActorIndex(&track->head, GetDemoEntryHost());
  }
  return -1;
}

// Finds the entry through the first list, then the second.
DemoActorHead* FindListedEntry(const DemoActorTable* table, int32_t actorIndex) {
  if (table == nullptr || !IsDemoActorIndex(actorIndex)) return nullptr;
  for (const auto& list : table->lists) {
    // A null slot ends the scan of that list only, and the second list is still searched. Lists
    // must therefore stay packed: an entry behind a gap would not be found.
    for (int32_t i = 0; i < kDemoActorSlots && list[i] != nullptr; ++i) {
      if (list[i]->actorIndex == actorIndex) return list[i];
    }
  }
  return nullptr;
}

// The current entry's first-table object that link n (0..7) of the
// actor's track names; null for an index or link outside the ranges, a
// realm-event entry, no running entry or a link that reaches no object.
DemoObjectTrack* TrackLinkedObject(int32_t actorIndex, int32_t n) {
  if (!IsDemoActorIndex(actorIndex) || n < 0 || n >= kDemoActorMotionSlots) return nullptr;
  // A missing entry gives list kind -1, so this test turns away unknown actors as well as
  // realm-event ones.
  if (GetDemoActorListKind(DemoSceneActorTable(), actorIndex) != 0) return nullptr;
  DemoSceneEntry* entry = RunningEntry();
  if (entry == nullptr || entry->actors == nullptr) return nullptr;
  IDemoEntryHost* host = GetDemoEntryHost();
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    // The index is assigned before it is compared, because a track may not have one yet. Each
    // track walked up to the match gets its index this way, even when the caller wanted another
    // actor.
    if (AssignDemoActorIndex(track, host) != actorIndex) continue;
    const int32_t object = track->head.reserved[n];
    // A link without a valid object does not end the search; a later track with the same actor
    // index may still supply one. The negative test stands before the cast to unsigned, where -1
    // would become a huge index.
    if (object < 0 || static_cast<uint32_t>(object) >= entry->objectCount || entry->objects == nullptr) continue;
    return &entry->objects[object];
  }
  return nullptr;
}

}  // namespace

// ------------------------------------------------- the demo actor table ---

DemoActorHead* FindDemoActorEntry(const DemoActorTable* table, int32_t actorIndex) {
  if (table == nullptr || !IsDemoActorIndex(actorIndex)) return nullptr;
  // The array starts at the first demo actor index, so actor 300 is element 0 and actor 449 is
  // element 149. The range test above has to come first, since the subtraction is not checked
  // again.
  return table->byIndex[actorIndex - kDemoActorIndexFirst];
}

bool IsDemoActorFree(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head == nullptr || head->present == 0;
}

// The const table protects only its array of pointers; the heads they point to stay writable, so
// this setter and its neighbours change the shared entry itself.
void SetDemoActorStopped(const DemoActorTable* table, int32_t actorIndex) {
  if (DemoActorHead* head = FindDemoActorEntry(table, actorIndex)) head->playWord = kPlayWordStopped;
}

void SetDemoActorPlaying(const DemoActorTable* table, int32_t actorIndex) {
  if (DemoActorHead* head = FindDemoActorEntry(table, actorIndex)) head->playWord = kPlayWordPlaying;
}

// False does not mean stopped: a missing entry, or a play word other than 2 and 3, gives false as
// well.
bool IsDemoActorPlaying(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr && head->playWord == kPlayWordPlaying;
}

// A result of 0.0 can be a stored scale or a missing entry; a caller that must tell them apart has
// to look the entry up.
float GetDemoActorScale(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->scale : 0.0f;
}

void SetDemoActorScale(const DemoActorTable* table, int32_t actorIndex, float scale) {
  if (DemoActorHead* head = FindDemoActorEntry(table, actorIndex)) head->scale = scale;
}

float GetDemoActorHold(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->value : -1.0f;
}

int32_t GetDemoActorRow(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->characterRow : -1;
}

// The flag lets a caller tell a missing entry from a stored costume value. The pointer is written
// without a test, so it must be valid whenever the entry exists.
bool GetDemoActorEntryCostume(const DemoActorTable* table, int32_t actorIndex, int32_t* costume) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  if (head == nullptr) return false;
  *costume = head->costume;
  return true;
}

// The fallback 0 lies outside 300..449, so it cannot be mistaken for a demo actor index.
int32_t GetDemoActorEntryIndex(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->actorIndex : 0;
}

int32_t GetDemoActorListKind(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->listKind : -1;
}

hxgl::S_VECTOR4 GetDemoActorPosition(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->position : kOrigin;
}

hxgl::S_VECTOR4 GetDemoActorRotation(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindDemoActorEntry(table, actorIndex);
  return head != nullptr ? head->rotation : kZero;
}

// Vector A lives in the head's vectorB field and vector B in vectorC, one letter further on. The
// getter for A reads the same vectorB, so setter and getter must be changed together. These three
// go through the lists, not the index array, so an entry found only in the array is not reached.
void SetDemoActorVectorA(const DemoActorTable* table, int32_t actorIndex, const hxgl::S_VECTOR4& value) {
  if (DemoActorHead* head = FindListedEntry(table, actorIndex)) head->vectorB = value;
}

hxgl::S_VECTOR4 GetDemoActorVectorA(const DemoActorTable* table, int32_t actorIndex) {
  const DemoActorHead* head = FindListedEntry(table, actorIndex);
  return head != nullptr ? head->vectorB : kZero;
}

void SetDemoActorVectorB(const DemoActorTable* table, int32_t actorIndex, const hxgl::S_VECTOR4& value) {
  if (DemoActorHead* head = FindListedEntry(table, actorIndex)) head->vectorC = value;
}

// ---------------------------------------------------------------- props ---

DemoObjectTrack* FindDemoPropEntry(const DemoPropTable* table, int32_t code) {
  if (table == nullptr || !IsDemoPropCode(code)) return nullptr;
  // Code 1252 is element 0 and code 1701 is element 449.
  return table->byCode[code - kDemoPropCodeFirst];
}

hxgl::S_VECTOR4 GetDemoPropPosition(const DemoPropTable* table, int32_t code) {
  const DemoObjectTrack* prop = FindDemoPropEntry(table, code);
  return prop != nullptr ? prop->worldPosition : kOrigin;
}

hxgl::S_VECTOR4 GetDemoPropRotation(const DemoPropTable* table, int32_t code) {
  const DemoObjectTrack* prop = FindDemoPropEntry(table, code);
  return prop != nullptr ? prop->worldAngles : kZero;
}

// ---------------------------------------------------------- player entry ---

hxgl::S_VECTOR4 GetDemoPlayerPosition(const DemoActorTable* table) {
  return table != nullptr && table->player != nullptr ? table->player->position : kOrigin;
}

hxgl::S_VECTOR4 GetDemoPlayerRotation(const DemoActorTable* table) {
  return table != nullptr && table->player != nullptr ? table->player->rotation : kZero;
}

float GetDemoPlayerDistance(const DemoActorTable* table, const hxgl::S_VECTOR4& point) {
  const hxgl::S_VECTOR4 from = GetDemoPlayerPosition(table);
  const float dx = point.x - from.x;
  const float dy = point.y - from.y;
  const float dz = point.z - from.z;
  // Only x, y and z count; w is left out. Without a player entry the start is the origin, so the
  // point (3, 4, 0) gives 5.
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

hxgl::S_VECTOR4 GetDemoPlayerModelVector(const DemoActorTable* table) {
  // Filled with the fallback before the model is asked, so the result is defined even if the call
  // below writes nothing.
  hxgl::S_VECTOR4 out = kOrigin;
  if (table == nullptr || table->player == nullptr) return out;
  GetActorModelPoint(table->player->actorIndex, &out);
  return out;
}

// --------------------------------------------------------- event objects ---

int32_t CountListEntries(DemoEffectTrack* const* list) {
  if (list == nullptr) return 0;
  int32_t n = 0;
  while (n < kDemoEventObjectSlots && list[n] != nullptr) ++n;
  return n;
}

int32_t StartDemoEventObject(DemoEventObjectList* list, int32_t n) {
  if (list == nullptr || n < 0 || n >= kDemoEventObjectSlots || list->timed[n] == nullptr) return -1;
  DemoEffectTrack* object = list->timed[n];
  // The count of leading entries doubles as the first free index: with slots 0..2 filled it is 3,
  // and the object goes into slot 3.
  const int32_t slot = CountListEntries(list->running);
  if (slot < kDemoEventObjectSlots) list->running[slot] = object;
  // The state is set even when the running list was full and the object was not stored; a returned
  // slot of 128 is the caller's only sign of that.
  object->state = 1;
  return slot;
}

// ------------------------------------------- the demo actors' own reports ---

hxgl::S_VECTOR4 GetEventObjectPosition(int32_t actorIndex) {
  // The argument is an object code of the prop table, not an actor index of 300..449; an actor
  // index would fail the code range test and give the fallback.
  return GetDemoPropPosition(DemoScenePropTable(), actorIndex);
}

hxgl::S_VECTOR4 GetEventObjectRotation(int32_t actorIndex) {
  return GetDemoPropRotation(DemoScenePropTable(), actorIndex);
}

void SetDemoActorHeadPosition(int32_t actorIndex, const hxgl::S_VECTOR4& position) {
  SetDemoActorVectorA(DemoSceneActorTable(), actorIndex, position);
}

void SetDemoActorHeadAngles(int32_t actorIndex, const hxgl::S_VECTOR4& angles) {
  SetDemoActorVectorB(DemoSceneActorTable(), actorIndex, angles);
}

// ------------------------------------------------ event-scene actor tests ---

bool IsDemoEntryWaitOver(int32_t actorIndex) {
  DemoSceneEntry* entry = RunningEntry();
  // The running test looks at the requested demo id, this one at the current entry's own id; both
  // have to hold.
  if (entry == nullptr || GetDemoCurEntryDemoId() != kDemoWaitDemoId || entry->actors == nullptr) return false;
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    const DemoActorHead& head = entry->actors[i].head;
    // An index counts only once its assigned flag is set. Unlike the linked-object search, this
    // loop assigns nothing, so a track that has no index yet is passed over.
    if (head.actorIndex != actorIndex || head.indexAssigned == 0) continue;
    // The first track with the index settles the answer, and the motion counter is asked only for
    // a slot actor.
    return head.slotActor != 0 && IsDemoCurEntryMotionCounterSpent();
  }
  return false;
}

int32_t QueryDemoTrack(int32_t actorIndex) {
  DemoSceneEntry* entry = RunningEntry();
  return entry != nullptr && IsDemoActorShown(entry, actorIndex) ? 1 : 0;
}

bool IsDemoTrackObjectHidden(int32_t actorIndex, int32_t n) {
  const DemoObjectTrack* object = TrackLinkedObject(actorIndex, n);
  // Treats an unreachable object as hidden, which is why IsDemoActorPropShown has to sort out the
  // cases beyond the scene's control before it relies on this answer.
  return object == nullptr || object->visible == 0;
}

void HideDemoActorProp(int32_t actorIndex, int32_t n) {
  // The byte belongs to the object, not to the link, so another link that names the same object
  // sees it hidden too.
  if (DemoObjectTrack* object = TrackLinkedObject(actorIndex, n)) object->visible = 0;
}

bool IsDemoActorPropShown(int32_t actorIndex, int32_t n) {
  if (!IsDemoActorIndex(actorIndex) || n < 0 || n >= kDemoActorMotionSlots) return true;
  // The list kind is tested here as well as in the lookup because the answers differ: a
  // realm-event or missing entry means shown here, but hidden there.
  if (GetDemoActorListKind(DemoSceneActorTable(), actorIndex) != 0) return true;
  if (RunningEntry() == nullptr) return true;
  // From here on the scene decides, so a missing track or a link without an object now means not
  // shown.
  return !IsDemoTrackObjectHidden(actorIndex, n);
}

bool IsDemoActorReady(int32_t index) {
  if (IsDemoActorIndex(index)) {
    const DemoActorHead* head = FindDemoActorEntry(DemoSceneActorTable(), index);
    if (head == nullptr) return true;
    // An event-scene actor without a held motion has nothing to wait for.
    if (head->listKind == 0 && head->heldMotion == nullptr) return true;
    // What is left is a realm-event entry, or an event-scene one that holds a motion; it is ready
    // once its present byte is clear.
    return head->present == 0;
  }
  // A demo prop keeps no flags that hold it back.
  return true;
}

bool IsDemoActorAllowed(int32_t) { return true; }

bool IsDemoActorBlocked(int32_t) { return false; }

// ----------------------------------------------------------- role actors ---

int32_t GetDemoEntryRoleActor(DemoSceneEntry* entry) {
  return FirstTrackWithCode(entry, kSlot0CodeFirst, kSlot0CodeLast);
}

int32_t GetDemoEventCurEntry() {
  // Takes the current entry directly, without the running and requested-id tests of RunningEntry;
  // a null entry is caught in the search and gives -1.
  return FirstTrackWithCode(GetDemoCurrentEntry(), kSlot0CodeFirst, kSlot0CodeLast);
}

int32_t GetDemoEventRoleActor() {
  return FirstTrackWithCode(GetDemoCurrentEntry(), kSlot1CodeFirst, kSlot1CodeLast);
}

// -------------------------------------------------------- edit officers ---

int32_t GetEditOfficerBuildClass(int32_t n) {
  if (n < kFirstCreatedOfficer || n > kLastCreatedOfficer) return 0;
  // Records are numbered from the first created officer: officer 850 is record 0 and officer 2049
  // is record 1199.
  const EditOfficerRecord* record = GetEditOfficerRecord(GetEditDataBlock(), n - kFirstCreatedOfficer);
  if (record == nullptr) return 0;
  // The cast makes the stored byte signed before the comparison. A byte of 252 becomes -4 and
  // gives 1, 253 becomes -3 and gives 0, and 4 gives 2.
  const int32_t v = static_cast<int8_t>(record->data.option103);
  if (v < -kVoiceBandLimit) return 1;
  return v > kVoiceBandLimit ? 2 : 0;
}
