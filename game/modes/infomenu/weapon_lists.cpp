/*
 * Builds, draws and runs the weapon page's two lists, and turns their input into state the page
 * can read. An inner list sends an event code through a small static function to its control
 * window. The control window updates its decided and closeAll bytes first and then calls the
 * owner's callback, so the owner finds them current. The lines draw from the game tables at each
 * call and keep no copy of a weapon's data. The owned counts are shared state that the equip
 * filter reads, so a recount has to come before a rebuild. SetUp comes before the other calls,
 * because it resets the fields they use.
 */
#include "game/modes/infomenu/weapon_lists.h"

// Sections: shared queries, the type list, the owned-weapon list.

#include <algorithm>
#include <cstdio>

#include "game/app/achievements.h"
#include "game/app/frame.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/info_menu_hook.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/list_cursor_looks.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/pad_event.h"
#include "game/ui/sprite_text.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kSheet = WINDOW_SHEET_COMMON;
// Event codes the inner lists send to the two handlers below. Once a frame is running, a handler
// clears the decided byte for every code, including those it otherwise ignores.
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventSkillView = 3;
constexpr int32_t kEventLeaveMenu = 11;
constexpr int32_t kEventUp = 13;
constexpr int32_t kEventDown = 14;
constexpr int32_t kDefaultWeaponCount = 3;
constexpr int32_t kCursorColour = 0;
constexpr int32_t kLineColour = 4;
constexpr int32_t kDisabledColour = 5;
constexpr int32_t kEquippedMarkerEntry = 2;
constexpr int32_t kSpecialWeaponFlagBit = 3;
constexpr int32_t kMenuShadowColour = 14;

// Both ends are tested because ids are signed and -1 stands for none; 0 to 124 pass here, 0 to
// 4943 in the weapon test.
bool IsWeaponType(int32_t type) { return type >= 0 && type < kWeaponTypeListItems; }
bool IsWeapon(int32_t weapon) { return weapon >= 0 && weapon < kOwnWeaponListItems; }

// The person link of an officer: his record's own index, -1 above 2102.
int32_t PersonOf(int32_t officer) {
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  // A record whose stored index is not an officer's counts as no person, so callers get either a
  // valid index or -1.
  if (record == nullptr || !IsOfficer(record->index)) return -1;
  return record->index;
}

// The officer whose weapons the lists show: the info menu's weapon entry
// while the menu is open, else pad 0's.
int32_t WeaponListOfficer() {
  const CInfoMenuWin* menu = GetInfoMenuWin();
  // The menu pointer is tested before its open flag is loaded, so a menu that does not exist falls
  // back to entry 0 just as a closed one does.
  const bool menuOpen = menu != nullptr && menu->open.load() != 0;
  return GetPlayerSlotEntry(menuOpen ? GetInfoMenuWeaponEntry() : 0);
}

// The weapon type of the officer's character, or -1 for an invalid officer or a type outside 0 to
// 124. The -1 keeps a bad record from matching a listed type when GetListedWeaponTypeCount
// compares the two.
int32_t CharacterWeaponType(int32_t officer) {
  if (!IsOfficer(officer)) return -1;
  const int32_t type = GetWeaponTypeOf(GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer)));
  return IsWeaponType(type) ? type : -1;
}

// Events arrive only while a screen runs.
bool HasFrame() { return CurrentFrame() != nullptr; }

// The target comes back from a void pointer, so it must have been stored as exactly this class.
// Both SetUp methods store this and the matching function together; change them as a pair.
void TypeListEvent(void* target, int32_t code) {
  static_cast<CInfoWeaponTypeListWin*>(target)->OnWeaponTypeListEvent(code);
}
void OwnListEvent(void* target, int32_t code) {
  static_cast<CInfoOwnWeaponListWin*>(target)->OnOwnWeaponListEvent(code);
}

// The inner list as the control window's only child and input child.
void AdoptList(CCtrlWindow* owner, CDominyWindowBase* list) {
  // Clearing first keeps a repeated SetUp from adding the same list a second time.
  owner->ClearChildren();
  owner->AddChild(list);
  owner->SetInputChild(list);
}

