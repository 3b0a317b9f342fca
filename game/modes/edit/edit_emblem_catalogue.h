#pragma once
// What the soldier and banner designers share of their emblems: the pick
// lists with their line classes (the caption of an item is an edit-data
// row), and the picture import by which a picture of the import folder
// becomes one of the 20 stored pictures.
//
// Sections: the pick lists, the picture import.
//
// The import run is plain functions over its words (EmblemImportRun) and
// the import state of the picture layer; what it shows goes through the
// designer (IEmblemImportOwner). Every index a list hands over is checked
// against the files the scan found before it reaches the state.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/data/picture/picture_import.h"
#include "game/modes/edit/edit_list_configs.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

// ============================================================ the pick lists

inline constexpr int32_t kEmblemCaptionRow = 300;
inline constexpr int32_t kEmblemKindCaptionRow = 210;
inline constexpr int32_t kSoldierShapeCaptionRow = 236;
// An import file's line shows at most this many bytes of its name.
inline constexpr uint32_t kImportLineNameBytes = 40;

// The caption of `item` on a line whose captions start at edit-data row
// `firstRow`: row firstRow + item; the empty text for a negative item.
const char* GetEmblemLineCaption(int32_t firstRow, int32_t item);
// The name of import file `item` cut to its first 40 bytes (never inside
// a double-byte character); the empty text for an item at or past the
// files the scan found, or without an import state. The text lives in a
// buffer that the next call overwrites.
const char* GetImportLineName(int32_t item);

// The pick lists' lines are simple lines: each frame's update sets the
// text (and, for the import lines, the width) from the item, and the
// simple line's draw centres it on the line. The banner and soldier
// designers show the same texts; each list has a line class of its own.
template <int32_t FirstRow>
class CUiEmblemCaptionLineTmpl : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override {
    text = GetEmblemLineCaption(FirstRow, item);
    fitWidth = 0.0f;
  }
};

class CUiSimpleLineFlagShape : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineFlagDesign : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineFlagSymbolType : public CUiEmblemCaptionLineTmpl<kEmblemKindCaptionRow> {};
class CUiSimpleLineFlagSymbol : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineFlagLogo : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineFlagImportStill : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiLineSoldierProtector : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineSoldierShapeType : public CUiEmblemCaptionLineTmpl<kSoldierShapeCaptionRow> {};
class CUiSimpleLineSoldierSymbolType : public CUiEmblemCaptionLineTmpl<kEmblemKindCaptionRow> {};
class CUiSimpleLineSoldierSymbol : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineSoldierLogo : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};
class CUiSimpleLineSoldierImportStill : public CUiEmblemCaptionLineTmpl<kEmblemCaptionRow> {};

inline constexpr float kImportDeviceLineWidth = 284.0f;
inline constexpr float kImportFileLineWidth = 524.0f;

// The import device line: an empty text over the device list's width.
class CUiImportDeviceLine : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override {
    width = kImportDeviceLineWidth;
    fitWidth = 0.0f;
    text = "";
  }
};
class CUiSimpleLineDevice : public CUiImportDeviceLine {};
class CUiSoldierLineDevice : public CUiImportDeviceLine {};

// The import file line: the file's name copied into the line's own
// buffer (a name is shown as it is, never read as a format), centred over
// the file list's width.
class CUiImportFileLine : public CUiSimpleLineTmpl<int32_t> {
 public:
  void Update() override;

  char imageName[kImportLineNameBytes + 1] = {};
};
class CUiSimpleLineImage : public CUiImportFileLine {};
class CUiSoldierLineImage : public CUiImportFileLine {};

template <int32_t Items, class Line, int32_t Layout, class Filtering>
using EmblemPickList = CListMVCTmpl<Items, 10, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>, CListLayout<Layout>,
                                    Filtering, EditUnsortedSorting>;
template <int32_t Items, class Line, int32_t Layout, class Filtering>
using EmblemPickListWin = CListWindow<EmblemPickList<Items, Line, Layout, Filtering>, int32_t>;

// The stored-picture lists raise event 4 on a fresh press of the import
// key, which starts an import onto the picture under the cursor.
template <class Base>
class CImportStillKeyListWin : public Base {
 public:
  bool OnPadBit23(bool fresh) override { return fresh; }
};

inline constexpr int32_t kEmblemListLayout = 9;
// Where the designers place the pick and import lists.
inline constexpr float kEmblemListX = 97.0f;
inline constexpr float kEmblemListY = 136.0f;
// The size the banner designer gives all its lists, and the soldier
// designer its import lists.
inline constexpr float kEmblemListWidth = 300.0f;
inline constexpr float kEmblemListHeight = 600.0f;
inline constexpr int32_t kImportDeviceLayout = 66;
inline constexpr int32_t kImportFileLayout = 67;

using CFlagShapeListWin = EmblemPickListWin<kFlagShapeItems, CUiSimpleLineFlagShape, kEmblemListLayout,
                                            FlagShapeFiltering>;
using CFlagDesignListWin = EmblemPickListWin<kFlagDesignItems, CUiSimpleLineFlagDesign, kEmblemListLayout,
                                             FlagDesignFiltering>;
using CSoldierProtectorListWin = EmblemPickListWin<kSoldierProtectorItems, CUiLineSoldierProtector,
                                                   kEmblemListLayout, SoldierProtectorFiltering>;
using CSoldierShapeTypeListWin = EmblemPickListWin<kSoldierShapeTypeItems, CUiSimpleLineSoldierShapeType,
                                                   kEmblemListLayout, SoldierShapeTypeFiltering>;

