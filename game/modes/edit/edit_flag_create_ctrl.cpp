/*
 * Runs the banner designer's screen by joining a page of rows to lists, palettes, a keyboard and a
 * picture import. Window events enter through the listeners bound in SetUp and are passed with the
 * shared `state` to the designer's rule functions, which call back through the owner methods to
 * open a pick, refresh the preview or close. `openPick` names the list or palette on show and
 * stays null for the keyboard, while `importRun` and `openImportList` follow an import. SetUp has
 * to run before Open, and OnUpdate then steps the import and the designer.
 */
#include "game/modes/edit/edit_flag_create_ctrl.h"

#include <cstddef>
#include <iterator>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/frame.h"
#include "game/modes/edit/edit_design_viewer.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

// Row ids double as indices into `items`, `rows` and `pickLists`, so the value rows must fill 0 to
// 6 and completion must be 7. `pickLists` has 8 entries for that reason.
static_assert(EDIT_FLAG_ITEM_COMPLETION == kEditFlagValueItems && kEditFlagItemCount == kEditFlagValueItems + 1,
              "the completion row follows the value rows");

namespace {

// The set palette is described and written back under this one kind. The two uses must agree, or
// the palette would show one value and change another.
constexpr int32_t kFlagSetPaletteKind = 72;
// The banner's completion row has its own caption among the edit-data
// texts; the other designers caption theirs with a system text.
constexpr int32_t kFlagCompletionCaptionRow = 23;
constexpr int32_t kFlagImportKeyEvent = 4;

// A range test, so it relies on the four direction events having consecutive values from up to
// right.
bool IsFlagMoveEvent(int32_t event) { return event >= EDIT_PAGE_UP && event <= EDIT_PAGE_RIGHT; }

}  // namespace

// ============================================================= the window

CEditFlagCreateWin::CEditFlagCreateWin() : CEditRowPageWin(kEditFlagCompletionY) {
  // Each button goes to the index of its item, because descriptions and write-back address rows by
  // that index. The table has to be full before BindRows uses it.
  rows[EDIT_FLAG_ITEM_SHAPE] = &shapeButton;
  rows[EDIT_FLAG_ITEM_DESIGN] = &designButton;
  rows[EDIT_FLAG_ITEM_BASE_COLOUR] = &baseColourButton;
  rows[EDIT_FLAG_ITEM_EMBLEM_KIND] = &emblemKindButton;
  rows[EDIT_FLAG_ITEM_EMBLEM] = &emblemButton;
  rows[EDIT_FLAG_ITEM_EMBLEM_COLOUR] = &emblemColourButton;
  rows[EDIT_FLAG_ITEM_COLOUR_SET] = &colourSetButton;
  BindRows();
}

// The chain names members of this window; it goes before they do.
CEditFlagCreateWin::~CEditFlagCreateWin() { buttons.Clear(); }

// Item and parameter kind differ by a fixed offset: item 4 is described as kEditFlagFirstItemKind
// + 4. WriteBack uses the same sum, so what a row shows is what it writes.
void CEditFlagCreateWin::DescribeRow(int32_t item) {
  BuildFlagParamDesc(slot, &items[item], kEditFlagFirstItemKind + item);
}

void CEditFlagCreateWin::Describe() {
  for (int32_t i = 0; i < kEditFlagValueItems; ++i) DescribeRow(i);
  DescribePageCompletion(&completionItem);
  // Set after the shared completion description, so that the banner's own caption is the one that
  // stands.
  completionItem.label = GetEditDataText(kFlagCompletionCaptionRow);
  UpdateEmblemColourRow();
}

void CEditFlagCreateWin::UpdateEmblemColourRow() {
  const int32_t kind = GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM_KIND);
  SetPageRowEnabled(&emblemColourButton, IsEditFlagEmblemColourEnabled(kind));
}

