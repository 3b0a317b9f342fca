#include "game/battle/event/event_trigger_lists.h"

#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/core/memory/alloc_tag.h"
#include "game/battle/event/battle_event_system.h"

// Sections: registration and the script, the running slot, the writers,
// the reader.

namespace {

constexpr uint32_t kRuntimeSizeMask = 0x3FFFFFFFu;
constexpr int32_t kIdleMode = 2;
// The lists the saved state holds, in order.
constexpr int32_t kSavedLists[] = {kEventQueueMain, kEventQueueC};
constexpr int32_t kSavedListCount = 2;
constexpr uint32_t kClockWords = kEventTimers * 2 + kEventTimerExtraWords + kEventVariables + 1 +
                                 2 * kEventFlagSetWords + kEventDeferredCapacity + 3;
constexpr uint32_t kSlotBytes = 4 + 7 * 4;

// A cursor over a byte image that refuses to read past its end.
struct Reader {
  const uint8_t* bytes;
  uint32_t size;
  uint32_t at = 0;
  bool ok = true;

  uint32_t Word() {
    if (!ok || size - at < 4) {
      ok = false;
      return 0;
    }
    const uint32_t v = LoadLe32(bytes + at);
    at += 4;
    return v;
  }
  const uint8_t* Take(uint32_t n) {
    if (!ok || size - at < n) {
      ok = false;
      return nullptr;
    }
    const uint8_t* p = bytes + at;
    at += n;
    return p;
  }
};

struct Writer {
  uint8_t* out;
  uint32_t room;
  uint32_t at = 0;
  bool ok = true;

