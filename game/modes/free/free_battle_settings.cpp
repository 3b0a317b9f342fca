/*
 * Keeps the one settings block of the free mode on the program heap, reached through a single
 * pointer that is null until the block is allocated and again after it is freed.
 */
#include "game/modes/free/free_battle_settings.h"

#include "engine/core/memory/program_heap.h"

namespace {
FreeBattleSettings* g_freeBattleSettings = nullptr;
}  // namespace

void InitFreeBattleSettings(FreeBattleSettings* settings) {
  if (settings == nullptr) return;
  settings->valid = 0;
  settings->mode = kFreeModeNone;
  settings->difficulty = -1;
  settings->allyLevel = 3;
  settings->enemyLevel = 3;
  // The middle of the balance choices 0..4.
  settings->forceBalance = 2;
  settings->stageId = -1;
  for (int32_t i = 0; i < kFreeArmySlots; ++i) {
    settings->armyA[i] = -1;
    settings->armyB[i] = -1;
  }
  settings->generalA = -1;
  settings->generalB = -1;
  settings->twoPlayers = 0;
}

FreeBattleSettings* GetFreeBattleSettings() { return g_freeBattleSettings; }

FreeBattleSettings* AllocFreeBattleSettings() {
  // An existing block is returned with its values untouched; defaults are written only to a new
  // one.
  if (g_freeBattleSettings == nullptr) {
    g_freeBattleSettings = NewOnProgramHeap<FreeBattleSettings>();
    InitFreeBattleSettings(g_freeBattleSettings);
  }
  return g_freeBattleSettings;
}

void FreeFreeBattleSettings() {
  DeleteOnProgramHeap(g_freeBattleSettings);
  // Cleared so that the getter answers null and the next allocation builds a new block.
  g_freeBattleSettings = nullptr;
}
