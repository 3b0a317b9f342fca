/*
 * Draws and drives the scenario selection: a turning wheel of items with map, info and ruler
 * previews, and a second view that lists the additional-content scenarios. SetUp fills the tables
 * and keeps a copy of each built-in scenario, so it must run before OpenScenarioSelect. The wheel
 * and the list send event codes back to the window, which refreshes the previews and hands the
 * choice over through `result` and onResult. Previewing a built-in scenario really overwrites the
 * shared set-up data and the realm tables, because the ruler cells are read from those tables when
 * drawn.
 */
#include "game/realm/startup/scenario_select_window.h"

// Sections: the wheel, the previews, the content list, the edit scenario
// info, the window.

#include <algorithm>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/win_save_manager.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/dlc/dlc_text_block.h"
#include "game/data/state/edit_scenario_header.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/scenario_placement.h"
#include "game/realm/startup/dominy_frame.h"
#include "game/realm/startup/startup_draw.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/resource_slots.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/window_sheet.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventRulers = 3;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kEventLastMove = 16;
constexpr int32_t kSoundMove = 1;
constexpr int32_t kSoundDecide = 3;
constexpr int32_t kSoundCancel = 5;
constexpr int32_t kSoundRefused = 7;
constexpr int32_t kCaptionText = 332;
constexpr int32_t kItemNameText = 3317;
constexpr int32_t kLastItemNameText = 3685;
constexpr int32_t kDescriptionText = 3333;
constexpr int32_t kLineText = 3325;
constexpr int32_t kMaxOfficer = 2102;
constexpr int32_t kLastForceNameId = 55;
constexpr int32_t kLandColours = 24;
constexpr int32_t kLayer = 0;
constexpr float kGlyph = kStartupGlyph;
constexpr float kWheelSpacing = 58.0f;
constexpr float kWheelBend = 6.0f;
constexpr float kWheelCentreX = 120.0f;
constexpr float kWheelTextX = 130.0f;
constexpr float kWheelItemExtent = 200.0f;
constexpr float kWheelItemAspect = 0.25f;
constexpr int32_t kEditShortText = 3324;
// Keeps the description clear of the small map laid over the right part of the info window: the
// text starts at 398 + 16 = 414 and so ends by 894, left of the map at 924.
constexpr float kDescriptionWrap = 480.0f;
constexpr int32_t kDlcShortTextField = 11;
constexpr int32_t kDlcTitleField = 12;
constexpr int32_t kDlcDescriptionField = 13;
constexpr int32_t kOpenKind = 0;
constexpr int32_t kCloseKind = 13;

bool IsDlcId(int32_t id) { return id >= kFirstDlcScenario && id <= kLastDlcScenario; }
bool IsEditId(int32_t id) { return id >= kFirstEditScenarioSlot && id <= kLastEditScenarioSlot; }
bool IsValidOfficer(int32_t officer) { return officer >= 0 && officer <= kMaxOfficer; }

void Write(CPrimFont* font, float x, float y, const char* text, float wrapWidth = 0.0f) {
  WriteStartupText(font, x, y, text, wrapWidth);
}

void Frame(CPrimStretch9* frame, const CDominyWindowBase& window) { DrawStartupFrame(frame, window); }

const char* RulerOfficerName(int32_t officer) {
  return GetOfficerName(GetOfficerRecord(GetOfficerTable(), officer));
}

}  // namespace

bool IsAnyDlcScenarioRegistered() {
  const DlcRegistry& registry = GetDlcRegistry();
  for (int32_t k = 0; k < kDlcScenarios; ++k) {
    if (registry.IsItemRegistered(static_cast<uint32_t>(kFirstDlcScenarioItem + k))) return true;
  }
  return false;
}

// ------------------------------------------------------------------- the wheel

int32_t CDominyScenarioSelectMenuWin::FrameStep() { return GetStepTicks(); }

// Without a save manager there is nothing to wait for and input stays open. Otherwise a state
// other than none and ended locks it.
bool CDominyScenarioSelectMenuWin::IsInputLocked() {
  const CWINSaveManager* manager = GetWinSaveManager();
  if (manager == nullptr) return false;
  const int32_t state = manager->GetState();
  return state != kSaveStateNone && state != kSaveStateEnded;
}

