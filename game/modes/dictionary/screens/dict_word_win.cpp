#include "game/modes/dictionary/screens/dict_word_win.h"

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_menu_win.h"
#include "game/modes/dictionary/screens/dict_relative_win.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_data_base.h"
#include "game/ui/prim_font.h"
#include "game/ui/shared_ui_records.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr float kWarNameX = 187.0f;
constexpr float kWarNameY = 14.0f;
constexpr float kWarNameGlyph = 24.0f;
constexpr int32_t kLineCursorColour = 0;
constexpr int32_t kLineOtherColour = 4;
// Show kinds of the list window (its cursor look): opening, opening at
// once, closing, closing at once; sent back while the related entries are
// open and brought forward again.
constexpr int32_t kListOpenKind = 5;
constexpr int32_t kListOpenAtOnceKind = 4;
constexpr int32_t kListCloseKind = 18;
constexpr int32_t kListCloseAtOnceKind = 17;

const char* EntryName(int32_t section, int32_t item) {
  const DictEntry* entry = SelectDictEntry(section, item);
  return entry != nullptr && entry->name != nullptr ? entry->name : "";
}

// The list window of an entry window, where the steps below read it.
template <class Window>
void SetUpList(Window* window) {
  window->list.SetUp();
  window->list.x = kDictEntryListX;
  window->list.y = kDictEntryListY;
  window->list.width = kDictEntryLineWidth;
  window->list.height = kDictEntryLineHeight;
  window->list.RebuildList();
  AppendToChain(window, &window->list);
}

template <class Window>
void OpenOrClose(Window* window, bool open, bool immediate, int32_t guide) {
  window->CDictBaseWindow::OpenClose(open, immediate);
  // The menu set its own help text meanwhile: the entry's is set afresh.
  window->message = -1;
  if (!open) {
    window->list.Deactivate(immediate ? kListCloseAtOnceKind : kListCloseKind);
    return;
  }
  window->list.Activate(immediate ? kListOpenAtOnceKind : kListOpenKind);
  SetScreenGuide(guide, immediate ? 1 : 0, -1);
  if (CUiListBase* data = window->list.Data()) {
    data->top = 0;
    data->cursor = 0;
    data->scrollStage = 0;
    data->scrollState = kListScrollIdle;
  }
  window->SetFocusWindow(true);
}

// The related button: with an entry under the cursor whose link block has
// links, and a related-entries window, that window opens over this one,
// which waits (busy, panel hidden, list sent back) for its back callback.
template <class Window>
bool OpenRelated(Window* window, int32_t section, CUIWindow::Callback closed) {
  const int32_t item = static_cast<int32_t>(window->list.GetCurrentItem());
  if (item < 0) return false;
  const DictEntry* entry = SelectDictEntry(section, item);
  CDictBaseWindow* related = GetDictRelatedWindow(window);
  if (entry == nullptr || CountDictLinks(entry->linkBlock) <= 0 || related == nullptr) return false;
  PlayUiSe3();
  window->busy = 1;
  FillDictRelatedWindow(related, entry->linkBlock);
  SetWindowCallback(related, window, closed);
  related->OpenClose(true, true);
  window->panelHidden = 1;
  window->list.Freeze();
  return true;
}

template <class Window>
bool RunEntryWindow(Window* window, int32_t section, CUIWindow::Callback closed) {
  if (window->list.Input()) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads != nullptr && IsMaskBPressed(pads)) {
    PlayUiSe5();
    window->GoBack();
    return true;
  }
  if (pads != nullptr && (GetPressed(pads, 0) & kDictRelatedButton) != 0 && OpenRelated(window, section, closed)) {
    return true;
  }
  const int32_t message = DictEntryMessage(section, static_cast<int32_t>(window->list.GetCurrentItem()));
  if (message != window->message) {
    window->message = message;
    SetCurFrameMessageOwner(message, false);
  }
  return false;
}

template <class Window>
void RelatedClosed(void* target) {
  auto* window = static_cast<Window*>(target);
  if (window == nullptr) return;
  window->busy = 0;
  window->panelHidden = 0;
  window->list.Unfreeze();
}

}  // namespace

