// The demo correction and the demo classes.
//
// Sections: the demo classes, the correction, height scales, the update.

#include "game/event/demo/demo_correction.h"

#include <cstdint>

#include "game/actor/resource/chara_model_table.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_services.h"

// ---------------------------------------------------------- the demo classes ---

CDemoActor::~CDemoActor() = default;
CDemoFace::~CDemoFace() = default;

// ------------------------------------------------------------ the correction ---

namespace {

template <typename Row>
void EmptyList(DemoCueListTmpl<Row>* list) {
  *list = DemoCueListTmpl<Row>{-1, -1, nullptr, 0};
}

}  // namespace

// A count of -1 makes Count() return 0, and null rows give ReleaseDemoCueTables nothing to free,
// so an unfilled correction can be updated and released. The allocator must be set before the
// tables can be read.
CDemoCorrection::CDemoCorrection() {
  for (int32_t d = 0; d < kDemoIdCount; ++d) {
    EmptyList(&cues.height[d]);
    for (int32_t j = 0; j < kDemoLinkCueLists; ++j) EmptyList(&cues.link[d][j]);
    EmptyList(&cues.further[d]);
    EmptyList(&cues.linkPairs[d]);
  }
}

// Cue rows are not given back here, because DemoCueTables has no destructor of its own. The owner
// calls ReleaseDemoCueTables first, while the allocator is still set.
CDemoCorrection::~CDemoCorrection() = default;

// ------------------------------------------------------------ height scales ---

namespace {

constexpr int32_t kBodyRowCount = 2918;
// Indexed by size class: class 0 gives 0.6, class 4 leaves the height unchanged and class 9 gives
// 1.5.
constexpr float kSizeClassFactors[10] = {0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f};
constexpr float kCorrectionPerScale = 170.56f;

bool IsDemoActor(int32_t index) { return index >= kDemoActorIndexFirst && index <= kDemoActorIndexLast; }

// The slot can come straight from a cue row, so it is bounds-checked before it indexes the cast;
// -1 stands for no scene or no such slot.
int32_t SlotOfficer(int32_t slot) {
  return gDemoEventScene != nullptr && slot >= 0 && slot < kDemoCastSlots ? gDemoEventScene->castOfficers[slot] : -1;
}

// The body row's height percentage / 100 of the officer's character; false
// without a character, body row or height.
bool BodyHeight(int32_t officer, const CharacterRecord** character, float* height) {
  *character = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  // `*character` is already written at this point and may be null, so callers read it only after a
  // true return.
  if (*character == nullptr || (*character)->kind < 0 || (*character)->kind >= kBodyRowCount) return false;
  int16_t percent = 0;
  if (!CharaModelHeightPercent((*character)->kind, &percent)) return false;
  *height = static_cast<float>(percent) / 100.0f;
  return true;
}

}  // namespace

bool DemoOfficerBodyHeight(int32_t officer, float* height) {
  const CharacterRecord* character = nullptr;
  return BodyHeight(officer, &character, height);
}

// Finds the slot's officer and picks the scale rule by officer number. Whatever cannot be resolved
// gives 1.0, which adds no correction.
float DemoSlotHeightScale(int32_t slot) {
  DemoSceneEntry* entry = GetDemoCurrentEntry();
  if (!IsDemoSceneRunning(gDemoEventScene) || entry == nullptr || !IsPerDemoId(DemoRequestedDemoId)) return 1.0f;
  const int32_t actor = FindDemoActorIndexByKeyA(entry, slot);
  if (actor < 0 || !IsDemoActorShown(entry, actor)) return 1.0f;
  const int32_t officer = SlotOfficer(slot);
  const CharacterRecord* character = nullptr;
  float height = 1.0f;
  // These officers take the body height alone; the size class is not applied to them.
  if (officer >= 0 && officer <= 99) return BodyHeight(officer, &character, &height) ? height : 1.0f;
  if ((officer >= 100 && officer <= 837) || (officer >= 2053 && officer <= kLastOfficer)) {
    if (!BodyHeight(officer, &character, &height)) return 1.0f;
    // For example, a height of 110 percent with size class 6 gives 1.1 x 1.2 = 1.32. A class
    // outside 0..9 leaves the plain height.
    const int32_t sizeClass = character->byte36;
    return sizeClass >= 0 && sizeClass < 10 ? height * kSizeClassFactors[sizeClass] : height;
  }
  if (officer >= kFirstCreatedOfficer && officer <= kLastCreatedOfficer) {
    float scale = 1.0f;
    // Created officers are scaled by the model of the shown actor, so the service is asked by
    // actor index and not by officer number.
    if (GetDemoServices().actorModelScale(actor, &scale)) return scale;
  }
  // The created officers' build in demo 4's fourth shot needs the edit
  // record's build byte, which the edit data does not name yet.
  return 1.0f;
}

