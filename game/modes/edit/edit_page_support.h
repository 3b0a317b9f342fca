#pragma once
// What the officer editor's pages share: their numbered events, the
// listener hook-up and event delivery of their windows, their button
// chains and completion button, the pad keys a page reads, the swap
// between a page window and one of its lists, a designer's emblem import
// lists and result notice, and the wait after a page
// asked the model viewer for the edited officer again: input is
// swallowed for at least 8 frames, then until the viewer has the officer
// up and the character loader is idle, and never for more than 120
// frames in all; at its end the viewer's actor is marked for a refresh of
// its parts.
//
// Threads: the thread that steps the edit screens.

#include <cstdint>

#include "game/modes/edit/edit_param_desc.h"
#include "game/modes/edit/edit_widgets.h"
#include "game/ui/button_manager.h"
#include "game/ui/dominy_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/window.h"

// ================================================================ events

// The events a page window or list reports to its controller: the pad's
// decide and cancel, the two extra keys (pad bits 0x100000 and 0x800000:
// a page's sub action, zoom or second list), the page keys
// (kEditPadPageBack and kEditPadPageForward), start (the
// jump to the completion button, a list's confirm) and the four
// directions.
enum EDIT_PAGE_EVENT_ID : int32_t {
  EDIT_PAGE_NONE = -1,
  EDIT_PAGE_DECIDE = 1,
  EDIT_PAGE_CANCEL = 2,
  EDIT_PAGE_EXTRA = 3,
  EDIT_PAGE_EXTRA2 = 4,
  EDIT_PAGE_BACK = 5,
  EDIT_PAGE_NEXT = 6,
  EDIT_PAGE_START = 11,
  EDIT_PAGE_UP = 13,
  EDIT_PAGE_DOWN = 14,
  EDIT_PAGE_LEFT = 15,
  EDIT_PAGE_RIGHT = 16,
};

inline constexpr uint32_t kEditPadExtra = 0x100000;
inline constexpr uint32_t kEditPadExtra2 = 0x800000;
inline constexpr uint32_t kEditPadJump = 0x8;

// Window `window` reports its events to `Handler` of `owner`.
template <class Owner, void (Owner::*Handler)(int32_t)>
void AttachDominyListener(CDominyWindowBase* window, Owner* owner) {
  window->eventTarget = owner;
  window->eventHandler = [](void* target, int32_t event) { (static_cast<Owner*>(target)->*Handler)(event); };
}
// Delivers `event` to the window's listener; false for EDIT_PAGE_NONE or
// a listener not set.
bool DeliverPageEvent(CDominyWindowBase* window, int32_t event);

// ============================================================ the buttons

// A page window's chain running (unlocked, taking input) or stopped.
void RunPageButtons(CButtonManager* buttons, bool running);
// The focused button's id; -1 without a focus.
int32_t GetFocusedButtonId(const CButtonManager& buttons);
// The completion button's item: kind 58 with its caption (system text
// 551).
void DescribePageCompletion(EditParamDesc* item);

// The keys of pad 0 in this frame: pressed now, pressed or repeating, the
// decide and the cancel masks.
struct EditPageKeys {
  uint32_t fresh = 0;
  uint32_t repeat = 0;
  uint32_t decide = 0;
  uint32_t cancel = 0;
  bool Decided() const { return decide != 0 && (fresh & decide) != 0; }
  bool Cancelled() const { return cancel != 0 && (fresh & cancel) != 0; }
};
EditPageKeys ReadEditPageKeys();
// The parts of a page window's input step that the pages share: decide
// (only when `decidable`) or cancel with its sound; the start key away
// from `completion`, which puts the focus there with the decide sound (on
// `completion` it gives nothing); up and down and, with
// `sideways`, left and right, pressed or repeating. EDIT_PAGE_NONE when
// the keys hold none of them.
int32_t ReadPageDecideCancel(const EditPageKeys& keys, bool decidable);
int32_t ReadPageJump(const EditPageKeys& keys, CButtonManager* buttons, CButton* completion);
int32_t ReadPageMoves(const EditPageKeys& keys, bool sideways);
// The value a row holds: the number of a numeric row, else the choice.
inline int32_t GetPageRowValue(const EditParamDesc& item) { return item.range >= 0 ? item.number : item.current; }
// A row that takes changes, or one disabled and skipped by the moves.
void SetPageRowEnabled(CButton* row, bool enabled);
// The keys of pad 0 held in this frame.
uint32_t GetEditPageHeldKeys();

