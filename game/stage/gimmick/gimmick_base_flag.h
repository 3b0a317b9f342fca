#pragma once
// CGimmickBaseFlag: the flag of a base (kinds 44, 57, 58). Requests raise
// one of its flag designs (part d shows design d) or take it down.

#include <cstdint>

#include "game/stage/gimmick/gimmick_dynamic_base.h"

class CGimmickBaseFlag : public IGimmickDynamicBase {
 public:
  static constexpr int32_t kNoDesign = -1;
  static constexpr int32_t kDesigns = 4;

  void Attach(StageObjectRecord* owner) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  // `SetBaseFlagDesign`: the current design's part hidden quietly, the new
  // design's shown; false for a design outside 0..3.
  bool SetBaseFlagDesign(int32_t design);
  // The stage flag (kind 58) forgets its design (-1), so that the next
  // raise hides nothing first; other kinds keep theirs.
  void ClearStageFlagDesign();

  int32_t design = kNoDesign;
  // The banner this flag shows: the side slot and group word of the flag
  // entry that owns it (4 pole, 5 field), the banner design whose colour it
  // carries (-1 none) and its two colours (white by default).
  int32_t sideSlot = 0;
  int32_t groupWord = 0;
  int32_t bannerDesign = kNoDesign;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float secondColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};