// Puts the list at its fixed place and moves the pivots of both window animations with it, so they
// stay on the list's origin. The open methods call it again, which undoes any move made since
// SetUp.
void PlaceList(CDominyWindowBase* list) {
  list->x = kWeaponListX;
  list->y = kWeaponListY;
  for (CWindowAnim* part : {&list->freezePart, &list->showPart}) {
    part->pivotX = list->x;
    part->pivotY = list->y;
  }
}

// Both lists' heads: three 100-wide columns whose texts BeforeDraw reads,
// and a fourth entry left blank.
void SetIndexColumns(ListIndexEntry (&entries)[4], const float (&columnX)[3]) {
  for (int32_t i = 0; i < 3; ++i) {
    entries[i].x = columnX[i];
    entries[i].width = 100.0f;
    entries[i].text = "";
  }
  // Only the text of the fourth entry is written; its x and width keep what they held.
  entries[3].text = "";
}

// A text laid into a run of glyph sprites with the menus' shadow colour;
// the sprites the text leaves show blanks.
void LayOutGlyphs(CPrimSprt* glyphs, int32_t count, const char* text, TextPoint position, TextPoint glyph,
                  int32_t colour, TEXT_ALIGN_ID align, float fitWidth) {
  // The context starts zeroed, so fields the style call leaves alone hold no stray values. A null
  // text is laid out as a blank one.
  TextLayoutContext context{};
  SetTextStyle(&context, position, glyph, colour, 0, kMenuShadowColour);
  context.alignment = align;
  SetStringToPrims(&context, glyphs, text != nullptr ? text : "", count, true, fitWidth);
}

}  // namespace

// ============================================================ shared queries

bool OwnWeaponHasSkill(int32_t weapon) {
  // Stops at the first filled slot; a negative skill id marks an empty one. A weapon without a
  // record has no skills.
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  if (record == nullptr) return false;
  for (int32_t slot = 0; slot < kWeaponSkillSlots; ++slot) {
    if (GetWeaponSkill(record, slot) >= 0) return true;
  }
  return false;
}

int32_t GetWeaponListPerson() { return PersonOf(WeaponListOfficer()); }

int32_t GetPadZeroPerson() { return PersonOf(GetPlayerSlotEntry(0)); }

int32_t GetListedWeaponTypeCount(int32_t type) {
  const WeaponTypeRecord* record = GetWeaponTypeRecord(GetWeaponTypeTable(), type);
  if (record == nullptr) return 0;
  int32_t count = static_cast<int32_t>(GetWeaponTypeCount(record));
  // The extra weapons are not in the type record, so they are added only for display. All
  // conditions must hold: realm mode, the equip screen flag, a valid officer other than the
  // player's own, and his character using this type. A record count of 2 then shows as 5. The
  // officer comes from the menu's weapon entry here, whether or not the menu is open.
  if (GetRunningMode() == kRunningModeRealm && HasGameModeFlags(kGameModeEquipScreen, 0)) {
    const int32_t officer = GetPlayerSlotEntry(GetInfoMenuWeaponEntry());
    if (IsOfficer(officer) && officer != GetPlayerOfficerIndex() && CharacterWeaponType(officer) == type) {
      count += kDefaultWeaponCount;
    }
  }
  return count;
}

// ============================================================ the type list

void CWeaponListLine::Draw() {
  const int32_t type = static_cast<int32_t>(item);
  if (!IsWeaponType(type)) return;
  const int32_t person = GetWeaponListPerson();
  const int32_t colour = cursor ? kCursorColour : kLineColour;
  DrawWeaponTypeIcon(Point2D{x + 42.0f, y + 9.0f}, icon, kSheet, type, person, 1.0f, false);
  // The name starts at 77 and is fitted to 96, so it ends by 173, short of the first star at 193.
  // The stars stand 24 apart, the last at 265.
  LayOutGlyphs(name, kWeaponTypeNameGlyphs, GetWeaponTypeNameOfRecord(type), TextPoint{x + 77.0f, y + 14.0f},
               TextPoint{24.0f, 24.0f}, colour, TEXT_ALIGN_LEFT, kWeaponTypeNameWidth);
  DrawProficiencyStars(type, person, kSheet, stars, Point2D{x + 193.0f, y + 13.0f});
  char text[16];
  // Numbers below 100 are padded to three characters. The buffer holds any 32-bit value with its
  // sign and terminator.
  std::snprintf(text, sizeof(text), "%3d", static_cast<int>(GetListedWeaponTypeCount(type)));
  LayOutGlyphs(count, kWeaponTypeCountGlyphs, text, TextPoint{x + 375.0f, y + 14.0f}, TextPoint{16.0f, 24.0f},
               colour, TEXT_ALIGN_RIGHT, 0.0f);
  // One range runs from the first icon sprite to one past the last count glyph. It relies on icon,
  // name, stars and count being declared in that order with nothing between them; a new member
  // belongs before or after the four.
  PushDrawEntry(&icon[0], &count[kWeaponTypeCountGlyphs], kDrawLayerAll);
}

