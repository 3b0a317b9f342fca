#pragma once
// CSelectCastleWindow: the appearance window's castle control. The player's
// officer keeps one castle per category (0..2), and the residence scene is
// built from them. The control lists one category's castles at a time,
// shows the still of the castle under the cursor, marks the castle in use
// and stores every decision at once; leaving it hands the categories whose
// castle changed to the residence scene.
//
// The officer record keeps the castles in its three weapon-slot bytes and
// the category of each castle is the weapon-kind table's byte: the record
// fields were named before their use here was known.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/window.h"

enum CASTLE_ID : int32_t {};

inline constexpr int32_t kCastleCount = 81;
inline constexpr int32_t kFirstDlcCastle = 52;
inline constexpr int32_t kCastleCategories = 3;
// The registry item of additional-content castle n is n + 6567.
inline constexpr int32_t kCastleDlcItemBase = 6567;
// The residence reloads a changed category in this mode.
inline constexpr int32_t kCastleChangeMode = 3;
// Help message owner while a control of the appearance window has the pad.
inline constexpr int32_t kAppearanceMessageOwner = 8;

// Whether additional-content castle n (52..80) is present; castles 0..51
// always are, anything else never is.
bool IsCastleContentPresent(int32_t castle);
// The category byte of castle 0..80; -1 for another id or without the
// table.
int32_t GetCastleCategory(int32_t castle);
// The player officer's castle of category 0..2: the stored byte, except
// that an additional-content castle whose content is absent reads as the
// category's default (32, 7, 41). -1 for another category or without the
// player officer.
int32_t GetPlayerCastle(int32_t category);
// Stores castle 0..80 or -1 as the player officer's castle of category
// 0..2; false (nothing stored) for anything else.
bool SetPlayerCastle(int32_t category, int32_t castle);

namespace UiFilteringFunc {
namespace DominyCastleSelect {
// Castle `castle` stays in category `category`'s tab when its category
// byte is the tab's and, for an additional-content castle, its content is
// present; ids outside 0..80 never stay.
bool IsOwn(int32_t castle, int32_t category);
}  // namespace DominyCastleSelect
}  // namespace UiFilteringFunc

class CUiSimpleTabSelectCastle : public CUiSimpleTabTmpl<int32_t> {
 public:
  CUiSimpleTabSelectCastle() { width = 294.0f; }
  // The category's caption: -1 and 0 row 836, 1 row 835, 2 row 834; any
  // other value keeps the caption.
  void Update() override;
};

class CUiLineSelectCastle : public CUiLineTmpl<CASTLE_ID> {
 public:
  // The castle's name and description and whether it is in use; nothing
  // for an id outside 0..80.
  void Update() override;
  void Draw() override;

  const char* name = nullptr;
  const char* description = nullptr;
  uint8_t inUse = 0;
  CPrimFont nameFont;
  CPrimFont descriptionFont;
  CPrimSprt marker;
};

// The still of the castle under the cursor.
class CCastleStillWindow : public CDominyWindowBase {
 public:
  // The sprite while slot 35 holds a loaded picture, else hidden.
  void DrawContents() override;

  CPrimSprt still;
  int32_t shownCastle = -1;
};

using CastleFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::DominyCastleSelect::IsOwn, 0, 2, 0>>;
using CastleList = CListMVCTmpl<kCastleCount, 6, CUiLineSelectCastle, CUiSimpleTabSelectCastle, CUiIndexTmpl<0>,
                                CListLayout<39>, CastleFiltering, CSortingManagerTmpl<>>;

class CSelectCastleWindow : public CCtrlWindow {
 public:
  // Slot 9: with `open`, the officer's castles are kept as the castles at
  // opening, the list and the still come up and the still follows the
  // cursor; without, both go down.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Places the list and the still, listens to the list and takes both as
  // children; the list takes the pad.
  void SetUp() override;
  void TearDown() override;

  // The list's listener.
  void OnListEvent(int32_t code);
  // The still of castle n (nothing is requested for the castle shown).
  void ShowStill(int32_t castle);

  CListWindow<CastleList, CASTLE_ID> list;
  CCastleStillWindow stillWindow;
  int32_t castlesAtOpening[kCastleCategories] = {-1, -1, -1};
};
