/*
 * Runs the gallery's weapon viewer as two nested windows: a list of weapon types, and a weapon
 * list with a detail panel, a skill panel and a 3D model. Deciding a type fills a file-wide entry
 * table with that type's weapons, then opens the weapon window, whose filter and cursor look
 * weapons up in that table. Each input step compares the cursor's entry with the last one to drive
 * the detail panel, the delayed model change and the guide message. The table must therefore be
 * filled before the weapon list is set up. Ending a child window goes through its callback, which
 * closes it and gives the focus back to its parent.
 */
#include "game/modes/gallery/screens/gallery_weapon.h"

#include <climits>
#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/app/frame.h"
#include "game/app/mode_services.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/render/view/view_module_gallery.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kLayer = 0;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kLastWeaponId = kGalleryWeaponRecords - 1;
constexpr int32_t kLastType = kGalleryWeaponTypeItems - 1;
constexpr uint8_t kNoMarker = 0xFF;
// The categories of tabs 1..5 are 3..7.
constexpr int32_t kTabCategoryOffset = 2;
constexpr float kListX = 97.0f;
constexpr float kListY = 136.0f;
constexpr float kListWidth = 306.0f;
constexpr float kListHeight = 304.0f;
constexpr int32_t kTabFirstRow = 171;
constexpr int32_t kTabRowsFrom = 174;
constexpr int32_t kTypeIndexTitleRow = 179;
constexpr float kIndexWidth = 296.0f;
constexpr float kIndexHeight = 36.0f;
// The icons' sheet.
constexpr int32_t kIconSheet = WINDOW_SHEET_MARK;
// No weapon was shown since the last forget (-1 is the shown "none").
constexpr int32_t kNothingShown = INT_MIN;

GalleryWeaponEntryTable g_entries;
// How many entries, from the first, have strictly rising weapon ids: the
// fill's run over every weapon of the type. The unlocked weapons follow as
// a second run that starts over from the low ids, so only this prefix may
// be searched by halves.
int32_t g_risingEntries = 0;
// Read by the weapon list's header only; the fill gets its type as an argument instead.
int32_t g_weaponType = 0;
int32_t g_shownWeapon = kNothingShown;

// GetGalleryWeaponEntryTable hands the table out, so the count is clamped to the array here before
// it bounds a loop or an index.
int32_t EntryCount() {
  return g_entries.count < 0 ? 0 : (g_entries.count > kGalleryWeaponItems ? kGalleryWeaponItems : g_entries.count);
}

bool IsEntryOf(const GalleryWeaponEntry& entry, int32_t id, bool flagged) {
  return GetGalleryWeaponId(&entry) == id && (!flagged || entry.flag != 0);
}

// The first entry of weapon `id` (with `flagged`, the first whose flag is
// set): by halves in the rising prefix, which holds each id at most once,
// then entry by entry in the rest (the short run of unlocked weapons).
const GalleryWeaponEntry* FindEntry(int32_t id, bool flagged) {
  const int32_t count = EntryCount();
  // A refill sets only the table's count to 0 and leaves the prefix length until the first add, so
  // the prefix is cut to the present count.
  const int32_t rising = g_risingEntries < count ? g_risingEntries : count;
  int32_t low = 0;
  int32_t high = rising;
  // Ends with low on the first prefix entry whose id is not below the wanted one, or on rising
  // when there is none. For ids 2, 5, 9 and wanted 5: middle 1 sets high to 1, middle 0 sets low
  // to 1, and entry 1 matches.
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    if (GetGalleryWeaponId(&g_entries.entries[middle]) < id) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  // With flagged set, a prefix entry whose flag is 0 does not end the search: the second entry of
  // the same weapon, in the unlocked run, may still carry the flag.
  if (low < rising && IsEntryOf(g_entries.entries[low], id, flagged)) return &g_entries.entries[low];
  for (int32_t i = rising; i < count; ++i) {
    if (IsEntryOf(g_entries.entries[i], id, flagged)) return &g_entries.entries[i];
  }
  return nullptr;
}

// Stands in for the view toggle callback, which StepInput calls after it has switched listMode
// itself.
void NoViewToggle(void*) {}

void OnWeaponListEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryWeaponModelWin*>(target);
  // Deciding a weapon does nothing here; skills and the plain model view have pad actions of their
  // own in StepInput.
  if (window == nullptr || event != kEventCancel) return;
  PlayUiSe5();
  window->Finish();
}

