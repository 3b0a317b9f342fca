#include "game/battle/scene/battle_resume.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/mode/battle_save_entries.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/route_node_setup.h"
#include "game/battle/mode/save_entry_io.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/battle_data_setup.h"
#include "game/battle/scene/battle_records_setup.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_schedule.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/route_preparation.h"
#include "game/battle/scene/side_steps.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_board_save.h"

// Sections: the record, the event state (its writer and restore), the
// snapshot, what later steps read, the restore.

namespace {

BattleResumeRecord* g_record = nullptr;

static_assert(kSimulationSectionBytes <= kSimulationPartBytes);
static_assert(kSimulationPartBytes + kBattleCompanionSectionBytes == kBattleSnapshotBattleSecondBytes);
static_assert(kBattleDataSectionBytes == kBattleSnapshotBattleDataBytes);

// A route node at this state or above is not walkable.
constexpr int32_t kUnwalkableState = 6;

// --------------------------------------------------------- the event state
// The event state's region of the companion section: a present word, the
// active group, the running event, the script clock, then the stored
// forms of the main queue, of queue C and of queue B's run-time records,
// each after its byte count.
constexpr uint32_t kEventRegionBytes = kEventStateRegionBytes;
constexpr uint32_t kEventGroupOffset = 4;
constexpr uint32_t kEventRunOffset = 8;
constexpr uint32_t kEventClockOffset = 40;
constexpr uint32_t kEventQueuesOffset = 4096;
constexpr uint32_t kEventPresent = 1;
constexpr int32_t kRuntimeEntry = -1;
// The queues whose stored lists the region holds, in order; of the last
// only its run-time records (its script events come back with the group).
constexpr int32_t kSavedEventLists = 3;
constexpr int32_t kSavedEventQueues[kSavedEventLists] = {kEventQueueMain, kEventQueueC, kEventQueueB};
constexpr int32_t kRuntimeOnlyList = 2;

template <typename Io, typename R>
void MoveEventRun(Io& io, R& run) {
  io.U8(run.present);
  io.Skip(3);
  io.I32(run.eventIndex);
  io.I32(run.position);
  io.I32(run.selector);
  io.I32(run.count);
  io.I32(run.index);
  io.U32(run.commandOffset);
  io.I32(run.playerSlot);
}

template <typename Io, typename R>
void MoveClock(Io& io, R& clock) {
  for (auto& v : clock.timers) io.U32(v);
  for (auto& v : clock.runFlags) io.I32(v);
  for (auto& v : clock.extraWords) io.I32(v);
  for (auto& v : clock.variables) io.I32(v);
  io.U32(clock.switchWord);
  for (auto& set : clock.flagSets) {
    for (auto& v : set) io.U32(v);
  }
  for (auto& v : clock.deferred) io.I32(v);
  io.I32(clock.deferredCapacity);
  io.I32(clock.deferredCount);
  io.I32(clock.deferredHead);
}

bool ValidClock(const EventTimerBlock& clock) {
  return clock.deferredCapacity >= 0 && clock.deferredCapacity <= kEventDeferredCapacity &&
         clock.deferredCount >= 0 && clock.deferredCount <= clock.deferredCapacity && clock.deferredHead >= 0 &&
         clock.deferredHead < kEventDeferredCapacity;
}

// A stored run the writer can have written: none, or a run of list 0 or
// 1 inside its command count, of a script table index or of a run-time
// record at a main-queue position, for player 0 or 1.
bool ValidStoredRun(const StoredEventRun& run) {
  if (run.present == 0) return true;
  return run.present == 1 && (run.selector == 0 || run.selector == 1) && run.count >= 0 && run.index >= 0 &&
         run.index <= run.count && run.commandOffset % 4 == 0 && (run.playerSlot == 0 || run.playerSlot == 1) &&
         (run.eventIndex >= 0 || (run.eventIndex == kRuntimeEntry && run.position >= 0 &&
                                  run.position < kEventListCapacity));
}

// The script table index of a script event; -1 when the table does not
// hold it.
int32_t ScriptIndexOf(const BattleEventSystem& system, const uint8_t* event) {
  for (int32_t i = 0;; ++i) {
    const uint8_t* at = LookupScriptEvent(system, i);
    if (at == nullptr) return -1;
    if (at == event) return i;
  }
}

// The stored form RestoreActiveEvents reads, at `out` (room `room`); the
// bytes used, or 0 (nothing written) when it does not fit.
// With `runtimeOnly` the script events are left out.
uint32_t StoreQueue(const BattleEventSystem& system, const ActiveEventLists& lists, bool runtimeOnly, uint8_t* out,
                    uint32_t room) {
  if (room < 4) return 0;
  uint32_t at = 4;
  uint32_t entries = 0;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    const uint8_t* event = lists.activeList[node];
    if (runtimeOnly && !IsRuntimeEvent(event)) continue;
    if (IsRuntimeEvent(event)) {
      const uint32_t size = LoadLe32(event) & 0x3FFFFFFFu;
      if (room - at < 8 || size > room - at - 8) return 0;
      StoreLe32(out + at, static_cast<uint32_t>(kRuntimeEntry));
      StoreLe32(out + at + 4, size);
      std::memcpy(out + at + 8, event, size);
      at += 8 + size;
    } else {
      const int32_t index = ScriptIndexOf(system, event);
      if (index < 0) continue;
      if (room - at < 4) return 0;
      StoreLe32(out + at, static_cast<uint32_t>(index));
      at += 4;
    }
    ++entries;
  }
  StoreLe32(out, entries);
  return at;
}

