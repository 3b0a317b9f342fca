/*
 * Keeps a single heap record behind one file-level pointer: a second create returns the existing
 * record with its contents untouched, and release clears the pointer so that a later create starts
 * afresh.
 */
#include "game/modes/edit/edit_menu_work.h"

#include <cstdint>

#include "engine/core/memory/program_heap.h"

namespace {

EditMenuWork* g_work = nullptr;

}  // namespace

EditMenuWork* CreateEditMenuWork() {
  if (g_work != nullptr) return g_work;
  g_work = NewOnProgramHeap<EditMenuWork>();
  if (g_work == nullptr) return nullptr;
  for (int16_t& officer : g_work->entryOfficers) officer = -1;
  for (uint8_t& used : g_work->used) used = 0;
  return g_work;
}

EditMenuWork* GetEditMenuWork() { return g_work; }

void ReleaseEditMenuWork() {
  if (g_work == nullptr) return;
  DeleteOnProgramHeap(g_work);
  g_work = nullptr;
}
