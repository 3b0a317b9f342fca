/*
 * Turns pad 0's state into the numbered events of the edit pages, and does the work their windows
 * share: chaining rows, swapping a page with a list in front of it, asking a designer's question
 * and waiting out a model reload. ReadEditPageKeys takes one snapshot of the keys, the ReadPage
 * functions turn it into an event, and DeliverPageEvent hands that to the window's listener.
 * Nothing is stored here: the laid-out flag, the pointer to the list shown and the wait's counters
 * belong to the caller.
 */
#include "game/modes/edit/edit_page_support.h"

// Sections: events, the buttons, the lists, the import lists, the model
// wait, designer questions.

#include "engine/core/pad_state_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_items.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/render/view/view_module_gallery.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/emit_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_data_base.h"
#include "game/ui/ui_services.h"

namespace {
constexpr int32_t kPageCompletionCaption = 551;
constexpr float kPageLineGlyph = 24.0f;
constexpr int32_t kPageLineShadow = 14;
}  // namespace

// ================================================================ events

bool DeliverPageEvent(CDominyWindowBase* window, int32_t event) {
  // The handler is a plain function that gets the target as its first argument, so both halves of
  // the listener must be set; AttachDominyListener sets them together.
  if (event == EDIT_PAGE_NONE || window->eventHandler == nullptr || window->eventTarget == nullptr) return false;
  window->eventHandler(window->eventTarget, event);
  return true;
}

// ============================================================ the buttons

void RunPageButtons(CButtonManager* buttons, bool running) {
  // The lock does more than stop input: CEditPageWin::OnUpdate writes the items back only while
  // the chain is unlocked.
  buttons->SetLocked(!running);
  buttons->inputState = running ? kButtonInputRunning : kButtonInputDone;
}

// -1 cannot be mistaken for a row, since CEditRowPageWin numbers its buttons from 0.
int32_t GetFocusedButtonId(const CButtonManager& buttons) {
  return buttons.focused != nullptr ? buttons.focused->id : -1;
}

void DescribePageCompletion(EditParamDesc* item) {
  (void)DescribeEditItem(item, kEditCompletionItem);
  // Set after DescribeEditItem so that this caption is the one that stands.
  item->label = GetSystemText(kPageCompletionCaption);
}

EditPageKeys ReadEditPageKeys() {
  const PadStateBlock* pads = GetPadStateBlock();
  EditPageKeys keys;
  keys.fresh = GetPressed(pads, 0);
  // The fresh presses are merged in so that a move answers in the very frame of the press,
  // whatever the repeat mask holds.
  keys.repeat = GetRepeat(pads, 0) | keys.fresh;
  keys.decide = GetButtonMaskA(pads);
  keys.cancel = GetButtonMaskB(pads);
  return keys;
}

uint32_t GetEditPageHeldKeys() { return GetHeld(GetPadStateBlock(), 0); }

int32_t ReadPageDecideCancel(const EditPageKeys& keys, bool decidable) {
  // Decide is tested first, so both keys in one frame give a decide. When the page is not
  // decidable the press makes no sound and cancel is still looked at.
  if (keys.Decided() && decidable) {
    PlayUiSe(kUiSeDecide);
    return EDIT_PAGE_DECIDE;
  }
  if (keys.Cancelled()) {
    PlayUiSe(kUiSeCancel);
    return EDIT_PAGE_CANCEL;
  }
  return EDIT_PAGE_NONE;
}

int32_t ReadPageJump(const EditPageKeys& keys, CButtonManager* buttons, CButton* completion) {
  // On the completion item the key means nothing: no event, no sound.
  if ((keys.fresh & kEditPadJump) == 0 || buttons->focused == completion) return EDIT_PAGE_NONE;
  // The focus moves before the event is returned, so a listener that asks for the focused button
  // on EDIT_PAGE_START finds the completion.
  buttons->SetFocus(completion, true);
  PlayUiSe(kUiSeDecide);
  return EDIT_PAGE_START;
}

int32_t ReadPageMoves(const EditPageKeys& keys, bool sideways) {
  // One frame gives one move, vertical before sideways: up and right together give EDIT_PAGE_UP.
  if ((keys.repeat & kPadUp) != 0) return EDIT_PAGE_UP;
  if ((keys.repeat & kPadDown) != 0) return EDIT_PAGE_DOWN;
  if (!sideways) return EDIT_PAGE_NONE;
  if ((keys.repeat & kPadLeft) != 0) return EDIT_PAGE_LEFT;
  if ((keys.repeat & kPadRight) != 0) return EDIT_PAGE_RIGHT;
  return EDIT_PAGE_NONE;
}

void SetPageRowEnabled(CButton* row, bool enabled) {
  row->SetEnabled(enabled);
  if (enabled) {
    row->flags &= ~kButtonSkipped;
  } else {
    row->flags |= kButtonSkipped;
  }
}

