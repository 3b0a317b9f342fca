#pragma once
// CGalleryVoiceWin: the character menu's voices. A two-item menu chooses
// the selected character's politic voices or battle voices; the list then
// plays a line: the first battle group's calls from the character's
// sound-effect bank (part after part), every other line as a spoken
// message in the play window's talk box. CGalleryVoicePlayWin: the shade
// and the talk box over the screen while a line's parts are shown.
//
// Sections: the lists, the play window, the voice window, callbacks.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/modes/gallery/screens/gallery_talk_win.h"
#include "game/modes/gallery/screens/gallery_voice_rules.h"
#include "game/ui/command_menus.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kGalleryVoiceMessage = 17;
inline constexpr int32_t kGalleryVoiceGuideRow = 192;
inline constexpr int32_t kGalleryVoiceLines = 10;
inline constexpr int32_t kGalleryVoiceKindMenu = -1;
inline constexpr int32_t kGalleryVoiceKindPolitic = 0;
inline constexpr int32_t kGalleryVoiceKindBattle = 1;

// ----------------------------------------------------------------- the lists ---

// A voice line: its update takes the line's title (system row 1,633 +
// item for a politic voice, 1,541 + item for a battle voice) into the
// simple line's text; its draw centres that text on x + 163, in colour 0
// on the cursor line and 4 elsewhere (the line's own colour is not read).
class CUiPoliticVoiceListLine : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
  void Draw() override;
};
class CUiBattleVoiceListLine : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
  void Draw() override;
};
// The battle list's framed tab: titled by the group's label (system row
// 1,536 + value for the groups 0..4, the empty text otherwise). It spans
// the list: built 222 wide, 316 from the first refresh on.
class CUiBattleVoiceListTab : public CUiSimpleTabTmpl<int32_t> {
 public:
  static constexpr bool kSpansList = true;
  void Update() override;
};
// The politic list's header, filled once when the list is built: a bar 326
// wide at the index position, and over it system row 1,537 centred on 163
// and fitted into 264.
class CUiPoliticVoiceListIndex : public CUiIndexTmpl<2> {
 public:
  void SetUp() override;
};

using CPoliticVoiceFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::PoliticVoiceAppreciate::IsMatchCategory, 0, 0, 1>>;
using CBattleVoiceFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::BattleVoiceAppreciate::IsMatchCategory, 0, kGalleryVoiceTabs - 1, 0>>;

using CPoliticVoiceListMVC =
    CListMVCTmpl<kGalleryPoliticVoiceCount, kGalleryVoiceLines, CUiPoliticVoiceListLine, CUiTabTmpl<int32_t>,
                 CUiPoliticVoiceListIndex, CListLayout<48>, CPoliticVoiceFiltering, CSortingManagerTmpl<>>;
using CBattleVoiceListMVC =
    CListMVCTmpl<kGalleryBattleVoiceCount, kGalleryVoiceLines, CUiBattleVoiceListLine, CUiBattleVoiceListTab,
                 CUiIndexTmpl<0>, CListLayout<48>, CBattleVoiceFiltering, CSortingManagerTmpl<>>;
using CPoliticVoiceListWindow = CListWindow<CPoliticVoiceListMVC>;
using CBattleVoiceListWindow = CListWindow<CBattleVoiceListMVC>;

// The line being played: its number; each part's text is looked up from
// the line's message as the part is shown.
struct GalleryVoiceLine {
  int32_t line = -1;
};

// ------------------------------------------------------------ the play window ---

class CGalleryVoicePlayWin : public CGallerySubMenuWin {
 public:
  CGalleryVoicePlayWin();

  // Outside the box's transitions: decide shows a revealing text whole or
  // hides a shown box; a closed box takes the line's next part, or the
  // window ends (its end callback) when there is none.
  bool Input() override;
  void UpdateContents() override;
  // The shade, then the box.
  void DrawContents() override;

  int32_t partCounter = 0;
  const GalleryVoiceLine* line = nullptr;
  CPrimSprt shade;
  CGalleryTalkWin talk;
  int32_t savedOwner = -1;
};

// Opens the play window over `line` and shows its first part; a line
// without one ends the window at once. The screen's message owner is kept
// in `savedOwner` and cleared, and the guide bar closes, while it plays.
void OpenVoicePlay(CGalleryVoicePlayWin* window, const GalleryVoiceLine* line);

// ------------------------------------------------------------ the voice window ---

class CGalleryVoiceWin : public CGallerySubMenuWin {
 public:
  CGalleryVoiceWin();

  // The kind menu's or the current list's input, then the next part of a
  // battle call once its sound has ended.
  bool Input() override;
  void LinkChildren() override;
  void TearDown() override;
  // The menu's cursor active, the window opened, the guides shown.
  void Open(bool immediate) override;
  // The guides hidden, the window closing, the menu deactivated.
  void Close(bool immediate) override;

  // Stops a call still sounding, then plays politic item or battle item
  // `item` of the current kind.
  void PlayGalleryVoiceLine(int32_t item);

  CGalleryVoiceListMenu menu;
  CDominyWindowBase* current = nullptr;
  CPoliticVoiceListWindow politicList;
  CBattleVoiceListWindow battleList;
  CGalleryVoicePlayWin playWin;
  int32_t kind = kGalleryVoiceKindMenu;
  int32_t handle = 0;
  GalleryVoiceLine lineRecord;
  GalleryCallPlayback call;
};

// ---------------------------------------------------------------- callbacks ---

void OnVoiceMenuEvent(void* window, int32_t event);
void OnVoiceListEvent(void* window, int32_t event);
// The play window's end (owner: the voice window).
void OnVoicePlayEnd(void* window);

