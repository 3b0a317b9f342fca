#pragma once
// The realm-event loader: prepares DemoRequest for a scene that plays realm
// events (its arena, table, 50 event slots, choice and camera anchor
// records) and reads the realm-event data files into it in a fixed order:
// the table, packs 0..2, the choices, the camera anchors; then the first
// characters are requested.
//
// Runs on the thread of the scene set-up; every read is synchronous. What
// it takes is given back by the release of the demo's resources.

#include <cstdint>

struct DemoRequest;
struct RealmEventRecord;

namespace hxgl {
class IMemoryAllocator;
}

inline constexpr uint32_t kRealmEventArenaBytes = 0x480000;
inline constexpr int32_t kCommonCastEntries = 8;
// The character whose costumes are all asked for at load when its flags
// say it is in the realm.
inline constexpr int32_t kRealmEventCostumeCharacter = 2069;
inline constexpr int32_t kLastCostume = 12;

// The set-up: the arena from `demoHeap` (none without it) with the
// request's heap over it, the realm-event table and the 50 slot records
// from the program heap (a slot stays null when the heap has no room), the
// choice and camera anchor records empty, the indices -1 and the state -1
// unless an event was already requested.
void SetUpRealmEventRequest(DemoRequest* request, hxgl::IMemoryAllocator* demoHeap);
// The load order; false when the choice or camera file failed (the state
// then stays as it was).
bool LoadRealmEventData(DemoRequest* request);
// Prepares one slot record for reading: its allocator, empty buffers and
// counts, slot and step index -1, capacity 256, enabled.
void BindRealmEventSlot(hxgl::IMemoryAllocator* heap, RealmEventRecord* record);
// The same for the common record, with its 8 cast entries from the heap.
void BindRealmEventCommonSlot(hxgl::IMemoryAllocator* heap, RealmEventRecord* record);

// Loads event pack `slot` (file 30352 + slot) into the record's allocator
// and reads its tables, cast entries and props. A pack the archive does not
// hold gives true with nothing read; a pack that cannot be loaded, or cast
// or prop room that cannot be had, gives false.
bool ReadRealmEventPack(RealmEventRecord* record, int32_t slot);
// Loads file 30350 (30351) into a block of the request's heap, keeps the
// block in the request and reads the camera anchors (choices). False for a
// missing or empty file, a block that cannot be had or a failed load.
bool ReadRealmEventCameras(DemoRequest* request);
bool ReadRealmEventChoices(DemoRequest* request);
