#pragma once
// CGimmickBreak: breakable objects (kinds 10 and 45 crates, 40 the crate
// on a ship, 18 barricades). A crate breaks one part, chosen by its content
// word, and drops the item it holds; a barricade breaks every part that
// has a debris definition and may open a passage on the battle map.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"
#include "game/stage/gimmick/gimmick_parts.h"

class CGimmickBreak : public CGimmickBasic {
 public:
  enum State : int32_t {
    kIntact = 0,
    kBroken = 1,
    kBreaking = 2,  // becomes 1 at once
    kRemoved = 3,
    kDisabled = 4,
  };
  // Item numbers a crate can hold; -1 is an empty crate.
  static constexpr int32_t kContentNone = -1;
  static constexpr int32_t kMaxItem = 82;

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // The content word (`SetBreakTarget`): -1 removes the crate (state 3);
  // 0..9 makes it intact again (a kind-45 crate closed); any other number
  // is only stored. Other kinds only store nothing.
  void SetBreakTarget(int32_t value);
  // The part that breaks: kinds 10 and 40: 1 for a content 0..9; kind 45:
  // 1 while opened, 0 for a content 0..9; -1 otherwise (and for kind 18).
  int32_t GetBreakEntry() const;

  int32_t content = kContentNone;
  GimmickEffectGate effects;
  uint8_t opened = 0;  // kind 45

 private:
  bool IsCrate() const;
  void BreakParts(bool quiet);
  void StopPlainPartEffects();
};

struct StageGimmickSet;

// `SetBreakTargetByIndex`: SetBreakTarget on the crate the set files under
// the object index; false when it has none there.
bool SetBreakTargetByIndex(StageGimmickSet* set, int32_t objectIndex, int32_t value);

// Kind 18: the part breaks with the object.
bool HasGimmickDebrisDefinition(const StageObjectPart* part);