float CombineDemoHeightScales(bool hasA, float scaleA, bool hasB, float scaleB) {
  float a = hasA ? scaleA : 1.0f;
  if (!hasB) return a;
  if (!hasA) return scaleB;
  // Must be decided before `a` is overwritten with the mean. Scales 1.2 and 0.9 lie on opposite
  // sides of 1.0, so their mean 1.05 becomes 1.155; a scale of exactly 1.0 is on neither side.
  const bool apart = (a > 1.0f && scaleB < 1.0f) || (a < 1.0f && scaleB > 1.0f);
  a = (a + scaleB) / 2.0f;
  return apart ? a * 1.1f : a;
}

float DemoHeightCorrection(int32_t slotA, int32_t slotB) {
  const bool hasA = slotA != -1;
  const bool hasB = slotB != -1;
  const float a = hasA ? DemoSlotHeightScale(slotA) : 1.0f;
  const float b = hasB ? DemoSlotHeightScale(slotB) : 1.0f;
  // A combined scale of 1.1 gives about 17.06 and one of 0.9 about -17.06; with no slots the scale
  // is 1.0 and the result 0.
  return kCorrectionPerScale * (CombineDemoHeightScales(hasA, a, hasB, b) - 1.0f);
}

// Counting started keys yields an index only while the keys are sorted by start. With starts 0, 60
// and 120 and position 75, two have started, so the result is 1.
int32_t DemoCameraMotionKeyIndex(const DemoSceneEntry* entry) {
  if (entry == nullptr || entry->cameraMotions == nullptr || entry->cameraMotionCount == 0) return -1;
  const DemoCameraMotionTrack& track = entry->cameraMotions[0];
  int32_t started = 0;
  for (uint32_t k = 0; k < track.keyCount; ++k) {
    if (track.keys[k].start <= entry->currentPosition) ++started;
  }
  return started - 1;
}

// ---------------------------------------------------------------- the update ---

