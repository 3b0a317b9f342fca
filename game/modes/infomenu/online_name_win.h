#pragma once
// COnlineNameWin: the names of the players of an online session in a
// generic list control (game/ui/list_ctrl.h), one wide line per name. The
// names are the caller's zero-terminated CP950 texts, kept by pointer.

#include <cstdint>

#include "game/ui/list_ctrl.h"
#include "game/ui/list_line.h"
#include "game/ui/prim_font.h"
#include "game/ui/window.h"

inline constexpr int32_t kOnlineNameLines = 9;
inline constexpr uint32_t kOnlineNameCapacity = 64;

class COnlineNameWin : public CUIWindow {
 public:
  class COnlineNameList : public CListCtrl {
   public:
    // Appends a name; false for a null text or a full list.
    bool AddName(const char* name);
  };

  class COnlineNameListLine : public CListLineCtrl {
   public:
    // Slot 3: the name, in the cursor colour on the line under the cursor.
    void SetData(void* record) override;
    void Layout() override {}  // slot 4
    // Slot 5: the pieces, then the name.
    void Draw() override;
    // Slot 6.
    Point2D GetSize() const override { return Point2D{680.0f, 32.0f}; }

    CPrimFont name;
  };

  // Slot 1 and 2: the list.
  void Update() override { ListCtrlUpdate(&list); }
  void Draw() override { ListCtrlDraw(&list); }
  // Slot 6: the list's pad step for `pad`.
  bool Input() override;

  // The list with its lines at (x, y); names can then be added. A set-up
  // again only forgets the names.
  void SetUp(float x, float y);

  COnlineNameList list;
  COnlineNameListLine lines[kOnlineNameLines];
  int32_t pad = 0;
};
