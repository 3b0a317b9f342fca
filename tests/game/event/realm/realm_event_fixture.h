#pragma once
// A realm event player with records read from packs made by the project's
// pack writer: every table row starts empty (-1), the test fills the rows
// it needs, then Attach reads the pack into a record the way the loader
// does and gives it room for its cast.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/event/realm/realm_event_player.h"
#include "tools/data_writers/realm_event_files_writer.h"

// A cast source row: x, z, cast id, row, substitute, talk, facing,
// motion-set flag, motion, reserved, order, costume slot, group.
struct SourceRow {
  int32_t castId;
  int32_t row;
  int32_t x = 0;
  int32_t z = 0;
  int32_t group = 0;
  int32_t order = -1;
  int32_t motion = 7;
  int32_t facing = 0;
  int32_t substitute = -1;
  int32_t costume = -1;
  std::array<int32_t, 13> Row() const {
    return {x, z, castId, row, substitute, 0, facing, -1, motion, 0, order, costume, group};
  }
};

inline datawriters::RealmEventPackWriter EmptyPack() {
  datawriters::RealmEventPackWriter pack;
  for (auto& set : pack.castSets) set.fill(0xFFFF);
  for (auto& talk : pack.talks) talk = {-1, -1, 0, -1, -1, -1, -1};
  for (auto& move : pack.moves) move = {-1, -1, 0, -1, -1, -1, -1, -1, -1, -1};
  for (auto& camera : pack.cameras) camera.fill(-1);
  for (auto& step : pack.steps) step.fill(-1);
  return pack;
}

// Cast set `set` of the pack names source tables `a` and `b` (sub-file
// indices; -1 none).
inline void NameSources(datawriters::RealmEventPackWriter* pack, int32_t set, int32_t a, int32_t b) {
  pack->castSets[set][EventCastSetHeader::kSourceA] = static_cast<uint16_t>(a);
  pack->castSets[set][EventCastSetHeader::kSourceB] = static_cast<uint16_t>(b);
}

inline std::vector<std::array<int32_t, 13>> Rows(std::initializer_list<SourceRow> rows) {
  std::vector<std::array<int32_t, 13>> out;
  for (const SourceRow& r : rows) out.push_back(r.Row());
  return out;
}

class RealmEventWorld {
 public:
  static constexpr int32_t kCastRoom = 16;

  RealmEventWorld() {
    for (RealmEventSceneEntry& e : scenes) e = {0, -1, -1, 0.0f, 0.0f, -1, 0};
    request->scenes = scenes;
    for (int32_t i = 0; i < kRecords; ++i) request->slots[i] = &records[i];
    for (int32_t i = 0; i < kEventChoiceCount; ++i) request->choices[i] = &choices[i];
    ClearEventChoices(choices);
    saved_ = gDemoRequest;
    gDemoRequest = request.get();
  }
  ~RealmEventWorld() { gDemoRequest = saved_; }
  RealmEventWorld(const RealmEventWorld&) = delete;
  RealmEventWorld& operator=(const RealmEventWorld&) = delete;

  // Reads the pack into record `slot` and gives it cast room.
  bool Attach(int32_t slot, const datawriters::RealmEventPackWriter& pack) {
    bytes_[slot] = pack.Build();
    RealmEventRecord& record = records[slot];
    record.slot = slot;
    record.cast = cast_[slot];
    record.castCapacity = kCastRoom;
    if (!record.pack.Attach(0, bytes_[slot].data(), static_cast<uint32_t>(bytes_[slot].size()))) return false;
    return ReadRealmEventPackTables(record.pack, &record.tables);
  }

  static constexpr int32_t kRecords = 2;
  std::unique_ptr<DemoRequest> request = std::make_unique<DemoRequest>();
  RealmEventSceneEntry scenes[kRealmEventSceneCount];
  RealmEventRecord records[kRecords];
  EventChoiceEntry choices[kEventChoiceCount];

 private:
  std::vector<uint8_t> bytes_[kRecords];
  EventCastEntry cast_[kRecords][kCastRoom];
  DemoRequest* saved_ = nullptr;
};