// Undoes the opening in StepInput: the skill panel took the focus there, so it must come back here
// or the weapon list would stay without it.
void OnSkillWinEnd(void* target) {
  auto* window = static_cast<CGalleryWeaponModelWin*>(target);
  if (window == nullptr) return;
  window->skillWin.Close(false);
  window->ApplyGuides(true, false);
  window->SetFocusWindow(true);
}

void SetModelShown(CModelDispMgr* display, bool shown) {
  if (display != nullptr) display->active = shown ? 1 : 0;
}

// A closed (or never opened) panel is left alone, so a list that stays
// empty does not restart its closing every frame.
void ClosePanel(CGallerySubMenuWin* panel, bool immediate) {
  if (panel->state == kWindowClosed || panel->state == kWindowIdle) return;
  panel->Close(immediate);
}

}  // namespace

// -------------------------------------------------- ids and the entry table ---

GalleryWeaponEntryTable* GetGalleryWeaponEntryTable() { return &g_entries; }

// The prefix length describes the entries, so it has to be reset together with the count.
void ClearGalleryWeaponEntries() {
  for (GalleryWeaponEntry& entry : g_entries.entries) entry = GalleryWeaponEntry{};
  g_entries.count = 0;
  g_risingEntries = 0;
}

int32_t GetGalleryWeaponType() { return g_weaponType; }
void SetGalleryWeaponType(int32_t type) { g_weaponType = type; }

const char* GetGalleryWeaponTypeName(int32_t type) {
  // An empty name answers for a type out of range as well as for one without a name index, so
  // callers can draw the result unchecked.
  if (type < 0 || type > kLastType) return "";
  const int32_t nameIndex = GetWeaponTypeIndex(GetWeaponTypeRecord(GetWeaponTypeTable(), type));
  return nameIndex >= 0 ? GetWeaponTypeNameOfRecord(nameIndex) : "";
}

// ----------------------------------------------------------------- filters ---

namespace UiFilteringFunc {

bool WeaponTypeAppreciate::IsMatchCategory(int32_t type, int32_t tab) {
  // Types past the listed ones are refused before the tab is looked at, so they stay out of tab 0
  // too, which otherwise takes every type.
  if (type < 0 || type >= kGalleryWeaponTypesListed) return false;
  if (tab == 0) return true;
  const int32_t category = GetWeaponTypeByteB(GetWeaponTypeRecord(GetWeaponTypeTable(), type));
  // Tab 1 takes category 3 and tab 5 takes category 7; a negative category matches no tab.
  return category >= 0 && category == tab + kTabCategoryOffset;
}

bool WeaponAppreciate::IsMatchCategory(int32_t weaponId, int32_t parameter) {
  if (weaponId < 0 || weaponId > kLastWeaponId) return false;
  if (parameter != 0 && parameter != 1) return false;
  // Parameter 0 accepts any entry of the weapon, parameter 1 only one whose flag is set. A weapon
  // outside the type last filled in has no entry and is filtered out.
  const GalleryWeaponEntry* entry = FindEntry(weaponId, parameter == 1);
  if (entry == nullptr) return false;
  const WeaponRecord* record = entry->record;
  // The record is not null, since AddGalleryWeaponEntry refuses null ones. The cast lets the
  // comparison with 0xFF hold even if the field is a signed byte.
  return TestWeaponRecordFlag(record, kGalleryWeaponDisplayBit) || static_cast<uint8_t>(record->unlock) != kNoMarker;
}

}  // namespace UiFilteringFunc

// ----------------------------------------------------- lines, tab, headers ---

void CUiGalleryLineWeaponType::Draw() {
  const int32_t type = static_cast<int32_t>(item);
  DrawSheetGauge({x + 51.0f, y + 10.0f}, icon, kIconSheet, type, -1, 1.0f, 0);
  PushDrawEntry(&icon[0], &icon[kSheetGaugeSprites], kLayer);
  QueueFontText(&name, x + 91.0f, y + 14.0f, 24.0f, disabled ? 4 : 0, TEXT_ALIGN_LEFT, GetGalleryWeaponTypeName(type),
                0.0f);
}

void CUiGalleryLineWeapon::Draw() {
  const int32_t weapon = static_cast<int32_t>(item);
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  // The icon is that of the weapon's type, not of the weapon, so the lines of one type look alike
  // apart from the name.
  DrawSheetGauge({x + 51.0f, y + 10.0f}, icon, kIconSheet, GetWeaponType(record), -1, 1.0f, 0);
  PushDrawEntry(&icon[0], &icon[kSheetGaugeSprites], kLayer);
  QueueFontText(&name, x + 91.0f, y + 14.0f, 24.0f, disabled ? 4 : 0, TEXT_ALIGN_LEFT, GetWeaponName(weapon), 0.0f);
}