namespace {

template <typename Row>
int32_t Count(const DemoCueListTmpl<Row>& list) {
  return list.rows != nullptr && list.count > 0 ? list.count : 0;
}

// The first cue that matches sets the correction and ends the search, so row order is the priority
// when cues overlap.
void UpdateHeight(CDemoCorrection* correction, int32_t demoId, float t, float s) {
  const DemoCueList& cues = correction->cues.height[demoId];
  // Cleared on every step, so a correction does not outlast its cue.
  correction->correction = 0.0f;
  for (int32_t i = 0; i < Count(cues); ++i) {
    const DemoCueRow& cue = cues.rows[i];
    const float start = static_cast<float>(cue.values[0]);
    const float end = static_cast<float>(cue.values[1]);
    const bool active = start <= t && t <= end;
    // Catches a cue too short to contain t: with t 10 and s 4, a cue from 11 to 13 is not active
    // at 10 but lies wholly inside the step.
    const bool inStep = t <= start && end < t + s;
    if (!active && !inStep) continue;
    float value = DemoHeightCorrection(cue.values[2], cue.values[3]);
    // The fourth cue of demo 21 only ever lifts.
    if (demoId == 21 && i == 3 && value < 0.0f) value = 0.0f;
    correction->correction = value;
    return;
  }
}

// The link list of the model the slot's officer plays; -1 when the slot
// names no such model.
int32_t SlotLinkList(int32_t slot) {
  const int32_t officer = SlotOfficer(slot);
  if (!IsOfficer(officer) || gDemoEventScene == nullptr) return -1;
  const CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (character == nullptr) return -1;
  const int32_t list = GetDemoModelVariant(gDemoEventScene->eventTable, ResolveDlcModelIndex(character));
  return list >= 0 && list < kDemoLinkCueLists ? list : -1;
}

// Runs the link cues of all five lists. A cue links its slot's actor to a target at its start
// frame and resets that link at its end frame.
void UpdateLinks(CDemoCorrection* correction, DemoSceneEntry* entry, int32_t demoId, float t, float s) {
  for (int32_t j = 0; j < kDemoLinkCueLists; ++j) {
    const DemoCueList& cues = correction->cues.link[demoId][j];
    for (int32_t i = 0; i < Count(cues); ++i) {
      const DemoCueRow& cue = cues.rows[i];
      const int32_t slot = cue.values[2];
      const int32_t list = SlotLinkList(slot);
      // A slot with a known list obeys that list only: if it resolves to 2, its cues in list 3 are
      // skipped. A slot that resolves to -1 obeys its cues in every list.
      if (list >= 0 && list != j) continue;
      if (IsFrameInStep(t, s, static_cast<float>(cue.values[0]))) {
        const int32_t target = FindDemoActorIndexByKeyA(entry, cue.values[3]);
        const int32_t actor = FindDemoActorIndexByKeyA(entry, slot);
        if (IsDemoActor(actor) && IsDemoActor(target)) GetDemoServices().linkActor(actor, target);
        // A starting cue ends this list's scan for the step, even when an actor was not found; the
        // remaining lists are still scanned.
        break;
      }
      if (IsFrameInStep(t, s, static_cast<float>(cue.values[1]))) {
        const int32_t actor = FindDemoActorIndexByKeyA(entry, slot);
        if (IsDemoActor(actor)) GetDemoServices().resetActorLink(actor);
      }
    }
  }
}

// Sign-extends the stored word, so 0xFFFF reads as -1 and can be compared with the "none" marker.
int32_t Word(const DemoCueWords& row, int32_t i) { return static_cast<int16_t>(row.words[i]); }

// Applies the rows chosen by the current camera motion key. This is repeated on every playing step
// while that key is current, not only when it is reached.
void UpdatePairs(CDemoCorrection* correction, DemoSceneEntry* entry, int32_t demoId) {
  if (gDemoEventScene == nullptr || gDemoEventScene->state != kDemoScenePlaying) return;
  const int32_t keyIndex = DemoCameraMotionKeyIndex(entry);
  const DemoCueWordList& pairs = correction->cues.linkPairs[demoId];
  for (int32_t i = 0; i < Count(pairs); ++i) {
    const DemoCueWords& pair = pairs.rows[i];
    // The key index is also -1 before the first key starts, so without the first test a row marked
    // -1 would match then.
    if (Word(pair, 0) == -1 || Word(pair, 0) != keyIndex) continue;
    for (int32_t p = 0; p < 2; ++p) {
      // Pair 0 takes words 1 and 2, pair 1 takes words 3 and 4.
      const int32_t keyA = Word(pair, 1 + 2 * p);
      const int32_t keyB = Word(pair, 2 + 2 * p);
      const int32_t actorB = FindDemoActorIndexByKeyB(entry, keyB);
      // A missing key on either side asks for a release: actor B's link is dropped, provided B was
      // found, and no new link is made.
      if (keyA == -1 || keyB == -1) {
        if (IsDemoActor(actorB)) GetDemoServices().releaseActorLink(actorB);
        continue;
      }
      const int32_t actorA = FindDemoActorIndexByKeyA(entry, keyA);
      if (IsDemoActor(actorA) && IsDemoActor(actorB)) GetDemoServices().linkActorPair(actorB, actorA);
    }
  }
}

}  // namespace

void UpdateDemoCorrection(CDemoCorrection* correction, int32_t demoId, float t, float s) {
  if (correction == nullptr || !IsPerDemoId(demoId)) return;
  // Runs before the entry is checked, so the correction is refreshed even without one. It then
  // comes out as 0, since every slot scale is 1.0.
  UpdateHeight(correction, demoId, t, s);
  DemoSceneEntry* entry = GetDemoCurrentEntry();
  if (entry == nullptr) return;
  UpdateLinks(correction, entry, demoId, t, s);
  UpdatePairs(correction, entry, demoId);
}

float DemoCurrentHeightCorrection() {
  if (gDemoEventScene == nullptr || gDemoEventScene->correction == nullptr) return 0.0f;
  return gDemoEventScene->correction->correction;
}
