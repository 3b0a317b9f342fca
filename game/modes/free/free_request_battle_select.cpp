/*
 * Shows the request battles as a list with a panel explaining the entry under the cursor. List
 * events arrive in OnRequestListEvent, which first offers them to ChooseFreeScenario and
 * otherwise, on a cursor move, has UpdateFreeRequestExplain swap the panel's text. The window's
 * explainOpen records whether the panel is up, so that it is activated and deactivated only on a
 * change.
 */
#include "game/modes/free/free_request_battle_select.h"

#include "game/data/tables/text_tables.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

// Sections: the request list, the explanation, the window.

namespace {

// The line widens to its list's frame, so its centred name sits in it.
constexpr float kRequestLineWidth = 260.0f;

constexpr float kExplainX = 533.0f;
constexpr float kExplainY = 176.0f;
// The explanation panel.
constexpr float kPanelWidth = 398.0f;
constexpr float kPanelHeight = 130.0f;
// The inner sheet's size follows from the panel's: 398 - 2 * 16 = 366 wide and 130 - 2 * 16 = 98
// high. Change these values together.
constexpr float kInnerInset = 16.0f;
constexpr float kInnerWidth = 366.0f;
constexpr float kInnerHeight = 98.0f;
constexpr float kTextInset = 24.0f;
constexpr float kTextSize = 22.0f;
// Text starts 24 from the panel's left edge and so wraps by 354, inside the inner sheet, which
// ends at 382.
constexpr float kTextWrap = 330.0f;
constexpr float kTextGap = 6.0f;
constexpr int32_t kTextColour = 4;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kLayer = 0;

constexpr int32_t kLastNamedRequest = 103;
constexpr int32_t kLastRequest = 119;
constexpr int32_t kRequestNameRow = 2850;
// A request's explanation lies 64 rows after its name: id 103 has its name in row 2953 and its
// explanation in row 3017.
constexpr int32_t kRequestExplainRow = 2914;
// The panel's open and close.
constexpr int32_t kExplainOpenKind = 4;

bool IsNamedRequest(int32_t id) { return id >= kFreeFirstRequest && id <= kLastNamedRequest; }

}  // namespace

// ------------------------------------------------------------- the request list ---

const char* GetFreeRequestLineText(int32_t id) {
  return IsNamedRequest(id) ? GetSystemText(id + kRequestNameRow) : "";
}

void CUiLineFreeRequestBattle::Update() {
  // Looked up again on each update, so a line that is given another item shows that item's name.
  text = GetFreeRequestLineText(item);
  fitWidth = 0.0f;
  width = kRequestLineWidth;
}

// --------------------------------------------------------------- the explanation ---

const char* GetFreeRequestExplainText(int32_t id) {
  if (IsNamedRequest(id)) return GetSystemText(id + kRequestExplainRow);
  // Empty and null mean different things to UpdateFreeRequestExplain: id 110 gives an empty text
  // and the panel stays up blank, while id 120 gives null and the panel closes.
  if (id > kLastNamedRequest && id <= kLastRequest) return "";
  return nullptr;
}

void CUiFreeRequestExplainWin::DrawContents() { DrawRequestExplain(this, text, x, y); }

void DrawRequestExplain(CUiFreeRequestExplainWin* window, const char* text, float x, float y) {
  if (window == nullptr) return;
  SetupSheetSprite141(&window->frame, {x, y}, {kPanelWidth, kPanelHeight});
  SetupSheetSprite152(&window->inner, {x + kInnerInset, y + kInnerInset}, {kInnerWidth, kInnerHeight});
  // Each push takes a begin and end pointer, here spanning a single object.
  PushDrawEntry(&window->frame, &window->frame + 1, kLayer);
  PushDrawEntry(&window->inner, &window->inner + 1, kLayer);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kTextInset, y + kTextInset}, TextPoint{kTextSize, kTextSize}, kTextColour, 0,
               kTextShadowColour);
  context.widthLimit = kTextWrap;
  context.lineSpacing = kTextGap;
  context.wrap = 1;
  window->font.SetString(&context, text != nullptr ? text : "", true, 0.0f);
  window->font.SetHidden(false);
  PushDrawEntry(&window->font, &window->font + 1, kLayer);
}

// -------------------------------------------------------------------- the window ---

void CUiFreeRequestBattleSelectWin::Open(int32_t open, int32_t guide, int32_t) {
  const int32_t kind = GetMenuCursorKind(open != 0);
  if (open != 0) {
    list.SetFocusWindow(true);
    list.Activate(kind);
    explain.Activate(kExplainOpenKind);
    // Set before the update below, which would otherwise activate the panel a second time. If the
    // current item has no explanation, that update closes the panel again at once.
    explainOpen = 1;
    UpdateFreeRequestExplain(this);
  } else {
    list.Deactivate(kind);
    // When the cursor is not on a request scenario, the panel and explainOpen stay as the last
    // update left them.
    if (IsFreeRequestScenario(list.GetCurrentItem())) {
      explain.Deactivate(kTransitionFadeOut);
      explainOpen = 0;
    }
  }
  ShowFreeSelectHelp(guide);
}

void CUiFreeRequestBattleSelectWin::SetUp() {
  SetUpFreeSelectChildren(this, &list, &explain, &OnRequestListEvent, kExplainX, kExplainY);
  // Reset here and not in Open, so reopening the window does not by itself clear an earlier
  // choice.
  chosenScenario = -1;
}

void CUiFreeRequestBattleSelectWin::TearDown() { TearDownFreeSelectChildren(this, &list, &explain); }

int32_t UpdateFreeRequestExplain(CUiFreeRequestBattleSelectWin* window) {
  if (window == nullptr) return -1;
  const int32_t item = window->list.GetCurrentItem();
  const char* text = GetFreeRequestExplainText(item);
  if (text != nullptr) {
    window->explainText = text;
    window->explain.text = text;
    if (window->explainOpen == 0) window->explain.Activate(kExplainOpenKind);
    window->explainOpen = 1;
  } else {
    // The old text is left in place, so a panel still drawn while it fades out keeps its last
    // words.
    if (window->explainOpen != 0) window->explain.Deactivate(kTransitionFadeOut);
    window->explainOpen = 0;
  }
  return item;
}

void OnRequestListEvent(void* target, int32_t event) {
  auto* window = static_cast<CUiFreeRequestBattleSelectWin*>(target);
  if (window == nullptr) return;
  // A true answer means the event has been dealt with, and the explanation is left alone.
  if (ChooseFreeScenario(window, &window->chosenScenario, event, window->list.GetCurrentItem())) return;
  if (IsFreeListCursorMove(event)) UpdateFreeRequestExplain(window);
}
