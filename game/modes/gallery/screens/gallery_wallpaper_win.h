#pragma once
// The gallery's wallpaper sub-screen: the category list (filtered by a tab
// of force groups and the other wallpapers), the wallpaper list of the
// chosen category with a still preview, and the full-screen viewer. The
// player selects wallpapers one by one, by category, or all at once after
// a question; the selection is the pool of the scene screens' loading
// pictures.
//
// Screen states: 0 categories, 1 wallpapers, 2 full-screen view.
//
// Threads: the thread that steps the gallery screen (the main thread).

#include <cstdint>

#include "game/modes/gallery/screens/gallery_still_win.h"
#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/modes/gallery/screens/gallery_wallpaper.h"
#include "game/modes/gallery/screens/gallery_wp_play_win.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kGalleryWallpaperLines = 10;
inline constexpr int32_t kGalleryCategoryLayout = 56;
inline constexpr int32_t kGalleryWallpaperLayout = 57;
inline constexpr int32_t kGalleryCategoryTabLast = 5;
inline constexpr int32_t kGalleryWallpaperMessage = 111;
inline constexpr int32_t kGalleryCategorySelectedMessage = 141;
inline constexpr int32_t kGalleryWallpaperPlainMessage = 334;
inline constexpr int32_t kGalleryWallpaperSelectedMessage = 335;
inline constexpr int32_t kGalleryWallpaperViewMessage = 1;
inline constexpr int32_t kGallerySelectAllQuestionRow = 1757;
inline constexpr int32_t kGalleryDeselectAllQuestionRow = 1758;

inline constexpr int32_t kGalleryWallpaperStateCategories = 0;
inline constexpr int32_t kGalleryWallpaperStateList = 1;
inline constexpr int32_t kGalleryWallpaperStateView = 2;

// Pad actions of the screen.
inline constexpr uint32_t kGalleryWallpaperToggleAction = 0x100000;
inline constexpr uint32_t kGallerySelectAllAction = 0x800000;
inline constexpr uint32_t kGalleryDeselectAllAction = 0x8;
// The answer of the question that confirms.
inline constexpr int32_t kGalleryQuestionYes = 2;

// Whether `format` (a text row used as a format for one number) has only
// conversions that take a number: no "%s", "%p", "%n", "*" and at most one
// value. A row that fails is shown as it is.
bool IsGalleryNumberFormat(const char* format);

class CUiGalleryLineWallPaperCategory : public CUiLineTmpl<int> {
 public:
  void Update() override;
  void Draw() override;

  CPrimSprt marker;
  CPrimFont nameFont;
  CPrimFont countFont;
  const char* name = "";
  bool selected = false;
  char countText[64] = {};
};

class CUiGalleryLineWallPaper : public CUiLineTmpl<WALLPAPER_ID> {
 public:
  void Update() override;
  void Draw() override;

  CPrimSprt marker;
  CPrimFont nameFont;
  CPrimFont keyFont;
  bool selected = false;
  // The name (other wallpapers: their formatted title) and, for officer
  // wallpapers, the sort key in full-width digits.
  char nameText[128] = {};
  char keyText[32] = {};
  const char* name = "";
};

class CUiGalleryTabWallPaperCategory : public CUiSimpleTabTmpl<unsigned int> {
 public:
  // Tabs 0..5 are system text rows 1,742..1,747.
  void Update() override;
};

class CUiGalleryIndexWallPaperCategory : public CUiIndexTmpl<0> {
 public:
  // The box (window sheet entry 152, 376 x 36) with rows 182 and 181.
  void BeforeDraw() override;

  CPrimStretch9 box;
  CPrimFont leftFont;
  CPrimFont rightFont;
};

using CGalleryWallpaperCategoryList =
    CListMVCTmpl<kGalleryCategoryCapacity, kGalleryWallpaperLines, CUiGalleryLineWallPaperCategory,
                 CUiGalleryTabWallPaperCategory, CUiGalleryIndexWallPaperCategory,
                 CListLayout<kGalleryCategoryLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::WallpaperCategory::IsMatchCategory, 0,
                                                   kGalleryCategoryTabLast, 0>>,
                 CSortingManagerTmpl<>>;
using CGalleryWallpaperCategoryListWin = CListWindow<CGalleryWallpaperCategoryList, int>;

using CGalleryWallpaperList =
    CListMVCTmpl<kGalleryWallpaperCount, kGalleryWallpaperLines, CUiGalleryLineWallPaper, CUiTabTmpl<int>,
                 CUiIndexTmpl<0>, CListLayout<kGalleryWallpaperLayout>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::WallpaperTitle::IsOwn, 0, 0, 1>>,
                 CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::Wallpaper, 0>>>;
using CGalleryWallpaperListWin = CListWindow<CGalleryWallpaperList, WALLPAPER_ID>;

class CGalleryWallpaperWin : public CGallerySubMenuWin {
 public:
  CGalleryWallpaperWin();
  ~CGalleryWallpaperWin() override = default;

  // Slot 6: the input step of the screen state.
  bool Input() override;
  // Slot 13: guide, message owner, state and the category table rebuilt;
  // both lists set up, placed, listened to and linked; the still and the
  // viewer linked, the viewer's end callback installed.
  void LinkChildren() override;
  void TearDown() override;
  // Slots 15 and 17 stay the base's empty ones: the lists, the still and
  // the viewer step and draw themselves in the chain.
  // Slot 18: opening, the category list active, screen guide 193, guides.
  void Open(bool immediate) override;
  // Slot 19: guides hidden, the category list inactive, closing.
  void Close(bool immediate) override;
  // Slot 20: hiding releases the frame's message; showing makes the
  // message owner of the screen state current.
  void ApplyGuides(bool show, bool flag) override;

  // The message owner ApplyGuides shows in the present state.
  int32_t GuideMessageOwner() const;

  CGalleryWallpaperCategoryListWin categoryList;
  CGalleryWallpaperListWin wallpaperList;
  CGalleryWpStillWin still;
  CGalleryWpPlayWin viewer;
  int32_t screenState = kGalleryWallpaperStateCategories;
  int32_t categoryCount = 0;
};

// The step after a category is decided: the wallpaper list of the chosen
// category active, the still opening on the wallpaper under the cursor.
void OpenGalleryWallpaperList(CGalleryWallpaperWin* window);
// The listeners (target: the sub-screen) and the viewer's end callback.
void OnGalleryWallpaperCategoryEvent(void* window, int32_t event);
void OnGalleryWallpaperListEvent(void* window, int32_t event);
void OnGalleryWallpaperViewEnd(void* window);
// The question answers (object: the sub-screen).
void OnGallerySelectAllAnswer(void* window);
void OnGalleryDeselectAllAnswer(void* window);