// Tab 0 gives row 171, tab 1 row 174 and tab 3 row 176; rows 172 and 173 belong to no tab. The -1
// for other tabs becomes an empty title in Update.
int32_t GetGalleryWeaponTabTextRow(int32_t tab) {
  if (tab == 0) return kTabFirstRow;
  if (tab >= 1 && tab < kGalleryWeaponTabs) return kTabRowsFrom + tab - 1;
  return -1;
}

void CUiSimpleWeaponTypeTab::Update() {
  const int32_t row = GetGalleryWeaponTabTextRow(static_cast<int32_t>(value));
  title = row >= 0 ? GetSystemText(row) : "";
}

void CUiGalleryWeaponTypeIndex::SetUp() {
  entryStore[0].framed = true;
  entryStore[0].width = kIndexWidth;
  entryStore[0].glyphSize = {kIndexWidth, kIndexHeight};
  entryStore[1].x = 126.0f;
  entryStore[1].y = 7.0f;
  entryStore[1].width = kIndexWidth;
  entryStore[1].text = "";
}

// Read at every draw: the text tables may load after the list is built.
void CUiGalleryWeaponTypeIndex::BeforeDraw() { entryStore[1].text = GetSystemText(kTypeIndexTitleRow); }

void CUiGalleryWeaponIndex::SetUp() {
  entryStore[0].framed = true;
  entryStore[0].width = kIndexWidth;
  entryStore[0].glyphSize = {kIndexWidth, kIndexHeight};
  // The title is centred, so x is the middle of the 296 wide box, 148, and not a left edge.
  entryStore[1].x = kIndexWidth / 2.0f;
  entryStore[1].y = 7.0f;
  entryStore[1].width = kIndexWidth;
  entryStore[1].alignment = TEXT_ALIGN_CENTRE;
  entryStore[1].text = "";
}

void CUiGalleryWeaponIndex::BeforeDraw() { entryStore[1].text = GetGalleryWeaponTypeName(GetGalleryWeaponType()); }

// ------------------------------------------------------- the model on stage ---

int32_t GetShownGalleryWeapon() { return g_shownWeapon == kNothingShown ? -1 : g_shownWeapon; }
void ForgetShownGalleryWeapon() { g_shownWeapon = kNothingShown; }

// Does the costly rebuild only when the weapon changes. Without a display the shown id stays as it
// was, so a later call still does the work. The "nothing shown" mark differs from -1, so a first
// call with -1 is not skipped.
void ShowGalleryWeaponModel(CModelDispMgr* display, int32_t weaponId) {
  if (display == nullptr || weaponId == g_shownWeapon) return;
  GetModeServices().refreshViewerModel(display);
  ResetModelDisplay(display);
  g_shownWeapon = weaponId;
  SetViewerWeapon(display, weaponId);
  (void)SpawnWeaponStandObject();
  UpdateModelDisplay(display);
  UpdateGalleryAngles(true, false);
}

// -------------------------------------------------------- the weapon list ---

CGalleryWeaponModelWin::CGalleryWeaponModelWin() {
  // Both are file-wide and not members, so a new window wipes what an earlier one left behind.
  ClearGalleryWeaponEntries();
  ForgetShownGalleryWeapon();
}

// Appends at the count and returns a pointer into the table, which stays meaningful only until the
// next fill reuses the slots. Returns null for a null record or a full table.
GalleryWeaponEntry* CGalleryWeaponModelWin::AddGalleryWeaponEntry(WeaponRecord* record) {
  if (record == nullptr) return nullptr;
  const int32_t count = EntryCount();
  if (count >= kGalleryWeaponItems) return nullptr;
  GalleryWeaponEntry& entry = g_entries.entries[count];
  entry = GalleryWeaponEntry{};
  entry.record = record;
  // A refill starts its count at 0 again, and with it the rising prefix.
  if (count == 0 || g_risingEntries > count) g_risingEntries = 0;
  // The prefix grows only while it spans the whole table and the new id is higher than the last.
  // Ids 2, 5, 9, 5 give lengths 1, 2, 3, 3; after that it no longer equals the count and stays at
  // 3, even if a higher id follows.
  if (g_risingEntries == count &&
      (count == 0 || GetGalleryWeaponId(&entry) > GetGalleryWeaponId(&g_entries.entries[count - 1]))) {
    g_risingEntries = count + 1;
  }
  g_entries.count = count + 1;
  return &entry;
}