// Whether `stored` (`size` bytes) is exactly a stored list as StoreQueue
// writes it: at most a list's capacity of entries, each a script index
// (0 or more) or -1 with a size word and an intact run-time record whose
// event number belongs to `queue`, and nothing after the last. Gives the
// entry count, how many name script events and whether entry `probe` is
// a run-time record.
bool CheckStoredList(const uint8_t* stored, uint32_t size, int32_t queue, uint32_t* entries,
                     uint32_t* scriptEntries, uint32_t probe, bool* probeRuntime) {
  *probeRuntime = false;
  *scriptEntries = 0;
  if (size < 4) return false;
  *entries = LoadLe32(stored);
  if (*entries > uint32_t{kEventListCapacity}) return false;
  uint32_t at = 4;
  for (uint32_t i = 0; i < *entries; ++i) {
    if (size - at < 4) return false;
    const int32_t index = static_cast<int32_t>(LoadLe32(stored + at));
    at += 4;
    if (index >= 0) {
      ++*scriptEntries;
      continue;
    }
    if (index != kRuntimeEntry || size - at < 4) return false;
    const uint32_t bytes = LoadLe32(stored + at);
    at += 4;
    if (bytes > size - at || !IsRuntimeEventIntact(stored + at, bytes)) return false;
    // Posting files a record by its number; one in another queue's list
    // the writer cannot have written.
    if (EventQueueOfId(static_cast<uint32_t>(ReadEventHeader(stored + at).eventId)) != queue) return false;
    at += bytes;
    if (i == probe) *probeRuntime = true;
  }
  return at == size;
}

// The event region read and checked whole, before any of it is applied.
struct EventRegion {
  bool present = false;
  int32_t group = 0;
  StoredEventRun run{};
  EventTimerBlock clock{};
  const uint8_t* lists[kSavedEventLists] = {};
  uint32_t listBytes[kSavedEventLists] = {};
};

