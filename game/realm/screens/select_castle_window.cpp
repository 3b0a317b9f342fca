/*
 * Lets the player pick one castle per category, stores the pick in the player officer's state
 * block and shows a still of the castle under the cursor. Decide only stores; the residence scene
 * is told on cancel, when each category is compared with the castle read at opening. Stored ids
 * are read back through GetPlayerCastle, which swaps a castle whose additional content is absent
 * for the category's default, so the line markers and the comparison on closing see the same
 * value.
 */
#include "game/realm/screens/select_castle_window.h"

#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_kind_table.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/picture_slot_setup.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodePreviousCategory = 5;
constexpr int32_t kCodeNextCategory = 6;
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;

// What an additional-content castle whose content went away reads as.
constexpr int32_t kCategoryDefaultCastle[kCastleCategories] = {32, 7, 41};

constexpr int32_t kTabTextRows[kCastleCategories] = {836, 835, 834};

constexpr int32_t kLayer = 0;
constexpr float kGlyph = 22.0f;
constexpr int32_t kTextShadowColour = 14;
constexpr int32_t kNameColour = 11;
constexpr float kStillWidth = 512.0f;
constexpr float kStillHeight = 320.0f;

bool IsCastle(int32_t castle) { return castle >= 0 && castle < kCastleCount; }

OfficerStateBlock* PlayerOfficerBlock() {
  return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), GetPlayerOfficerIndex()));
}

}  // namespace

// Castles below kFirstDlcCastle need no registration; a later one is present only while the
// registry holds its item, numbered castle plus kCastleDlcItemBase.
bool IsCastleContentPresent(int32_t castle) {
  if (!IsCastle(castle)) return false;
  if (castle < kFirstDlcCastle) return true;
  return GetDlcRegistry().IsItemRegistered(static_cast<uint32_t>(castle + kCastleDlcItemBase));
}

// A castle without a table entry gives -1, which GetPlayerCastle and SetPlayerCastle both refuse
// as a category.
int32_t GetCastleCategory(int32_t castle) {
  const WeaponKindEntry* entry = GetWeaponKindEntry(GetWeaponKindTable(), castle);
  return entry != nullptr ? GetWeaponKindValue(entry) : -1;
}

int32_t GetPlayerCastle(int32_t category) {
  if (category < 0 || category >= kCastleCategories) return -1;
  const OfficerStateBlock* block = PlayerOfficerBlock();
  if (block == nullptr) return -1;
  const int32_t castle = GetAvailableWeaponSlot(block, category);
  // Only the answer is replaced, not the stored slot: with absent content in category 1 this reads
  // as 7, and the stored castle reads as itself again once its content is registered.
  if (castle >= kFirstDlcCastle && !IsCastleContentPresent(castle)) return kCategoryDefaultCastle[category];
  return castle;
}

bool SetPlayerCastle(int32_t category, int32_t castle) {
  if (category < 0 || category >= kCastleCategories) return false;
  // -1 passes as an empty slot. Content presence is not tested here; GetPlayerCastle deals with it
  // when reading.
  if (castle != -1 && !IsCastle(castle)) return false;
  OfficerStateBlock* block = PlayerOfficerBlock();
  if (block == nullptr) return false;
  SetOfficerStateField(block, OFFICER_STATE_WEAPON_SLOT, castle, category);
  return true;
}

namespace UiFilteringFunc {
namespace DominyCastleSelect {

bool IsOwn(int32_t castle, int32_t category) {
  if (!IsCastleContentPresent(castle)) return false;
  return GetCastleCategory(castle) == category;
}

}  // namespace DominyCastleSelect
}  // namespace UiFilteringFunc

// ------------------------------------------------------------ tab and line

void CUiSimpleTabSelectCastle::Update() {
  width = 294.0f;
  // A tab value of -1 is titled as category 0; other values outside the categories leave the title
  // as it was.
  const int32_t category = value == -1 ? 0 : value;
  if (category >= 0 && category < kCastleCategories) title = GetSystemText(kTabTextRows[category]);
}

void CUiLineSelectCastle::Update() {
  const int32_t castle = static_cast<int32_t>(item);
  if (!IsCastle(castle)) return;
  // The main-text getters give the additional-content castles their own
  // names and descriptions.
  name = GetMainTextRow22486(castle);
  description = GetMainTextRow22586(castle);
  // A castle without a category makes GetPlayerCastle return -1, which no castle id equals, so its
  // line stays unmarked.
  inUse = GetPlayerCastle(GetCastleCategory(castle)) == castle ? 1 : 0;
}