GalleryWeaponEntry* CGalleryWeaponModelWin::EntryOfItem(int32_t item) const {
  if (item < 0 || item >= kGalleryWeaponItems) return nullptr;
  const int32_t position = entryIndex[item];
  if (position < 0 || position >= EntryCount()) return nullptr;
  GalleryWeaponEntry* entry = &g_entries.entries[position];
  // Position 0 also stands for "no entry": only the entry made for this
  // weapon answers.
  return GetGalleryWeaponId(entry) == item ? entry : nullptr;
}

GalleryWeaponEntry* CGalleryWeaponModelWin::CursorEntry() const {
  return EntryOfItem(static_cast<int32_t>(weaponList.GetCurrentItem()));
}

namespace {

// Weapon record `i` when it is listed for weapon type `type`; null otherwise.
WeaponRecord* ListedWeaponOfType(WeaponTable* table, int32_t i, int32_t type) {
  if (type < 0 || type > kLastType) return nullptr;
  WeaponRecord* record = GetWeaponRecord(table, i);
  if (record == nullptr || record->index < 0 || record->index > kLastWeaponId) return nullptr;
  if (record->type > kLastType || record->type != type) return nullptr;
  return record;
}

}  // namespace

// Makes two runs, every weapon of the type and then the owned ones again. With weapons 2, 5, 9 and
// only 5 owned, the table holds 2, 5, 9, 5; entryIndex[5] is 1 and unlockedEntryIndex[5] is 3.
void FillGalleryWeaponEntries(CGalleryWeaponModelWin* window, int32_t type) {
  if (window == nullptr) return;
  g_entries.count = 0;
  WeaponTable* table = GetWeaponTable();
  for (int32_t i = 0; i < kGalleryWeaponRecords; ++i) {
    window->entryIndex[i] = 0;
    WeaponRecord* record = ListedWeaponOfType(table, i, type);
    if (record == nullptr) continue;
    // Taken before the add, because the new entry lands at the present count. If the table is
    // full, this position equals the count and EntryOfItem refuses it.
    window->entryIndex[i] = EntryCount();
    (void)window->AddGalleryWeaponEntry(record);
  }
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (int32_t i = 0; i < kGalleryUnlockedWeapons; ++i) {
    window->unlockedEntryIndex[i] = 0;
    WeaponRecord* record = ListedWeaponOfType(table, i, type);
    if (record == nullptr || !TestOwnedWeapon(player, i)) continue;
    window->unlockedEntryIndex[i] = EntryCount();
    (void)window->AddGalleryWeaponEntry(record);
  }
}

// Links the children and their callbacks once; the list is set up again at each Open, when the
// entry table holds the chosen type.
void CGalleryWeaponModelWin::LinkChildren() {
  AppendToChain(this, &detailWin);
  detailWin.LinkChildren();
  listMode = 1;
  opened = 0;
  weaponList.SetUp();
  weaponList.x = kListX;
  weaponList.y = kListY;
  weaponList.width = kListWidth;
  weaponList.height = kListHeight;
  weaponList.eventTarget = this;
  weaponList.eventHandler = &OnWeaponListEvent;
  AppendToChain(this, &weaponList);
  // The skill panel dims the whole screen: it is drawn after the list.
  AppendToChain(this, &skillWin);
  skillWin.LinkChildren();
  SetWindowCallback(&skillWin, this, &OnSkillWinEnd);
  AppendToChain(this, &loading);
}

void CGalleryWeaponModelWin::TearDown() {
  RemoveFromChain(this, &detailWin);
  RemoveFromChain(this, &weaponList);
  RemoveFromChain(this, &skillWin);
  RemoveFromChain(this, &loading);
  // The callbacks and the list's listener hold this window's address, so they are cleared along
  // with the links.
  ClearWindowCallback(&skillWin);
  weaponList.eventTarget = nullptr;
  weaponList.eventHandler = nullptr;
  current = nullptr;
  detailWin.entry = nullptr;
  skillWin.entry = nullptr;
}

