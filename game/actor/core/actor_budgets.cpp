/*
 * Picks a column of fixed numbers by the scene bits in the frame flags, copies it into one shared
 * record and sends that record on to the actor services. For the lead battle, part of the column
 * is worked out from the classes of the lead officers. ApplyActorBudgets must fill in those words
 * first, because ApplyActorResourceBudgets reads them straight away, and the loader is started
 * last. ApplyActorResourceBudgets reads the flags again for the few sizes that the record doesn't
 * hold.
 */
#include "game/actor/core/actor_budgets.h"

#include <algorithm>

#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"

namespace {

// The columns, B1..B39 each; the lead-battle column's computed words are
// filled in by ApplyActorBudgets.
constexpr uint32_t kBattleColumn = 0x1;
// Runs parallel to the rows of kColumns, and its order is the priority: with 0x1000 and 0x1 both
// set, the 0x1000 row is used.
constexpr uint32_t kColumnFlags[] = {0x1000, kBattleColumn, 0x2, 0x4, 0x8};
constexpr uint32_t kColumns[5][kActorBudgetWordCount] = {
    // 0x1000
    {9, 9, 100, 9, 100, 9, 9, 0, 9, 0, 0, 0, 0, 0, 15, 10, 25, 10, 0, 0, 25, 25, 96, 20971520, 460800,
     2, 35, 0, 0, 70, 90, 78, 280, 6, 24, 1, 0, 6, 10},
    // 0x1: B1, B2, B4, B6, B16, B18, B23 and B27 are computed
    {0, 0, 100, 0, 200, 0, 9, 3, 9, 3, 180, 0, 6, 0, 15, 0, 25, 0, 21, 22, 5, 5, 0, 20971520, 460800,
     2, 35, 0, 0, 70, 90, 78, 280, 6, 24, 1, 0, 6, 10},
    // 0x2
    {9, 9, 100, 50, 100, 50, 1, 1, 1, 1, 0, 0, 0, 0, 1, 4, 1, 4, 0, 0, 0, 0, 14, 13631488, 128,
     2, 30, 0, 8, 32, 32, 78, 280, 0, 0, 0, 1, 0, 30},
    // 0x4
    {14, 14, 10, 13, 10, 13, 7, 2, 7, 2, 0, 0, 0, 0, 10, 20, 10, 20, 0, 0, 0, 0, 16, 16777216, 460800,
     2, 0, 10, 0, 0, 0, 0, 280, 0, 0, 10, 0, 0, 30},
    // 0x8
    {42, 42, 10, 1, 10, 9, 7, 1, 7, 1, 0, 0, 0, 0, 40, 40, 40, 40, 0, 0, 0, 0, 32, 16777216, 460800,
     2, 0, 42, 780, 468, 780, 468, 280, 0, 0, 10, 0, 0, 30},
};

ActorBudgets g_budgets{};

}  // namespace

ActorBudgets& GetActorBudgets() { return g_budgets; }

// With low 2 and playable 1, n is 7 and m is 8. A low of 5 or more holds n at 10, while m has no
// upper limit.
void LeadBattleBudgetCounts(int32_t low, int32_t playable, uint32_t* n, uint32_t* m) {
  // Counts are of three officers; anything negative counts as none.
  low = std::max(low, 0);
  playable = std::max(playable, 0);
  *n = static_cast<uint32_t>(std::min(low == 0 && playable == 0 ? 6 : low + 5, 10));
  *m = static_cast<uint32_t>(playable) + 7;
}

void ApplyActorBudgets() {
  const uint32_t flags = GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed);
  for (int32_t column = 0; column < 5; ++column) {
    if ((flags & kColumnFlags[column]) == 0) continue;
    std::copy(std::begin(kColumns[column]), std::end(kColumns[column]), g_budgets.words);
    if (kColumnFlags[column] == kBattleColumn) {
      // The lead officers' classes size the battle's officer resources.
      int32_t low = 0;
      int32_t playable = 0;
      CountLeadOfficerClasses(&low, &playable);
      uint32_t n = 0;
      uint32_t m = 0;
      LeadBattleBudgetCounts(low, playable, &n, &m);
      g_budgets.B(1) = n;
      g_budgets.B(2) = n;
      g_budgets.B(4) = m;
      g_budgets.B(6) = m;
      // With n = 7, B16 and B18 come to 28 each and B23 to 6 * 7 + 42 = 84.
      g_budgets.B(16) = 4 * n;
      g_budgets.B(18) = 4 * n;
      g_budgets.B(23) = 6 * n + 42;
      g_budgets.B(27) = (flags & 0x100) != 0 ? 100 : 35;
    }
    // Columns are never merged; the first match ends the search.
    break;
  }
  ApplyActorResourceBudgets(g_budgets);
  GetActorServices().startCharaRscLoader();
}

void ApplyActorResourceBudgets(const ActorBudgets& budgets) {
  const ActorServices& services = GetActorServices();
  const uint32_t flags = GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed);
  // Follows flag 0x2 itself and not the chosen column, so a scene with 0x1000 and 0x2 uses the
  // 0x1000 words yet still passes 1 for list 2 and manager 2.
  const uint32_t vehicles = (flags & 0x2) != 0 ? 1 : 0;
  services.configureRscList(0, 1, budgets.B(1));
  services.configureRscList(1, budgets.B(3), budgets.B(4));
  services.configureRscList(2, 0, vehicles);
  services.configureRscList(3, budgets.B(7), budgets.B(8));
  services.configureRscList(4, budgets.B(11), budgets.B(12));
  services.configureRscList(5, budgets.B(15), budgets.B(16));
  services.configureRscList(6, budgets.B(19), 0);
  services.configureRscList(7, budgets.B(21), 0);
  services.configureRscManager(0, 1, budgets.B(2), (flags & (0x4 | 0x8)) != 0 ? 1 : 14, false);
  services.configureRscManager(1, budgets.B(5), budgets.B(6), 1, false);
  services.configureRscManager(2, 0, vehicles, 1, true);
  services.configureRscManager(3, budgets.B(9), budgets.B(10), 1, true);
  services.configureRscManager(4, budgets.B(13), budgets.B(14), 1, false);
  services.configureRscManager(5, budgets.B(17), budgets.B(18), 1, false);
  services.configureRscManager(6, budgets.B(20), 0, 1, true);
  services.configureRscManager(7, budgets.B(22), 0, 1, false);
  services.configureMotionStore(budgets.B(23), budgets.B(24), budgets.B(25));
}
