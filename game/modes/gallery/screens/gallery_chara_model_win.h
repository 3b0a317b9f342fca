#pragma once
// The character gallery's model viewer: the selected character stands in
// the menu scene; the player turns and zooms the gallery camera around it,
// has it perform one of 22 motions from a list, and resets it. The window
// switches between list mode (the list takes the cursor) and camera mode
// (the list idles and the stick is the gallery camera's). Also the costume
// change of the viewer's officer that the character gallery's costume
// lists use.
//
// Sections: the motion list, the window, the costume change.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/gallery/screens/gallery_sub_menu_win.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

struct ModelViewerContext;

inline constexpr int32_t kModelAppreciateMotions = 22;
inline constexpr int32_t kModelAppreciateLines = 9;
inline constexpr int32_t kModelAppreciateLayout = 47;
inline constexpr int32_t kModelAppreciateTextRow = 1500;
inline constexpr int32_t kGalleryModelGuideRow = 185;
// Help texts by camera mode and list mode.
inline constexpr int32_t kGalleryModelMessageList = 97;
inline constexpr int32_t kGalleryModelMessageCamera = 99;
inline constexpr int32_t kGalleryModelMessageAltList = 98;
inline constexpr int32_t kGalleryModelMessageAltCamera = 100;
// Pressed-button bits the window reads itself: the list toggle and reset.
inline constexpr uint32_t kGalleryModelToggleBit = 0x1;
inline constexpr uint32_t kGalleryModelResetBit = 0x8;
// The shared place of the character gallery's lists.
inline constexpr float kGalleryListX = 97.0f;
inline constexpr float kGalleryListY = 136.0f;

// ------------------------------------------------------------ the motion list ---

namespace UiFilteringFunc {
namespace ModelAppreciate {
// Every motion 0..21 stays whatever the parameter (the character).
bool IsMatchCategory(int32_t motion, int32_t character);
}  // namespace ModelAppreciate
}  // namespace UiFilteringFunc

// A motion's name (system text row 1,500 + motion) centred on x + 163,
// in colour 0 on the cursor line and 4 elsewhere (the line's own colour
// is not read); a motion past the table leaves the line as it was.
class CUiSimpleLineModelAppreciate : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;
  void Draw() override;
};

// The slot steps the 83 characters 0..82; only the window below keeps the
// category keys off it, so the screen alone chooses the character.
using CModelAppreciateFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ModelAppreciate::IsMatchCategory, 0, 82, 0>>;
using CModelAppreciateList =
    CListMVCTmpl<kModelAppreciateMotions, kModelAppreciateLines, CUiSimpleLineModelAppreciate, CUiTabTmpl<int32_t>,
                 CUiIndexTmpl<0>, CListLayout<kModelAppreciateLayout>, CModelAppreciateFiltering,
                 CSortingManagerTmpl<>>;

// While its active byte is clear (camera mode) the cursor keys and the
// decide do nothing, so the stick belongs to the camera.
class CUiModelAppreciateListWin : public CListWindow<CModelAppreciateList> {
 public:
  bool OnUp(bool wrap) override { return listActive != 0 && CListWindow::OnUp(wrap); }
  bool OnDown(bool wrap) override { return listActive != 0 && CListWindow::OnDown(wrap); }
  bool OnLeft(bool wrap) override { return listActive != 0 && CListWindow::OnLeft(wrap); }
  bool OnRight(bool wrap) override { return listActive != 0 && CListWindow::OnRight(wrap); }
  // The character is the screen's to choose: the category keys never step it.
  bool OnPrevCategory(bool) override { return false; }
  bool OnNextCategory(bool) override { return false; }
  bool OnDecide() override { return listActive != 0; }
  // The window's listener plays the decide and cancel sounds itself.
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetCancelSound(int32_t* sound) override { *sound = -1; }

  uint8_t listActive = 0;
};

// ----------------------------------------------------------------- the window ---

// The models the viewer offers for one character, kept beside the motion
// list. Only the first `count` ids are read. Opening clears it for the
// chosen character; the gallery's rule for which models a character
// offers is not here yet, so nothing fills or reads it until then.
inline constexpr int32_t kModelIdListEntries = 30;
struct ModelIdList {
  int32_t character = -1;  // the character the ids were gathered for
  int32_t selected = -1;   // the entry shown, -1 for none
  int32_t count = 0;
  int32_t models[kModelIdListEntries] = {};
};
// Every id -1, nothing selected, nothing counted; the owner is kept.
void ClearModelIdList(ModelIdList* list);

class CGalleryCharaModelWin : public CGallerySubMenuWin {
 public:
  // Slot 6: nothing while in a transition or when the list took the input;
  // else the list toggle, the reset, and the help text of the mode.
  bool Input() override;
  // The list placed and listened to (OnMotionListEvent), guide 185,
  // message 97, both list bytes cleared.
  void LinkChildren() override;
  void TearDown() override;
  // The model ids cleared for the selected character, the list filtered
  // for it and rebuilt, activated, camera control on for a kind-4 gallery
  // camera, guides shown.
  void Open(bool immediate) override;
  // Guides hidden, the list deactivated, camera control off, the model
  // display, camera and lead actor's action put back.
  void Close(bool immediate) override;

  // Both list bytes at once: the list's cursor operations read its own.
  void SetListActive(bool active);
  bool IsListActive() const { return listActive != 0; }

  CUiModelAppreciateListWin list;
  uint8_t listActive = 0;
  ModelIdList modelIds;
};

// The motion list's listener (target: the window): decide (list mode only)
// plays the motion under the cursor on the lead actor; cancel ends the
// window.
void OnMotionListEvent(void* window, int32_t event);
// The help text for (camera alternate mode, list active).
int32_t GalleryModelMessage(bool alternate, bool listActive);
// The reset of the model window: the model display refreshed, the gallery
// camera's angles put back (0, 0) and the lead actor back to standing.
void ResetGalleryModelView();

// ------------------------------------------------------------ the costume change ---

// Puts `costume` on the viewer's officer: nothing when it already wears
// it; else the lead actor is spawned again in it, the character resources
// looked up, the model display refreshed and a gallery camera of kind 4 or
// 12 put back to its default angles and distance.
void SetGalleryCostume(ModelViewerContext* viewer, int32_t costume);