int32_t CEditFlagCreateWin::ReadPageInput() {
  // A locked button chain reads no keys at all, so a press made meanwhile is not acted on here.
  if (buttons.locked != 0) return EDIT_PAGE_NONE;
  (void)DispatchWindowInput(&buttons);
  const EditPageKeys keys = ReadEditPageKeys();
  // Read after the dispatch, so the tests below use the row focused once this step's input has
  // been handled.
  const int32_t focus = FocusedId();
  const bool picture = GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM_KIND) == EMBLEM_KIND_PICTURE;
  // The order of the tests is the priority when several keys go down in one step: decide and
  // cancel come first, then the import key, the jump to completion, the page keys and last the
  // directions.
  const int32_t event = ReadPageDecideCancel(keys, focus >= 0);
  if (event != EDIT_PAGE_NONE) return event;
  // On another row, or with an emblem that is not a picture, the key is not consumed and the later
  // tests still run.
  if ((keys.fresh & kEditPadExtra2) != 0 && focus == EDIT_FLAG_ITEM_EMBLEM && picture) {
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_EXTRA2;
  }
  if (ReadPageJump(keys, &buttons, &completionButton) == EDIT_PAGE_START) return EDIT_PAGE_START;
  if ((keys.fresh & kEditPadPageBack) != 0) return EDIT_PAGE_BACK;
  if ((keys.fresh & kEditPadPageForward) != 0) return EDIT_PAGE_NEXT;
  return ReadPageMoves(keys, true);
}

void CEditFlagCreateWin::WriteBack() {
  if (record == nullptr) return;
  for (int32_t i = 0; i < kEditFlagValueItems; ++i) {
    // Taken before the row is applied, so that a real change of emblem kind can be told from the
    // same kind written again.
    const int32_t before = GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM_KIND);
    if (!ApplyEditFlagItemKind(record, kEditFlagFirstItemKind + i, GetPageRowValue(items[i]))) continue;
    if (i == EDIT_FLAG_ITEM_EMBLEM_KIND && GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM_KIND) != before) {
      // These two rows still hold values described for the old kind. Without a new description, a
      // later pass of this loop would write the old kind's emblem into a record that already has
      // the new kind.
      DescribeRow(EDIT_FLAG_ITEM_EMBLEM);
      DescribeRow(EDIT_FLAG_ITEM_EMBLEM_COLOUR);
    }
  }
  UpdateEmblemColourRow();
}

// ========================================================= the controller

void CEditFlagCreateCtrl::SetUp() {
  CDominyWindowBase* windows[] = {&window,     &palette,  &setPalette, &shapeList,  &designList, &kindList,
                                  &symbolList, &logoList, &stillList,  &deviceList, &imageList};
  for (CDominyWindowBase* w : windows) AddPageWindow(this, w, kEditPageLayer);
  // The six pick lists, then the two import lists; all stand in one place
  // at one size.
  CDominyWindowBase* lists[] = {&shapeList, &designList, &kindList,   &symbolList,
                                &logoList,  &stillList,  &deviceList, &imageList};
  // Counts the leading entries of `lists`, so the order of that array decides which listener a
  // window gets. A new pick list goes before deviceList and raises this count.
  constexpr size_t kPickLists = 6;
  for (size_t i = 0; i < std::size(lists); ++i) {
    CDominyWindowBase* w = lists[i];
    if (i < kPickLists) {
      AttachDominyListener<CEditFlagCreateCtrl, &CEditFlagCreateCtrl::OnPickListEvent>(w, this);
    } else {
      AttachDominyListener<CEditFlagCreateCtrl, &CEditFlagCreateCtrl::OnImportListEvent>(w, this);
    }
    PlaceDominyWindow(w, kEmblemListX, kEmblemListY);
    w->width = kEmblemListWidth;
    w->height = kEmblemListHeight;
  }
  // The colour rows keep a null entry, and the logo and stored-picture lists are reached through
  // PickListFor instead.
  pickLists[EDIT_FLAG_ITEM_SHAPE] = &shapeList;
  pickLists[EDIT_FLAG_ITEM_DESIGN] = &designList;
  pickLists[EDIT_FLAG_ITEM_EMBLEM_KIND] = &kindList;
  pickLists[EDIT_FLAG_ITEM_EMBLEM] = &symbolList;
  importRun = EmblemImportRun{};
  openImportList = nullptr;
  // The test keeps a repeated set-up from adding the keyboard twice.
  if (!IsChild(&keyboard)) AddCtrlChild(&keyboard);
  keyboard.SetUp();
  keyboard.owner = this;
  // The lambda captures nothing, so it converts to the plain function pointer the keyboard holds;
  // the controller comes back to it through `owner`.
  keyboard.onEnded = [](void* self, const char* typed) { static_cast<CEditFlagCreateCtrl*>(self)->OnKeyboardEnded(typed); };
  AttachDominyListener<CEditFlagCreateCtrl, &CEditFlagCreateCtrl::OnWindowEvent>(&window, this);
  AttachDominyListener<CEditFlagCreateCtrl, &CEditFlagCreateCtrl::OnPaletteEvent>(&palette, this);
  AttachDominyListener<CEditFlagCreateCtrl, &CEditFlagCreateCtrl::OnSetPaletteEvent>(&setPalette, this);
  PlaceDominyWindow(&palette, kEditFlagPaletteX, kEditFlagPaletteY);
  PlaceDominyWindow(&setPalette, kEditFlagPaletteX, kEditFlagPaletteY);
  state = EditFlagCreate{};
  openPick = nullptr;
}

