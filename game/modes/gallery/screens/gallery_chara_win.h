#pragma once
// The character gallery (item 0 of the gallery menu): the officer list by
// kingdom with the officer under the cursor on the stage once the cursor
// rests, the name plate of that officer, the costume list reached with the
// costume button, and the character menu of the decided officer.
//
// Sections: the officer list, the select window, the character gallery.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_chara.h"
#include "game/modes/gallery/screens/gallery_chara_name.h"
#include "game/modes/gallery/screens/gallery_costume_list.h"
#include "game/modes/gallery/screens/gallery_loading.h"
#include "game/ui/list_filter_predicates.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_view.h"

// ------------------------------------------------------------- the officer list ---

inline constexpr int32_t kGalleryOfficerLines = 10;
inline constexpr int32_t kGalleryOfficerLayout = 45;

// One officer: a simple line whose text is his name (glyph 24) at
// (x + 131, y + 14), then the second text (glyph 14, always empty) at
// (x + 178, y + 24), both in the line's colour, or 0 on the cursor line and
// 4 elsewhere when it has none. An id past the officers leaves the texts
// as they were.
class CUiGalleryLineBushou : public CUiSimpleLineTmpl<BUSHOU_ID> {
 public:
  void Update() override;
  void Draw() override;

  // Not set until the first update; the font is in its initial state.
  const char* second = "";
  CPrimFont secondFont;
};

using CGalleryOfficerFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsMatchKingdom, 0, 4, 0>>;
using CGalleryOfficerList =
    CListMVCTmpl<kGalleryCharacterCount, kGalleryOfficerLines, CUiGalleryLineBushou, CUiSimpleKingdomTab,
                 CUiIndexTmpl<0>, CListLayout<kGalleryOfficerLayout>, CGalleryOfficerFiltering,
                 CSortingManagerTmpl<>>;

// The select window's listener plays the cancel sound itself.
class CGalleryOfficerListWin : public CListWindow<CGalleryOfficerList, BUSHOU_ID> {
 public:
  void GetCancelSound(int32_t* sound) override { *sound = -1; }
};

// ------------------------------------------------------------ the select window ---

class CGalleryCharaSelWin : public CGallerySubMenuWin {
 public:
  // Side slide, message 95.
  CGalleryCharaSelWin();

  // Slot 6: the officer list's pad step, then StepInput.
  bool Input() override;
  // One step: cancel and the costume button when the list did not take
  // the input, then the cursor's rest, after which the model follows the
  // officer under the cursor. True when the step took the input.
  bool StepInput(bool listTook, uint32_t pressed, uint32_t cancelMask, int32_t ticks);
  // Both lists placed, set up and linked; the officer list listened to.
  void LinkChildren() override;
  void TearDown() override;
  // The officer list rebuilt and activated, guides shown, the officer
  // under the cursor on the stage.
  void Open(bool immediate) override;
  // Guides hidden, the officer list deactivated.
  void Close(bool immediate) override;

  // The officer under the cursor; -1 on an empty list.
  int32_t CursorOfficer() const { return static_cast<int32_t>(officerList.GetCurrentItem()); }

  CUiChangeCostumeListWindow costumeList;
  CGalleryOfficerListWin officerList;
  int32_t restCounter = 0;
  // The officer under the cursor in the previous step.
  int32_t lastOfficer = -1;
};

// Shows `officer` (0..82) on the stage: the model made visible and the
// viewer set to him. Nothing for anything else.
void ShowGalleryOfficer(int32_t officer);
// The officer list's listener (target: the select window): decide selects
// the officer under the cursor and shows him, cancel selects none; both
// end the select window.
void OnGalleryOfficerDecided(void* selWin, int32_t event);
// The end callback of the select window's costume list (owner: the select
// window): back to the officer list.
void OnCharaSelCostumeEnd(void* selWin);

// -------------------------------------------------------- the character gallery ---

class CGalleryCharaWin : public CGallerySubMenuWin {
 public:
  // Names its plate as the character gallery's plate while it exists.
  CGalleryCharaWin();
  ~CGalleryCharaWin() override;
  CGalleryCharaWin(const CGalleryCharaWin&) = delete;
  CGalleryCharaWin& operator=(const CGalleryCharaWin&) = delete;

  // Guide 178; the select window (OnCharaSelectEnd), the menu
  // (OnCharaMenuEnd), the loading window and the name plate linked.
  void LinkChildren() override;
  void TearDown() override;
  // The plate names the officer under the cursor.
  void UpdateContents() override;
  // The select window opened with the focus, the plate and the loading
  // window opened, guides shown.
  void Open(bool immediate) override;
  // The loading window and the plate closed, the model hidden, guides
  // hidden.
  void Close(bool immediate) override;

  CGalleryCharaSelWin selWin;
  CGalleryCharaMenuWin menuWin;
  CGalleryCharaName namePlate;
  CGalleryLoading loading;
};

// The select window's end (owner: the character gallery): with no
// selected character the gallery ends, else the character menu opens.
void OnCharaSelectEnd(void* charaWin);
// The character menu's end (owner: the character gallery): back to the
// select window.
void OnCharaMenuEnd(void* charaWin);