void CUiWeaponTypeIndex::SetUp() { SetIndexColumns(entryStore, {71.0f, 185.0f, 300.0f}); }

// Read at every draw: the text tables may load after the list is built.
void CUiWeaponTypeIndex::BeforeDraw() {
  for (int32_t i = 0; i < 3; ++i) entryStore[i].text = GetSystemText(179 + i);
}

void CWeaponTypeListWin::SetUp() {
  // The owned counts the equip filter reads change between openings (a
  // purchase, a battle's booty): counted first, or the list shows the
  // types of the last count.
  CountWeaponsByType();
  CListWindow::SetUp();
  RebuildList();
}

void CInfoWeaponTypeListWin::SetUp() {
  // The filters are configured before the list's SetUp because that call already rebuilds the
  // list, and the first build has to use these settings.
  CFilteringManagerBase& filtering = list.listObject.filteringManager;
  filtering.GetFilter(kWeaponTypeCategorySlot)->enabled = true;
  filtering.GetFilter(kWeaponTypeShopStockSlot)->enabled = false;
  filtering.GetFilter(kWeaponTypeEquipSlot)->enabled = true;
  // The category value 2 is never a tab of its own.
  CFilter* category = filtering.GetFilter(kWeaponTypeCategorySlot);
  // Bits count from the filter's minimum: with a range starting at 0, tab 2 is bit 2, mask 4. The
  // OR keeps other skipped values.
  category->skipValues[0] |= 1u << (kUnreachableWeaponTab - category->minimum);
  list.SetUp();
  PlaceList(&list);
  AdoptList(this, &list);
  list.eventTarget = this;
  list.eventHandler = &TypeListEvent;
  closeAll = 0;
  decided = 0;
  hold = 0;
}

void CInfoWeaponTypeListWin::OpenWeaponTypeList() {
  SetCurFrameMessageOwner(kWeaponTypeListHelp, false);
  PlaceList(&list);
  look = kListLookIdle;
  lookFlags = kListLookIdleFlags;
  hold = 0;
  list.Activate(kWeaponListOpenLook);
  // Clears a leave request from the previous opening. The decided byte is not touched here; the
  // next event or SetUp resets it.
  closeAll = 0;
}

void CInfoWeaponTypeListWin::CloseWeaponTypeList() { list.Deactivate(kWeaponListCloseLook); }

void CInfoWeaponTypeListWin::RefreshAndSelect(int32_t type) {
  // The order matters: the rebuild filters by the new counts, and the cursor search needs the
  // rebuilt sequence.
  CountWeaponsByType();
  list.RebuildList();
  UiListBase::SelectId(list.Data(), type);
}

int32_t CInfoWeaponTypeListWin::DecidedType() const {
  if (decided == 0) return -1;
  // Reads the item under the cursor at the time of the call, not one saved at the decision, so the
  // owner should ask before the list is rebuilt or the cursor moves.
  const int32_t type = static_cast<int32_t>(list.GetCurrentItem());
  return IsWeaponType(type) ? type : -1;
}

void CInfoWeaponTypeListWin::OnWeaponTypeListEvent(int32_t code) {
  if (!HasFrame()) return;
  // Cleared before the switch, so the owner called back after a cancel or a leave reads -1 from
  // DecidedType.
  decided = 0;
  switch (code) {
    case kEventDecide:
      decided = 1;
      CallWindowCallback(this);
      return;
    case kEventCancel:
      PlayUiSe(kUiSeCancel);
      CallWindowCallback(this);
      return;
    case kEventLeaveMenu:
      // During preparation the leave event is swallowed: no sound, no callback, and the focus
      // stays.
      if (preparation != 0) return;
      PlayUiSe(kUiSeCancel);
      SetFocusWindow(false);
      closeAll = 1;
      CallWindowCallback(this);
      return;
    default:
      return;
  }
}