bool ReadEventRegion(const uint8_t* region, uint32_t bytes, EventRegion* out) {
  if (region == nullptr || bytes < kEventRegionBytes) return false;
  SaveEntryReader head(region, kEventQueuesOffset);
  uint32_t present = 0;
  head.U32(present);
  if (present == 0) {
    out->present = false;
    return true;
  }
  head.At(kEventGroupOffset);
  head.I32(out->group);
  head.At(kEventRunOffset);
  MoveEventRun(head, out->run);
  head.At(kEventClockOffset);
  MoveClock(head, out->clock);
  if (present != kEventPresent || head.Overrun() || out->group < 0 || out->group >= kEventPhaseCount ||
      !ValidClock(out->clock) || !ValidStoredRun(out->run)) {
    return false;
  }
  const uint8_t* at = region + kEventQueuesOffset;
  uint32_t room = kEventRegionBytes - kEventQueuesOffset;
  for (int32_t i = 0; i < kSavedEventLists; ++i) {
    if (room < 4) return false;
    const uint32_t used = LoadLe32(at);
    if (used > room - 4) return false;
    // A save from before queue B's records were kept has no third list.
    if (i == kRuntimeOnlyList && used == 0) break;
    const bool probed = i == 0 && out->run.present != 0 && out->run.eventIndex == kRuntimeEntry;
    uint32_t entries = 0;
    uint32_t scriptEntries = 0;
    bool runtimeAtProbe = false;
    if (!CheckStoredList(at + 4, used, kSavedEventQueues[i], &entries, &scriptEntries,
                         probed ? static_cast<uint32_t>(out->run.position) : UINT32_MAX, &runtimeAtProbe)) {
      return false;
    }
    // A running run-time record stands in the main queue's stored list.
    if (probed && !runtimeAtProbe) return false;
    if (i == kRuntimeOnlyList && scriptEntries != 0) return false;
    out->lists[i] = at + 4;
    out->listBytes[i] = used;
    at += 4 + used;
    room -= 4 + used;
  }
  out->present = true;
  return true;
}

// The position of `node` in `lists` from the front; -1 when not listed.
int32_t PositionOfNode(const ActiveEventLists& lists, int32_t node) {
  int32_t position = 0;
  for (int32_t at = FirstEventNode(lists); at != kEventListNone; at = NextEventNode(lists, at), ++position) {
    if (at == node) return position;
  }
  return -1;
}

// The entry `event` takes in the stored list StoreQueue writes of
// `lists`: script events the table does not name are left out there, so
// they do not count; -1 when not listed.
int32_t StoredPositionOf(const BattleEventSystem& system, const ActiveEventLists& lists, const uint8_t* event) {
  int32_t position = 0;
  for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
    const uint8_t* at = lists.activeList[node];
    if (at == event) return position;
    if (IsRuntimeEvent(at) || ScriptIndexOf(system, at) >= 0) ++position;
  }
  return -1;
}

}  // namespace

bool WriteEventState(uint8_t* region, const BattleEventSystem& system) {
  if (region == nullptr) return false;
  SaveEntryWriter head(region, kEventQueuesOffset);
  head.U32(kEventPresent);
  head.At(kEventGroupOffset);
  head.I32(system.script != nullptr ? system.script->phase : 0);
  StoredEventRun run{};
  const BattleEventRunner& running = system.running;
  if (running.event != nullptr && (running.selector == 0 || running.selector == 1)) {
    run.present = 1;
    run.selector = running.selector;
    run.count = running.count;
    run.index = running.index;
    run.playerSlot = running.playerSlot == 1 ? 1 : 0;
    // The stored offset counts from the start of the running list.
    const BattleEvent header = ReadEventHeader(running.event);
    const uint32_t list = running.selector == 1 ? header.list1 : header.list0;
    run.commandOffset = running.command >= list ? running.command - list : 0;
    const ActiveEventLists& main = system.queues[kEventQueueMain].lists;
    if (IsRuntimeEvent(running.event)) {
      run.eventIndex = kRuntimeEntry;
      run.position = StoredPositionOf(system, main, running.event);
      // A run-time record that left the main queue cannot be found again.
      if (run.position < 0) run.present = 0;
    } else {
      run.eventIndex = ScriptIndexOf(system, running.event);
      if (run.eventIndex < 0) run.present = 0;
    }
  }
  head.At(kEventRunOffset);
  MoveEventRun(head, run);
  head.At(kEventClockOffset);
  MoveClock(head, system.clock);
  uint8_t* at = region + kEventQueuesOffset;
  uint32_t room = kEventRegionBytes - kEventQueuesOffset;
  bool ok = !head.Overrun();
  for (int32_t i = 0; i < kSavedEventLists; ++i) {
    if (room < 4) return false;
    const uint32_t used =
        StoreQueue(system, system.queues[kSavedEventQueues[i]].lists, i == kRuntimeOnlyList, at + 4, room - 4);
    if (used == 0) ok = false;
    StoreLe32(at, used);
    at += 4 + used;
    room -= 4 + used;
  }
  return ok;
}