void CDominyScenarioSelectMenuWin::SetUp() {
  item = 0;
  timer = 0;
  blink = 0;
  direction = 0;
}

// Starts the timer at the full turn length, so a freshly opened wheel is drawn at rest with its
// cursor instead of playing a turn.
void CDominyScenarioSelectMenuWin::OnActivate() {
  timer = kWheelTurnFrames * FrameStep();
  blink = 0;
  direction = 0;
}

void CDominyScenarioSelectMenuWin::OnUpdate() {
  const int32_t step = FrameStep();
  timer += step;
  blink = (blink + step) % kWheelBlinkFrames;
}

// -1 marks the wheel as left: Turn and DrawContents do nothing with it until SetUp or
// OpenScenarioSelect gives an item again.
bool CDominyScenarioSelectMenuWin::OnCancel() {
  item = -1;
  return true;
}

// The item changes at once and the picture catches up over the turn, so code reading `item` during
// a turn gets the new one. A turn asked for while one is running is dropped, not queued. Upwards
// adds kWheelItems - 1 instead of subtracting 1, which keeps the remainder from going negative:
// with eight items, 0 goes to 7.
bool CDominyScenarioSelectMenuWin::Turn(bool down) {
  if (!IsTurnOver() || item < 0 || item >= kWheelItems) return false;
  timer = 0;
  direction = down ? 1 : 0;
  item = down ? (item + 1) % kWheelItems : (item + kWheelItems - 1) % kWheelItems;
  return true;
}

// Shrinks by 0.15 for each step from the centre: offsets 2 and -2 give 0.7. From four steps on the
// floor of 0.4 holds.
float WheelItemScale(int32_t offset) {
  const int32_t steps = offset < 0 ? -offset : offset;
  return std::max(0.4f, 1.0f - 0.15f * static_cast<float>(steps));
}

// x grows with the square of the offset, so the items above and below the centre bend to the same
// side: offsets 2 and -2 both give x 24, with y 116 and -116.
WheelPose WheelRestPose(int32_t offset) {
  const float steps = static_cast<float>(offset);
  WheelPose pose;
  pose.x = kWheelBend * steps * steps;
  pose.y = kWheelSpacing * steps;
  pose.scale = WheelItemScale(offset);
  return pose;
}

// The item has already changed when a turn is drawn, so each place ends at its own offset and
// starts from the neighbour it came from. Turning down, the new centre item starts at offset 1 (x
// 6, y 58, scale 0.85) and halfway through is at x 3, y 29, scale 0.925.
WheelPose WheelTurnPose(int32_t offset, uint8_t direction, float progress) {
  const float t = std::clamp(progress, 0.0f, 1.0f);
  const WheelPose from = WheelRestPose(direction != 0 ? offset + 1 : offset - 1);
  const WheelPose to = WheelRestPose(offset);
  WheelPose pose;
  pose.x = from.x + (to.x - from.x) * t;
  pose.y = from.y + (to.y - from.y) * t;
  pose.scale = from.scale + (to.scale - from.scale) * t;
  return pose;
}

