/*
 * Fills the realm service table with the functions that settle a realm battle, and carries their
 * texts into the aftermath items of the result screen. Settling runs the aftermath first and then
 * copies the battle context into the side records. The outcome step clears and writes one shared
 * text record; the compose step adds its own texts to that record and turns it into items, so it
 * has to come second. A request battle clears, writes and converts the same record in one call.
 */
#include "game/realm/battles/battle_rules_install.h"

#include <cstdio>
#include <iterator>

#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/realm/battles/battle_result_text.h"
#include "game/realm/battles/captive_fates.h"
#include "game/realm/battles/event_battle_outcomes.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/battles/realm_battle_outcome.h"
#include "game/realm/battles/request_battle_results.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

namespace {

// Static storage, since InstallRealmServices is given this table's address and the address has to
// stay valid after the installer returns.
RealmServices g_battleRules;
BattleResultText g_resultText;

// The screen announces the fates from its own side records: the side
// tables, and per side its ruler (the name an execution is told with) and
// its influence.
void SettleRealmBattle() {
  RunRealmBattleAftermath();
  ResetAftermathSideRecords();
  AftermathSideRecords& records = *GetAftermathSideRecords();
  const RealmBattleContext& c = *GetRealmBattleContext();
  records.realmBattle = c.realmBattle;
  records.land = c.battleLand;
  // Without a realm battle the records keep only the flag and the land written above; everything
  // else stays as the reset left it.
  if (c.realmBattle == 0) return;
  for (int32_t side = 0; side < kRealmBattleSides; ++side) {
    const bool attacker = side == c.attackerSide;
    records.commander[side] = attacker ? c.attackerRuler : c.defenderRuler;
    records.influence[side] = attacker ? c.attackerInfluence : c.defenderInfluence;
    for (int32_t entry = 0; entry < kRealmBattleSideEntries; ++entry) {
      records.officers[side][entry] = c.sides[side].officers[entry];
      records.fates[side][entry] = c.sides[side].statuses[entry];
      records.done[side][entry] = 0;
    }
  }
}

// The items are left alone here: ComposeOutcomeTexts appends them later, once its own texts stand
// in the same record.
void ApplyOutcome(BattleAftermathItems*) {
  ClearBattleResultText(&g_resultText);
  ApplyRealmBattleOutcome(&g_resultText);
}

// Runs ahead of every result; only a request battle writes a text.
void SettleRequestBattle(BattleAftermathItems* items) {
  ClearBattleResultText(&g_resultText);
  ApplyRequestBattleResult(&g_resultText);
  AddResultTextItems(&g_resultText, items);
}

void ComposeOutcomeTexts(BattleAftermathItems* items) {
  ComposeBattleResultTexts(&g_resultText);
  AddResultTextItems(&g_resultText, items);
}

void AddItem(BattleAftermathItems* items, const BattleResultText& text, int32_t t) {
  int32_t item = 0;
  while (item < kAftermathItems && items->kinds[item] != kAftermathItemNone) ++item;
  // With no free item the text is dropped, and the items already filled stay as they are.
  if (item >= kAftermathItems) return;
  std::snprintf(items->texts[item], kAftermathTextBytes, "%s", text.texts[t]);
  bool lit = false;
  for (int32_t land = 0; land < kBattleResultLands; ++land) {
    items->landMarks[land][item] = text.highlights[land][t];
    lit = lit || text.highlights[land][t] != 0;
  }
  // The kind marks the item as taken, so the next AddItem call moves on to a later one.
  items->kinds[item] = lit ? kAftermathItemMapMessage : kAftermathItemMessage;
}

// The result screen numbers the event battles with a rule 0..6 in the
// order of their ids.
constexpr int32_t kEventBattleIds[] = {10, 12, 14, 16, 17, 30, 120};

// Rule 3 gives id 16, for example. A rule outside 0..6 sets a given count to 0 and leaves `lands`
// untouched.
int32_t ApplyEventBattleRule(int32_t rule, bool won, int32_t* lands, int32_t* count) {
  if (rule < 0 || rule >= static_cast<int32_t>(std::size(kEventBattleIds))) {
    if (count != nullptr) *count = 0;
    return kEventBattleNoRow;
  }
  return ApplyEventBattleOutcome(kEventBattleIds[rule], won, lands, count);
}

}  // namespace

void AddResultTextItems(const BattleResultText* text, BattleAftermathItems* items) {
  if (text == nullptr || items == nullptr) return;
  const int32_t shown = text->displayMode == kResultDisplayStillScene ? kResultSecondText : kResultFirstText;
  if (text->texts[shown][0] != '\0') AddItem(items, *text, shown);
  for (int32_t t = 0; t < kBattleResultTexts; ++t) {
    if (t != shown && text->texts[t][0] != '\0') AddItem(items, *text, t);
  }
}

void InstallRealmBattleRules() {
  // Starts from the services in place, so the entries not assigned below keep their functions.
  g_battleRules = GetRealmServices();
  g_battleRules.resolveBattleAftermath = &SettleRealmBattle;
  g_battleRules.rollRecruitAcceptance = &CaptiveAcceptsOffer;
  g_battleRules.startCaptiveExecution = &StartCaptiveExecutionEvent;
  g_battleRules.resolveSplitInfluences = &LordsBreakAwayAfterBattle;
  g_battleRules.applyCapturedOfficerOutcome = &ApplyOutcome;
  g_battleRules.resolveDestroyedInfluences = &DestroyFallenInfluence;
  g_battleRules.composeBattleOutcomeMessage = &ComposeOutcomeTexts;
  g_battleRules.eventBattleRule = &ApplyEventBattleRule;
  g_battleRules.settleRequestBattle = &SettleRequestBattle;
  InstallRealmServices(&g_battleRules);
}