bool CheckEventState(const uint8_t* region, uint32_t bytes) {
  EventRegion parsed;
  return ReadEventRegion(region, bytes, &parsed);
}

namespace {

// ----------------------------------------------------------------- helpers

template <typename Read>
bool ForEachSaved(const uint8_t* section, uint32_t offset, uint32_t size, int32_t count, Read read) {
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) ok = read(section + offset + static_cast<uint32_t>(i) * size, i) && ok;
  return ok;
}

void ApplyZone(BattleDataBlock* block, const RouteZoneList& zone) {
  if (zone.active == 0 || zone.list == nullptr) return;
  const int32_t count = zone.count < zone.capacity ? zone.count : zone.capacity;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t node = zone.list[i];
    if (node >= kBattleRouteNodes) continue;
    BattleRouteNodeRecord& record = block->routeNodes[node];
    if (record.state >= kUnwalkableState) continue;
    const uint8_t level = static_cast<uint8_t>(zone.value);
    if ((zone.nodeFlag & 1) != 0) record.attrition[0] = level;
    if ((zone.nodeFlag & 2) != 0) record.attrition[1] = level;
  }
}

}  // namespace

// ------------------------------------------------------------------ the record

BattleResumeRecord* GetBattleResumeRecord() { return g_record; }

bool TakeBattleResumeRecord(const uint8_t* battleData, uint32_t battleBytes, const uint8_t* simulation,
                            uint32_t simulationBytes, const uint8_t* companions, uint32_t companionBytes) {
  if (!CheckBattleDataSection(battleData, battleBytes) || !CheckSimulationSection(simulation, simulationBytes) ||
      !CheckCompanionSection(companions, companionBytes) ||
      !CheckEventState(companions + kCompanionEventState, companionBytes - kCompanionEventState)) {
    return false;
  }
  BattleResumeRecord* record = NewOnProgramHeap<BattleResumeRecord>();
  if (record == nullptr) return false;
  std::memcpy(record->battleData, battleData, kBattleDataSectionBytes);
  std::memcpy(record->simulation, simulation, kSimulationSectionBytes);
  std::memcpy(record->companions, companions, kBattleCompanionSectionBytes);
  FreeBattleResumeRecord();
  g_record = record;
  return true;
}

void FreeBattleResumeRecord() {
  DeleteOnProgramHeap(g_record);
  g_record = nullptr;
}

bool SaveBattleSections(BattleSnapshotBlock* snapshot) {
  if (snapshot == nullptr || GetBattleDataBlock() == nullptr) return false;
  uint8_t* second = snapshot->battleSecond;
  std::memset(second, 0, kBattleSnapshotBattleSecondBytes);
  const bool data = WriteBattleDataSection(snapshot->battleData, kBattleSnapshotBattleDataBytes);
  // A battle without its simulation block saves that section cleared.
  WriteSimulationSection(second, kSimulationPartBytes);
  uint8_t* companions = second + kSimulationPartBytes;
  bool rest = WriteCompanionSection(companions, kBattleCompanionSectionBytes);
  if (const BattleEventSystem* events = GetBattleEventSystem()) {
    rest = WriteEventState(companions + kCompanionEventState, *events) && rest;
  }
  return data && rest;
}

bool TakeBattleResumeRecordFromSnapshot(BattleSnapshotBlock* snapshot) {
  if (snapshot == nullptr) return false;
  return TakeBattleResumeRecord(snapshot->battleData, kBattleSnapshotBattleDataBytes, snapshot->battleSecond,
                                kSimulationPartBytes, snapshot->battleSecond + kSimulationPartBytes,
                                kBattleCompanionSectionBytes);
}

// ------------------------------------------------- what later steps read

bool GetResumeGameModeImage(uint32_t image[kGameModeSavedWords]) {
  if (g_record == nullptr || image == nullptr) return false;
  const uint8_t* entry = g_record->battleData + kSectionModeState + kModeEntryImageOffset;
  std::memcpy(image, entry, sizeof(uint32_t) * kGameModeSavedWords);
  return true;
}

