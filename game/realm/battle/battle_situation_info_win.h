#pragma once
// CDominyBattleSituationInfoWin: beside the battle officer selection, how
// our troops compare with the enemy's: a rank 0 (far stronger) .. 4 (far
// weaker) with its text, our troop count and a gauge of our share of all
// troops. The opener fills the troops, the land and the battle kind; the
// window assesses them every frame.
//
// Sections: the assessment, the window.
//
// Threads: the thread that steps the owning screen.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

// ----------------------------------------------------------- the assessment ---

inline constexpr int32_t kSituationRanks = 5;
// The realm parameter rows of the thresholds of ranks 3, 2, 1 and 0.
inline constexpr int32_t kSituationThresholdFirstRow = 204;

struct SituationAssessment {
  int32_t rank = 2;
  // The troop counts the comparison used: an enemy of 0 against troops of
  // ours counts as 1, and a capital's defender is raised.
  uint32_t our = 0;
  uint32_t enemy = 0;
};

// The rank of `our` troops against the `enemy`'s for a battle of `kind` on
// `land`. When the land (0..23) is the capital of its holder's influence
// and the holder (0..2102) does not hold position 4, the defender is
// raised: the enemy by 30 percent for kinds 0, 2, 4 and 8 and by 15 for
// kind 10, ours by 30 for every other kind. Then our x 100 / enemy against
// the realm parameter rows 204..207: rank 0 at or above row 207 .. rank 3
// at or above row 204, else 4. Both 0: rank 2.
SituationAssessment AssessSituation(int32_t land, uint32_t enemy, uint32_t our, int32_t kind);

// Our share 0..1 of the assessed troops: 1 against no enemy, 0.5 when
// neither side has any, 0 without troops of ours.
float SituationShare(uint32_t our, uint32_t enemy);

// The rank's system text row and colour; rank 2's for a rank outside 0..4.
int32_t SituationRankTextRow(int32_t rank);
int32_t SituationRankColour(int32_t rank);

// ------------------------------------------------------------- the window ---

inline constexpr float kSituationRankX = 270.0f;
inline constexpr float kSituationRankY = 480.0f;
inline constexpr float kSituationGaugeX = 293.0f;
inline constexpr float kSituationGaugeY = 572.0f;
inline constexpr float kSituationGaugeWidth = 268.0f;
inline constexpr float kSituationGaugeHeight = 12.0f;

struct SituationPrims {
  CPrimFont title;
  CPrimFont troops;
  CPrimFont label;
  CPrimFont rank;
  CPrimSprt gaugeOurs;
  CPrimSprt gaugeEnemy;
  CPrimSprt spare;
};

// The gauge's two bars: ours over the whole width, the enemy's from
// width x share to the end with its texture cut at the same fraction.
void LayOutSituationGauge(float share, CPrimSprt* ours, CPrimSprt* enemy);

class CDominyBattleSituationInfoWin : public CDominyWindowBase {
 public:
  // Slot 14: no land, no kind, no troops, no share.
  void SetUp() override;
  // Slot 18: the rank and our share from the troops.
  void OnUpdate() override;
  // Slot 19: the rank part and the share gauge.
  void DrawContents() override;

  void SetOurTroops(int32_t troops) { ourTroops = troops; }

  int32_t situationRank = 2;
  int32_t targetLand = -1;
  int32_t battleKind = -1;
  int32_t ourTroops = 0;
  int32_t enemyTroops = 0;
  float ourShare = 0.0f;
  SituationPrims prims;
};
