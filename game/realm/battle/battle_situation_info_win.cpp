/*
 * Rates our troops against the enemy's and shows the result as a rank, a number and a two-coloured
 * gauge. Data flows one way: the setup leaves a land and kind that match nothing, the opener's
 * values go through the assessment on each update, and drawing reads the stored rank and share.
 * The share is taken from the assessed counts, not the raw ones, so a capital's bonus moves the
 * gauge as well as the rank. Drawing before an update shows the previous rank and share.
 */
#include "game/realm/battle/battle_situation_info_win.h"

// Sections: the assessment, the window.

#include <algorithm>

#include "engine/core/format_text.h"
#include "game/data/state/master_data_load.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battle/battle_window_layout.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr int32_t kLandCount = 24;
constexpr int32_t kOfficerLimit = 2103;
constexpr int32_t kFollowerPosition = 4;
constexpr int32_t kTitleRow = 955;
constexpr int32_t kLabelRow = 806;
// Both tables are indexed by rank, so they need one entry per rank in the same order, strongest
// first.
constexpr int32_t kRankRows[kSituationRanks] = {701, 700, 699, 698, 697};
constexpr int32_t kRankColours[kSituationRanks] = {3, 2, 4, 16, 10};
constexpr int32_t kTextColour = 1;
constexpr float kGlyph = 22.0f;
// The rank part's pieces left to right.
constexpr float kTroopsDx = 140.0f;
constexpr float kLabelDx = 146.0f;
constexpr float kRankDx = 200.0f;

// The capital's defender raised: percent of the side's troops (100 leaves
// it), exact in integers.
uint32_t Raised(uint32_t troops, uint32_t percent) {
  // The product is formed in 64 bits because it can pass the 32-bit range: 4,000,000,000 at 130
  // percent gives 5,200,000,000, which is capped at 4,294,967,295. The division truncates, so 3
  // troops at 130 percent stay 3.
  return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(troops) * percent / 100u, UINT32_MAX));
}

bool IsDefendedCapital(int32_t land) {
  if (land < 0 || land >= kLandCount) return false;
  const int32_t holder = GetLandHolder(land);
  // The holder is range checked before being used to look up a position or an influence, so a land
  // without a valid holder ends here and gets no bonus.
  if (holder < 0 || holder >= kOfficerLimit || GetOfficerPosition(holder) == kFollowerPosition) return false;
  return GetInfluenceCapitalLand(GetOfficerInfluence(holder)) == land;
}

bool IsAttackOnCapital(int32_t kind) { return kind == 0 || kind == 2 || kind == 4 || kind == 8; }

float Threshold(int32_t rank) {
  // Rank 0 reads row 207, rank 3 row 204.
  return static_cast<float>(GetParameterAInt(kSituationThresholdFirstRow + 3 - rank));
}

float LayOut(CPrimFont* font, float x, float y, int32_t colour, const char* text) {
  return LayOutWindowText(font, Point2D{x, y}, kGlyph, colour, TEXT_ALIGN_LEFT, text);
}

}  // namespace

// ----------------------------------------------------------- the assessment ---

SituationAssessment AssessSituation(int32_t land, uint32_t enemy, uint32_t our, int32_t kind) {
  SituationAssessment a;
  // Against no enemy the ratio stays defined: 500 of ours give 500 x 100 / 1 = 50000.
  if (our != 0 && enemy == 0) enemy = 1;
  a.our = our;
  a.enemy = enemy;
  // With no troops on either side the default rank 2 stands; going on would rank a ratio of 0
  // against the thresholds instead.
  if (our == 0 && enemy == 0) return a;
  // Only one side is raised. With 1000 against 1000 at a defended capital, kind 0 makes the enemy
  // 1300 and the ratio about 76.9, kind 10 makes it 1150 and about 87, and another kind makes ours
  // 1300 and the ratio 130.
  if (IsDefendedCapital(land)) {
    if (IsAttackOnCapital(kind)) {
      enemy = Raised(enemy, 130);
    } else if (kind == 10) {
      enemy = Raised(enemy, 115);
    } else {
      our = Raised(our, 130);
    }
  }
  a.our = our;
  a.enemy = enemy;
  // The enemy is at least 1 here unless ours are, so no division by 0.
  const float e = enemy != 0 ? static_cast<float>(our) * 100.0f / static_cast<float>(enemy) : 0.0f;
  a.rank = kSituationRanks - 1;
  // Testing from rank 0 down gives the strongest rank whose threshold is reached. The last rank
  // has no threshold: it is what remains when none of the others is met.
  for (int32_t rank = 0; rank < kSituationRanks - 1; ++rank) {
    if (e >= Threshold(rank)) {
      a.rank = rank;
      break;
    }
  }
  return a;
}