void CGalleryWeaponModelWin::Open(bool immediate) {
  opened = 1;
  // Rebuilds the list over the newly filled table; the cursor's entry can only be read after that.
  weaponList.SetUp();
  GalleryWeaponEntry* entry = CursorEntry();
  CGallerySubMenuWin::Open(immediate);
  weaponList.Activate(kGalleryListShownKind);
  // Set anew at each opening, since the old pointer addresses a table slot that the fill may have
  // given to another weapon.
  current = entry;
  detailWin.entry = entry;
  if (CModelDispMgr* display = GetModelDispMgr()) {
    SetModelShown(display, true);
    // Returns at once if this weapon was the last one shown, because Close only hides the model
    // and does not forget it.
    ShowGalleryWeaponModel(display, GetGalleryWeaponId(entry));
    detailWin.Open(false);
  }
  loading.Open(false);
  restCounter = 0;
  ApplyGuides(true, true);
}

void CGalleryWeaponModelWin::Close(bool immediate) {
  opened = 0;
  ApplyGuides(false, true);
  SetModelShown(GetModelDispMgr(), false);
  ClosePanel(&detailWin, false);
  ClosePanel(&loading, false);
  weaponList.Deactivate(kGalleryListHiddenKind);
  CGallerySubMenuWin::Close(immediate);
}

bool CGalleryWeaponModelWin::Input() {
  const bool took = listMode != 0 && weaponList.Input();
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = pads != nullptr ? GetPressed(pads, 0) : 0;
  // StepInput stands first so that it runs even when the list took the pad: the rest counter,
  // panels and messages need every step. Only the pressed buttons are withheld, so one press does
  // not act twice.
  return StepInput(took ? 0 : pressed, GetStepTicks()) || took;
}

// Order matters here: the actions work on the entry of the previous step, then the cursor's entry
// is compared with it, and only at the end does it become current.
bool CGalleryWeaponModelWin::StepInput(uint32_t pressed, int32_t ticks) {
  CModelDispMgr* display = GetModelDispMgr();
  bool took = false;
  // Without an entry (an empty list) the actions have no weapon to act on;
  // the list itself still takes the pad, so the player can leave.
  if (current != nullptr && listMode != 0 && (pressed & kGalleryWeaponSkillAction) != 0) {
    if (GetGalleryWeaponFirstSkill(current) >= 0) {
      PlayUiSe3();
      skillWin.entry = current;
      skillWin.Open(false);
      skillWin.SetFocusWindow(true);
      // The cursor may not have rested long enough for the delayed change below, so the model is
      // brought up to date at once.
      ShowGalleryWeaponModel(display, GetGalleryWeaponId(current));
      SetModelShown(display, true);
      took = true;
    }
  } else if (current != nullptr && (pressed & kGalleryWeaponViewAction) != 0) {
    // Switches between the lists and the bare model. While listMode is 0, Input does not pass the
    // pad to the list, so the cursor stays on the viewed weapon.
    listMode = listMode != 0 ? 0 : 1;
    if (listMode == 0) {
      weaponList.Deactivate(kGalleryListHiddenKind);
      ClosePanel(&detailWin, false);
    } else {
      weaponList.Activate(kGalleryListShownKind);
      detailWin.Open(false);
    }
    if (viewToggle != nullptr) viewToggle(viewToggleOwner);
    took = true;
  }

  const int32_t item = static_cast<int32_t>(weaponList.GetCurrentItem());
  GalleryWeaponEntry* entry = EntryOfItem(item);
  // Tested before the comparison with current, as two null entries would otherwise count as a
  // cursor at rest.
  if (entry == nullptr) {
    SetModelShown(display, false);
    ClosePanel(&detailWin, true);
  } else if (entry == current) {
    restCounter += ticks;
  } else {
    SetModelShown(display, true);
    detailWin.entry = entry;
    detailWin.Open(true);
    restCounter = 0;
  }

  // The model follows only after the cursor has rested, so scrolling does not load every weapon
  // passed. With a limit of 10 and steps of 4 ticks, the counter reads 4, 8, 12 and the third step
  // on the same weapon changes the model. An empty list has just hidden the model, so the active
  // test stops it here.
  if (!IsInTransition() && restCounter > kGalleryWeaponRestTicks && display != nullptr && display->active != 0) {
    ShowGalleryWeaponModel(display, GetGalleryWeaponId(entry));
    restCounter = 0;
  }

  // The message is left alone while the skill panel is up. It is set only when it differs, not at
  // every step.
  if (skillWin.state == kWindowIdle || skillWin.state == kWindowClosed) {
    int32_t wanted = kGalleryWeaponModelMessage;
    if (listMode != 0) {
      wanted = GetGalleryWeaponFirstSkill(entry) >= 0 ? kGalleryWeaponSkillsMessage : kGalleryWeaponPlainMessage;
    }
    if (wanted != GetCurFrameMessageOwner()) SetCurFrameMessageOwner(wanted, true);
  }

  current = entry;
  // Has to come last: a step that still runs once the window is closed may have set an owner just
  // above, and this replaces it.
  if (opened == 0) SetCurFrameMessageOwner(kGalleryWeaponClosedMessage, false);
  return took;
}