void CDominyScenarioSelectMenuWin::DrawContents() {
  if (item < 0 || item >= kWheelItems) return;
  // The timer grows by FrameStep on each update, so scaling the length by the same step makes a
  // turn last kWheelTurnFrames updates at a steady step.
  const int32_t turn = kWheelTurnFrames * FrameStep();
  const bool turning = timer < turn;
  const float progress = turning ? static_cast<float>(timer) / static_cast<float>(turn) : 1.0f;
  const float centreX = x + kWheelCentreX;
  const float centreY = y + height * 0.5f;
  SpriteSheetRecord sheet;
  // OpenScenarioSelect asks for the picture in slot 0. Until that slot is ready the item sprites
  // stay hidden, while the texts and the resting cursor are still drawn.
  const hxgl::CDX9TexContext* context = IsResourceSlotReady(0) ? GetTextureSlotSheet(&sheet, 0) : nullptr;
  for (int32_t n = 0; n < kWheelPositions; ++n) {
    const int32_t offset = kWheelFirstOffset + n;
    CPrimSprt& sprite = items_[n];
    sprite.SetHidden(true);
    if (context == nullptr) continue;
    // C++ keeps the sign of a negative remainder, so kWheelItems is added before the second one.
    // With eight items, item 0 at offset -2 gives -2, then 6.
    const int32_t shown = ((item + offset) % kWheelItems + kWheelItems) % kWheelItems;
    const WheelPose pose = turning ? WheelTurnPose(offset, direction, progress) : WheelRestPose(offset);
    // The sheet holds the eight items side by side; each is drawn around
    // its pose.
    SetSpriteFromSheetCell(sheet, context, &sprite, kWheelItems, shown, 0, 0);
    const float half = kWheelItemExtent * 0.5f * pose.scale;
    sprite.x0 = centreX + pose.x - half;
    sprite.y0 = centreY + pose.y - half * kWheelItemAspect;
    sprite.x1 = centreX + pose.x + half;
    sprite.y1 = centreY + pose.y + half * kWheelItemAspect;
    sprite.SetHidden(false);
    PushDrawEntry(&sprite, &sprite + 1, kLayer);
  }
  Write(&caption_, centreX + kWheelTextX, centreY - kGlyph * 1.5f, GetSystemText(kCaptionText));
  const int32_t row = kItemNameText + item;
  Write(&name_, centreX + kWheelTextX, centreY, row <= kLastItemNameText ? GetSystemText(row) : "");
  // The cursor frame has the fixed size of the resting centre item, so it is left out while items
  // of changing size move through that place.
  if (!turning) {
    const float half = kWheelItemExtent * 0.5f;
    SetupCursorFramePair(cursor_, blink, {centreX - half, centreY - half * kWheelItemAspect},
                         {kWheelItemExtent, kWheelItemExtent * kWheelItemAspect});
    PushDrawEntry(&cursor_[0], &cursor_[2], kLayer);
  }
}

// ---------------------------------------------------------------- the previews

void CDominyScenarioSelectInfoWin::DrawContents() {
  if (item < 0 || item >= kWheelItems) return;
  Frame(&frame_, *this);
  Write(&text_, x + 16.0f, y + 16.0f, GetSystemText(kDescriptionText + item));
}

// Additional-content ids are read from `tables`; the others come from the live influence table,
// whichever scenario was applied there last, so the caller must have applied `id` first. Cells are
// packed: a skipped entry leaves no gap, and a cell's number is not its entry's number. The names
// are borrowed pointers, to be used before the tables behind them change.
int32_t CollectRulerCells(int32_t id, const DlcScenarioTables* tables, RulerCell (&cells)[kRulerCells]) {
  int32_t count = 0;
  if (id == kHeroScenario || id < 0 || id > kLastDlcScenario) return 0;
  if (IsDlcId(id)) {
    if (tables == nullptr) return 0;
    const int32_t index = id - kFirstDlcScenario;
    for (int32_t k = 0; k < kDlcRulers && count < kRulerCells; ++k) {
      const DlcRulerEntry& entry = tables->rulers[index][k];
      if (!IsValidOfficer(entry.officer)) continue;
      cells[count].colour = entry.colour < kLandColours ? entry.colour : -1;
      const char* name = DlcRulerEntryName(*tables, id, entry.nameId);
      cells[count].name = name != nullptr ? name : RulerOfficerName(entry.officer);
      ++count;
    }
    return count;
  }
  const InfluenceTable* influences = GetInfluenceTable();
  if (influences == nullptr) return 0;
  for (int32_t k = 0; k < kInfluenceCount && count < kRulerCells; ++k) {
    const InfluenceRecord& record = influences->records[k];
    if (!IsValidOfficer(record.leader) || IsRulerPosition7(k)) continue;
    cells[count].colour = record.colour >= 0 && record.colour < kLandColours ? record.colour : -1;
    // Name ids past the user forces show the ruler's own name.
    cells[count].name = record.nameId >= 0 && record.nameId <= kLastForceNameId ? GetInfluenceName(record.nameId)
                                                                                 : RulerOfficerName(record.leader);
    ++count;
  }
  return count;
}

