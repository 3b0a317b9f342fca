/*
 * Decides which played battles the free mode lists, and runs the event battle window: a list with
 * an explanation panel beside it. List events reach OnEventListEvent, which either passes a choice
 * to the owner or moves the explanation to the item under the cursor. The panel is drawn from its
 * own copy of the shown scenario, laid out anew on each draw. The set-up, tear-down and choice
 * steps at the end take base class pointers so that another select window can use them.
 */
#include "game/modes/free/free_battle_select.h"

#include <cstring>

#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/command_menu_window.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

// Sections: scenario ranges and numbers, the list filters, the event list,
// the explanation, the window.

namespace {

// The line widens to its list's frame, so its centred name sits in it.
constexpr float kEventLineWidth = 260.0f;

// Where the lists of both select windows and the event explanation stand.
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kExplainX = 492.0f;
constexpr float kExplainY = 177.0f;
// The explanation panel.
constexpr float kPanelWidth = 520.0f;
constexpr float kPanelHeight = 342.0f;
constexpr float kPictureInset = 20.0f;
constexpr float kTextX = 40.0f;
constexpr float kTextY = 270.0f;
constexpr float kTextWrap = 440.0f;
constexpr float kTextGap = 6.0f;
constexpr float kTextSize = 22.0f;
constexpr int32_t kTextColour = 4;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kLayer = 0;

// The name row of the event battles without a number: the row just before
// the numbered names (14651 + number), as if the number were -1.
constexpr int32_t kEventUnnumberedNameRow = 14650;
constexpr int32_t kLastStage = 179;
constexpr int32_t kListDecide = 1;
constexpr int32_t kListCancel = 2;
constexpr int32_t kFirstCursorMove = 13;
constexpr int32_t kLastCursorMove = 16;

// True for 120..255; the upper bound keeps ids within the 256 scenario items.
bool IsContentEvent(int32_t id) { return id >= kFreeFirstContentEvent && id < kFreeScenarioItems; }

}  // namespace

// ------------------------------------------------- scenario ranges and numbers ---

int32_t GetEventBattleNumber(int32_t id) {
  // Texts are looked up by this number, not by the id: id 12 uses number 1, while id 120 keeps
  // 120. An id such as 11 has no number and gives -1, which callers must handle.
  switch (id) {
    case 10: return 40;
    case 12: return 1;
    case 14: return 6;
    case 16: return 23;
    case 17: return 9;
    case 30: return 75;
    default: return IsContentEvent(id) ? id : -1;
  }
}

bool IsFreeScenarioPlayed(int32_t id) {
  GameProgressData* data = GetGameProgressData();
  // The range test comes before the flag test, so an id such as -1 or 256 never reaches the
  // progress set.
  if (data == nullptr || id < 0 || id >= kFreeScenarioItems) return false;
  return TestProgressFlag(SelectProgressCopy(data, false), PROGRESS_SET_SECOND_256, id);
}

// ------------------------------------------------------------- the list filters ---