// ---------------------------------------------------------------- the lines ---

// An id past the table leaves the line as it was: it never reaches an
// entry, so the cursor of the table stays where the last line left it.
void CUiLineDictWord::Update() {
  const int32_t index = static_cast<int32_t>(item);
  if (index < 0 || index >= kDictWordEntryCount) return;
  text = EntryName(DICT_SECTION_WORD, index);
  width = kDictEntryLineWidth;
  fitWidth = 0.0f;
}

void CUiLineDictWar::Update() {
  const int32_t index = static_cast<int32_t>(item);
  if (index < 0 || index >= kDictWarEntryCount) return;
  text = EntryName(DICT_SECTION_WAR, index);
  width = kDictEntryLineWidth;
  fitWidth = 0.0f;
}

// The colour follows the cursor as on every simple line; the line's own
// colour member is not read.
void CUiLineDictWar::Draw() {
  QueueFontText(&font, x + kWarNameX, y + kWarNameY, kWarNameGlyph, cursor ? kLineCursorColour : kLineOtherColour,
                TEXT_ALIGN_CENTRE, text != nullptr ? text : "", 0.0f);
}

// ---------------------------------------------------------------- the windows ---

CDictWordWin::CDictWordWin() { panelHidden = 1; }

void CDictWordWin::OnOpen() {
  SetUpList(this);
  shownItem = 0;
  message = -1;
  BuildDictWordPanel(0, &panel, kDictPanelOrigin, false);
}

void CDictWordWin::OnClose() { RemoveFromChain(this, &list); }

void CDictWordWin::Prepare() {
  if (busy != 0) return;
  const int32_t item = static_cast<int32_t>(list.GetCurrentItem());
  if (item != shownItem) {
    BuildDictWordPanel(item, &panel, kDictPanelOrigin, false);
    shownItem = item;
  }
  StepDictWordPanel(&panel);
}

void CDictWordWin::QueueContents() {
  list.DrawLate();
  if (panelHidden == 0) QueueDictWordPanel(&panel);
}

void CDictWordWin::OpenClose(bool open, bool immediate) {
  if (open) panelHidden = 0;
  OpenOrClose(this, open, immediate, kDictWordGuide);
}

bool CDictWordWin::Input() { return RunEntryWindow(this, DICT_SECTION_WORD, &OnDictRelativeClosed); }

CDictWarWin::CDictWarWin() { panelHidden = 1; }

void CDictWarWin::OnOpen() {
  SetUpList(this);
  shownItem = 0;
  message = -1;
  BuildDictWarPanel(&panel, kDictPanelOrigin, 0, false);
}

void CDictWarWin::OnClose() { RemoveFromChain(this, &list); }

void CDictWarWin::Prepare() {
  if (busy != 0) return;
  const int32_t item = static_cast<int32_t>(list.GetCurrentItem());
  if (item != shownItem || panel.pictureShown == 0) {
    BuildDictWarPanel(&panel, kDictPanelOrigin, item, false);
    shownItem = item;
  }
  StepDictWarPanel(&panel);
}

void CDictWarWin::QueueContents() {
  if (panelHidden == 0) QueueDictWarPanel(&panel);
}

void CDictWarWin::OpenClose(bool open, bool immediate) {
  if (open) panelHidden = 0;
  OpenOrClose(this, open, immediate, kDictWarGuide);
}

bool CDictWarWin::Input() { return RunEntryWindow(this, DICT_SECTION_WAR, &OnDictRelativeClosed); }

// ----------------------------------------------------------- the shared steps ---

void CDictWordWin::OnDictRelativeClosed(void* window) { RelatedClosed<CDictWordWin>(window); }

void CDictWarWin::OnDictRelativeClosed(void* window) { RelatedClosed<CDictWarWin>(window); }

int32_t DictEntryMessage(int32_t section, int32_t item) {
  if (item < 0) return kDictMessagePlain;
  const DictEntry* entry = SelectDictEntry(section, item);
  if (entry == nullptr) return kDictMessagePlain;
  return CountDictLinks(entry->linkBlock) > 0 ? kDictMessageRelated : kDictMessagePlain;
}