// ====================================================== the owned-weapon list

int32_t CEquipWeaponListLine::LineColour(bool weaponDisabled) const {
  // Disabled wins over the cursor: a disabled weapon under the cursor keeps colour 5 and does not
  // turn to 0.
  if (weaponDisabled) return kDisabledColour;
  return cursor ? kCursorColour : kLineColour;
}

void CEquipWeaponListLine::Draw() {
  const int32_t weapon = static_cast<int32_t>(item);
  const WeaponRecord* record = GetWeaponRecord(GetWeaponTable(), weapon);
  if (!IsWeapon(weapon) || record == nullptr) return;
  const bool weaponDisabled = IsDisableEquipWeapon(weapon);
  const int32_t colour = LineColour(weaponDisabled);
  if (weaponDisabled) {
    SetSheetSprite(&marker, kSheet, kEquippedMarkerEntry, Point2D{x + 13.0f, y + 14.0f}, 1.0f);
  } else {
    // The marker is queued below in either case, so it has to be hidden here or it would still
    // show from the weapon this line held before.
    marker.SetHidden(true);
  }
  DrawWeaponGradeIcon(Point2D{x + 44.0f, y + 12.0f}, GetWeaponGrade(record), &grade, kSheet,
                      TestWeaponRecordFlag(record, kSpecialWeaponFlagBit));
  // Counts filled slots wherever they are: skills in slots 0, 2 and 5 give 3.
  int32_t skills = 0;
  for (int32_t slot = 0; slot < kWeaponSkillSlots; ++slot) {
    if (GetWeaponSkill(record, slot) >= 0) ++skills;
  }
  DrawSkillCountIcon(skills, Point2D{x + 281.0f, y + 17.0f}, kSheet, &skillCount);
  DrawAffinityIcon(GetStyleFromBits(record), Point2D{x + 355.0f, y + 14.0f}, kSheet, &affinity);
  // Queued piece by piece, unlike the type line, because the name is a font object declared
  // between the grade and skill count sprites, so no single sprite range covers the line.
  PushDrawEntry(&marker, &marker + 1, kDrawLayerAll);
  PushDrawEntry(&grade, &grade + 1, kDrawLayerAll);
  QueueFontText(&name, x + 77.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_LEFT, GetWeaponName(weapon), 0.0f);
  PushDrawEntry(&skillCount, &skillCount + 1, kDrawLayerAll);
  PushDrawEntry(&affinity, &affinity + 1, kDrawLayerAll);
}

void CUiEquipWeaponTab::Draw() {
  const WeaponTypeRecord* record = GetWeaponTypeRecord(GetWeaponTypeTable(), value);
  if (!IsWeaponType(value) || record == nullptr) return;
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{402.0f, 36.0f});
  // The marker follows pad 0's officer here, while the type lines follow the officer the lists
  // show. At scale 0.8 the marker lies 14.4 left of and 12.8 below the icon, at x + 9.6, y + 16.8.
  DrawWeaponTypeIcon(Point2D{x + 24.0f, y + 4.0f}, icon, kSheet, value, GetPadZeroPerson(), 0.8f, false);
  PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
  PushDrawEntry(&icon[0], &icon[3], kDrawLayerAll);
  QueueFontText(&label, x + 60.0f, y + 7.0f, 24.0f, kCursorColour, TEXT_ALIGN_LEFT, GetWeaponTypeNameOfRecord(value),
                0.0f);
}

void CUiEquipWeaponIndex::SetUp() { SetIndexColumns(entryStore, {71.0f, 277.0f, 335.0f}); }

void CUiEquipWeaponIndex::BeforeDraw() {
  // Rows pair by position with the x values given in SetUp, so both arrays must change together.
  constexpr int32_t kRows[3] = {182, 257, 184};
  for (int32_t i = 0; i < 3; ++i) entryStore[i].text = GetSystemText(kRows[i]);
}