void CEditFlagCreateCtrl::TearDown() {
  // Has to name the same eleven windows that SetUp adds.
  CDominyWindowBase* windows[] = {&window,     &palette,  &setPalette, &shapeList,  &designList, &kindList,
                                  &symbolList, &logoList, &stillList,  &deviceList, &imageList};
  for (CDominyWindowBase* w : windows) RemoveChild(w);
  RemoveChild(&keyboard);
  ClearInputChild();
}

void CEditFlagCreateCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    // An import is stopped before the screen closes. Clearing the run also keeps OnUpdate from
    // stepping it and OnImportListEvent from acting on later events.
    if (importRun.importing) {
      CancelEmblemImport(GetEmblemImportState());
      importRun = EmblemImportRun{};
      CloseImportLists();
    }
    // Closing a pick hands the screen back to the row window, as ReturnToFlagWindow relies on, so
    // the window is faded out after this and not before.
    ClosePick();
    window.Deactivate(kTransitionFadeOut);
    GetModelViewerContext()->visible = 0;
    state.focus = EDIT_FLAG_FOCUS_CLOSED;
    return;
  }
  const int32_t slot = GetEditCurrent(EDIT_CURRENT_FLAG);
  EditFlagRecord* record = GetEditTableFlag(slot);
  // A refused open leaves the window, the viewer and the input as they were.
  if (!OpenEditFlagCreate(&state, this, slot, record, GetEditDataText(kEditEmblemDefaultTextRow))) return;
  // The row descriptions read `record` and `slot`, so both are in place before the window is set
  // up.
  window.record = record;
  window.slot = slot;
  GetModelViewerContext()->visible = 1;
  window.SetUp();
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
  SetFlagMessageOwner(GetEditFlagMessageOwner(window.FocusedId(), GetEditFlagItemValue(record, EDIT_FLAG_ITEM_EMBLEM_KIND)));
}

void CEditFlagCreateCtrl::OnUpdate() {
  // The import goes first, so an end it reports through OnImportEnded is already in `state` when
  // the designer updates.
  if (importRun.importing) StepEmblemImport(&importRun, this, GetEmblemImportState());
  UpdateEditFlagCreate(&state, this);
}

void CEditFlagCreateCtrl::OnWindowEvent(int32_t event) {
  OnEditFlagWindowEvent(&state, this, event, window.FocusedId());
}

void CEditFlagCreateCtrl::OnPaletteEvent(int32_t event) {
  if (IsFlagMoveEvent(event)) {
    // Cells are numbered row by row: column 3 of row 2 gives two full rows plus 3.
    OnEditFlagPickMoved(&state, palette.column + kEditPlainPaletteSide * palette.row);
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditFlagPickEnded(&state, this, event == EDIT_PAGE_DECIDE);
  }
}

void CEditFlagCreateCtrl::OnSetPaletteEvent(int32_t event) {
  if (IsFlagMoveEvent(event)) {
    // This palette writes to the record directly. When the write is accepted, the refresh is
    // marked pending and its timer starts again from zero.
    if (ApplyEditFlagItemKind(state.record, kFlagSetPaletteKind, setPalette.CurrentIndex())) {
      state.refreshPending = true;
      state.refreshTimer = 0;
    }
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditFlagPickEnded(&state, this, event == EDIT_PAGE_DECIDE);
  }
}

CDominyWindowBase* CEditFlagCreateCtrl::PickListFor(int32_t item, int32_t kind) {
  // The range is tested before the table is read. The emblem row's own entry must be set even for
  // other kinds: a logo emblem passes this test on symbolList and then gets logoList from the
  // switch.
  if (item < 0 || item >= kEditFlagItemCount || pickLists[item] == nullptr) return nullptr;
  if (item != EDIT_FLAG_ITEM_EMBLEM) return pickLists[item];
  switch (kind) {
    case EMBLEM_KIND_SYMBOL: return pickLists[item];
    case EMBLEM_KIND_LOGO: return &logoList;
    case EMBLEM_KIND_PICTURE: return &stillList;
    default: return nullptr;
  }
}