// Where a page window's rows stand: x 76, the first at y 137, one every
// 38 pixels.
inline constexpr float kEditPageRowX = 76.0f;
inline constexpr float kEditPageFirstRowY = 137.0f;
inline constexpr float kEditPageRowStep = 38.0f;

// The page window's rows chained in order, each at kEditPageRowX and row
// i at ys[i], on the first set-up only (`*laidOut` then set); each set-up
// gives the first row the focus.
void SetUpPageRows(CButtonManager* buttons, uint8_t* laidOut, CButton* const* rows, const float* ys, int32_t count);

// A page window: its chain of buttons, its input turned into an event
// for its listener, its write-back of the items into the record each
// frame. A derived window clears the chain in its own destructor, since
// the chain names its members.
class CEditPageWin : public CDominyWindowBase {
 public:
  CEditPageWin() : CDominyWindowBase(false) {}

  void OnDeactivate() override { RunPageButtons(&buttons, false); }
  // The buttons stepped, then, while the chain runs, the write-back: a
  // window still fading out behind a list that previews into the record
  // must not write its own items back over the preview.
  void OnUpdate() override {
    buttons.Update();
    if (buttons.locked == 0) WriteBack();
  }
  void DrawContents() override { buttons.Draw(); }
  // Nothing while frozen or not shown; else this frame's event delivered.
  // True when one was.
  bool Input() override { return frozen == 0 && IsShown() && DeliverPageEvent(this, ReadPageInput()); }

  // This frame's event (EDIT_PAGE_...) with its sound; EDIT_PAGE_NONE for
  // none.
  virtual int32_t ReadPageInput() = 0;
  virtual void WriteBack() = 0;
  int32_t FocusedId() const { return GetFocusedButtonId(buttons); }

  CButtonManager buttons;
};

// A page window of `kValueItems` value rows over its completion button:
// row i (button id i) shows items[i], the completion (id kValueItems)
// completionItem. The rows are laid out once at kEditPageRowX from
// kEditPageFirstRowY one every kEditPageRowStep, the completion at
// `completionY`; each set-up gives the first row the focus. A derived
// window names its value buttons in rows[0..kValueItems-1], then calls
// BindRows, and clears the chain in its own destructor.
template <int32_t kValueItems>
class CEditRowPageWin : public CEditPageWin {
 public:
  void SetUp() override {
    CButton* chain[kValueItems + 1];
    float ys[kValueItems + 1];
    for (int32_t i = 0; i < kValueItems; ++i) {
      chain[i] = rows[i];
      ys[i] = kEditPageFirstRowY + kEditPageRowStep * static_cast<float>(i);
    }
    chain[kValueItems] = &completionButton;
    ys[kValueItems] = completionY_;
    SetUpPageRows(&buttons, &laidOut, chain, ys, kValueItems + 1);
  }
  // The chain running and the rows described from the record.
  void OnActivate() override {
    RunPageButtons(&buttons, true);
    Describe();
  }
  virtual void Describe() = 0;

  CEditCompletionButton completionButton;
  // The value rows, then the completion.
  CEditSelectButton* rows[kValueItems + 1] = {};
  EditParamDesc items[kValueItems];
  EditParamDesc completionItem;
  int32_t slot = -1;
  uint8_t laidOut = 0;

 protected:
  explicit CEditRowPageWin(float completionY) : completionY_(completionY) {}
  void BindRows() {
    for (int32_t i = 0; i < kValueItems; ++i) rows[i]->Bind(&items[i], i, 0);
    rows[kValueItems] = &completionButton;
    completionButton.Bind(&completionItem, kValueItems, 0);
  }

 private:
  float completionY_;
};

// ============================================================== the lists

// A list line's text at (x, y) in 24-pixel glyphs of `colour`, queued for
// drawing; a null text draws empty.
void DrawPageLineText(CPrimFont* font, float x, float y, int32_t colour, const char* text);