float SituationShare(uint32_t our, uint32_t enemy) {
  if (our == 0) return enemy == 0 ? 0.5f : 0.0f;
  if (enemy == 0) return 1.0f;
  // The sum is taken in double because two 32-bit counts can overflow 32 bits when added. For 300
  // against 100 the share is 0.75.
  return static_cast<float>(static_cast<double>(our) / (static_cast<double>(our) + static_cast<double>(enemy)));
}

int32_t SituationRankTextRow(int32_t rank) { return kRankRows[rank >= 0 && rank < kSituationRanks ? rank : 2]; }
int32_t SituationRankColour(int32_t rank) { return kRankColours[rank >= 0 && rank < kSituationRanks ? rank : 2]; }

// ------------------------------------------------------------- the window ---

void LayOutSituationGauge(float share, CPrimSprt* ours, CPrimSprt* enemy) {
  share = std::clamp(share, 0.0f, 1.0f);
  const float x0 = kSituationGaugeX;
  const float x1 = kSituationGaugeX + kSituationGaugeWidth;
  const float y0 = kSituationGaugeY;
  const float y1 = kSituationGaugeY + kSituationGaugeHeight;
  // The bars differ only in their left edge, its texture coordinate and their colour; the rest is
  // set alike here. The enemy's bar lies over the right end of ours, so it has to be drawn after
  // it.
  for (CPrimSprt* bar : {ours, enemy}) {
    bar->header = WithShaderMode(bar->header, kPrimShaderModeUntextured);
    bar->texture = nullptr;
    bar->y0 = y0;
    bar->y1 = y1;
    bar->x1 = x1;
    bar->u1 = 1.0f;
    bar->v0 = 0.0f;
    bar->v1 = 1.0f;
    bar->SetHidden(false);
  }
  ours->x0 = x0;
  ours->u0 = 0.0f;
  ours->colour = ToLinearColor(64, 128, 255, 255);
  // A share of 0.25 starts the enemy's bar at 293 + 268 x 0.25 = 360, and a share of 0 covers ours
  // entirely.
  enemy->x0 = x0 + kSituationGaugeWidth * share;
  enemy->u0 = share;
  enemy->colour = ToLinearColor(255, 64, 32, 255);
  // Nothing of the enemy's bar is left when ours fills the gauge.
  enemy->SetHidden(share >= 1.0f);
}

void CDominyBattleSituationInfoWin::SetUp() {
  targetLand = -1;
  battleKind = -1;
  ourTroops = 0;
  enemyTroops = 0;
  ourShare = 0.0f;
}

void CDominyBattleSituationInfoWin::OnUpdate() {
  // Negative counts are no troops.
  const uint32_t our = static_cast<uint32_t>(std::max(ourTroops, 0));
  const uint32_t enemy = static_cast<uint32_t>(std::max(enemyTroops, 0));
  const SituationAssessment a = AssessSituation(targetLand, enemy, our, battleKind);
  situationRank = a.rank;
  ourShare = SituationShare(a.our, a.enemy);
}

void CDominyBattleSituationInfoWin::DrawContents() {
  SituationPrims& p = prims;
  LayOut(&p.title, kSituationRankX, kSituationRankY, kTextColour, GetSystemText(kTitleRow));
  char number[16];
  // The number is the count as it was set, without a capital's bonus. Sixteen bytes hold any
  // int32, sign and terminator included.
  FormatText(number, sizeof number, "%d", ourTroops);
  const float end = LayOut(&p.troops, kSituationRankX + kTroopsDx, kSituationRankY, kTextColour, number);
  // The label normally starts 146 right of the title, but a long number pushes it further so the
  // two don't overlap. The rank text keeps its own place.
  LayOut(&p.label, std::max(end, kSituationRankX + kLabelDx), kSituationRankY, kTextColour, GetSystemText(kLabelRow));
  LayOut(&p.rank, kSituationRankX + kRankDx, kSituationRankY, SituationRankColour(situationRank),
         GetSystemText(SituationRankTextRow(situationRank)));
  LayOutSituationGauge(ourShare, &p.gaugeOurs, &p.gaugeEnemy);
  p.spare.SetHidden(true);
  // The entry spans the whole struct from its first member, so the unused sprite is hidden above
  // to keep it from being drawn.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.title, &p + 1, kDrawLayerAll);
}