namespace UiFilteringFunc {
namespace Free {

bool IsFreeEventBattle(int32_t id, int32_t) {
  if (!IsFreeScenarioPlayed(id)) return false;
  if (id >= 10 && id <= 39) {
    const StageInfoRecord* record = GetStageInfoRecord(GetStageInfoTable(), id);
    // Both ends of the stage range are included: a record with stage 0 or 179 is listed, one with
    // -1 or 180 is not.
    return record != nullptr && record->value2 >= 0 && record->value2 <= kLastStage;
  }
  if (IsContentEvent(id)) {
    // Having been played is not enough here, the content must be registered as well. Id 120 asks
    // for item 6353 + 120 = 6473.
    return GetDlcRegistry().IsItemRegistered(static_cast<uint32_t>(kFreeEventContentItemBase + id));
  }
  return false;
}

bool IsFreeRequestBattle(int32_t id, int32_t) {
  return id >= kFreeFirstRequest && id <= kFreeLastListedRequest && IsFreeScenarioPlayed(id);
}

}  // namespace Free
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- the event list ---

const char* GetFreeEventLineText(int32_t id) {
  const int32_t number = GetEventBattleNumber(id);
  // Id 14 takes the stage name of number 6; id 11 has number -1 and takes the fixed row instead,
  // so it still gets a name.
  return number >= 0 ? GetStageName(number, true) : GetMainText(kEventUnnumberedNameRow);
}

void CUiLineFreeEventBattle::Update() {
  text = GetFreeEventLineText(item);
  fitWidth = 0.0f;
  width = kEventLineWidth;
}

// --------------------------------------------------------------- the explanation ---

const char* GetEventExplainText(int32_t number) {
  // Unlike the name, a missing number has no row of its own here: -1 gives the empty text.
  return number >= 0 && number < kFreeScenarioItems ? GetStageText(number) : "";
}

int32_t GetEventPictureIndex(int32_t id) {
  switch (id) {
    case 12: return 1;
    case 14: return 2;
    case 16:
    case 17: return 3;
    case 30: return 4;
    default: return 0;
  }
}

namespace {

// The picture sheet's entry `index` on `sprite`; hidden without the sheet.
void SetSheetPicture(CPrimSprt* sprite, int32_t index, float x, float y) {
  const LinkTexSet* sheet = GetLinkTexSet(LINK_TEX_SET_25);
  if (sheet == nullptr || sheet->textureA == nullptr) {
    sprite->SetHidden(true);
    return;
  }
  SpriteSheetRecord record;
  // The records lie one after another, so the entry starts at index times the record size. The
  // index is not checked against the sheet; GetEventPictureIndex keeps it within 0..4, so the
  // sheet needs at least five records.
  std::memcpy(&record, sheet->dataA + static_cast<size_t>(index) * sizeof(record), sizeof(record));
  sprite->SetSprite(sheet->textureA, record, x, y);
  sprite->SetHidden(false);
}

// The additional-content picture: asked for in the slot, shown once there.
void DrawEventPicture(CPrimSprt* sprite, int32_t id, float x, float y) {
  const int32_t file = kFreeEventPictureFileBase + id;
  // Asked for on every draw, so a change of scenario changes the wanted file by itself: id 120
  // wants file 73670.
  SetResourceSlot(kFreeMenuPictureSlot, file);
  SpriteSheetRecord record;
  hxgl::CDX9TexContext* context = nullptr;
  // Ready alone is not enough, since the slot may still hold the picture of the scenario shown
  // before. Until both tests pass the context stays null, the sprite is hidden and the unfilled
  // record is not used.
  if (IsResourceSlotReady(kFreeMenuPictureSlot) && IsResourceSlotHolding(kFreeMenuPictureSlot, file)) {
    context = GetTextureSlotSheet(&record, kFreeMenuPictureSlot);
  }
  if (context == nullptr) {
    sprite->SetHidden(true);
    return;
  }
  sprite->SetSprite(context, record, x, y);
  sprite->SetHidden(false);
}

}  // namespace

void CUiFreeEventExplainWin::DrawContents() { DrawEventExplain(this, shownScenario, x, y); }

void DrawEventExplain(CUiFreeEventExplainWin* window, int32_t scenario, float x, float y) {
  if (window == nullptr || scenario < 0 || scenario >= kFreeScenarioItems) return;
  SetupSheetSprite152(&window->frame, {x, y}, {kPanelWidth, kPanelHeight});
  // The frame is queued ahead of the picture and the text, which share its layer.
  PushDrawEntry(&window->frame, &window->frame + 1, kLayer);
  if (IsContentEvent(scenario)) {
    // A content battle the list would not offer (content not registered,
    // never played) may have no picture file: nothing is asked for then.
    if (UiFilteringFunc::Free::IsFreeEventBattle(scenario, 0)) {
      DrawEventPicture(&window->picture, scenario, x + kPictureInset, y + kPictureInset);
    } else {
      window->picture.SetHidden(true);
    }
  } else {
    SetSheetPicture(&window->picture, GetEventPictureIndex(scenario), x + kPictureInset, y + kPictureInset);
  }
  // Both picture helpers hide the sprite when they have nothing to show, and a hidden one is left
  // out of the draw list.
  if (!window->picture.IsHidden()) PushDrawEntry(&window->picture, &window->picture + 1, kLayer);
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + kTextX, y + kTextY}, TextPoint{kTextSize, kTextSize}, kTextColour, 0,
               kTextShadowColour);
  context.widthLimit = kTextWrap;
  context.lineSpacing = kTextGap;
  context.wrap = 1;
  // The scenario id is turned into its number first: 16 shows the text of number 23.
  window->text.SetString(&context, GetEventExplainText(GetEventBattleNumber(scenario)), true, 0.0f);
  window->text.SetHidden(false);
  PushDrawEntry(&window->text, &window->text + 1, kLayer);
}

