/*
 * Answers which create path a model, texture or motion id takes by testing it against constant
 * tables of id ranges. The model and texture tests run in one order: a battle exclusion, the base
 * table, then extra tables that count only while an actor mode flag is set. The motion test works
 * the other way round and says yes unless an id is excluded. No answer is stored, so the same id
 * can get another answer once the battle setup or the mode flags change.
 */
#include "game/actor/resource/act_rsc_create_kinds.h"

#include "game/actor/core/actor_manager.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"

namespace {

struct IdRange {
  int32_t first;
  int32_t last;
};

template <size_t N>
bool InRanges(const IdRange (&ranges)[N], int32_t id) {
  for (const IdRange& range : ranges) {
    // Both ends belong to the range, so {1838, 1839} holds two ids. The none id -1 lies in no
    // table.
    if (id >= range.first && id <= range.last) return true;
  }
  return false;
}

constexpr uint8_t kRealmBattleKind = 12;

constexpr IdRange kModelVariant[] = {{0, 175},        {184, 192},     {726, 1348},    {1350, 1826},
                                     {1838, 1839},    {1912, 5120},   {5122, 9603},   {9605, 11874},
                                     {11885, 11888},  {15133, 21046}, {21146, 21246}};
constexpr IdRange kModelVariantWide[] = {{512, 725}, {11875, 11884}};
constexpr IdRange kModelVariantSmall[] = {{11875, 11884}};

constexpr IdRange kTextureVariant[] = {{0, 243},       {256, 266},     {1413, 6297},   {6299, 6775},
                                       {6794, 6795},   {6872, 10080},  {10082, 13322}, {14623, 14954},
                                       {14956, 23981}, {24082, 24089}, {27334, 42487}, {43037, 43775}};
constexpr IdRange kTextureVariantWide[] = {{303, 1412}, {23982, 24081}, {42488, 43036}};
constexpr IdRange kTextureVariantSmall[] = {{23982, 24081}, {42488, 43036}};

constexpr IdRange kSharedMotions[] = {{0, 85},    {100, 106}, {415, 421}, {433, 516},
                                      {671, 693}, {840, 844}, {865, 874}, {1040, 1049}};
constexpr IdRange kMotionPacks[] = {{594, 670}, {694, 721}, {875, 879}, {900, 919}, {1172, 1181}};

}  // namespace

bool IsRealmKind12Battle() {
  const BattleSetup* setup = GetBattleSetup();
  return setup != nullptr && setup->params.battleType == kRealmBattleKind && !TestGameModeFlags(0, 0x400);
}

bool IsVariantModelRscId(int32_t id) {
  // This has to come before the table test: 188 and 189 lie inside {184, 192}, which would
  // otherwise accept them.
  if ((id == 188 || id == 189) && IsRealmKind12Battle()) return false;
  if (InRanges(kModelVariant, id)) return true;
  if (TestActorFlags(kActorModeEvent) && InRanges(kModelVariantWide, id)) return true;
  return TestActorFlags(kActorModeEditGallery) && InRanges(kModelVariantSmall, id);
}

bool IsVariantTextureRscId(int32_t id) {
  if ((id == 260 || id == 261) && IsRealmKind12Battle()) return false;
  if (InRanges(kTextureVariant, id)) return true;
  if (TestActorFlags(kActorModeEvent) && InRanges(kTextureVariantWide, id)) return true;
  return TestActorFlags(kActorModeEditGallery) && InRanges(kTextureVariantSmall, id);
}

bool IsVariantMotionRscId(int32_t id) {
  // With no table behind it, an id that no exclusion names gets true, even -1.
  if ((id >= 77 && id <= 85) || id == 100 || id == 415 || id == 416) return false;
  if ((id == 102 || id == 103 || id == 418 || id == 419) && IsRealmKind12Battle()) return false;
  return true;
}

bool IsSharedMotionId(int32_t id) {
  return InRanges(kSharedMotions, id);
}

bool IsMotionPackId(int32_t id) {
  return InRanges(kMotionPacks, id);
}
