#pragma once
// The edit mode's shared work records: the edit contexts of the banner,
// horse, soldier and army files (the officer's is the shared edit
// selection record, edit_selection.h) and the scenario editor's initial
// settings. The edit frame makes them when it is set up and frees them
// when it is torn down; the file lists and the editors of each kind read
// their context's current slot.
//
// Main thread. Each record is its own program-heap block, made once.

#include <cstddef>
#include <cstdint>

#include "game/app/edit_selection.h"

// The contexts besides the officer's, in the order the edit frame makes
// them.
enum EDIT_CONTEXT_ID : int32_t {
  EDIT_CONTEXT_FLAG = 0,
  EDIT_CONTEXT_HORSE = 1,
  EDIT_CONTEXT_SOLDIER = 2,
  EDIT_CONTEXT_ARMY = 3,
  EDIT_CONTEXT_COUNT = 4,
};

// The scenario editor's new-scenario settings. Only the first 29 bytes
// carry state; a new edit mode clears them so a new scenario starts from
// all settings 0.
inline constexpr int32_t kScenarioSettingRows = 5;
inline constexpr uint32_t kScenarioSettingsStateBytes = 29;
struct InitialScenarioSettings {
  int32_t cursorRow;                          // 0..5; 5 is the OK row
  int32_t settings[kScenarioSettingRows];     // each 0..2
  int32_t stateWord;
  uint8_t prepared;                           // 1 once a new scenario was prepared
  uint8_t spare[35];
};
static_assert(sizeof(InitialScenarioSettings) == 64);
static_assert(offsetof(InitialScenarioSettings, prepared) == kScenarioSettingsStateBytes - 1);

// The context of `id`; null before it was made, after it was freed and
// for an id outside the table.
EditSelectionRecord* GetEditContext(EDIT_CONTEXT_ID id);
// The current slot of the context; -1 without it.
int32_t GetEditContextSlot(EDIT_CONTEXT_ID id);
// Stores the current slot; nothing without the context.
void SetEditContextSlot(EDIT_CONTEXT_ID id, int32_t slot);
InitialScenarioSettings* GetInitialScenarioSettings();

// The four contexts (banner, horse, soldier, army) made when absent and
// each set to no current slot (-1, the rest of a new block zero); then the
// initial settings made when absent with their state bytes cleared (the
// bytes after them kept). A record the heap has no room for stays null and
// the others are still made. True when all five exist afterwards.
bool AllocEditWorkRecords();
// The initial settings, then the army, soldier, horse and banner contexts
// freed (each context's slot set to -1 first) and their pointers cleared;
// nothing for a record that does not exist.
void FreeEditWorkRecords();