void CDominyScenarioSelectRulerInfoWin::DrawContents() {
  if (scenario == kHeroScenario || scenario < 0 || scenario > kLastDlcScenario) return;
  RulerCell cells[kRulerCells];
  // Collected anew on each draw, so the cells follow the realm tables as soon as another scenario
  // is applied to them.
  const int32_t count = CollectRulerCells(scenario, tables, cells);
  Frame(&frame_, *this);
  for (int32_t n = 0; n < count; ++n) {
    // Cells run left to right, then down in steps of 28. With a cell width of 194, a name in the
    // second column starts at x + 8 + 194 + 24 = x + 226.
    const float cx = x + 8.0f + cellWidth * static_cast<float>(n % kRulerColumns);
    const float cy = y + 16.0f + 28.0f * static_cast<float>(n / kRulerColumns);
    Write(&names_[n], cx + 24.0f, cy, cells[n].name);
  }
}

// Takes the new id only from the none state or from an edit or additional-content scenario. An id
// of 0..27 already in `scenario` stays, so a caller that may find one there has to set
// kScenarioNone first.
void CDominyScenarioSelectDLCEditInfoWin::Show(int32_t id) {
  if (scenario == -1 || (scenario >= kFirstEditScenarioSlot && scenario <= kLastDlcScenario)) scenario = id;
}

DlcScenarioTexts GetDlcScenarioTexts(int32_t id) {
  DlcScenarioTexts texts;
  const DlcTextBlock* block = GetDlcTextBlock();
  if (!IsDlcId(id) || block == nullptr) return texts;
  texts.title = block->Get(kDlcTitleField, id);
  texts.shortText = block->Get(kDlcShortTextField, id);
  texts.description = block->Get(kDlcDescriptionField, id);
  return texts;
}

void CDominyScenarioSelectDLCEditInfoWin::DrawContents() {
  DlcScenarioTexts texts;
  if (IsDlcId(scenario)) {
    texts = GetDlcScenarioTexts(scenario);
  } else if (IsEditId(scenario)) {
    // The edit scenario's own title, bounded by its field (the header
    // keeps no terminator of its own).
    if (const EditScenarioHeader* header = GetEditScenarioHeader()) {
      // texts.title points at this buffer, so it has to last until the Write call below. It needs
      // room for one byte more than the header's title field.
      std::memcpy(editTitle_, header->title, kEditScenarioTitleBytes);
      editTitle_[kEditScenarioTitleBytes] = '\0';
      texts.title = editTitle_;
    }
    texts.shortText = GetSystemText(kEditShortText);
  } else {
    return;
  }
  Frame(&frame_, *this);
  Write(&title_, x + 16.0f, y + 16.0f, texts.title);
  Write(&caption_, x + 16.0f, y + 48.0f, GetSystemText(kCaptionText));
  Write(&shortText_, x + 16.0f + kGlyph * 4.0f, y + 48.0f, texts.shortText);
  Write(&description_, x + 16.0f, y + 80.0f, texts.description, kDescriptionWrap);
}

namespace {

// A null `colours` means no scenario and gives -1 throughout. Otherwise 0..23 pass and the rest
// become -1, such as the 255 that an unset additional-content byte widens to.
void PreviewColours(ScenarioMapPreview* preview, const int32_t* colours) {
  std::fill(std::begin(preview->colours), std::end(preview->colours), -1);
  if (colours == nullptr) return;
  for (int32_t land = 0; land < kScenarioLands; ++land) {
    const int32_t colour = colours[land];
    preview->colours[land] = colour >= 0 && colour < kLandColours ? colour : -1;
  }
}

}  // namespace

// Wheel items 0..4 are used directly as built-in scenario numbers. The other items have no land
// table here and clear the map.
void PreviewScenarioLandMap(ScenarioMapPreview* preview, const DlcScenarioTables* tables, int32_t item) {
  const bool builtin = tables != nullptr && item >= 0 && item < kBuiltinScenarios;
  PreviewColours(preview, builtin ? tables->builtinColours[item] : nullptr);
}

void PreviewDlcScenarioLandMap(ScenarioMapPreview* preview, const DlcScenarioTables* tables, int32_t id) {
  if (tables == nullptr || !IsDlcId(id)) {
    PreviewColours(preview, nullptr);
    return;
  }
  int32_t colours[kScenarioLands];
  const uint8_t* stored = tables->colours[id - kFirstDlcScenario];
  for (int32_t land = 0; land < kScenarioLands; ++land) colours[land] = stored[land];
  PreviewColours(preview, colours);
}

