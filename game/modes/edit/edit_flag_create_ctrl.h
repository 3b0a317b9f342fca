#pragma once
// The banner designer's screen: its button window of eight rows and the
// controller that carries out the designer's rules (edit_flag_create.h)
// on the window, the two palettes, the flag keyboard, the frame messages
// and the screen guide.
//
// The pick lists of the rows (shape, design, emblem kind, symbols, logos,
// stored pictures) and the picture import are the emblem catalogue's
// (edit_emblem_catalogue.h); the controller holds the list windows and
// names each row's in `pickLists` at set-up (the emblem row's list
// follows the emblem kind). A row whose list is not named ends its pick at
// once as cancelled, so the window never stays inactive behind nothing.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_color_palette.h"
#include "game/modes/edit/edit_emblem_catalogue.h"
#include "game/modes/edit/edit_flag_create.h"
#include "game/modes/edit/edit_flag_string.h"
#include "game/modes/edit/edit_page_support.h"
#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/window.h"

inline constexpr int32_t kEditFlagValueItems = 7;
inline constexpr float kEditFlagCompletionY = 417.0f;
inline constexpr float kEditFlagPaletteX = 91.0f;
inline constexpr float kEditFlagPaletteY = 123.0f;

// The rows stand at x 76, y 137 + 38 x item, the completion at (76, 417);
// the shape row takes the focus.
class CEditFlagCreateWin : public CEditRowPageWin<kEditFlagValueItems> {
 public:
  CEditFlagCreateWin();
  ~CEditFlagCreateWin() override;
  CEditFlagCreateWin(const CEditFlagCreateWin&) = delete;
  CEditFlagCreateWin& operator=(const CEditFlagCreateWin&) = delete;

  // Decide, cancel, the import key (4) on the emblem row of a picture, the
  // page keys (5, 6), start (11, the focus to completion) and the four
  // directions (13..16), with their sounds; EDIT_PAGE_NONE otherwise.
  int32_t ReadPageInput() override;
  // Rows 0..6 written into the record; an emblem kind change refills the
  // emblem row; then the emblem colour row is enabled for text and symbol
  // emblems only.
  void WriteBack() override;

  // The rows described from `record` of `slot`; the emblem colour row's
  // state follows the emblem kind.
  void Describe() override;
  void DescribeRow(int32_t item);
  void UpdateEmblemColourRow();

  CEditSelectTButton shapeButton;
  CEditSelectTButton designButton;
  CEditColorSelectButton baseColourButton;
  CEditSelectTButton emblemKindButton;
  CEditSelectTButton emblemButton;
  CEditColorSelectButton emblemColourButton;
  CEditColorSelectButton colourSetButton;
  EditFlagRecord* record = nullptr;
};

class CEditFlagCreateCtrl : public CCtrlWindow, public IEditFlagCreateOwner, public IEmblemImportOwner {
 public:
  CEditFlagCreateCtrl() = default;
  ~CEditFlagCreateCtrl() override = default;
  CEditFlagCreateCtrl(const CEditFlagCreateCtrl&) = delete;
  CEditFlagCreateCtrl& operator=(const CEditFlagCreateCtrl&) = delete;

  // Slot 14: the window, both palettes (at (91, 123)) and the keyboard as
  // children with their listeners.
  void SetUp() override;
  void TearDown() override;
  // Slot 9: `open` non-zero opens the designer on the current flag slot;
  // zero closes it.
  void Open(int32_t open, int32_t, int32_t) override;
  // Slot 17: the save's poll and the preview's refresh timer.
  void OnUpdate() override;

  void OnWindowEvent(int32_t event);
  void OnPaletteEvent(int32_t event);
  void OnSetPaletteEvent(int32_t event);
  void OnKeyboardEnded(const char* typed);
  void OnMessageAnswer(int32_t answer);
  // A pick list's event: a cursor move stores the item under the cursor,
  // decide and cancel end the pick; event 4 of the stored-picture list
  // keeps the picture under the cursor and imports onto it.
  void OnPickListEvent(int32_t event);
  // The import lists' events: a move or decide names the file under the
  // cursor (decide confirms it), cancel ends the import.
  void OnImportListEvent(int32_t event);
  // The list window of the emblem row for an emblem of `kind`, or of
  // another row; null where none.
  CDominyWindowBase* PickListFor(int32_t item, int32_t kind);

  // IEditFlagCreateOwner
  void RefreshFlagPreview(int32_t slot) override;
  bool IsFlagPreviewLoading() override;
  void SetFlagGuide(int32_t guide) override;
  void SetFlagMessageOwner(int32_t owner) override;
  void AskFlagQuestion(int32_t row) override;
  void OpenFlagList(int32_t item, int32_t value) override;
  void OpenFlagPalette(EditFlagPaletteCell cell) override;
  void OpenFlagSetPalette() override;
  void OpenFlagKeyboard() override;
  void ReturnToFlagWindow() override;
  void StartFlagPictureImport(int32_t target) override;
  bool StartFlagSave() override;
  int32_t StepFlagSave() override;
  int32_t GetFlagTimeStep() override;
  void CloseFlagDesigner(int32_t slot) override;

  // IEmblemImportOwner
  void OpenImportDeviceList() override;
  void OpenImportFileList() override;
  bool ShowImportResult(int32_t row) override;
  void CloseImportLists() override;
  int32_t GetStillListCursor() override;
  void OnImportEnded(int32_t cursor, int32_t result) override;

  EditFlagCreate state;
  CEditFlagCreateWin window;
  CEditColorPalettWin palette;
  CEditNewColorPalettWin setPalette;
  CEditFlagStringCtrl keyboard;
  CFlagShapeListWin shapeList;
  CFlagDesignListWin designList;
  FlagEmblemLists::KindList kindList;
  FlagEmblemLists::SymbolList symbolList;
  FlagEmblemLists::LogoList logoList;
  FlagEmblemLists::StillList stillList;
  FlagEmblemLists::DeviceList deviceList;
  FlagEmblemLists::FileList imageList;
  // The list window of each row (by item); null where none. The emblem
  // row's entry is the symbol list; PickListFor picks by emblem kind.
  CDominyWindowBase* pickLists[kEditFlagItemCount] = {};
  CDominyWindowBase* openPick = nullptr;
  EmblemImportRun importRun;
  // The import list shown (device or file), null when none.
  CDominyWindowBase* openImportList = nullptr;
  // The slot the stage's flag objects were last asked to show, and how
  // often they were asked.
  int32_t previewSlot = -1;
  int32_t previewRequests = 0;

 private:
  void ClosePick();
};
