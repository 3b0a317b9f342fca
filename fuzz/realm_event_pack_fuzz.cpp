// A realm-event pack: the fixed tables, every sub-file read as a cast
// source table, the props of the last sub-file, as many as the cast-set
// headers ask for, and the cast of every cast set built the way a scene
// builds it (first scene, then a switch).
//
// Input: the file.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/archive/linkdata_container.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_files.h"
#include "game/event/realm/realm_event_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  LinkDataContainer pack;
  if (file.empty() || !pack.Attach(0, file.data(), static_cast<uint32_t>(file.size()))) return 0;
  auto tables = std::make_unique<RealmEventPackTables>();
  (void)ReadRealmEventPackTables(pack, tables.get());
  volatile int32_t sink = GetEventCastCapacity(*tables);
  EventCastSource sources[kEventSourceRowsB];
  const uint32_t subFiles = pack.GetSubFileCount() < 64 ? pack.GetSubFileCount() : 64;
  for (uint32_t n = 0; n < subFiles; ++n) {
    sink = sink + ReadCastSourceRows(static_cast<const uint8_t*>(pack.GetSubFile(n)), pack.GetSubFileSize(n),
                                     sources, kEventSourceRowsB);
  }
  // The prop count is a 16-bit header word.
  std::vector<EventPropEntry> props(tables->castSets[63].words[EventCastSetHeader::kPropCount]);
  sink = sink + ReadEventProps(pack, props.data(), static_cast<int32_t>(props.size()));

  // Scene s shows cast set s of the pack in slot 0; the cast has less room
  // than a cast set may name.
  auto request = std::make_unique<DemoRequest>();
  auto scenes = std::make_unique<RealmEventSceneEntry[]>(kRealmEventSceneCount);
  for (int32_t s = 0; s < kRealmEventSceneCount; ++s) scenes[s] = {0, 0, s < kEventCastSetCount ? s : -1, 0, 0, -1, 0};
  auto record = std::make_unique<RealmEventRecord>();
  record->tables = *tables;
  record->pack.Attach(0, file.data(), static_cast<uint32_t>(file.size()));
  record->slot = 0;
  EventCastEntry cast[8];
  EventPropEntry room[4];
  record->cast = cast;
  record->castCapacity = 8;
  record->props = room;
  record->propCount = 4;
  request->scenes = scenes.get();
  request->slots[0] = record.get();
  request->current = record.get();
  DemoRequest* saved = gDemoRequest;
  gDemoRequest = request.get();
  for (int32_t s = 0; s < kEventCastSetCount; ++s) {
    BuildFirstEventCast(s, record.get());
    SnapshotEventCast(request.get(), record.get());
    BuildEventCast((s + 1) % kEventCastSetCount, record.get());
    ReleaseLeftCast(request.get());
    sink = sink + record->castCount;
  }
  gDemoRequest = saved;
  return 0;
}
