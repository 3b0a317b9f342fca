#pragma once
// CUiDominyChangeCostumeListWindow: the costumes an officer may wear, with
// a 3D preview of the costume under the cursor, and the change of the
// officer's costume. Its owner (an officer information window) binds it to
// an officer, opens it, and is told once, through the owner callback
// (userData, callback), when the player has decided or cancelled and the
// preview is gone.
//
// The costume the models show is the officer master row's costume byte;
// officers 0..99 also keep their chosen costume in the progress data,
// which is what a cancel goes back to. The window writes the master row's
// byte while the player browses so that the preview shows the costume.
//
// The preview's 3D steps (actor, character-resource loader and camera) are
// the residence scene's (ResidenceSceneOps); without a residence the
// window lists and browses but shows no preview, and a decide is refused
// (the loader is not there to accept the costume).
//
// Sections: the list filter, the list, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/screens/light_preset_file.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kCostumeCount = 64;
inline constexpr int32_t kCostumeVisibleLines = 6;
inline constexpr int32_t kCostumeFlagRows = 83;
// The ticks the cursor must rest on a costume before its preview is built.
inline constexpr int32_t kCostumePreviewDelay = 16;
inline constexpr int32_t kCostumeStoredOfficers = 100;
// Camera view kinds of camera slot 0.
inline constexpr int32_t kCameraViewModelPreview = 5;
inline constexpr int32_t kCameraViewResidence = 11;

// ---------------------------------------------------------- the list filter ---

namespace UiFilteringFunc {
namespace ChangeCostume {
// Costume 0..63 stays for costume-flag row `row` when the flag lookup
// gives 0 or 1 for (row, costume); -1 or another costume drops it. Without
// the table the rows it holds drop every costume, the rows past it keep
// their fixed ones.
bool IsMatchCategory(int32_t costume, int32_t row);
}  // namespace ChangeCostume
}  // namespace UiFilteringFunc

// ------------------------------------------------------------------ the list ---

// The person whose costumes the costume lists show: the names follow his
// costume-name set and the mark his worn costume. The list being set up
// names him (-1 at start).
int32_t GetCostumeListSubject();
void SetCostumeListSubject(int32_t person);

// One costume: the worn mark at (x + 22, y + 14) on the subject's worn
// costume, the name centred at (x + 204, y + 14), colour 0 (4 disabled).
// A line of its own, not a simple line: it lays its name out itself.
class CUiSimpleLineChangeCostume : public CUiLineTmpl<COSTUME_ID> {
 public:
  // The name: subjects 0..99 by their costume-name set (a set the table
  // does not give leaves the name as it was), any other subject by set 0.
  void Update() override;
  void Draw() override;
  // The sixth operation of this line: the costume it shows.
  virtual COSTUME_ID GetItem() const { return item; }

  CPrimFont label;
  CPrimSprt wornMark;
  // Empty until the first Update names the costume.
  const char* text = "";
};

using CChangeCostumeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::ChangeCostume::IsMatchCategory, 0, kCostumeFlagRows - 1, 1>>;

class CChangeCostumeListMVC
    : public CListMVCTmpl<kCostumeCount, kCostumeVisibleLines, CUiSimpleLineChangeCostume, CUiTabTmpl<int32_t>,
                          CUiIndexTmpl<0>, CListLayout<46>, CChangeCostumeFiltering, CSortingManagerTmpl<>> {
 public:
  // The owner's selection of officer and row, handed over at set-up; the
  // list itself only keeps them.
  int32_t binding[3] = {};
};

// ---------------------------------------------------------------- the window ---

class CUiDominyChangeCostumeListWindow : public CListWindow<CChangeCostumeListMVC> {
 public:
  // Out of line: the list is built in this unit only, not again in each
  // mode's unit that holds the window.
  CUiDominyChangeCostumeListWindow();
  ~CUiDominyChangeCostumeListWindow() override;
  // Slot 14: the list bound, the binding words into the model, the list
  // rebuilt; the officer's costume to go back to on cancel noted; light
  // preset record 0 read (kept as it was when the file cannot be read or
  // the record is refused).
  void SetUp() override;
  // Slot 6: the input step that replaces the list's own (see the source).
  bool Input() override;

  // Decide and cancel are read by the input step itself, so the dispatch
  // only moves the cursor.
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override { return false; }
  bool OnCancel() override { return false; }

  // The costume the officer's models show now; -1 without a master row.
  int32_t ShownCostume() const;
  // The costume a cancel goes back to: the stored choice of officers 0..99,
  // the master row's costume at set-up for the others.
  int32_t StoredCostume() const;

  uint8_t finishing = 0;
  uint8_t previewPending = 0;
  int32_t waitCounter = 0;
  int32_t officer = -1;
  int32_t bindingWords[3] = {};
  uint8_t lightPreset[kLightPresetBytes] = {};
  // The costume whose preview is waiting, -1 none.
  int32_t previewCostume = -1;
  // The master row's costume when the window was set up.
  int32_t costumeAtSetUp = -1;
  // The light preset was read at set-up; each preview is lit by it.
  uint8_t lightPresetRead = 0;

 private:
  void DeletePreview();
  void Finish();
};