namespace {

// The list data behind one of the designer's list windows; null for
// another window.
CUiListBase* FlagListData(CEditFlagCreateCtrl& ctrl, const CDominyWindowBase* list) {
  // The caller holds a base pointer, so the window is recognised by its address. A list window
  // without a line here has no data, and OpenFlagList would end its pick as cancelled.
  if (list == &ctrl.shapeList) return ctrl.shapeList.Data();
  if (list == &ctrl.designList) return ctrl.designList.Data();
  if (list == &ctrl.kindList) return ctrl.kindList.Data();
  if (list == &ctrl.symbolList) return ctrl.symbolList.Data();
  if (list == &ctrl.logoList) return ctrl.logoList.Data();
  if (list == &ctrl.stillList) return ctrl.stillList.Data();
  if (list == &ctrl.deviceList) return ctrl.deviceList.Data();
  if (list == &ctrl.imageList) return ctrl.imageList.Data();
  return nullptr;
}

}  // namespace

void CEditFlagCreateCtrl::OnPickListEvent(int32_t event) {
  // Drops events that arrive after the pick has closed or while the focus is elsewhere, so they
  // cannot change the record.
  if (openPick == nullptr || state.focus != EDIT_FLAG_FOCUS_LIST) return;
  const int32_t item = GetListCursorItem(FlagListData(*this, openPick));
  if (IsFlagMoveEvent(event)) {
    OnEditFlagPickMoved(&state, item);
  } else if (event == EDIT_PAGE_DECIDE || event == EDIT_PAGE_CANCEL) {
    OnEditFlagPickEnded(&state, this, event == EDIT_PAGE_DECIDE);
  } else if (event == kFlagImportKeyEvent && openPick == &stillList && item >= 0) {
    // The picture under the cursor is kept as the emblem, and the import
    // writes over it.
    OnEditFlagPickMoved(&state, item);
    OnEditFlagPickEnded(&state, this, true);
    // Set before the start, because a start that fails reports the import's end from within
    // StartFlagPictureImport.
    state.importing = true;
    StartFlagPictureImport(item);
  }
}

void CEditFlagCreateCtrl::OnImportListEvent(int32_t event) {
  if (!importRun.importing) return;
  ImportState* import = GetEmblemImportState();
  const int32_t item = GetListCursorItem(imageList.Data());
  // Cancel is taken from both import lists. The run is left going, so OnUpdate continues to step
  // it; decide and moves count for the file list alone, since `item` comes from there.
  if (event == EDIT_PAGE_CANCEL) {
    CancelEmblemImport(import);
  } else if (event == EDIT_PAGE_DECIDE && openImportList == &imageList) {
    DecideEmblemImport(import, item);
  } else if (IsFlagMoveEvent(event) && openImportList == &imageList) {
    MoveEmblemImportCursor(import, item);
  }
}

void CEditFlagCreateCtrl::OnKeyboardEnded(const char* typed) { OnEditFlagKeyboardEnded(&state, this, typed); }

void CEditFlagCreateCtrl::OnMessageAnswer(int32_t answer) { OnEditFlagAnswer(&state, this, answer); }

void CEditFlagCreateCtrl::RefreshFlagPreview(int32_t slot) {
  previewSlot = slot;
  ++previewRequests;
  // The stage's banner is the preview: without this it keeps the design
  // and cloth colour it had when the designer opened.
  RefreshEditFlagColour(slot);
  if (window.record != nullptr) window.Describe();
}

bool CEditFlagCreateCtrl::IsFlagPreviewLoading() { return IsEditViewerBusy(); }

void CEditFlagCreateCtrl::SetFlagGuide(int32_t guide) { SetScreenGuide(guide, 0, -1); }

void CEditFlagCreateCtrl::SetFlagMessageOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

void CEditFlagCreateCtrl::AskFlagQuestion(int32_t row) { AskDesignerQuestion(this, row); }

