#pragma once
// The online lobby's two lists: the created officers a player enters with
// (850 records in 17 tabs of 50, drawn as the edit mode's file list draws
// them) and the room list, whose source this program does not have: its
// filter admits no room, so it is always empty.
//
// Sections: the officer list, the room list.
//
// Threads: the thread that steps the lobby.

#include <cstdint>

#include "game/modes/edit/edit_bushou_file_list.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

// ========================================================= the officer list

inline constexpr int32_t kOnlineJoinFileLines = 10;
inline constexpr int32_t kOnlineJoinFileLayout = 8;

// The created-officer line and the tab of the group names are the edit
// mode's: the lobby lists the same records under the same tabs.
class CUiLineOnlineJoinFileSel : public CUiLineEditBushouFileSel {};
class CUiSimpleTabOnlineJoinFileSel : public CUiSimpleTabEditBushouFileSel {};

using OnlineJoinFileSelList =
    CListMVCTmpl<kEditBushouFileItems, kOnlineJoinFileLines, CUiLineOnlineJoinFileSel, CUiSimpleTabOnlineJoinFileSel,
                 CUiIndexTmpl<0>, CListLayout<kOnlineJoinFileLayout>, EditBushouFileSelFiltering,
                 EditUnsortedSorting>;

class COnlineJoinFileListWin : public CListWindow<OnlineJoinFileSelList, int32_t> {
 public:
  // The base's binding, then the list built.
  void SetUp() override;
  // Each opening greys the files not in use (RefreshOnlineJoinFileList).
  void OnActivate() override;
  // The decide's sound is the lobby's to choose (taken or refused).
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
};

// ============================================================ the room list

inline constexpr int32_t kOnlineJoinRoomItems = 20;
inline constexpr int32_t kOnlineJoinRoomLines = 10;
inline constexpr int32_t kOnlineJoinRoomLayout = 60;
inline constexpr int32_t kOnlineJoinRoomLands = 24;
inline constexpr int32_t kOnlineJoinRoomKinds = 6;

// The number of rooms offered; nothing in this program offers one, so it
// stays 0.
int32_t& OnlineJoinRoomCount();

namespace UiFilteringFunc {
namespace RoomSel {
// Only a negative item while rooms are offered: no room 0..19 passes.
bool IsMatchCategory(int32_t room, int32_t parameter);
}  // namespace RoomSel
}  // namespace UiFilteringFunc

using OnlineJoinRoomSelFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::RoomSel::IsMatchCategory, 0, 0, 0>>;

// What a room line shows: the owner's name, main text 22686 + land (0..23)
// and the kind's system text (kinds 0..5: 14, 15, 16, 17, 18, 423); an
// empty text for -1 or any other value.
struct OnlineJoinRoomTexts {
  const char* owner;
  const char* land;
  const char* kind;
};
OnlineJoinRoomTexts DescribeOnlineJoinRoom(const char* owner, int32_t land, int32_t kind);

class CUiLineOnlineJoinRoomSel : public CUiLineTmpl<int32_t> {
 public:
  // Slot 1: the owner back to "owner", no land, no kind.
  void Update() override;
  // Slot 2: the three texts in colour 0 on the cursor line, 4 otherwise.
  void Draw() override;

  char owner[16] = {};
  int32_t land = -1;
  int32_t kind = -1;
  CPrimFont texts[3];
};

// The three column heads: system texts 351, 695 and 103, 36, 283 and 500
// pixels in and 7 down, in 22-pixel glyphs.
class CUiIndexOnlineJoinRoomSel : public CUiIndexTmpl<3> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

using OnlineJoinRoomSelList =
    CListMVCTmpl<kOnlineJoinRoomItems, kOnlineJoinRoomLines, CUiLineOnlineJoinRoomSel, CUiTabTmpl<int32_t>,
                 CUiIndexOnlineJoinRoomSel, CListLayout<kOnlineJoinRoomLayout>, OnlineJoinRoomSelFiltering,
                 EditUnsortedSorting>;

class COnlineJoinRoomListWin : public CListWindow<OnlineJoinRoomSelList, int32_t> {};
