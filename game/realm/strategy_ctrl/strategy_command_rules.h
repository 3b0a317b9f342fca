#pragma once
// StrategyCommandRules: the realm command rules the strategy screen calls,
// in one set: the command definitions, the availability and requirement
// tests, the command factory with its pool, the selection command and the
// tutorial triggers. The residence installs the command framework's set
// (InstallStrategyCommandFramework, game/realm/residence/) and then the
// tutorial triggers over it; tests install fakes.
//
// Every member starts as the answer of a realm without command
// definitions: no definition, nothing available, every requirement met, no
// command unlocked, no tutorial. The three members that build commands
// start null: a window that finds them null hands the decided command id
// to its owner instead (CStrategyCtrlWindow::handedCommandId).
//
// Threads: the thread that steps the residence.

#include <cstdint>

class CDominyCmdBase;

inline constexpr int32_t kStrategyCommandCount = 100;
inline constexpr int32_t kStrategyFundsCounters = 3;
inline constexpr int32_t kStrategyCommandSteps = 3;
// An element descriptor kind that names no selection step.
inline constexpr int32_t kStrategyNoStep = -1;

// What the strategy screen reads of one command definition, in the
// definition's order.
struct StrategyCommandInfo {
  int32_t category = -1;  // 0..8, the strategy screen's category
  int32_t kindKey = -1;
  uint32_t positionMask = 0;  // bit p: usable by an officer of position p
  int32_t costs[kStrategyFundsCounters] = {0, 0, 0};
  int32_t requirements[kStrategyFundsCounters] = {-1, -1, -1};
  int32_t stepKinds[kStrategyCommandSteps] = {kStrategyNoStep, kStrategyNoStep, kStrategyNoStep};
  int32_t yields[kStrategyFundsCounters] = {0, 0, 0};
  int32_t sign = 0;          // the row icon: positive, none (0), negative
  int32_t displayOrder = 0;  // signed byte, ascending
};

struct StrategyCommandRules {
  // Definition `k` (0..99) into `out`; false without the table or for
  // another k.
  bool (*getCommand)(int32_t k, StrategyCommandInfo* out) = [](int32_t, StrategyCommandInfo*) { return false; };
  // IsCommandAvailable (k): usable by the player now.
  bool (*isCommandAvailable)(int32_t k) = [](int32_t) { return false; };
  // CheckCommandRequirement (id); ids outside 0..14 pass in the rules.
  bool (*checkRequirement)(int32_t id) = [](int32_t) { return true; };
  // Bit k of the realm command state block's unlock set; false without
  // the block.
  bool (*isCommandUnlocked)(int32_t k) = [](int32_t) { return false; };

  // CreateCommandFromDefinition (k): the command built in the command
  // pool with the definition's request kind and value, its command id k;
  // null when the pool is busy or missing or the request kind is above 15.
  CDominyCmdBase* (*createCommand)(int32_t k) = nullptr;
  // CommandFactory (12, pool, 0): the turn-end command; null as above.
  CDominyCmdBase* (*createTurnEndCommand)() = nullptr;
  // The selection command prepared for definition `k` (its id, its three
  // element descriptors) with the owner's two listeners (steps complete,
  // steps abandoned) and its Execute run: the selection steps start.
  void (*startSelection)(int32_t k, void* owner, void (*decided)(void* owner),
                         void (*abandoned)(void* owner)) = nullptr;
  // What the decided listener does to the command created after the
  // selection: the selection's element results, the plant choices of a
  // kind-7 command, the success roll with the selection's rate and the
  // result triples copied in.
  void (*takeSelectionResults)(CDominyCmdBase* command) = [](CDominyCmdBase*) {};

  // The tutorial triggers: the hint of category `c` (tutorial 67 the first
  // time category 5 is chosen) and the tutorial of command `k`.
  void (*showCategoryHint)(int32_t c) = [](int32_t) {};
  void (*showCommandTutorial)(int32_t k) = [](int32_t) {};
};

const StrategyCommandRules& GetStrategyCommandRules();
// Installs `rules` (null: back to the defaults). Not copied.
void InstallStrategyCommandRules(const StrategyCommandRules* rules);