void CEditFlagCreateCtrl::OpenFlagList(int32_t item, int32_t value) {
  CDominyWindowBase* list = PickListFor(item, GetEditFlagItemValue(state.record, EDIT_FLAG_ITEM_EMBLEM_KIND));
  CUiListBase* data = FlagListData(*this, list);
  if (list == nullptr || data == nullptr) {
    OnEditFlagPickEnded(&state, this, false);
    return;
  }
  // The entries are rebuilt before the current value is looked up, so the cursor is placed in the
  // list as it is now.
  UiListBase::Rebuild(data);
  UiListBase::SelectId(data, value);
  openPick = list;
  ShowPageList(this, &window, list);
}

void CEditFlagCreateCtrl::OpenFlagPalette(EditFlagPaletteCell cell) {
  palette.SetUp();
  // The cell is set after SetUp so that it is the one that stands; OnPaletteEvent turns it back
  // into an index.
  palette.column = cell.column;
  palette.row = cell.row;
  openPick = &palette;
  ShowPageList(this, &window, &palette);
}

void CEditFlagCreateCtrl::OpenFlagSetPalette() {
  setPalette.colourKind = kFlagSetPaletteKind;
  BuildFlagParamDesc(state.slot, &setPalette.value, kFlagSetPaletteKind);
  openPick = &setPalette;
  ShowPageList(this, &window, &setPalette);
}

// `openPick` stays null here, which is how ReturnToFlagWindow knows that the keyboard has to be
// closed.
void CEditFlagCreateCtrl::OpenFlagKeyboard() {
  window.Deactivate(kTransitionFadeOut);
  keyboard.Open(1, 0, 0);
  SetInputChild(&keyboard);
}

void CEditFlagCreateCtrl::ClosePick() {
  if (openPick != nullptr) HidePageList(this, &window, openPick);
  // Cleared so that a second call does nothing.
  openPick = nullptr;
}

void CEditFlagCreateCtrl::ReturnToFlagWindow() {
  if (openPick != nullptr) {
    ClosePick();
    return;
  }
  keyboard.Open(0, 0, 0);
  window.Activate(kTransitionFadeIn);
  SetInputChild(&window);
}

void CEditFlagCreateCtrl::StartFlagPictureImport(int32_t target) {
  // The run ends with the emblem on the stored-picture list's cursor, so
  // the cursor starts on the picture being written.
  UiListBase::Rebuild(stillList.Data());
  UiListBase::SelectId(stillList.Data(), target);
  if (!OpenFlagPictureImport(&importRun, this, target)) OnEditFlagImportEnded(&state, target, -1);
}

void CEditFlagCreateCtrl::OpenImportDeviceList() {
  SetFlagGuide(kEmblemImportGuide);
  SetFlagMessageOwner(kEmblemImportMessageOwner);
  OpenPageImportDevices(this, &window, &deviceList, deviceList.Data(), &openImportList);
}

void CEditFlagCreateCtrl::OpenImportFileList() {
  OpenPageImportFiles(this, &deviceList, &imageList, imageList.Data(), &openImportList);
}

bool CEditFlagCreateCtrl::ShowImportResult(int32_t row) { return ShowDesignerImportResult(this, row); }

void CEditFlagCreateCtrl::CloseImportLists() {
  ClosePageImportLists(this, &window, &openImportList);
  SetFlagGuide(kEmblemImportGuide);
  // The message owner is worked out again from the focused row and emblem kind, because the import
  // had put its own in place.
  SetFlagMessageOwner(GetEditFlagMessageOwner(window.FocusedId(), GetEditFlagItemValue(state.record, EDIT_FLAG_ITEM_EMBLEM_KIND)));
}

int32_t CEditFlagCreateCtrl::GetStillListCursor() { return GetListCursorItem(stillList.Data()); }

void CEditFlagCreateCtrl::OnImportEnded(int32_t cursor, int32_t result) {
  OnEditFlagImportEnded(&state, cursor, result);
}

bool CEditFlagCreateCtrl::StartFlagSave() { return StartEditFlagSave(); }

int32_t CEditFlagCreateCtrl::StepFlagSave() { return StepEditFlagSave(); }

int32_t CEditFlagCreateCtrl::GetFlagTimeStep() { return GetStepTicks(); }

void CEditFlagCreateCtrl::CloseFlagDesigner(int32_t) {
  // The screen is closed before the callback runs, so whoever is told finds the designer's focus
  // already closed.
  Open(0, 0, 0);
  CallWindowCallback(this);
}
