#pragma once
// CInfoComCostume: the info menu's costume command. The costumes 0..63 of
// one person in a costume list (costume_list.h); deciding one reports it
// to the owner through the owner callback, which reads `decided`; cancel
// and the pause button go back as every command does. Closing at once is
// the base's (CIMSubMenu::CloseNow).

#include <cstdint>

#include "game/modes/infomenu/costume_list.h"
#include "game/modes/infomenu/im_sub_menu.h"

inline constexpr int32_t kInfoComCostumeLines = 7;
inline constexpr float kInfoComCostumeX = 97.0f;
inline constexpr float kInfoComCostumeY = 136.0f;

class CInfoComCostume : public CIMSubMenu {
 public:
  // Slot 1: the opening or closing ticks, then the list while not closed.
  void Update() override;
  // Slot 2: the list while not closed.
  void Draw() override;
  // Slot 6, while open: the list's pad step, then the way back.
  bool Input() override;
  // Slot 9 (open, immediate, flag): the plain opening and closing; an
  // opening forgets the last decision.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Slot 13, the first time only: the list with its lines at its place,
  // holding every costume id.
  void SetUp() override;

  // The kind (0..4) whose costume names the list shows.
  void SetKind(int32_t kind) { list.kind = kind; }

  CCostumeList list;
  CCostumeListLine lines[kInfoComCostumeLines];
  int32_t costumes[kCostumeIds] = {};
  // The costume decided last; -1 before any.
  int32_t decided = -1;
  uint8_t setUp = 0;
};

// The list's decide pair (object: the command).
void OnInfoComCostumeDecided(void* command);
