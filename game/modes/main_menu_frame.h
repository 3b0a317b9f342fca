#pragma once
// CMainMenuFrame: the main menu in its least form: a cursor over the seven
// entries (realm, free, edit, the closing movie, gallery, dictionary,
// options) that starts at the remembered selection; decide ends the screen
// with 1 and the entry in the selection word. Its windows and pictures
// come with the front-end screens.

#include <cstdint>

#include "game/app/frame.h"

class CMainMenuFrame : public CFrame {
 public:
  static constexpr int32_t kEntryCount = 7;

  CMainMenuFrame();
  void Update() override;
  void PrepareDraw() override {}
  bool IsDone() override { return resultCode.load() != 0; }
  void Draw() override {}

  int32_t cursor = 0;
  // The chosen entry, then two words of the menu's own; -1 until chosen.
  int32_t selection[3] = {-1, -1, -1};
};
