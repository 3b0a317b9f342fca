/*
 * Reads and writes single fields of the realm event player behind gDemoRequest, checking the
 * player and each index before touching an array. Scene queries first look up a scene row, and the
 * cast-set query follows that row's slot to a record. The setters only store a value in the player
 * and start nothing themselves. The step lookups at the end work on the record passed and do not
 * need the player.
 */
#include "game/event/realm/realm_event_accessors.h"

#include <cstdint>

#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"

namespace {

// Both ends are inclusive, so callers pass count - 1 as the upper end. A count of 0 gives the
// range 0..-1, which nothing satisfies.
bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Passing the same state twice tests for a single state.
bool StateIs(int32_t a, int32_t b) {
  const DemoRequest* request = gDemoRequest;
  return request != nullptr && (request->state == a || request->state == b);
}

// The row is handed back through `entry` even when the record is null. The answer can also be null
// for a valid slot that holds no record, so callers must test it.
const RealmEventRecord* SceneRecord(int32_t scene, const RealmEventSceneEntry** entry) {
  *entry = GetRealmEventScene(gDemoRequest, scene);
  // A non-null entry is taken as proof that the player exists, which is why gDemoRequest is not
  // tested again below.
  if (*entry == nullptr || !InRange((*entry)->slot, 0, kRealmEventSlotCount - 1)) return nullptr;
  return gDemoRequest->slots[(*entry)->slot];
}

}  // namespace

bool IsRealmEventWaitingFirstCast() { return StateIs(kRealmEventWaitFirstCast, kRealmEventWaitFirstCast); }

bool IsRealmEventSwitchingScene() { return StateIs(kRealmEventWaitLoader, kRealmEventWaitAfterSwitch); }

bool IsRealmEventInState9Or10() { return StateIs(9, 10); }

bool SetRealmEventSubstitute(int32_t n, int32_t row, int32_t costume) {
  DemoRequest* request = gDemoRequest;
  if (request == nullptr || !InRange(n, 0, kRealmEventSubstitutes - 1)) return false;
  // Both values are checked before either is stored, so a refused pair leaves the old one whole:
  // row 5 with costume 13 changes nothing.
  if (!InRange(row, -1, 2359) || !InRange(costume, -1, 12)) return false;
  request->substitutes[n][0] = row;
  request->substitutes[n][1] = costume;
  return true;
}

void GetRealmEventSubstitute(int32_t n, int32_t* row, int32_t* costume) {
  const DemoRequest* request = gDemoRequest;
  const bool valid = request != nullptr && InRange(n, 0, kRealmEventSubstitutes - 1);
  *row = valid ? request->substitutes[n][0] : -1;
  *costume = valid ? request->substitutes[n][1] : -1;
}

int32_t GetRealmEventLastAnswer() { return gDemoRequest != nullptr ? gDemoRequest->lastAnswer : -1; }

int32_t GetRealmEventSceneCastSet(int32_t scene) {
  const RealmEventSceneEntry* entry = GetRealmEventScene(gDemoRequest, scene);
  return entry != nullptr ? entry->castSet : -1;
}

int32_t GetCurrentRealmEventSceneLeading() {
  const DemoRequest* request = gDemoRequest;
  const RealmEventSceneEntry* entry = request != nullptr ? GetRealmEventScene(request, request->currentScene) : nullptr;
  return entry != nullptr ? entry->leading : -1;
}

void GetRealmEventCastSetWords(int32_t scene, int32_t* second, int32_t* third) {
  *second = -1;
  *third = -1;
  const RealmEventSceneEntry* entry = nullptr;
  const RealmEventRecord* record = SceneRecord(scene, &entry);
  // The cast set comes from the scene row and is checked here because it indexes the record's
  // table; on failure the outputs keep the -1 set above.
  if (record == nullptr || !InRange(entry->castSet, 0, kEventCastSetCount - 1)) return;
  const EventCastSetHeader& header = record->tables.castSets[entry->castSet];
  *second = header.words[1];
  *third = header.words[2];
}

void SetRealmEventRequestedScene(int32_t scene) {
  if (gDemoRequest != nullptr) gDemoRequest->requestedScene = scene;
}

void SetRealmEventHoldTimer(float ticks) {
  if (gDemoRequest != nullptr) gDemoRequest->holdTimer = ticks;
}

void GetRealmEventValuePair(int32_t n, int32_t* first, int32_t* second) {
  *first = -1;
  *second = -1;
  const DemoRequest* request = gDemoRequest;
  // Each row holds two runs of eight words, so n stops at 7: n = 3 reads values[3] and values[11].
  if (request == nullptr || request->table == nullptr || !InRange(n, 0, 7)) return;
  if (!InRange(request->currentSlot, 0, kRealmEventSlotCount - 1)) return;
  const RealmEventTable& table = *request->table;
  const int32_t row = request->currentScene;
  // The current scene number doubles as the row number in the value table.
  if (table.valueRows == nullptr || !InRange(row, 0, table.valueRowCount - 1)) return;
  *first = table.valueRows[row].values[n];
  *second = table.valueRows[row].values[n + 8];
}

const EventStepEntry* GetEventStepEntry(const RealmEventRecord* record, int32_t key) {
  // The answer points into the record's own table, so it is valid only as long as the record is.
  return record != nullptr && InRange(key, 0, kEventStepCount - 1) ? &record->tables.steps[key] : nullptr;
}

const EventStepLink* GetEventStepLink(const RealmEventRecord* record, int32_t key) {
  return record != nullptr && InRange(key, 0, kEventStepCount - 1) ? &record->tables.stepLinks[key] : nullptr;
}