inline constexpr int32_t kEditPageLayer = 0;
inline constexpr int32_t kEditPageListLayer = 1;
// Where the pages' lists stand.
inline constexpr float kEditPageListX = 97.0f;
inline constexpr float kEditPageListY = 136.0f;

// `window` made a child of `owner` (once), put on layer `depth` and set
// up.
void AddPageWindow(CCtrlWindow* owner, CDominyWindowBase* window, int32_t depth);
// `list` in front of the page's `window` (layer 1) with the input, or
// closed behind it again with the window reactivated (its items described
// anew from the record) and given the input.
void ShowPageList(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* list);
void HidePageList(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* list);

// ====================================================== the import lists

class CUiListBase;

// A designer's emblem import lists in front of its page `window`, `*shown`
// naming the one up (null when none). The device list (`devices` over
// `deviceData`) opens rebuilt; the file list (`files` over `fileData`)
// opens rebuilt with its cursor on 0 and takes the input, the device list
// closed at once behind it; closing hides whichever is up and reactivates
// the window. The designer sets its own guide and message owner around
// these.
void OpenPageImportDevices(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase* devices,
                           CUiListBase* deviceData, CDominyWindowBase** shown);
void OpenPageImportFiles(CCtrlWindow* owner, CDominyWindowBase* devices, CDominyWindowBase* files,
                         CUiListBase* fileData, CDominyWindowBase** shown);
void ClosePageImportLists(CCtrlWindow* owner, CDominyWindowBase* window, CDominyWindowBase** shown);

// Edit-data row `row` shown as a notice; `closed` runs with `object` when
// it closes. False when no notice could be shown.
bool OpenDesignerNotice(int32_t row, void* object, void (*closed)(void* object));

// An import result's notice whose close ends owner->importRun
// (OnEmblemImportNoticeClosed, found through the run's type). False when
// it could not be shown: nothing is then left to wait for.
template <class Owner>
bool ShowDesignerImportResult(Owner* owner, int32_t row) {
  return OpenDesignerNotice(row, owner, [](void* self) {
    auto* ctrl = static_cast<Owner*>(self);
    OnEmblemImportNoticeClosed(&ctrl->importRun, ctrl);
  });
}

// ========================================================= the model wait

inline constexpr int32_t kEditModelWaitMinFrames = 8;
inline constexpr int32_t kEditModelWaitMaxFrames = 120;

struct EditModelWait {
  uint8_t waiting = 0;
  int32_t frames = 0;

  void Start() {
    waiting = 1;
    frames = 0;
  }
  // One frame of the wait; true when a wait ran in this frame, the frame
  // it ends on included, so that the caller swallows that frame's input
  // too. Nothing, false, when no wait runs. After the first
  // kEditModelWaitMinFrames it ends once the viewer is no longer loading
  // and a shown officer's character resources are ready and loaded
  // (RequestViewerActorRsc, IsViewerOfficerLoaded), or at
  // kEditModelWaitMaxFrames whatever the model does. With `reframeGallery` the wait
  // that ends first frames the reloaded model with the gallery camera's own
  // angles and distance again, as when the officer was first shown.
  bool Step(bool reframeGallery = false);
};

// Whether the viewer is still busy with the model it was asked for.
bool IsEditViewerBusy();

// ======================================================= designer questions

// Frame message row `row` of the edit-data texts opened as a question;
// `answered` runs with `object` when it closes. False when there is no
// screen to ask on.
bool OpenDesignerQuestion(int32_t row, void* object, void (*answered)(void* object));
// The answer of the question that closed (2 confirms, 3 declines).
int32_t GetDesignerAnswer();

// A designer's question whose answer goes to owner->OnMessageAnswer. With
// no screen to ask on it is taken as declined, which keeps the record as
// edited and the designer open.
template <class Owner>
void AskDesignerQuestion(Owner* owner, int32_t row) {
  const bool asked = OpenDesignerQuestion(row, owner, [](void* self) {
    static_cast<Owner*>(self)->OnMessageAnswer(GetDesignerAnswer());
  });
  if (!asked) owner->OnMessageAnswer(3);
}
