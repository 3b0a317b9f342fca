/*
 * Answers small questions about the event scene from its state, its current entry or its event
 * table, and changes nothing. The accessors that need per-demo data go through PerDemoEntry, which
 * gives null unless the requested demo id has such data, while the curve, fade and motion counter
 * ones take the current entry directly. Row values go through SceneRow, which bounds the demo id
 * before the table look-up. A null from either helper becomes the neutral result.
 */
#include "game/event/demo/demo_accessors.h"

#include <cstdint>

#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"

namespace {

constexpr int32_t kFirstBoundlessRow = 2134;
constexpr int32_t kLastBoundlessRow = 2141;
constexpr int32_t kLastUnitBinding = 3;

// The current entry, only while the requested demo has per-demo data.
DemoSceneEntry* PerDemoEntry() { return IsPerDemoId(DemoRequestedDemoId) ? GetDemoCurrentEntry() : nullptr; }

const DemoEventRow* SceneRow(const DemoEventScene* scene, int32_t demoId) {
  if (scene == nullptr || demoId < 0 || demoId >= kDemoSceneCount) return nullptr;
  return GetDemoEventRow(scene->eventTable, demoId);
}

}  // namespace

bool IsDemoScenePreparing() { return gDemoEventScene != nullptr && gDemoEventScene->state == kDemoScenePreparing; }

void* GetDemoCurEntryCameraMotion() {
  const DemoSceneEntry* entry = PerDemoEntry();
  return entry != nullptr ? entry->cameraMotion : nullptr;
}

float GetDemoCurEntryEndPosition() {
  const DemoSceneEntry* entry = PerDemoEntry();
  return entry != nullptr ? entry->endPosition : 0.0f;
}

uint32_t GetDemoCurEntryCurveRowCount() {
  const DemoSceneEntry* entry = GetDemoCurrentEntry();
  return entry != nullptr ? entry->curves.rowCount : 0;
}

float GetDemoCurEntryFadedHalfStep() {
  const DemoSceneEntry* entry = GetDemoCurrentEntry();
  // The scene pointer is read without a test of its own, so a current entry must imply a scene. An
  // end fade of 0.5 with a play step of 2.0 gives 0.5.
  return entry != nullptr ? entry->endFade * gDemoEventScene->playStep * 0.5f : 0.0f;
}

bool IsDemoCurEntryMotionCounterSpent() {
  const DemoSceneEntry* entry = GetDemoCurrentEntry();
  // An entry with no motion track must not count as spent, so this answers false before track 0 is
  // read.
  if (entry == nullptr || entry->cameraMotions == nullptr || entry->cameraMotionCount == 0) return false;
  return entry->cameraMotions[0].changeCounter <= 0;
}

float GetDemoCutSpanEnd(const DemoEventScene* scene, int32_t demoId) {
  const DemoEventRecord* record = scene != nullptr ? GetDemoEventRecord(scene->eventTable, demoId, 0) : nullptr;
  return record != nullptr ? record->scaled[1] : 0.0f;
}

int32_t GetDemoRowValue4(const DemoEventScene* scene, int32_t demoId) {
  const DemoEventRow* row = SceneRow(scene, demoId);
  return row != nullptr ? row->values[3] : 0;
}

int32_t GetDemoSceneRowValue4(int32_t demoId) {
  return IsDemoSceneRunning(gDemoEventScene) ? GetDemoRowValue4(gDemoEventScene, demoId) : 0;
}

int32_t GetDemoRowValue3(const DemoEventScene* scene) {
  const DemoEventRow* row = SceneRow(scene, DemoSceneCurrentDemoId(scene));
  return row != nullptr ? row->values[2] : 0;
}

int32_t GetDemoSceneRowValue3() { return GetDemoRowValue3(gDemoEventScene); }

bool IsDemoEntryCharacter(const DemoSceneEntry* entry, int32_t row) {
  if (entry == nullptr || entry->actors == nullptr) return false;
  for (uint32_t i = 0; i < entry->actorCount; ++i) {
    const DemoActorHead& head = entry->actors[i].head;
    // The search ends at the first track with this row, even when its binding fails, so a later
    // duplicate is not looked at.
    if (head.characterRow != row) continue;
    if (row >= kFirstBoundlessRow && row <= kLastBoundlessRow) return true;
    return head.unitBinding >= 0 && head.unitBinding <= kLastUnitBinding;
  }
  return false;
}

bool IsCharacterInCurrentDemoEntry(int32_t row) { return IsDemoEntryCharacter(PerDemoEntry(), row); }
