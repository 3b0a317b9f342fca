#pragma once
// The shadow-caster side of a frame: the scene draw manager's caster
// records (512 and one overflow record every further caster shares) and
// the shadow submission block the frame's casters go into, each with the
// matrix it is drawn with. The stepping thread fills both for the frame it
// builds; the shadow pass reads them.

#include <cstdint>

#include "engine/core/math/matrix44.h"

inline constexpr uint32_t kShadowCasterRecords = 512;
// Casters a frame's submission block holds; one model may add its 14 parts
// after the 511th record, so the block leaves room past the 512.
inline constexpr uint32_t kShadowSubmissionCapacity = 1024;

inline constexpr uint8_t kShadowClassActor = 0;   // side or event actors
inline constexpr uint8_t kShadowClassCommon = 2;

struct ShadowCasterRecord {
  uint8_t classByte = 0;
  const void* model = nullptr;  // the model module that gave the caster
};

// The scene draw manager's caster records of the frame.
struct ShadowCasterList {
  ShadowCasterRecord records[kShadowCasterRecords];
  ShadowCasterRecord overflow;
  uint32_t count = 0;

  // The next record, or the overflow record once 512 are in use; every
  // take is counted.
  ShadowCasterRecord* Take() {
    ShadowCasterRecord* record = count < kShadowCasterRecords ? &records[count] : &overflow;
    ++count;
    return record;
  }
  void Clear() { count = 0; }
};

// Caster kinds the shadow coordinators take: actors (kShadowClassActor),
// common actors (kShadowClassCommon), both from the record's class byte,
// stage items (4) and stage cloth (5); 1 and 3 are not drawn.
inline constexpr int32_t kShadowCasterStage = 4;
inline constexpr int32_t kShadowCasterStageCloth = 5;

struct ShadowSubmission {
  const void* caster = nullptr;  // the model object drawn into the map
  ShadowCasterRecord* record = nullptr;
  // Without a record: the caster's kind; with one, its class byte is it.
  int32_t kind = kShadowCasterStage;
  // Not 0: the caster is left out of the maps this step.
  int32_t skip = 0;

  int32_t Kind() const { return record != nullptr ? record->classByte : kind; }
};

// The frame's submitted casters with their matrices.
struct ShadowSubmissionBlock {
  hxgl::S_MATRIX44 matrices[kShadowSubmissionCapacity];
  ShadowSubmission entries[kShadowSubmissionCapacity];
  uint32_t count = 0;

  void Clear() { count = 0; }
};

// The scene draw manager's caster list of the process.
ShadowCasterList& GetSceneShadowCasterList();
// The submission block the shadow views collect each view's casters into
// before they hand them to the shadow channel.
ShadowSubmissionBlock& GetSceneShadowSubmissionBlock();