  // In the reader's byte order, whatever the host's.
  void Word(uint32_t v) {
    uint8_t bytes[4];
    StoreLe32(bytes, v);
    Put(bytes, 4);
  }
  void Put(const void* p, uint32_t n) {
    if (!ok || room - at < n) {
      ok = false;
      return;
    }
    std::memcpy(out + at, p, n);
    at += n;
  }
};

// The script record of group 0 or `group` whose identity (first word) is
// `identity`; null when neither group's table holds one.
const uint8_t* FindScriptRecord(const BattleEventBlock& block, int32_t group, uint32_t identity) {
  const int32_t groups[2] = {0, group >= 1 && group < kEventScriptGroups ? group : -1};
  for (int32_t g : groups) {
    if (g < 0) continue;
    for (int32_t i = 0; i < block.groupCounts[g]; ++i) {
      BattleEvent event;
      uint32_t offset = 0;
      if (GetScriptEvent(block, g, i, &event, &offset) && event.flagWord == identity) return block.script + offset;
    }
  }
  return nullptr;
}

// Whether a saved list holds `event`: a run-time record always, a script
// record when its identity names it again (two records sharing a flag
// cannot both be found).
bool IsSavedItem(const BattleEventBlock& block, const uint8_t* event) {
  return IsRuntimeEvent(event) || FindScriptRecord(block, block.phase, LoadLe32(event)) == event;
}

// The command list `mode` of `event`: its count and first record's offset.
void ListOf(const uint8_t* event, int32_t mode, int32_t* count, uint32_t* list) {
  const BattleEvent header = ReadEventHeader(event);
  *count = mode == 1 ? header.listCount1 : header.listCount0;
  *list = mode == 1 ? header.list1 : header.list0;
}

// The saved running slot before it is applied; `event` is the script
// record, or null for the run-time record at `position` of list 0.
struct SlotImage {
  bool present = false;
  const uint8_t* event = nullptr;
  uint32_t identity = 0;
  int32_t mode = 0;
  int32_t position = 0;
  int32_t count = 0;
  int32_t index = 0;
  uint32_t offset = 0;
  int32_t playerSlot = 0;
};

// One item of a saved list: a script record, or the bytes of a run-time
// record. False when the item is cut short, damaged or names no record.
struct ListItem {
  const uint8_t* script = nullptr;
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};

bool ReadItem(Reader* in, const BattleEventBlock& block, int32_t group, int32_t queue, ListItem* item) {
  *item = ListItem{};
  const uint32_t identity = in->Word();
  if (!in->ok) return false;
  const uint8_t* header = nullptr;
  if ((identity & kEventPostedBit) == 0) {
    item->script = FindScriptRecord(block, group, identity);
    header = item->script;
  } else {
    item->size = in->Word();
    // A run-time record's identity is its first word: the size and bit 31
    // alone (bit 30, set B, belongs to script records).
    if (!in->ok || item->size != (identity & kRuntimeSizeMask) || identity != (kEventPostedBit | item->size)) {
      return false;
    }
    item->bytes = in->Take(item->size);
    if (item->bytes == nullptr || !IsRuntimeEventIntact(item->bytes, item->size)) return false;
    header = item->bytes;
  }
  // Registration files a record by its number: one in another list's
  // saved form cannot have been written.
  return header != nullptr && EventQueueOfId(static_cast<uint32_t>(ReadEventHeader(header).eventId)) == queue;
}

// Checks a whole saved list; gives its item count and item `probe`.
bool CheckList(Reader* in, const BattleEventBlock& block, int32_t group, int32_t queue, uint32_t* count,
               uint32_t probe, ListItem* probed) {
  *count = in->Word();
  if (!in->ok || *count > uint32_t{kEventListCapacity}) return false;
  for (uint32_t i = 0; i < *count; ++i) {
    ListItem item;
    if (!ReadItem(in, block, group, queue, &item)) return false;
    if (i == probe) *probed = item;
  }
  return true;
}

bool ReadSlot(Reader* in, const BattleEventBlock& block, int32_t group, uint32_t mainCount, const ListItem& atPosition,
              SlotImage* out) {
  const uint8_t* presence = in->Take(4);
  // The writer pads the presence byte with zeros.
  if (presence == nullptr || presence[1] != 0 || presence[2] != 0 || presence[3] != 0) return false;
  if (presence[0] == 0) return true;
  if (presence[0] != 1) return false;
  out->present = true;
  out->identity = in->Word();
  out->mode = static_cast<int32_t>(in->Word());
  out->position = static_cast<int32_t>(in->Word());
  out->count = static_cast<int32_t>(in->Word());
  out->index = static_cast<int32_t>(in->Word());
  out->offset = in->Word();
  out->playerSlot = static_cast<int32_t>(in->Word());
  if (!in->ok || (out->mode != 0 && out->mode != 1) || (out->playerSlot != 0 && out->playerSlot != 1)) return false;
  const uint8_t* event = nullptr;
  uint64_t end = 0;  // where the record's or script's memory ends, from its base
  if ((out->identity & kEventPostedBit) == 0) {
    if (out->position != 0) return false;
    event = FindScriptRecord(block, group, out->identity);
    out->event = event;
    end = block.scriptSize;
  } else {
    if (out->position < 0 || uint32_t(out->position) >= mainCount) return false;
    const ListItem& item = atPosition;
    if (item.bytes == nullptr || LoadLe32(item.bytes) != out->identity) return false;
    event = item.bytes;
    end = item.size;
  }
  if (event == nullptr) return false;
  int32_t count = 0;
  uint32_t list = 0;
  ListOf(event, out->mode, &count, &list);
  if (out->count != count || out->index < 0 || out->index > count || out->offset % 4 != 0) return false;
  if (count == 0) return out->offset == 0;
  // The next command lies inside the memory the list runs in (at its end
  // once every command ran).
  return uint64_t{list} + out->offset <= end;
}

// Whether the allocator takes the saved lists' run-time records once the
// records the restore lets go of are returned. The frees and allocations
// the restore makes, in its order, are tried on a copy of the allocator
// over a copy of its arena: the allocator is deterministic, so the restore
// itself then cannot run out of room half-way.
bool RuntimeRecordsFit(const BattleEventState& state, const BattleEventBlock& block, int32_t group,
                       const uint8_t* image, uint32_t size, const uint32_t* listStarts, const uint32_t* counts) {
  alignas(16) uint8_t arena[kBattleEventArenaBytes];
  const uint8_t* base = static_cast<const uint8_t*>(state.allocator.GetArena());
  const uint32_t bytes = state.allocator.GetArenaBytes();
  // The allocator lies over the state's own arena, never a larger one.
  if (bytes > sizeof arena) return false;
  hxgl::CMemoryAllocator trial = state.allocator;
  trial.MoveArena(arena);
  const auto inTrial = [&](const uint8_t* record) -> void* {
    // A record outside the arena is one the allocator refuses either way.
    if (base == nullptr || record < base || record >= base + bytes) return const_cast<uint8_t*>(record);
    return arena + (record - base);
  };
  const uint8_t* running = state.running.event;
  if (IsRuntimeEvent(running) && FindEventNode(state.queues[kEventQueueMain].lists, running) == kEventListNone) {
    trial.Free(inTrial(running));
  }
  for (int32_t queue : kSavedLists) {
    const ActiveEventLists& lists = state.queues[queue].lists;
    for (int32_t node = FirstEventNode(lists); node != kEventListNone; node = NextEventNode(lists, node)) {
      if (IsRuntimeEvent(lists.activeList[node])) trial.Free(inTrial(lists.activeList[node]));
    }
  }
  bool fits = true;
  for (int32_t i = 0; i < kSavedListCount && fits; ++i) {
    Reader items{image, size, listStarts[i] + 4};
    for (uint32_t n = 0; n < counts[i] && fits; ++n) {
      ListItem item;
      ReadItem(&items, block, group, kSavedLists[i], &item);
      if (item.bytes != nullptr) fits = trial.Alloc(item.size, kGameWorkTag) != nullptr;
    }
  }
  // The copy's arena is this frame's: open it again before it goes.
  trial.Detach();
  return fits;
}

}  // namespace