// ------------------------------------------------------------ the content list

namespace UiFilteringFunc {
namespace DominyScenarioSelect {

// Id 80 asks the registry for item kFirstDlcScenarioItem + 2. The range test comes first, so that
// an id below 78 never turns into some other item's number. The second argument is ignored.
bool IsMatchCampaignScenarioForDLC(int32_t id, int32_t) {
  if (!IsDlcId(id)) return false;
  return GetDlcRegistry().IsItemRegistered(static_cast<uint32_t>(kFirstDlcScenarioItem + id - kFirstDlcScenario));
}

bool IsMatchCampaignScenarioForEdit(int32_t id, int32_t) {
  return id >= kFirstEditScenarioSlot && id <= kLastEditScenarioSlot;
}

}  // namespace DominyScenarioSelect
}  // namespace UiFilteringFunc

void CDominyScenarioSelectLine::Draw() {
  const int32_t id = item;
  const char* text = nullptr;
  if (id >= 0 && id <= kHeroScenario) text = GetSystemText(kLineText + id);
  if (IsDlcId(id)) text = GetDlcScenarioTexts(id).title;
  Write(&name_, x + 24.0f, y + 15.0f, text);
}

namespace {

void Place(CDominyWindowBase* window, float x, float y, float width, float height) {
  PlaceStartupWindow(window, x, y, width, height);
}

}  // namespace

// -------------------------------------------------- the edit scenario info

void PreviewRealmLands(ScenarioMapPreview* preview) {
  // The colour is found in steps: the land's holder, the holder's influence, that influence's
  // colour. A step that gives nothing valid leaves the land at the -1 set here.
  std::fill(std::begin(preview->colours), std::end(preview->colours), -1);
  const LandTable* lands = GetLandTable();
  const InfluenceTable* influences = GetInfluenceTable();
  if (lands == nullptr || influences == nullptr) return;
  for (int32_t land = 0; land < kScenarioLands; ++land) {
    const int32_t holder = GetLandRuler(&lands->records[land]);
    if (!IsValidOfficer(holder)) continue;
    const int32_t influence = GetOfficerInfluence(holder);
    if (influence < 0 || influence >= kInfluenceCount) continue;
    const int32_t colour = influences->records[influence].colour;
    preview->colours[land] = colour >= 0 && colour < kLandColours ? colour : -1;
  }
}

void CDominyOriginalScenarioInfoCtrl::SetUp() {
  info.SetUp();
  map.SetUp();
  rulers.SetUp();
  CWindow* const children[] = {&info, &map, &rulers};
  for (CWindow* child : children) {
    if (!IsChild(child)) AddChild(child);
  }
  // The places of the additional-content view, whose windows these are.
  Place(&info, 398, 136, 804, 226);
  Place(&map, 924, 147, 264, 204);
  Place(&rulers, 398, 368, 804, 202);
  rulers.cellWidth = 194.0f;
  map.mode = 0;
  map.cursorShown = 0;
  map.largeMap = 0;
}

void CDominyOriginalScenarioInfoCtrl::TearDown() {
  CWindow* const children[] = {&info, &map, &rulers};
  for (CWindow* child : children) RemoveChild(child);
}

// Reads presses at index 0. When both buttons are newly pressed in one frame the decide branch
// wins and cancelListener is not called.
bool CDominyOriginalScenarioInfoCtrl::OnInput() {
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const uint32_t pressed = GetPressed(pads, 0);
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    PlayUiSe(kSoundDecide);
    acceptListener.Call();
    return true;
  }
  if ((pressed & GetButtonMaskB(pads)) != 0) {
    PlayUiSe(kSoundCancel);
    cancelListener.Call();
    return true;
  }
  return false;
}

// Show would keep an old id of 0..27, so the scenario is set to none before it is called. The map
// and the rulers are drawn from the live realm tables, so the edit scenario must have been applied
// before this. An id outside 28..77 blanks the info and ruler windows, while the map still shows
// the realm's lands.
void CDominyOriginalScenarioInfoCtrl::Activate(int32_t id) {
  info.scenario = kScenarioNone;
  info.Show(IsEditId(id) ? id : kScenarioNone);
  rulers.scenario = IsEditId(id) ? id : kScenarioNone;
  PreviewRealmLands(&mapPreview);
  ShowLandColours(&map, mapPreview.colours);
  info.Activate(kOpenKind);
  map.Activate(kOpenKind);
  rulers.Activate(kOpenKind);
}