// The emblem lists both designers have, each with its own line classes:
// the emblem kinds, symbols, logos, stored pictures and the two import
// lists.
template <class KindLine, class SymbolLine, class LogoLine, class StillLine, class DeviceLine, class FileLine>
struct EmblemListSet {
  using KindList = EmblemPickListWin<kFlagSymbolTypeItems, KindLine, kEmblemListLayout, FlagSymbolTypeFiltering>;
  using SymbolList = EmblemPickListWin<kFlagSymbolItems, SymbolLine, kEmblemListLayout, FlagSymbolFiltering>;
  using LogoList = EmblemPickListWin<kFlagLogoItems, LogoLine, kEmblemListLayout, FlagLogoFiltering>;
  using StillList =
      CImportStillKeyListWin<EmblemPickListWin<kImportStillItems, StillLine, kEmblemListLayout, ImportStillFiltering>>;
  using DeviceList = EmblemPickListWin<kImportDeviceItems, DeviceLine, kImportDeviceLayout, ImportDeviceFiltering>;
  using FileList = EmblemPickListWin<kImportImageItems, FileLine, kImportFileLayout, ImportImageFiltering>;
};
using FlagEmblemLists = EmblemListSet<CUiSimpleLineFlagSymbolType, CUiSimpleLineFlagSymbol, CUiSimpleLineFlagLogo,
                                      CUiSimpleLineFlagImportStill, CUiSimpleLineDevice, CUiSimpleLineImage>;
using SoldierEmblemLists =
    EmblemListSet<CUiSimpleLineSoldierSymbolType, CUiSimpleLineSoldierSymbol, CUiSimpleLineSoldierLogo,
                  CUiSimpleLineSoldierImportStill, CUiSoldierLineDevice, CUiSoldierLineImage>;

// ========================================================= the picture import

// The edit-data row of an import result's message: 32 for a confirm with
// no picture loaded, 31 for a folder that could not be read and for a
// picture that could not be written, 30 for a folder without pictures;
// -1 (nothing shown) for a stored picture, a cancel and no result.
int32_t GetImportResultRow(int32_t result);

// The import state as the designers reach it: the one made at start-up,
// else one made now over the import allocator (null when the heap has no
// room).
ImportState* GetEmblemImportState();
// Whether either of the import state's two state words is 1 (browsing);
// false without an import state.
bool IsImportBrowsing();
// The edit frame's draw of the picture being browsed: BuildImportTexture
// on the size of the device's current target (1,280 x 720 without one)
// while IsImportBrowsing. True when the preview was drawn or queued.
bool DrawImportPreview();

// The screen guide and the frame message owner a designer shows while an
// import runs.
inline constexpr int32_t kEmblemImportGuide = 118;
inline constexpr int32_t kEmblemImportMessageOwner = 8;

class IEmblemImportOwner {
 public:
  virtual ~IEmblemImportOwner() = default;
  // The run has started: guide 118 and message owner 8 shown, the page
  // window deactivated, the import-device list opened.
  virtual void OpenImportDeviceList() = 0;
  // The scan has found files: the import-file list opened with its cursor
  // on 0, the device list closed.
  virtual void OpenImportFileList() = 0;
  // A result message (edit-data row) shown as a notice; true when it is
  // up, and OnEmblemImportNoticeClosed follows once it has closed. False
  // when nothing could be shown (the run then ends at once).
  virtual bool ShowImportResult(int32_t row) = 0;
  // The import lists closed, the page window given the focus again, the
  // model display told to refresh.
  virtual void CloseImportLists() = 0;
  // The stored-picture list's cursor, where the emblem id goes.
  virtual int32_t GetStillListCursor() = 0;
  // The run has ended with `result` on stored picture `cursor`.
  virtual void OnImportEnded(int32_t cursor, int32_t result) = 0;
};

struct EmblemImportRun {
  bool importing = false;
  bool fileListOpen = false;
  int32_t target = -1;
  // The file the preview shows.
  uint32_t shownIndex = 0;
  // A result's notice is up; the run ends with `endResult` when it closes.
  bool noticeShown = false;
  int32_t endResult = kImportResultNone;
};

// Starts a run for stored picture `target` (0..19): the state is reset
// with the target (the folder is scanned at once) and the device list
// opened. A target outside 0..19 or no import state: false, nothing
// started. A scan that fails or finds nothing leaves its result for the
// first step.
bool StartEmblemImport(EmblemImportRun* run, IEmblemImportOwner* owner, ImportState* state, int32_t target);
// Once per frame while importing: the import step while browsing (only
// when the choice changed or was confirmed or cancelled: the step decodes
// the chosen file each time it runs), the file list opened once browsing
// with no result, and the end of the run
// once a result is there (its message first, waited for, then the lists
// closed and OnImportEnded with the stored-picture list's cursor).
void StepEmblemImport(EmblemImportRun* run, IEmblemImportOwner* owner, ImportState* state);
// The result's notice has closed: the run ends as StepEmblemImport would
// have ended it. Nothing while no notice is up.
void OnEmblemImportNoticeClosed(EmblemImportRun* run, IEmblemImportOwner* owner);
// The file list's cursor moved onto `index` (while browsing; an index
// outside the files found is ignored).
void MoveEmblemImportCursor(ImportState* state, int32_t index);
// The file list decided on `index` (the choice confirmed) or cancelled.
void DecideEmblemImport(ImportState* state, int32_t index);
void CancelEmblemImport(ImportState* state);

// The two designers' entries: a run for the current emblem id or the
// stored-picture list's cursor, over the designers' import state.
bool OpenFlagPictureImport(EmblemImportRun* run, IEmblemImportOwner* owner, int32_t target);
bool OpenSoldierPictureImport(EmblemImportRun* run, IEmblemImportOwner* owner, int32_t target);