bool GetResumeUnitEntry(int32_t unit, SavedUnitEntry* out) {
  if (g_record == nullptr || out == nullptr || unit < 0 || unit >= kBattleUnits) return false;
  return ReadUnitEntry(g_record->battleData + kSectionUnits + static_cast<uint32_t>(unit) * kUnitEntryBytes, out);
}

bool GetResumePlayerRecord(int32_t player, BattlePlayerRecord* out) {
  if (g_record == nullptr || out == nullptr || player < 0 || player >= kBattlePlayerCount) return false;
  return ReadPlayerEntry(g_record->battleData + kSectionPlayers + static_cast<uint32_t>(player) * kPlayerEntryBytes,
                         out);
}

bool GetResumePlayerMount(int32_t player, SavedPlayerMount* out) {
  if (g_record == nullptr || out == nullptr || player < 0 || player >= kBattlePlayerCount) return false;
  SaveEntryReader io(
      g_record->simulation + kSimulationPlayerMounts + static_cast<uint32_t>(player) * kPlayerMountEntryBytes,
      kPlayerMountEntryBytes);
  SavedPlayerMount m{};
  for (float& v : m.position) io.F32(v);
  uint8_t ridden = 0;
  io.U8(ridden);
  io.At(16);
  io.I32(m.mount);
  m.ridden = ridden != 0;
  const bool none = m.position[0] == -1.0f && m.position[1] == -1.0f && m.position[2] == -1.0f && !m.ridden;
  if (io.Overrun() || none || !std::isfinite(m.position[0]) || !std::isfinite(m.position[1]) ||
      !std::isfinite(m.position[2]) || m.mount < 0 || m.mount >= kBattleUnits) {
    return false;
  }
  *out = m;
  return true;
}

// ---------------------------------------------------------------- the restore

bool RestoreSimBlock() {
  BattleSimBlock* sim = GetBattleSimBlock();
  if (g_record == nullptr || sim == nullptr) return false;
  // Checked whole when the record was taken: this read cannot stop half
  // way.
  return ReadSimulationSection(g_record->simulation, kSimulationSectionBytes, sim);
}

bool RestoreEventSystem(BattleEventSystem* system) {
  if (g_record == nullptr || system == nullptr) return false;
  EventRegion region;
  if (!ReadEventRegion(g_record->companions + kCompanionEventState, kEventRegionBytes, &region) ||
      !region.present) {
    return false;
  }
  // The active group first: its script events take their places in the
  // queues (queue B's ids 7000..7999 among them); the main queue and
  // queue C then take what they held. A group switch waits for a running
  // event, and the saved run replaces this one anyway.
  ClearEventRun(&system->running);
  SwitchEventPhase(system, region.group);
  int32_t mainNodes[kEventListCapacity];
  for (int32_t& node : mainNodes) node = kEventListNone;
  for (int32_t i = 0; i < kRuntimeOnlyList; ++i) {
    BattleEventQueue& queue = system->queues[kSavedEventQueues[i]];
    DestroyActiveEvents(system, &queue.lists);
    queue.cursor = kEventListNone;
    RestoreActiveEvents(system, &queue.lists, region.lists[i], region.listBytes[i], i == 0 ? mainNodes : nullptr);
  }
  // Queue B keeps the group's script events and takes its saved run-time
  // records back in event-number order among them.
  BattleEventQueue& queueB = system->queues[kSavedEventQueues[kRuntimeOnlyList]];
  for (int32_t node = FirstEventNode(queueB.lists); node != kEventListNone;) {
    const uint8_t* event = queueB.lists.activeList[node];
    const int32_t next = NextEventNode(queueB.lists, node);
    if (IsRuntimeEvent(event)) {
      RemoveQueueNode(&queueB, node);
      FreeRuntimeEvent(system, event);
    }
    node = next;
  }
  queueB.cursor = kEventListNone;
  if (const uint8_t* stored = region.lists[kRuntimeOnlyList]) {
    // Checked whole by ReadEventRegion: every entry is -1, a size and an
    // intact record.
    const uint32_t entries = LoadLe32(stored);
    uint32_t at = 4;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t bytes = LoadLe32(stored + at + 4);
      PostBattleEvent(system, stored + at + 8, bytes);
      at += 8 + bytes;
    }
  }
  system->clock = region.clock;
  StoredEventRun run = region.run;
  if (run.present != 0 && run.eventIndex == kRuntimeEntry) {
    // Entries before it that the battle no longer holds (a script event
    // its table lacks, a record the arena cannot take) moved it forward;
    // a record that was itself dropped leaves no run.
    const ActiveEventLists& main = system->queues[kEventQueueMain].lists;
    run.position = PositionOfNode(main, mainNodes[run.position]);
    if (run.position < 0) run.present = 0;
  }
  RestoreEventRun(system, &system->running, run);
  return true;
}