void CDominyOriginalScenarioInfoCtrl::Deactivate() {
  info.Deactivate(kCloseKind);
  map.Deactivate(kCloseKind);
  rulers.Deactivate(kCloseKind);
}

// ------------------------------------------------------------------ the window

void CDominyScenarioSelectWindow::SetUp() {
  wheel.SetUp();
  map.SetUp();
  info.SetUp();
  rulers.SetUp();
  list.SetUp();
  dlcInfo.SetUp();
  dlcMap.SetUp();
  dlcRulers.SetUp();
  CWindow* const children[] = {&wheel, &map, &info, &rulers, &list, &dlcInfo, &dlcMap, &dlcRulers};
  for (CWindow* child : children) {
    if (!IsChild(child)) AddChild(child);
  }
  Place(&wheel, 123, 134, 517, 307);
  Place(&map, 716, 81, 442, 348);
  Place(&info, 682, 429, 510, 174);
  // Shares the space below the map with `info`, which is why the hidden flags are switched so that
  // one gives way to the other.
  Place(&rulers, 654, 429, 510, 186);
  Place(&list, 97, 136, 292, 388);
  Place(&dlcInfo, 398, 136, 804, 226);
  Place(&dlcMap, 924, 147, 264, 204);
  Place(&dlcRulers, 398, 368, 804, 202);
  rulers.cellWidth = 128.0f;
  dlcRulers.cellWidth = 194.0f;
  wheel.eventTarget = this;
  wheel.eventHandler = [](void* target, int32_t event) {
    static_cast<CDominyScenarioSelectWindow*>(target)->OnWheelEvent(event);
  };
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t event) {
    static_cast<CDominyScenarioSelectWindow*>(target)->OnListEvent(event);
  };
  open = 0;
  rulerShown = 0;
  // A caller may supply its own tables before SetUp; otherwise the window's are used. The reset
  // also clears the additional-content entries, so packs have to be registered after this point.
  if (tables == nullptr) tables = &ownTables;
  ResetDlcScenarioTables(tables);
  LoadBuiltinLandTables(tables);
  rulers.tables = tables;
  dlcRulers.tables = tables;
  // A file that cannot be read leaves the global data as the previous
  // scenario left it; its copy is kept empty rather than previewing that
  // scenario's data under this one's item.
  for (int32_t k = 0; k < kBuiltinScenarios; ++k) {
    // Each read passes through the global set-up data and is copied out, so the wheel can later
    // change scenarios without reading files. LoadScenarioData is also false while the
    // realm-loaded flag is set, which leaves all the copies empty.
    storedRead[k] = LoadScenarioData(k);
    stored[k] = storedRead[k] ? GetScenarioSetupData() : ScenarioSetupData{};
  }
}

void CDominyScenarioSelectWindow::TearDown() {
  CWindow* const children[] = {&wheel, &map, &info, &rulers, &list, &dlcInfo, &dlcMap, &dlcRulers};
  for (CWindow* child : children) RemoveChild(child);
  ClearInputChild();
}

void CDominyScenarioSelectWindow::SetHelpOwner() {
  const bool builtin = mode == kScenarioSelectModeMain && wheel.item >= 0 && wheel.item < kBuiltinScenarios;
  GetUiServices().setCurrentMessageOwner(builtin ? kBuiltinHelpOwner : kOtherHelpOwner, false);
}

// Both lower windows are activated although just `info` is visible: the ruler event later swaps
// the hidden flags without activating anything. Input goes to the wheel.
void CDominyScenarioSelectWindow::ShowMainView() {
  wheel.Activate(kOpenKind);
  map.Activate(kOpenKind);
  info.Activate(kOpenKind);
  rulers.Activate(kOpenKind);
  rulers.hidden = 1;
  info.hidden = 0;
  SetInputChild(&wheel);
}

void CDominyScenarioSelectWindow::HideMainView() {
  wheel.Deactivate(kCloseKind);
  map.Deactivate(kCloseKind);
  rulers.Deactivate(kCloseKind);
  info.Deactivate(kCloseKind);
}