// ------------------------------------------------ registration and the script

int32_t RegisterBattleEvent(const uint8_t* event, BattleEventState* state) {
  return state == nullptr ? kEventListNone : QueueBattleEvent(event, state);
}

bool LoadBattleEventScript(const uint8_t* image, uint32_t size, BattleEventState* state) {
  if (state == nullptr || state->script == nullptr) return false;
  if (!LoadEventScript(state->script, image, size)) return false;
  QueueScriptEvents(state);
  return true;
}

bool SetBattleEventScript(BattleEventState* state, const uint8_t* image, uint32_t size) {
  return LoadBattleEventScript(image, size, state);
}

// ------------------------------------------------------------ the running slot

void ResetRunningEventSlot(BattleEventState* state, BattleEventRunner* slot) {
  if (slot == nullptr) return;
  if (state != nullptr && IsRuntimeEvent(slot->event)) {
    // The record leaves the list it stood in with the allocator block.
    for (BattleEventQueue& queue : state->queues) {
      const int32_t node = FindEventNode(queue.lists, slot->event);
      if (node != kEventListNone) RemoveQueueNode(&queue, node);
    }
    FreeRuntimeEvent(state, slot->event);
  }
  ClearEventRun(slot);
  slot->selector = kIdleMode;
}

// ------------------------------------------------------------------- writers

uint32_t SaveTriggerList(const BattleEventState& state, const EventTriggerList& list, uint8_t* out, uint32_t room) {
  Writer w{out, room};
  w.Word(0);
  uint32_t items = 0;
  const BattleEventBlock& block = *state.script;
  for (int32_t node = FirstEventNode(list.lists); node != kEventListNone; node = NextEventNode(list.lists, node)) {
    const uint8_t* event = list.lists.activeList[node];
    const uint32_t identity = LoadLe32(event);
    if (IsRuntimeEvent(event)) {
      const uint32_t size = identity & kRuntimeSizeMask;
      w.Word(identity);
      w.Word(size);
      w.Put(event, size);
    } else {
      if (!IsSavedItem(block, event)) continue;
      w.Word(identity);
    }
    ++items;
  }
  if (!w.ok) return 0;
  StoreLe32(out, items);
  return w.at;
}