void SetUpPageRows(CButtonManager* buttons, uint8_t* laidOut, CButton* const* rows, const float* ys, int32_t count) {
  // The rows are chained once only; a later set-up keeps the chain and its positions and goes
  // straight to the focus.
  if (*laidOut == 0) {
    buttons->Init();
    for (int32_t i = 0; i < count; ++i) {
      rows[i]->x = kEditPageRowX;
      rows[i]->y = ys[i];
      (void)buttons->Append(rows[i]);
    }
    *laidOut = 1;
  }
  // Reads rows[0] whatever count is, so a page needs at least one row.
  buttons->SetFocus(rows[0], true);
}

// ============================================================== the lists

void DrawPageLineText(CPrimFont* font, float x, float y, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{kPageLineGlyph, kPageLineGlyph}, colour, 0, kPageLineShadow);
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
  if (!Is2DDrawListFull()) PushDrawEntry(font, font + 1, kDrawLayerAll);
}

void AddPageWindow(CCtrlWindow* owner, CDominyWindowBase* window, int32_t depth) {
  // The check lets a page be added again: it keeps its one place among the children, while depth
  // and set-up are redone.
  if (!owner->IsChild(window)) owner->AddChild(window);
  window->depth = depth;
  window->SetUp();
}

void ShowPageList(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* list) {
  // For a CEditPageWin this stops the chain through OnDeactivate, and with it the write-back,
  // before the list comes up.
  window->Deactivate(kTransitionFadeOut);
  list->Activate(kTransitionFadeIn);
  list->depth = kEditPageListLayer;
  owner->SetInputChild(list);
}

void HidePageList(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* list) {
  list->Deactivate(kTransitionFadeOut);
  list->depth = kEditPageLayer;
  window->Activate(kTransitionFadeIn);
  owner->SetInputChild(window);
}

// ====================================================== the import lists

void OpenPageImportDevices(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* devices,
                           CUiListBase* deviceData, CDominyWindowBase** shown) {
  // Rebuilt before the list is activated, so that it comes up with current entries.
  UiListBase::Rebuild(deviceData);
  *shown = devices;
  ShowPageList(owner, window, devices);
}

void OpenPageImportFiles(CCtrlWindow* owner, CDominyWindowBase* devices, CDominyWindowBase* files,
                         CUiListBase* fileData, CDominyWindowBase** shown) {
  UiListBase::Rebuild(fileData);
  // Has to follow the rebuild, so that the cursor is set on the new entries.
  UiListBase::SelectId(fileData, 0);
  // Only the two lists change places here; the page window stays deactivated from
  // OpenPageImportDevices until ClosePageImportLists brings it back.
  devices->Deactivate(kTransitionCloseAtOnce);
  devices->depth = kEditPageLayer;
  files->Activate(kTransitionFadeIn);
  files->depth = kEditPageListLayer;
  owner->SetInputChild(files);
  *shown = files;
}

void ClosePageImportLists(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase** shown) {
  // With no list up nothing happens, so a second close does not activate the window again.
  if (*shown != nullptr) HidePageList(owner, window, *shown);
  *shown = nullptr;
}

bool OpenDesignerNotice(int32_t row, void* object, void (*closed)(void* object)) {
  const UiServices& ui = GetUiServices();
  // The callback is set only once the notice is open. On false `closed` is not registered, and the
  // caller must finish the step itself.
  if (!ui.openFrameNotice(GetEditDataText(row), 0)) return false;
  ui.setFrameMessageCallback(object, closed);
  return true;
}

// ========================================================= the model wait

bool IsEditViewerBusy() { return IsViewerContentLoading(GetModelViewerContext()); }

// Start leaves frames at 0 and each call counts first, so calls 1 to 7 return early, call 8 is the
// first to ask the viewer, and call 120 ends the wait in any case.
bool EditModelWait::Step(bool reframeGallery) {
  if (waiting == 0) return false;
  ++frames;
  if (frames < kEditModelWaitMinFrames) return true;
  // The model stands once the viewer has built it and the shown officer's
  // character resources are ready and loaded; a viewer without an officer
  // has none to wait for.
  const ModelViewerContext* viewer = GetModelViewerContext();
  // The order matters: the resources are requested only once the viewer has stopped loading, and
  // the loaded test runs only after that request has succeeded.
  const bool ready = !IsEditViewerBusy() && RequestViewerActorRsc(viewer) && IsViewerOfficerLoaded(viewer);
  // A model that never reports ready does not hold the page for ever.
  if (!ready && frames < kEditModelWaitMaxFrames) return true;
  // A wait that ran out of frames comes through here as well, so the reframing and the actor's
  // mark do not depend on the model having become ready.
  waiting = 0;
  if (reframeGallery) UpdateGalleryAngles(true, false);
  MarkViewerActor(viewer);
  return true;
}

// ======================================================= designer questions

bool OpenDesignerQuestion(int32_t row, void* object, void (*answered)(void* object)) {
  const UiServices& ui = GetUiServices();
  // AskDesignerQuestion turns this false into answer 3, so its owner gets an answer either way.
  if (!ui.openFrameQuestion(GetEditDataText(row), 0, 0)) return false;
  ui.setFrameMessageCallback(object, answered);
  return true;
}

// Meant to be read from the `answered` callback, as AskDesignerQuestion does.
int32_t GetDesignerAnswer() { return GetUiServices().frameMessageAnswer(); }