// -------------------------------------------------------------------- the window ---

void CUiFreeEventBattleSelectWin::Open(int32_t open, int32_t guide, int32_t) {
  const int32_t kind = GetMenuCursorKind(open != 0);
  if (open != 0) {
    list.SetFocusWindow(true);
    list.Activate(kind);
    explain.Activate(kTransitionFadeIn);
    // Fills the panel at once for the item already under the cursor, without waiting for a first
    // cursor move.
    UpdateFreeEventExplain(this);
  } else {
    list.Deactivate(kind);
    explain.Deactivate(kTransitionFadeOut);
  }
  ShowFreeSelectHelp(guide);
}

void CUiFreeEventBattleSelectWin::SetUp() {
  SetUpFreeSelectChildren(this, &list, &explain, &OnEventListEvent, kExplainX, kExplainY);
  chosenScenario = -1;
}

void CUiFreeEventBattleSelectWin::TearDown() { TearDownFreeSelectChildren(this, &list, &explain); }

int32_t UpdateFreeEventExplain(CUiFreeEventBattleSelectWin* window) {
  if (window == nullptr) return -1;
  const int32_t item = window->list.GetCurrentItem();
  // An item outside the event ranges, such as -1, leaves the last shown battle in place. The
  // window's copy and the panel's are written together so that they agree; drawing reads the
  // panel's.
  if (IsFreeEventScenario(item)) {
    window->shownScenario = item;
    window->explain.shownScenario = item;
  }
  return item;
}

void OnEventListEvent(void* target, int32_t event) {
  auto* window = static_cast<CUiFreeEventBattleSelectWin*>(target);
  if (window == nullptr) return;
  // A decide or cancel ends the handling here, so the window is not touched again after its owner
  // has been called.
  if (ChooseFreeScenario(window, &window->chosenScenario, event, window->list.GetCurrentItem())) return;
  if (IsFreeListCursorMove(event)) UpdateFreeEventExplain(window);
}

// ------------------------------------------ steps both select windows share ---

void SetUpFreeSelectChildren(CCtrlWindow* window, CDominyWindowBase* list, CDominyWindowBase* explain,
                             DominyEventHandler handler, float explainX, float explainY) {
  list->SetUp();
  explain->SetUp();
  window->AddChild(list);
  window->AddChild(explain);
  window->SetInputChild(list);
  // The handler gets this pointer back as its target and casts it to its own window type, so the
  // handler passed in must belong to this kind of window.
  list->eventTarget = window;
  list->eventHandler = handler;
  // Placed after SetUp, so these positions replace whatever it left in x and y.
  list->x = kListX;
  list->y = kListY;
  explain->x = explainX;
  explain->y = explainY;
}

void TearDownFreeSelectChildren(CCtrlWindow* window, CDominyWindowBase* list, CDominyWindowBase* explain) {
  window->RemoveChild(list);
  window->RemoveChild(explain);
  // The input child is cleared only if it is still this list; one set by somebody else since then
  // stays.
  if (window->inputChild == list) window->ClearInputChild();
  list->eventTarget = nullptr;
  list->eventHandler = nullptr;
}

bool ChooseFreeScenario(CCtrlWindow* window, int32_t* chosen, int32_t event, int32_t scenario) {
  if (event != kListDecide && event != kListCancel) return false;
  *chosen = event == kListDecide ? scenario : -1;
  // The choice and the battle request are both written before the callback, so the owner can read
  // either one there. The values passed, ids up to 255 or -1, fit the 16-bit field.
  GetBattleRequest()->battleId = static_cast<int16_t>(*chosen);
  CallWindowCallback(window);
  return true;
}

bool IsFreeListCursorMove(int32_t event) { return event >= kFirstCursorMove && event <= kLastCursorMove; }

void ShowFreeSelectHelp(int32_t guide) {
  // Without the guide the current help owner is left as it is.
  if (guide != 0) GetUiServices().setCurrentMessageOwner(kFreeSelectHelp, false);
}
