/*
 * Hooks the dictionary screen into the shared mode services: creation and destruction go through
 * wrappers that handle CDictionaryFrame themselves and pass everything else to the functions saved
 * at installation.
 */
#include "game/modes/dictionary/screens/dictionary_screens.h"

#include "engine/core/memory/program_heap.h"
#include "game/app/mode_services.h"
#include "game/modes/dictionary/screens/dictionary_frame.h"

namespace {

ModeServices g_services;
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

CFrame* CreateDictionaryScreen(SCREEN_ID id) {
  if (id == SCREEN_DICTIONARY) return NewOnProgramHeap<CDictionaryFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyDictionaryScreen(CFrame* frame) {
  // The object's real type decides here, since no screen id is passed in.
  if (auto* dictionary = dynamic_cast<CDictionaryFrame*>(frame)) {
    DeleteOnProgramHeap(dictionary);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

}  // namespace

void InstallDictionaryScreens() {
  g_services = GetModeServices();
  // Both pointers are saved before the overwrite below; otherwise the wrappers would forward to
  // themselves.
  g_createOther = g_services.createScreen;
  g_destroyOther = g_services.destroyScreen;
  g_services.createScreen = &CreateDictionaryScreen;
  g_services.destroyScreen = &DestroyDictionaryScreen;
  InstallModeServices(&g_services);
}