uint32_t SaveRunningEventSlot(const BattleEventState& state, const BattleEventRunner& slot, uint8_t* out,
                              uint32_t room) {
  Writer w{out, room};
  const uint8_t* event = slot.event;
  const BattleEventBlock& block = *state.script;
  int32_t position = 0;
  if (event != nullptr && !IsRuntimeEvent(event)) {
    // The reader finds a script record by its identity alone.
    if (!IsSavedItem(block, event)) position = -1;
  } else if (event != nullptr) {
    // The position in the saved list, which leaves out script records
    // their identities do not name.
    const ActiveEventLists& main = state.queues[kEventQueueMain].lists;
    position = -1;
    int32_t at = 0;
    for (int32_t node = FirstEventNode(main); node != kEventListNone; node = NextEventNode(main, node)) {
      if (main.activeList[node] == event) position = at;
      if (IsSavedItem(block, main.activeList[node])) ++at;
    }
  }
  // A run the saved lists cannot give back is saved as none.
  if (event == nullptr || position < 0 || (slot.selector != 0 && slot.selector != 1)) {
    const uint8_t none[4] = {};
    w.Put(none, 4);
    return w.ok ? w.at : 0;
  }
  int32_t count = 0;
  uint32_t list = 0;
  ListOf(event, slot.selector, &count, &list);
  const uint8_t present[4] = {1, 0, 0, 0};
  w.Put(present, 4);
  w.Word(LoadLe32(event));
  w.Word(static_cast<uint32_t>(slot.selector));
  w.Word(static_cast<uint32_t>(position));
  w.Word(static_cast<uint32_t>(slot.count));
  w.Word(static_cast<uint32_t>(slot.index));
  w.Word(count > 0 ? slot.command - list : 0);
  w.Word(static_cast<uint32_t>(slot.playerSlot == 1 ? 1 : 0));
  return w.ok ? w.at : 0;
}

uint32_t MaxSavedBattleEventStateBytes() {
  // Every item a word (script) or two words and its bytes (run time); the
  // run-time records of both lists share the one arena.
  return kSavedListCount * (4 + kEventListCapacity * 8) + kBattleEventArenaBytes + kClockWords * 4 + kSlotBytes +
         4;
}

uint32_t SaveBattleEventState(const BattleEventState& state, uint8_t* out, uint32_t room) {
  uint32_t at = 0;
  for (int32_t queue : kSavedLists) {
    const uint32_t used = SaveTriggerList(state, state.queues[queue], out + at, room - at);
    if (used == 0) return 0;
    at += used;
  }
  Writer w{out + at, room - at};
  const EventTimerBlock& clock = state.clock;
  for (uint32_t v : clock.timers) w.Word(v);
  for (int32_t v : clock.runFlags) w.Word(static_cast<uint32_t>(v));
  for (int32_t v : clock.extraWords) w.Word(static_cast<uint32_t>(v));
  for (int32_t v : clock.variables) w.Word(static_cast<uint32_t>(v));
  w.Word(clock.switchWord);
  for (const auto& set : clock.flagSets) {
    for (uint32_t v : set) w.Word(v);
  }
  for (int32_t v : clock.deferred) w.Word(static_cast<uint32_t>(v));
  w.Word(static_cast<uint32_t>(clock.deferredCapacity));
  w.Word(static_cast<uint32_t>(clock.deferredCount));
  w.Word(static_cast<uint32_t>(clock.deferredHead));
  if (!w.ok) return 0;
  at += w.at;
  const uint32_t slot = SaveRunningEventSlot(state, state.running, out + at, room - at);
  if (slot == 0) return 0;
  at += slot;
  Writer tail{out + at, room - at};
  tail.Word(static_cast<uint32_t>(state.script->phase));
  return tail.ok ? at + tail.at : 0;
}

// -------------------------------------------------------------------- reader

