/*
 * Hands callers the installed rule set, or the built-in defaults while none is installed.
 */
#include "game/realm/residence/residence_turn_rules.h"

namespace {

const ResidenceTurnRules kDefaultRules{};
const ResidenceTurnRules* g_rules = nullptr;

}  // namespace

const ResidenceTurnRules& GetResidenceTurnRules() { return g_rules != nullptr ? *g_rules : kDefaultRules; }

// The caller keeps `rules` alive while installed.
void InstallResidenceTurnRules(const ResidenceTurnRules* rules) { g_rules = rules; }