bool RestoreEmplacements(EmplacementTable* table, const uint8_t* saved) {
  if (table == nullptr || saved == nullptr) return false;
  EmplacementTable copy = *table;
  uint8_t list[kEmplacementEntries];
  int32_t count = 0;
  if (!ReadEmplacementEntries(saved, &copy, list, &count)) return false;
  // The free ring holds exactly the entries not in use, so a damaged ring
  // can never hand out an entry that is.
  copy.freeHead = 0;
  copy.freeCount = 0;
  for (int32_t i = 0; i < kEmplacementEntries; ++i) {
    if (copy.entries[i].type == kEmplacementUnused) copy.freeRing[copy.freeCount++] = static_cast<uint8_t>(i);
  }
  *table = copy;
  // Every entry in use gets its stage object back, listed or not: a save
  // whose list left one out would otherwise leave an emplacement that
  // fires with nothing on the stage to carry it.
  const auto registerObject = GetBattleSceneServices().registerEmplacementObject;
  if (registerObject == nullptr) return true;
  for (int32_t i = 0; i < kEmplacementEntries; ++i) {
    if (table->entries[i].type != kEmplacementUnused) registerObject(i);
  }
  return true;
}

void RestoreBattleFromResumeRecord(BattleDataBlock* block) {
  if (g_record == nullptr || block == nullptr) return;
  const uint8_t* s = g_record->battleData;
  // 1. The route nodes.
  ForEachSaved(s, kSectionRouteNodes, kRouteNodeEntryBytes, kBattleRouteNodes,
               [block](const uint8_t* e, int32_t i) { return ReadRouteNodeEntry(e, &block->routeNodes[i]); });
  // 2. The bases; a valid base with garrisons has its garrison armies'
  // tasks scheduled again (the garrisons' deployment does not run).
  for (int32_t b = 0; b < kBattleBases; ++b) {
    ReadBaseEntry(s + kSectionBases + static_cast<uint32_t>(b) * kBaseEntryBytes, &block->bases[b]);
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || (base.baseFlags & 1u) == 0) continue;
    ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(kFirstGarrisonArmy + b));
    ScheduleBattleTask(block, ArmyTask, static_cast<uint32_t>(kSecondGarrisonArmy + b));
  }
  // 3. The map slots and the areas.
  ForEachSaved(s, kSectionMapSlots, kMapSlotEntryBytes, kBattleMapSlots,
               [block](const uint8_t* e, int32_t i) { return ReadMapSlotEntry(e, &block->mapSlots[i]); });
  ForEachSaved(s, kSectionAreas, kAreaEntryBytes, kBattleAreas,
               [block](const uint8_t* e, int32_t i) { return ReadAreaEntry(e, &block->areas[i]); });
  // 4. The attrition zones, and the level of each active one on its
  // walkable route nodes.
  for (int32_t z = 0; z < kBattleRouteZones; ++z) {
    ReadRouteZoneEntry(s + kSectionRouteZones + static_cast<uint32_t>(z) * kRouteZoneEntryBytes,
                       &block->routeZones[z]);
    ApplyZone(block, block->routeZones[z]);
  }
  // 5. The sides, armies and groups in use, the map record, the tally
  // and result area (with the formations).
  ForEachSaved(s, kSectionSides, kSideEntryBytes, kBattleDataSides,
               [block](const uint8_t* e, int32_t i) { return ReadSideEntry(e, i, &block->sides[i]); });
  ForEachSaved(s, kSectionArmies, kArmyEntryBytes, kBattleArmies,
               [block](const uint8_t* e, int32_t i) { return ReadArmyEntry(e, i, &block->armies[i]); });
  ForEachSaved(s, kSectionGroups, kGroupEntryBytes, kBattleGroups, [block](const uint8_t* e, int32_t i) {
    return ReadGroupEntryArmy(e) >= kBattleArmies || ReadGroupEntry(e, i, &block->groups[i]);
  });
  ReadMapRecordEntry(s + kSectionMapRecord, block);
  ApplyCellLinkEdits(block);
  ReadTallyArea(s + kSectionTallyArea, block);
  uint32_t image[kGameModeSavedWords];
  ReadGameModeStateEntry(s + kSectionModeState, image, block);
  // 6. The side set-up entries, and the order entries' state and side.
  ForEachSaved(s, kSectionSideSetup, kSideSetupSaveEntryBytes, kBattleSideSetupEntries,
               [block](const uint8_t* e, int32_t i) { return ReadSideSetupEntry(e, &block->sideSetup[i]); });
  ReadOrderStates(s, block);
  const BattleSceneServices& services = GetBattleSceneServices();
  if (services.readBattleObjects != nullptr) {
    services.readBattleObjects(s + kSectionBattleObjects, kSectionStratagemBoard - kSectionBattleObjects);
  }
  if (StratagemBoard* board = GetStratagemBoard()) {
    ReadStratagemBoardRegion(s + kSectionStratagemBoard, kSectionBattleSettings - kSectionStratagemBoard, board);
  }
  // 7. The event system.
  RestoreEventSystem(GetBattleEventSystem());
  // 8. The unit queue: emptied, then every unit the save left without a
  // group is free again, in index order. (The saved units themselves come
  // back with their actors when the battle begins.) The queue keeps the
  // size the preparation gave it, the request's unit limit: no unit past
  // it is freed.
  BattleUnitIndexQueues::Ring& units = block->unitQueues.rings[kUnitQueueRing];
  if (units.capacity <= 0 || units.capacity > kBattleUnits) units.capacity = kBattleUnits;
  std::memset(units.entries, 0, sizeof units.entries);
  units.head = 0;
  units.count = 0;
  for (int32_t u = 0; u < units.capacity; ++u) {
    SavedUnitEntry entry{};
    if (ReadUnitEntry(s + kSectionUnits + static_cast<uint32_t>(u) * kUnitEntryBytes, &entry) &&
        entry.group >= kBattleGroups) {
      PushUnitRing(&block->unitQueues, u);
    }
  }
  // 9. The free-group ring: emptied, then every group the save left
  // unused is reset to its construction values and put on it.
  block->freeGroups.head = 0;
  block->freeGroups.count = 0;
  for (int32_t g = 0; g < kBattleGroups; ++g) {
    if (ReadGroupEntryArmy(s + kSectionGroups + static_cast<uint32_t>(g) * kGroupEntryBytes) < kBattleArmies) continue;
    block->groups[g].index = g;
    ReleaseGroup(block, g);
  }
  // 10. The companions.
  const uint8_t* c = g_record->companions;
  if (ReinforcementTable* t = GetReinforcementTable()) ReadReinforcementTable(c + kCompanionReinforcements, t);
  if (EmplacementTable* t = GetEmplacementTable()) RestoreEmplacements(t, c + kCompanionEmplacements);
  if (VisionMarkerPool* p = GetVisionMarkerPool()) ReadVisionMarkerPool(c + kCompanionVisionMarkers, p);
  // 11. (The map record's cell overrides came back with the record and
  // were applied with it above; its pending change has no field yet.)
  // 12. Each army on a side names its officer in its master row, as the
  // records' set-up binds them.
  BindArmyCharacterRows(block);
  // 13. Each side's per-frame step (level band, income, troop sums,
  // counters, timed effects) over what came back, not its once-a-second
  // task: that task would bring withdrawn armies back and draw from the
  // shared generator before the battle has run a frame. Then the route
  // tables reset and the sides' base lists made from the bases' saved
  // holders (the preparation made them from the opening ones).
  StepBattleSides(block);
  ResetRouteTables(block, GetRouteTableState());
  CollectSideBases(block);
}