void CInfoOwnWeaponListWin::SetUp() {
  list.SetUp();
  PlaceList(&list);
  AdoptList(this, &list);
  list.eventTarget = this;
  list.eventHandler = &OwnListEvent;
  CFilteringManagerBase& filtering = list.listObject.filteringManager;
  // The filters are switched on after the list's own SetUp, so a rebuild is needed for them to
  // take effect.
  for (int32_t slot = 0; slot < filtering.filterCount; ++slot) {
    filtering.GetFilter(slot)->enabled = true;
    list.RebuildList();
  }
  closeAll = 0;
  preparation = 0;
  hold = 0;
  refresh = 0;
  baseWord = 0;
  equipMode = 0;
  mode = 0;
  decided = 0;
  officer = -1;
  // The type is reset here, so the owner sets it after SetUp and before SetUpOwnWeaponList, which
  // hands it to the filter. The same holds for equipMode, without which decisions are ignored.
  type = -1;
}

void CInfoOwnWeaponListWin::SetUpOwnWeaponList(int32_t slotWeapon) {
  CountWeaponsByType();
  // The filter clamps the type into -1..125; the list is built twice so
  // that the disable pass sees the final sequence.
  list.SetFilterParamAt(kEquipWeaponTypeSlot, type);
  for (int32_t pass = 0; pass < 2; ++pass) list.RebuildList();
  // Selecting comes after the last rebuild, since the weapon's position depends on the final
  // sequence.
  UiListBase::SelectId(list.Data(), slotWeapon);
  UnlockAchievementFlag(kOwnWeaponListAchievement);
}

void CInfoOwnWeaponListWin::OpenOwnWeaponList() {
  PlaceList(&list);
  list.Activate(kWeaponListOpenLook);
  if (CListViewBase* view = list.View()) view->cursorShown = true;
  closeAll = 0;
  refresh = 0;
  // Must be cleared before the help refresh below, which returns at once while hold is set.
  hold = 0;
  RefreshOwnWeaponHelp();
}

void CInfoOwnWeaponListWin::CloseOwnWeaponList() { list.Deactivate(kWeaponListCloseLook); }

void CInfoOwnWeaponListWin::RefreshOwnWeaponHelp() {
  // While held, the help line stays as it is, even when up or down events arrive.
  if (hold != 0) return;
  const int32_t owner = OwnWeaponHasSkill(static_cast<int32_t>(list.GetCurrentItem())) ? kOwnWeaponHelpSkills
                                                                                      : kOwnWeaponHelpPlain;
  if (GetCurFrameMessageOwner() != owner) SetCurFrameMessageOwner(owner, false);
}

int32_t CInfoOwnWeaponListWin::DecidedWeapon() const {
  if (decided == 0) return -1;
  // As with DecidedType, the weapon is looked up at the time of the call, not remembered from the
  // decision.
  const int32_t weapon = static_cast<int32_t>(list.GetCurrentItem());
  return IsWeapon(weapon) ? weapon : -1;
}

void CInfoOwnWeaponListWin::OnOwnWeaponListEvent(int32_t code) {
  if (!HasFrame()) return;
  decided = 0;
  switch (code) {
    case kEventDecide:
      // With equipMode 0 the list is for viewing only: the decide event gets no callback, and
      // DecidedWeapon keeps returning -1.
      if (equipMode == 0) return;
      decided = 1;
      CallWindowCallback(this);
      return;
    case kEventCancel:
      PlayUiSe(kUiSeCancel);
      CallWindowCallback(this);
      return;
    case kEventSkillView:
      // The skill view opens only for a weapon with at least one skill; otherwise the refusal
      // sound plays and hold stays unchanged.
      if (!OwnWeaponHasSkill(static_cast<int32_t>(list.GetCurrentItem()))) {
        PlayUiSe(kUiSeRefused);
        return;
      }
      PlayUiSe(kUiSeDecide);
      skillView.Call();
      hold = 1;
      RefreshOwnWeaponHelp();
      return;
    case kEventLeaveMenu:
      if (preparation != 0) return;
      PlayUiSe(kUiSeCancel);
      SetFocusWindow(false);
      // Set before the callback so that the owner, when called, can tell leaving the whole menu
      // from a plain cancel, which leaves this byte alone.
      closeAll = 1;
      CallWindowCallback(this);
      return;
    case kEventUp:
    case kEventDown:
      // The cursor may now be on a weapon with a different help line, with or without skills.
      RefreshOwnWeaponHelp();
      return;
    default:
      return;
  }
}
