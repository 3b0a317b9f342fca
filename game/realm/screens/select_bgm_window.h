#pragma once
// CSelectBGMWindow: the appearance window's music control. The player
// picks the residence's music from the tracks the game offers, a random
// one, or none (the residence scene's own music); the choice plays at once
// and is kept in the realm player record. The list and the information
// panel are those of the realm start-up's music selection.
//
// The list is a plain list window over the loading-music list's line, tab,
// filter and key (the start-up's own list window is still a plain window
// without a list).
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/screens/loading_bgm_sel.h"
#include "game/ui/list_filter_predicates.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/loading_bgm_list.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/window.h"

// The volume and loop flag the chosen music plays with, and the fade of
// the silence that none gives a scene without music.
inline constexpr float kResidenceMusicVolume = 0.5f;
inline constexpr uint32_t kResidenceMusicFadeMs = 500;
inline constexpr int32_t kResidenceMusicDefaultCategory = 15;

using SelectBgmFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::LoadBgm::IsMatchCategory, 0, kLoadingBgmLastCategory, 0>>;
using SelectBgmSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::SoundTestPosition, 0>>;
using SelectBgmList = CListMVCTmpl<kLoadingBgmItems, kLoadingBgmVisibleLines, CDMYLoadingBgmLine, CDMYLoadingBgmTab,
                                   CUiIndexTmpl<0>, CListLayout<kLoadingBgmLayout>, SelectBgmFiltering,
                                   SelectBgmSorting>;

// The track an item stands for: 850 none (-1), 851 a random playable
// track, 0..849 itself; -1 for anything else.
int32_t ResolveResidenceMusicItem(int32_t item);

// The process-wide last choice of the sound front end (0..849 or -1).
int32_t GetLastChosenMusic();

class CSelectBGMWindow : public CCtrlWindow {
 public:
  // Slot 9: with `open` the list takes the pad at the default category and
  // comes up with the panel; without, both go down. Either way the menu's
  // help message comes back.
  void Open(int32_t open, int32_t a, int32_t b) override;
  void SetUp() override;
  void TearDown() override;

  // The list's listener: decide chooses, cancel closes the control.
  void OnListEvent(int32_t code);
  // The choice of `item`: stored, then played (none plays the scene's own
  // music or fades out).
  void Choose(int32_t item);

  CDMYLoadingBgmSel panel;
  CListWindow<SelectBgmList, LOADING_BGM_ID> list;
  int32_t chosenTrack = -1;
  uint8_t playingChosen = 0;
};
