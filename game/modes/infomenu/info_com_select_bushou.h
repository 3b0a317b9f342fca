#pragma once
// CInfoComSelectBushou: the info menu's officer selection command. The
// caller's officers in an officer list (bushou_list.h) shown through
// selection lines; deciding an officer marks it chosen (the list's element
// callback) and tells the owner through the owner callback; cancel and the
// pause button go back as every command does. Closing at once is the
// base's (CIMSubMenu::CloseNow).

#include <cstdint>

#include "game/modes/infomenu/bushou_list.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/list_line.h"
#include "game/ui/prim_font.h"

inline constexpr int32_t kSelectBushouLines = 9;
inline constexpr uint32_t kSelectBushouCapacity = 100;
inline constexpr float kSelectBushouX = 97.0f;
inline constexpr float kSelectBushouY = 136.0f;
// Text colour of a chosen officer's name (the cursor colour comes first).
inline constexpr int32_t kSelectBushouChosenColour = 5;

class CSelectBushouListLine : public CListLineCtrl {
 public:
  // Slot 3: the name of the officer the record's first word names (as
  // CBushouListLine names it), in colour 5 once the officer is chosen.
  void SetData(void* record) override;
  void Layout() override {}  // slot 4
  // Slot 5: the pieces, then the name.
  void Draw() override;
  // Slot 6.
  Point2D GetSize() const override { return Point2D{260.0f, 32.0f}; }

  CPrimFont name;
};

class CInfoComSelectBushou : public CIMSubMenu {
 public:
  // Slot 1: the opening or closing ticks, then the list while not closed.
  void Update() override;
  // Slot 2: the list while not closed.
  void Draw() override;
  // Slot 6, while open: the list's pad step, then the way back.
  bool Input() override;
  // Slot 9 (open, immediate, flag): the plain opening and closing.
  void Open(int32_t open, int32_t immediate, int32_t) override { OpenOrClose(open, immediate); }
  // Slot 13, the first time only: the list with its lines at its place.
  void SetUp() override;

  // Appends an officer record (its first word the officer id; kept by
  // pointer) to tab `tab`; false when the list cannot take it.
  bool AddOfficer(int32_t tab, int32_t* record) { return record != nullptr && ListAddItem(&list, tab, record); }
  // How many of the listed officers are chosen.
  int32_t CountChosen() const;

  CBushouList list;
  CSelectBushouListLine lines[kSelectBushouLines];
  uint8_t setUp = 0;
};

// The list's decide pair (object: the command).
void OnSelectBushouDecided(void* command);
