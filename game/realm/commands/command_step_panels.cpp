/*
 * Collects an influence's funds, ruler, land count and relation to the player and hands them to
 * the panel in one call.
 */
#include "game/realm/commands/command_step_panels.h"

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/realm/commands/command_officer_lists.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/influence_info_panel.h"

void FillCommandInfluencePanel(CDominyInfluenceInfo* panel, int32_t influence) {
  if (panel == nullptr) return;
  const CounterBlock* purse = GetInfluencePurse(influence);
  // Copies the purse, or three zeros when there is none, so the panel is still filled for an
  // influence without a purse.
  const CounterBlock funds = purse != nullptr ? *purse : CounterBlock{0, 0, 0};
  const int32_t player = GetPlayerOfficerValue();
  const int32_t relation = GetInfluenceRelation(influence, player);
  panel->SetData(influence, funds, GetCommandOfficerName(GetInfluenceRuler(influence)),
                 CountInfluenceLands(influence), relation);
}
