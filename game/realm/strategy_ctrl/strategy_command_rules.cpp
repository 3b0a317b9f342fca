/*
 * Holds the installed rule set by bare pointer, so that set must outlive its use; null selects the
 * defaults.
 */
#include "game/realm/strategy_ctrl/strategy_command_rules.h"

namespace {

const StrategyCommandRules kDefaultRules{};
const StrategyCommandRules* g_rules = nullptr;

}  // namespace

const StrategyCommandRules& GetStrategyCommandRules() { return g_rules != nullptr ? *g_rules : kDefaultRules; }

void InstallStrategyCommandRules(const StrategyCommandRules* rules) { g_rules = rules; }