// ----------------------------------------------------------- the type list ---

void CGalleryWeaponWin::LinkChildren() {
  // The slide, message and guide values are set before any opening, as Open applies the guides
  // right away.
  slideKind = kGallerySlideSide;
  messageOwner = kGalleryWeaponTypeMessage;
  guideRow = kGalleryWeaponGuideRow;
  typeList.SetUp();
  typeList.x = kListX;
  typeList.y = kListY;
  typeList.width = kListWidth;
  typeList.height = kListHeight;
  typeList.eventTarget = this;
  typeList.eventHandler = &OnGalleryWeaponTypeEvent;
  AppendToChain(this, &typeList);
  AppendToChain(this, &modelWin);
  modelWin.LinkChildren();
  SetWindowCallback(&modelWin, this, &OnGalleryWeaponModelEnd);
  modelWin.viewToggleOwner = this;
  modelWin.viewToggle = &NoViewToggle;
}

void CGalleryWeaponWin::TearDown() {
  // The child takes down its own links and callbacks first, while it is still part of this window.
  modelWin.TearDown();
  RemoveFromChain(this, &modelWin);
  RemoveFromChain(this, &typeList);
  ClearWindowCallback(&modelWin);
  typeList.eventTarget = nullptr;
  typeList.eventHandler = nullptr;
}

void CGalleryWeaponWin::Open(bool immediate) {
  CGallerySubMenuWin::Open(immediate);
  ApplyGuides(true, true);
  typeList.Activate(kGalleryListShownKind);
}

void CGalleryWeaponWin::Close(bool immediate) {
  ApplyGuides(false, true);
  typeList.Deactivate(kGalleryListHiddenKind);
  CGallerySubMenuWin::Close(immediate);
}

bool CGalleryWeaponWin::Input() {
  const bool took = typeList.Input();
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return took;
  return StepInput(took, GetPressed(pads, 0), GetButtonMaskB(pads));
}

// A press the list has taken ends the step, so a cancel already handled by
// OnGalleryWeaponTypeEvent does not play its sound and finish the window a second time.
bool CGalleryWeaponWin::StepInput(bool listTook, uint32_t pressed, uint32_t cancelMask) {
  if (listTook) return true;
  if (cancelMask == 0 || (pressed & cancelMask) == 0) return false;
  PlayUiSe5();
  Finish();
  return true;
}

void OnGalleryWeaponTypeDecided(CGalleryWeaponWin* window) {
  if (window == nullptr) return;
  window->typeList.Deactivate(kGalleryListHiddenKind);
  // Must come before Open, which sets up the weapon list and reads the cursor's entry from this
  // table.
  FillGalleryWeaponEntries(&window->modelWin, static_cast<int32_t>(window->typeList.GetCurrentItem()));
  window->modelWin.Open(false);
  window->modelWin.SetFocusWindow(true);
}

void OnGalleryWeaponTypeEvent(void* target, int32_t event) {
  auto* window = static_cast<CGalleryWeaponWin*>(target);
  if (window == nullptr) return;
  if (event == kEventDecide) {
    OnGalleryWeaponTypeDecided(window);
    // Stored after the weapon window has opened; its header reads the type at each draw, so it
    // shows the new name. Code run by that opening still sees the previous type.
    SetGalleryWeaponType(static_cast<int32_t>(window->typeList.GetCurrentItem()));
    return;
  }
  if (event == kEventCancel) {
    PlayUiSe5();
    window->Finish();
  }
}

// The counterpart of OnGalleryWeaponTypeDecided: the type list was only deactivated there, so
// activating it and taking the focus back is enough to resume.
void OnGalleryWeaponModelEnd(void* target) {
  auto* window = static_cast<CGalleryWeaponWin*>(target);
  if (window == nullptr) return;
  window->modelWin.Close(false);
  window->typeList.Activate(kGalleryListShownKind);
  window->SetFocusWindow(true);
  window->ApplyGuides(true, false);
}