bool RestoreBattleEventState(BattleEventState* state, const uint8_t* image, uint32_t size) {
  if (state == nullptr || state->script == nullptr || image == nullptr) return false;
  BattleEventBlock& block = *state->script;
  // The group comes last but decides which script records the identities
  // name: read it first.
  if (size < 4) return false;
  const int32_t group = static_cast<int32_t>(LoadLe32(image + size - 4));
  if (group < 0 || group >= kEventPhaseCount) return false;

  // The running slot is read after the lists, so the run-time record it
  // names by its position in list 0 is probed while the list is checked;
  // the slot's position word lies past both lists, so it is found first.
  Reader in{image, size - 4};
  uint32_t counts[kSavedListCount] = {};
  uint32_t listStarts[kSavedListCount] = {};
  ListItem probed;
  uint32_t probe = UINT32_MAX;
  for (int32_t pass = 0; pass < 2; ++pass) {
    in = Reader{image, size - 4};
    for (int32_t i = 0; i < kSavedListCount; ++i) {
      listStarts[i] = in.at;
      if (!CheckList(&in, block, group, kSavedLists[i], &counts[i], i == 0 ? probe : UINT32_MAX, &probed)) {
        return false;
      }
    }
    if (pass == 1) break;
    // The slot's position word: after the clock, the presence word and the
    // identity and mode words.
    const uint64_t slotAt = uint64_t{in.at} + kClockWords * 4;
    if (uint64_t{size} - 4 < slotAt + 16 || image[slotAt] != 1) break;
    probe = LoadLe32(image + slotAt + 12);
  }
  EventTimerBlock clock;
  for (uint32_t& v : clock.timers) v = in.Word();
  for (int32_t& v : clock.runFlags) v = static_cast<int32_t>(in.Word());
  for (int32_t& v : clock.extraWords) v = static_cast<int32_t>(in.Word());
  for (int32_t& v : clock.variables) v = static_cast<int32_t>(in.Word());
  clock.switchWord = in.Word();
  for (auto& set : clock.flagSets) {
    for (uint32_t& v : set) v = in.Word();
  }
  for (int32_t& v : clock.deferred) v = static_cast<int32_t>(in.Word());
  clock.deferredCapacity = static_cast<int32_t>(in.Word());
  clock.deferredCount = static_cast<int32_t>(in.Word());
  clock.deferredHead = static_cast<int32_t>(in.Word());
  // The ring is stepped modulo its capacity.
  if (!in.ok || clock.deferredCapacity < 1 || clock.deferredCapacity > kEventDeferredCapacity ||
      clock.deferredCount < 0 || clock.deferredCount > clock.deferredCapacity || clock.deferredHead < 0 ||
      clock.deferredHead >= clock.deferredCapacity) {
    return false;
  }
  SlotImage slot;
  if (!ReadSlot(&in, block, group, counts[0], probed, &slot) || in.at != in.size) return false;
  if (!RuntimeRecordsFit(*state, block, group, image, size - 4, listStarts, counts)) return false;

  // Applied from here on. The running slot's record stands in list 0, so
  // it goes back with that list.
  if (IsRuntimeEvent(state->running.event) &&
      FindEventNode(state->queues[kEventQueueMain].lists, state->running.event) == kEventListNone) {
    FreeRuntimeEvent(state, state->running.event);
  }
  ClearEventRun(&state->running);
  bool complete = true;
  for (int32_t i = 0; i < kSavedListCount; ++i) {
    BattleEventQueue& queue = state->queues[kSavedLists[i]];
    DestroyActiveEvents(state, &queue.lists);
    queue.cursor = kEventListNone;
  }
  for (int32_t i = 0; i < kSavedListCount; ++i) {
    BattleEventQueue& queue = state->queues[kSavedLists[i]];
    Reader items{image, size - 4, listStarts[i] + 4};
    for (uint32_t n = 0; n < counts[i]; ++n) {
      ListItem item;
      ReadItem(&items, block, group, kSavedLists[i], &item);
      const uint8_t* event = item.script != nullptr ? item.script : CopyRuntimeEvent(state, item.bytes, item.size);
      if (event == nullptr) {
        complete = false;
        continue;
      }
      AppendEventNode(&queue.lists, event, 0);
    }
  }
  state->clock = clock;
  block.phase = group;
  block.requestedPhase = group;
  if (slot.present && complete) {
    const ActiveEventLists& main = state->queues[kEventQueueMain].lists;
    const int32_t node = slot.event != nullptr ? FindEventNode(main, slot.event) : EventNodeAt(main, slot.position);
    const uint8_t* event = slot.event != nullptr ? slot.event : main.activeList[node];
    int32_t count = 0;
    uint32_t list = 0;
    ListOf(event, slot.mode, &count, &list);
    BattleEventRunner& run = state->running;
    run.event = event;
    run.selector = slot.mode;
    run.count = count;
    run.index = slot.index;
    run.command = list + slot.offset;
    run.node = node;
    run.playerSlot = slot.playerSlot;
  }
  return complete;
}