void CDominyScenarioSelectWindow::ActivateDlcScenarioView() {
  list.RebuildList();
  list.Activate(kOpenKind);
  dlcRulers.Activate(kOpenKind);
  dlcMap.Activate(kOpenKind);
  dlcInfo.Activate(kOpenKind);
  SetInputChild(&list);
}

void CDominyScenarioSelectWindow::HideDlcView() {
  list.Deactivate(kCloseKind);
  dlcRulers.Deactivate(kCloseKind);
  dlcMap.Deactivate(kCloseKind);
  dlcInfo.Deactivate(kCloseKind);
}

// Sets the info text, the map colours and the ruler id for one item, then puts the scenario into
// the realm tables, from which the ruler window draws. For an item past 5 the ruler window gets no
// scenario and draws nothing.
void CDominyScenarioSelectWindow::PreviewWheelItem(int32_t item) {
  info.item = item;
  PreviewScenarioLandMap(&mapPreview, tables, item);
  ShowLandColours(&map, mapPreview.colours);
  rulers.scenario = item >= 0 && item <= kHeroScenario ? item : kScenarioNone;
  LoadScenarioSnapshot(item);
}

// Works from the copies SetUp made, without file access. It overwrites the realm tables and the
// calendar themselves, so what they held before the preview is gone.
void CDominyScenarioSelectWindow::LoadScenarioSnapshot(int32_t slot) {
  // A slot without stored data previews the empty map; the global set-up
  // data stays as the last stored slot left it.
  if (slot < 0 || slot >= kBuiltinScenarios) {
    ClearRealmState();
    return;
  }
  GetScenarioSetupData() = stored[slot];
  // Applied whole: a copy alone would leave the previous scenario's rulers
  // in the realm's tables that the preview reads.
  if (storedRead[slot]) {
    (void)ApplyScenarioStartData(slot, false);
  } else {
    ClearRealmState();
  }
}

void CDominyScenarioSelectWindow::PreviewDlc(int32_t id) {
  if (!IsDlcId(id)) {
    dlcInfo.scenario = kScenarioNone;
    PreviewDlcScenarioLandMap(&dlcMapPreview, tables, kScenarioNone);
    ShowLandColours(&dlcMap, dlcMapPreview.colours);
    dlcRulers.scenario = kScenarioNone;
    return;
  }
  dlcInfo.Show(id);
  PreviewDlcScenarioLandMap(&dlcMapPreview, tables, id);
  ShowLandColours(&dlcMap, dlcMapPreview.colours);
  dlcRulers.scenario = id;
}

// `result` is also an input: it names the scenario to open on, and a value outside 0..127 becomes
// 0. Result 3 opens on wheel item 3, 20 on item 0, 40 on the edit item and 80 in the content view.
// Mode and wheel item must be settled before SetHelpOwner, which reads both.
void CDominyScenarioSelectWindow::OpenScenarioSelect() {
  if (result < 0 || result > kLastDlcScenario) result = 0;
  open = 1;
  rulerShown = 0;
  if (IsDlcId(result)) {
    mode = kScenarioSelectModeDlc;
    wheel.item = kWheelDlcItem;
    ActivateDlcScenarioView();
    // The selection has to follow ActivateDlcScenarioView, which rebuilds the list; the visible
    // ids are copied once the selection is made.
    UiListBase::SelectId(list.Data(), result);
    UiListBase::CopyVisibleIds(list.Data());
    PreviewDlc(result);
  } else {
    mode = kScenarioSelectModeMain;
    // Ids between the hero scenario and the edit slots have no item; they
    // open on the first scenario.
    wheel.item = IsEditId(result) ? kWheelEditItem : (result <= kHeroScenario ? result : 0);
    ShowMainView();
    PreviewWheelItem(wheel.item);
  }
  SetHelpOwner();
  // Both maps only show the scenario: no cursor, no highlight, no land
  // markers (the realm tables under the preview are not the scenario's).
  for (CLandMap* m : {&map, &dlcMap}) {
    m->mode = 0;
    m->cursorShown = 0;
    m->cursorLand = -1;
    m->highlightMode = 1;
    m->view.showGlow = 0;
    m->view.showLandIcons = 0;
    // The owners' colours the previews give, not the realm holders'.
    m->keepColours = 1;
  }
  // The map set-up leaves both on the large layout; the content view's map
  // sits in the small box.
  map.largeMap = 1;
  dlcMap.largeMap = 0;
  UpdateScreenGuide(kScenarioSelectGuideEntry, 0);
  // A slot that holds the picture already keeps it.
  SetResourceSlot(0, kScenarioSelectResource);
}

