/*
 * Holds the shared edit records in file-local pointers that stay null until allocation and return
 * to null on freeing, so the accessors can answer null or -1 at any time. Allocation may be
 * repeated: it keeps existing blocks, resets their state and retries those that are still null.
 */
#include "game/modes/edit/edit_work_records.h"

#include <cstring>

#include "engine/core/memory/program_heap.h"

namespace {

EditSelectionRecord* g_contexts[EDIT_CONTEXT_COUNT] = {};
InitialScenarioSettings* g_scenarioSettings = nullptr;

// The enum's base is signed, so a cast -1 arrives negative and needs the lower test.
bool Valid(EDIT_CONTEXT_ID id) { return id >= 0 && id < EDIT_CONTEXT_COUNT; }

}  // namespace

EditSelectionRecord* GetEditContext(EDIT_CONTEXT_ID id) { return Valid(id) ? g_contexts[id] : nullptr; }

int32_t GetEditContextSlot(EDIT_CONTEXT_ID id) {
  const EditSelectionRecord* context = GetEditContext(id);
  return context != nullptr ? context->selectedOfficer : -1;
}

void SetEditContextSlot(EDIT_CONTEXT_ID id, int32_t slot) {
  if (EditSelectionRecord* context = GetEditContext(id)) context->selectedOfficer = slot;
}

InitialScenarioSettings* GetInitialScenarioSettings() { return g_scenarioSettings; }

bool AllocEditWorkRecords() {
  bool all = true;
  for (EditSelectionRecord*& context : g_contexts) {
    if (context == nullptr) {
      context = NewOnProgramHeap<EditSelectionRecord>();
      if (context != nullptr) std::memset(context, 0, sizeof *context);
    }
    if (context == nullptr) {
      all = false;
      continue;
    }
    // Runs for kept blocks too: a repeated call drops the old slot but leaves the record's other
    // fields alone.
    context->selectedOfficer = -1;
  }
  if (g_scenarioSettings == nullptr) {
    g_scenarioSettings = NewOnProgramHeap<InitialScenarioSettings>();
    if (g_scenarioSettings != nullptr) std::memset(g_scenarioSettings, 0, sizeof *g_scenarioSettings);
  }
  if (g_scenarioSettings == nullptr) return false;
  std::memset(g_scenarioSettings, 0, kScenarioSettingsStateBytes);
  return all;
}

void FreeEditWorkRecords() {
  DeleteOnProgramHeap(g_scenarioSettings);
  g_scenarioSettings = nullptr;
  // Reverse of the order of making.
  for (int32_t id = EDIT_CONTEXT_COUNT - 1; id >= 0; --id) {
    if (g_contexts[id] == nullptr) continue;
    g_contexts[id]->selectedOfficer = -1;
    DeleteOnProgramHeap(g_contexts[id]);
    g_contexts[id] = nullptr;
  }
}