void CUiLineSelectCastle::Draw() {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x + 42.0f, y + 15.0f}, TextPoint{kGlyph, kGlyph}, kNameColour, 0,
               kTextShadowColour);
  nameFont.SetString(&context, name != nullptr ? name : "", false, 0.0f);
  nameFont.SetHidden(false);
  TextLayoutContext second{};
  SetTextStyle(&second, TextPoint{x + 42.0f, y + 41.0f}, TextPoint{kGlyph, kGlyph}, cursor ? 0 : 4, 0,
               kTextShadowColour);
  descriptionFont.SetString(&second, description != nullptr ? description : "", false, 0.0f);
  descriptionFont.SetHidden(false);
  SetSheetSprite(&marker, WINDOW_SHEET_COMMON, inUse != 0 ? 2 : 1, {x + 11.0f, y + 26.0f}, 1.0f);
  PushDrawEntry(&nameFont, &nameFont + 1, kLayer);
  PushDrawEntry(&descriptionFont, &descriptionFont + 1, kLayer);
  PushDrawEntry(&marker, &marker + 1, kLayer);
}

void CCastleStillWindow::DrawContents() {
  still.SetHidden(true);
  // Asked again at each draw, so the still stays hidden while its picture is being read and
  // appears once the slot is ready.
  if (!IsResourceSlotReady(kCastlePictureSlot)) return;
  SpriteSheetRecord sheet;
  const hxgl::CDX9TexContext* context = GetTextureSlotSheet(&sheet, kCastlePictureSlot);
  if (context == nullptr) return;
  still.SetSprite(context, sheet, x, y);
  // The far corner is set from the fixed still size: at x 640 and y 179 it lies at 1152, 499.
  still.x1 = x + kStillWidth;
  still.y1 = y + kStillHeight;
  still.SetHidden(false);
  PushDrawEntry(&still, &still + 1, kLayer);
}

// ------------------------------------------------------------- the control

void CSelectCastleWindow::SetUp() {
  list.x = 97.0f;
  list.y = 171.0f;
  list.eventTarget = this;
  list.eventHandler = [](void* target, int32_t code) { static_cast<CSelectCastleWindow*>(target)->OnListEvent(code); };
  list.SetUp();
  stillWindow.x = 640.0f;
  stillWindow.y = 179.0f;
  // No castle counts as shown yet, so the first valid ShowStill requests its picture.
  stillWindow.shownCastle = -1;
  AddChild(&list);
  AddChild(&stillWindow);
  SetInputChild(&list);
}

void CSelectCastleWindow::TearDown() {
  RemoveChild(&list);
  RemoveChild(&stillWindow);
  ClearInputChild();
}

void CSelectCastleWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // The baseline for the comparison on cancel, taken before the player can decide anything.
    // Closing leaves it untouched.
    for (int32_t c = 0; c < kCastleCategories; ++c) castlesAtOpening[c] = GetPlayerCastle(c);
    list.RebuildList();
    list.Activate(1);
    stillWindow.Activate(2);
    ShowStill(static_cast<int32_t>(list.GetCurrentItem()));
  } else {
    list.Deactivate(14);
    stillWindow.Deactivate(15);
  }
}

void CSelectCastleWindow::ShowStill(int32_t castle) {
  if (!IsCastle(castle)) {
    // Forgetting the shown castle makes the next valid one request its picture, even if it is the
    // same castle as before.
    stillWindow.shownCastle = -1;
    return;
  }
  if (castle == stillWindow.shownCastle) return;
  // The slot request leaves a slot that holds the id alone and drops a read
  // in flight for another.
  RequestCastlePicture(castle);
  stillWindow.shownCastle = castle;
}

void CSelectCastleWindow::OnListEvent(int32_t code) {
  if (code == kCodeDecide) {
    // The first filter's parameter is the category on display. Without a filter the category is -1
    // and SetPlayerCastle stores nothing.
    const CFilter* filter = list.listObject.filteringManager.filters[0];
    const int32_t category = filter != nullptr ? filter->parameter : -1;
    SetPlayerCastle(category, static_cast<int32_t>(list.GetCurrentItem()));
    return;
  }
  if (code == kCodeCancel) {
    GetUiServices().setCurrentMessageOwner(kAppearanceMessageOwner, false);
    Open(0, 1, 0);
    CallWindowCallback(this);
    // The decided castles are already stored at this point; only the scene's reload is skipped
    // when no residence is installed.
    if (!IsResidenceSceneInstalled()) return;
    for (int32_t c = 0; c < kCastleCategories; ++c) {
      const int32_t now = GetPlayerCastle(c);
      // If 32, 7, 41 were read at opening and category 1 now reads 9, only category 1 is reloaded.
      // A castle changed and then changed back causes no reload.
      if (now != castlesAtOpening[c]) GetResidenceSceneOps().changeResidenceCastle(c, now, kCastleChangeMode);
    }
    return;
  }
  // A category switch can put another castle under the cursor just as a cursor move can, so both
  // refresh the still; ShowStill drops the repeats.
  if (code == kCodePreviousCategory || code == kCodeNextCategory || (code >= kCodeFirstMove && code <= kCodeLastMove)) {
    ShowStill(static_cast<int32_t>(list.GetCurrentItem()));
  }
}