void CDominyScenarioSelectWindow::CloseScenarioSelect() {
  open = 0;
  rulerShown = 0;
  if (mode == kScenarioSelectModeDlc) {
    HideDlcView();
  } else {
    HideMainView();
  }
  ClearInputChild();
  GetUiServices().setCurrentMessageOwner(kOtherHelpOwner, false);
}

// `result` is stored before the call because onResult receives just the owner and no scenario.
// Nothing is closed here: the views stay up until CloseScenarioSelect is called.
void CDominyScenarioSelectWindow::Report(int32_t scenario) {
  result = scenario;
  if (onResult != nullptr) onResult(owner);
}

void CDominyScenarioSelectWindow::OnWheelEvent(int32_t event) {
  if (event < kEventDecide || event > kEventDown) return;
  const int32_t item = wheel.item;
  switch (event) {
    case kEventDecide:
      if (item >= 0 && item <= kHeroScenario) {
        PlayUiSe(kSoundDecide);
        Report(item);
      } else if (item == kWheelEditItem) {
        PlayUiSe(kSoundDecide);
        Report(kEditScenario);
      } else if (item == kWheelDlcItem) {
        // Asks the registry and not the tables, so a registered pack opens the content view even
        // if its table was refused. With no pack the list would be empty, so a message is shown
        // and the wheel keeps the input.
        if (IsAnyDlcScenarioRegistered()) {
          mode = kScenarioSelectModeDlc;
          PlayUiSe(kSoundDecide);
          HideMainView();
          ActivateDlcScenarioView();
          PreviewDlc(list.GetCurrentItem());
        } else {
          PlayUiSe(kSoundRefused);
          OpenFrameMessage(GetSystemText(kNoDlcText), 0, 0, nullptr);
        }
      }
      return;
    case kEventCancel:
      PlayUiSe(kSoundCancel);
      Report(kScenarioSelectResultCancelled);
      return;
    case kEventRulers:
      if (item < 0 || item >= kBuiltinScenarios) return;
      PlayUiSe(kSoundDecide);
      rulerShown = rulerShown != 0 ? 0 : 1;
      // The ruler cells are read from the realm tables, which must hold this item's scenario
      // before the window comes into view.
      if (rulerShown != 0) LoadScenarioSnapshot(item);
      info.hidden = rulerShown;
      rulers.hidden = rulerShown != 0 ? 0 : 1;
      SetHelpOwner();
      return;
    case kEventUp:
    case kEventDown:
      PlayUiSe(kSoundMove);
      PreviewWheelItem(item);
      SetHelpOwner();
      if (rulerShown != 0) {
        // The ruler window draws nothing for item 5 or kWheelDlcItem, so `info` is brought back in
        // the same space. Coming into the built-in items at either end, 0 or 4, hides it again.
        // The ruler window's own hidden flag can stay as it is throughout.
        if (item == 0 || item == 4) info.hidden = 1;
        if (item == kHeroScenario || item == kWheelDlcItem) info.hidden = 0;
      }
      return;
    default: return;
  }
}

void CDominyScenarioSelectWindow::OnListEvent(int32_t event) {
  const int32_t id = list.GetCurrentItem();
  if (event == kEventDecide) {
    Report(id);
    return;
  }
  // Goes back to the wheel rather than out of the selection: nothing is reported, and the wheel
  // still stands on the item it had.
  if (event == kEventCancel) {
    mode = kScenarioSelectModeMain;
    HideDlcView();
    ShowMainView();
    SetHelpOwner();
    return;
  }
  // Moves refresh the preview at once. The list accepts codes 13..16, where the wheel stops at 14;
  // the ruler event 3 does nothing here.
  if (event >= kEventUp && event <= kEventLastMove) PreviewDlc(id);
}
