/*
 * Runs the weapon shop's screens: picking a type, picking a weapon of it, viewing its skills, and
 * paying after a yes/no question. The two lists send their input codes to the purchase window,
 * whose mode records which child windows are showing and so decides what a close or a returning
 * message must undo. The asking flag spans the question and the notice after it and keeps input
 * from the lists. Messages come back through static callbacks that carry the window as a plain
 * pointer. When a message closes with nothing left to buy, soldOut is raised, and the shop's own
 * update turns it into a last notice and the close.
 */
#include "game/realm/shops/weapon_shop_window.h"

// Sections: the lists, the preview, the purchase window, the shop.

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/weapon_draw.h"
#include "game/modes/shop/trade_text.h"
#include "game/realm/realm_accessors.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/battle/battle_result_lines.h"
#include "game/realm/battle/weapon_grade_stars.h"
#include "game/realm/shops/goods_buy_windows.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeRefused = 0;
constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodePreviousTab = 5;
constexpr int32_t kCodeNextTab = 6;
// Codes 13 to 16, both ends included, count as cursor moves in both handlers; codes 5 and 6 change
// the tab and matter to the type list alone.
constexpr int32_t kCodeFirstMove = 13;
constexpr int32_t kCodeLastMove = 16;
// Compared with the frame message's result; a result other than 2 or 3 is handled as a question
// that went away unanswered.
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kAnswerNo = 3;
// Window looks (transition kinds).
constexpr int32_t kLookOpenList = 5;
constexpr int32_t kLookOpenPanel = 6;
constexpr int32_t kLookShowSkills = 9;
constexpr int32_t kLookCloseList = 18;
constexpr int32_t kLookClosePanel = 19;
constexpr int32_t kLookHideSkills = 22;
constexpr int32_t kDisabledPriceColour = 10;
constexpr int32_t kLastPersonLink = 2102;

constexpr float kGlyph = 22.0f;
constexpr float kTextY = 14.0f;
constexpr float kNameX = 77.0f;
constexpr float kPriceX = 461.0f;
constexpr float kPreviewNameX = 60.0f;
constexpr float kPreviewPriceX = 479.0f;
constexpr float kPreviewFirstRow = 59.0f;
constexpr float kPreviewRowPitch = 40.0f;
constexpr float kPreviewTitleY = 21.0f;
constexpr int32_t kPulseTicks = 60;
constexpr float kSkillIconX = 470.0f;
constexpr float kSkillIconY = 6.0f;
// These repeat kNameX, kGradeX and kPriceX, so titles stand over the list's columns; change them
// together. The preview uses the same title positions, but its names start at 60 and its prices at
// 479.
constexpr float kColumnX[3] = {77.0f, 300.0f, 461.0f};
// The rank icon before the name; the grade label in the second column.
constexpr Point2D kRankIconAt{24.0f, 26.0f};
constexpr float kGradeX = 300.0f;
constexpr float kPreviewRankIconX = 30.0f;
constexpr float kPreviewGradeX = 300.0f;
// Persons below this get the favourite-type mark on the list's tab.
constexpr int32_t kMarkedPersons = 100;

bool IsCursorMove(int32_t code) { return code >= kCodeFirstMove && code <= kCodeLastMove; }

// The target must be the CWeaponShopPurchaseWindow that SetUp stored as eventTarget; the cast from
// void* checks nothing.
void TypeListInput(void* target, int32_t code) {
  static_cast<CWeaponShopPurchaseWindow*>(target)->OnWeaponTypeInput(code);
}
void WeaponListInput(void* target, int32_t code) {
  static_cast<CWeaponShopPurchaseWindow*>(target)->OnShopWeaponInput(code);
}

void Place(CDominyWindowBase* window, float x, float y, float width, float height) {
  window->x = x;
  window->y = y;
  window->width = width;
  window->height = height;
}

// The link word of the player's officer record; -1 without the officer or
// for a word above 2102.
int32_t PlayerPersonLink() {
  // Looked up at each opening of the shop. A link of 2102 is returned as it is, while 2103 or a
  // negative link gives -1, the same value as no officer.
  const OfficerRecord* officer = GetRealmOfficer(GetPlayerOfficerIndex());
  if (officer == nullptr) return -1;
  const int32_t link = officer->live.link;
  return link >= 0 && link <= kLastPersonLink ? link : -1;
}

}  // namespace

// ------------------------------------------------------------------ the lists

bool HasShopWeaponOfType(const CUiListBase* list) { return IsWeaponTypeOffered(GetListCursorItem(list)); }

// Draws nothing for an item outside the shop's weapon ids, so an empty line never reaches the
// record, name or price lookups.
void CShopWeaponListLine::Draw() {
  if (item < 0 || item >= kShopWeapons) return;
  const int32_t colour = cursor ? 0 : 4;
  const WeaponRecord* record = GetResultWeapon(item);
  DrawWeaponRankIcon(&rankIcon, Point2D{x + kRankIconAt.x, y + kRankIconAt.y}, WINDOW_SHEET_COMMON, record);
  // The range is first and one past the last, so adding 1 queues a single sprite; the tab queues
  // its three icons as icon[0] up to icon[3].
  PushDrawEntry(&rankIcon, &rankIcon + 1, kDrawLayerAll);
  QueueFontText(&name, x + kNameX, y + kTextY, kGlyph, colour, TEXT_ALIGN_LEFT, GetWeaponName(item), 0.0f);
  // The disabled colour wins over the cursor's: a disabled line under the cursor has its name in
  // colour 0 but its price in 10.
  PlaceTradeNumber(&price, x + kPriceX, y + kTextY, kGlyph, disabled ? kDisabledPriceColour : colour,
                   GetPlayerWeaponPrice(item));
  DrawSkillCountIcon(CountShopWeaponSkills(item), Point2D{x + kSkillIconX, y + kSkillIconY}, WINDOW_SHEET_COMMON,
                     &skillCount);
  PushDrawEntry(&skillCount, &skillCount + 1, kDrawLayerAll);
  DrawWeaponGradeLabel(&grade, Point2D{x + kGradeX, y + kTextY}, record);
  PushDrawEntry(&grade, &grade + 1, kDrawLayerAll);
  if (cursor) {
    // The phase repeats every 60 ticks: tick 75 draws the marker as tick 15 does.
    DrawPulsingSprite(WINDOW_SHEET_COMMON, &marker, Point2D{x, y}, ticks % kPulseTicks);
    PushDrawEntry(&marker, &marker + 1, kDrawLayerAll);
  }
}

void CShopWeaponListTab::Draw() {
  if (value < 0 || value >= kShopWeaponTypes) return;
  const int32_t officer = GetPlayerOfficerIndex();
  // The officer index itself is passed as the person here, not the link from PlayerPersonLink; 100
  // and above become -1 and get no mark.
  const int32_t person = officer >= 0 && officer < kMarkedPersons ? officer : -1;
  DrawWeaponTypeIcon(Point2D{x + 24.0f, y + 4.0f}, icon, WINDOW_SHEET_COMMON, value, person, 0.8f, false);
  PushDrawEntry(&icon[0], &icon[3], kDrawLayerAll);
  QueueFontText(&name, x + 60.0f, y + 7.0f, 24.0f, 0, TEXT_ALIGN_LEFT, GetWeaponTypeName(value), 0.0f);
}

void CShopWeaponListIndex::SetUp() {
  for (int32_t i = 0; i < 3; ++i) entryStore[i].x = kColumnX[i];
}

// Read at every draw: the text tables may load after the list is built.
void CShopWeaponListIndex::BeforeDraw() {
  for (int32_t i = 0; i < 3; ++i) entryStore[i].text = GetSystemText(kWeaponShopColumnTexts[i]);
}

// ---------------------------------------------------------------- the preview

CShopWeaponLineWindow::CShopWeaponLineWindow() {
  // An id of -1 marks an empty row, so a draw before the first FillPreview shows titles and no
  // weapons.
  for (int32_t& id : ids) id = -1;
}

void CShopWeaponLineWindow::DrawContents() {
  for (int32_t i = 0; i < 3; ++i) {
    QueueFontText(&titles[i], x + kColumnX[i], y + kPreviewTitleY, kGlyph, 1, TEXT_ALIGN_LEFT,
                  GetSystemText(kWeaponShopColumnTexts[i]), 0.0f);
  }
  for (int32_t row = 0; row < kShopPreviewWeapons; ++row) {
    // An unfilled row is skipped rather than ending the loop, so a gap between ids does not hide
    // the rows after it.
    if (ids[row] < 0 || ids[row] >= kShopWeapons) {
      rankIcons[row].SetHidden(true);
      continue;
    }
    const float rowY = y + kPreviewFirstRow + kPreviewRowPitch * static_cast<float>(row);
    const WeaponRecord* record = GetResultWeapon(ids[row]);
    // Keeps the list line's 12 between icon and text (26 - 14). Row 0 has its text at y + 59 and
    // its icon at y + 71; row 7 has them at y + 339 and y + 351.
    DrawWeaponRankIcon(&rankIcons[row], Point2D{x + kPreviewRankIconX, rowY + kRankIconAt.y - kTextY},
                       WINDOW_SHEET_COMMON, record);
    PushDrawEntry(&rankIcons[row], &rankIcons[row] + 1, kDrawLayerAll);
    QueueFontText(&names[row], x + kPreviewNameX, rowY, kGlyph, 4, TEXT_ALIGN_LEFT, GetWeaponName(ids[row]), 0.0f);
    PlaceTradeNumber(&prices[row], x + kPreviewPriceX, rowY, kGlyph, 4, GetPlayerWeaponPrice(ids[row]));
    DrawWeaponGradeLabel(&grades[row], Point2D{x + kPreviewGradeX, rowY}, record);
    PushDrawEntry(&grades[row], &grades[row] + 1, kDrawLayerAll);
  }
}

// --------------------------------------------------------- the purchase window

void CWeaponShopPurchaseWindow::SetUp() {
  Place(&typeList, 97.0f, 137.0f, 410.0f, 455.0f);
  CFilteringManagerBase& types = typeList.listObject.filteringManager;
  types.GetFilter(kWeaponTypeCategorySlot)->enabled = true;
  types.GetFilter(kWeaponTypeShopStockSlot)->enabled = true;
  types.GetFilter(kWeaponTypeEquipSlot)->enabled = false;
  CFilter* category = types.GetFilter(kWeaponTypeCategorySlot);
  // Bit 0 stands for the filter's minimum, so the category is shifted down by it: with a minimum
  // of 1, category 2 is bit 1. The minimum must not exceed 2, or the shift count would be
  // negative. The OR keeps skips already set.
  category->skipValues[0] |= 1u << (kWeaponShopSkippedCategory - category->minimum);
  typeList.eventTarget = this;
  typeList.eventHandler = &TypeListInput;
  typeList.SetUp();
  Place(&weaponList, 97.0f, 136.0f, 490.0f, 461.0f);
  weaponList.eventTarget = this;
  weaponList.eventHandler = &WeaponListInput;
  weaponList.SetUp();
  Place(&preview, 677.0f, 136.0f, 510.0f, 392.0f);
  detail.Reset();
  Place(&detail, 605.0f, 136.0f, 582.0f, 246.0f);
  skillPanel.x = 314.0f;
  skillPanel.y = 205.0f;
  // The casts give the braced list a single element type. The IsChild test lets SetUp run again
  // without adding a child twice.
  for (CDominyWindowBase* child : {static_cast<CDominyWindowBase*>(&typeList),
                                   static_cast<CDominyWindowBase*>(&weaponList),
                                   static_cast<CDominyWindowBase*>(&preview), static_cast<CDominyWindowBase*>(&detail),
                                   static_cast<CDominyWindowBase*>(&skillPanel)}) {
    if (!IsChild(child)) (void)AddChild(child);
  }
  SetInputChild(&typeList);
  mode = kWeaponShopModeTypes;
  soldOut = 0;
  asking = 0;
}

// Closing relies on mode still telling what is open: the weapon list and detail are closed in
// modes 1 and 2, the skill panel in mode 2. Mode is left as it was, since the next opening sets it
// back to 0 through ShowTypes.
void CWeaponShopPurchaseWindow::Open(int32_t show, int32_t, int32_t) {
  if (show != 0) {
    asking = 0;
    ShowTypes();
    return;
  }
  typeList.Deactivate(kLookCloseList);
  preview.Deactivate(kLookClosePanel);
  typeList.SetFocusWindow(false);
  if (mode != kWeaponShopModeTypes) {
    weaponList.Deactivate(kLookCloseList);
    weaponList.SetFocusWindow(false);
    detail.Deactivate(kLookClosePanel);
  }
  if (mode == kWeaponShopModeSkills) skillPanel.Deactivate(kLookHideSkills);
}

bool CWeaponShopPurchaseWindow::OnInput() {
  // Returning true claims the input, so a button pressed under a question or notice does not move
  // the list or start a second purchase.
  if (asking != 0) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr && StepSkillPanel(GetPressed(pads, 0));
}

// Showing the panel takes the input child away, so the cursor stays on the weapon whose skills are
// shown and the hide press still finds a weapon with skills. Each branch returns at once, so a
// press holding both bits makes one change, not two.
bool CWeaponShopPurchaseWindow::StepSkillPanel(uint32_t pressed) {
  const int32_t weapon = weaponList.GetCurrentItem();
  if (!HasWeaponSkills(weapon)) return false;
  if (mode == kWeaponShopModeWeapons && (pressed & kWeaponShopSkillShowBit) != 0) {
    skillPanel.weapon = weapon;
    skillPanel.Activate(kLookShowSkills);
    SetCurFrameMessageOwner(kWeaponShopHelpSkillPanel, false);
    weaponList.SetFocusWindow(false);
    ClearInputChild();
    mode = kWeaponShopModeSkills;
    return true;
  }
  if (mode == kWeaponShopModeSkills && (pressed & kWeaponShopSkillHideBit) != 0) {
    skillPanel.Deactivate(kLookHideSkills);
    SetCurFrameMessageOwner(kWeaponShopHelpSkills, false);
    weaponList.SetFocusWindow(true);
    SetInputChild(&weaponList);
    mode = kWeaponShopModeWeapons;
    return true;
  }
  return false;
}

void CWeaponShopPurchaseWindow::FillPreview() { FillShopWeaponLine(typeList.GetCurrentItem(), preview.ids); }

void CWeaponShopPurchaseWindow::SetWeaponHelp() {
  SetCurFrameMessageOwner(HasWeaponSkills(weaponList.GetCurrentItem()) ? kWeaponShopHelpSkills : kWeaponShopHelpPlain,
                          false);
}

void CWeaponShopPurchaseWindow::ShowShopWeaponDetail() {
  const int32_t weapon = weaponList.GetCurrentItem();
  // The weapon already shown is not set again, which spares the panel on moves that leave the
  // cursor in place. An empty list keeps the last weapon in the panel.
  if (weapon < 0 || weapon >= kShopWeapons || weapon == detail.weapon) return;
  detail.SetWeapon(shownPerson, weapon, GetSystemText(kWeaponShopDetailCaption), false);
}

void CWeaponShopPurchaseWindow::ShowTypes() {
  // The recount comes before RebuildList so the list is rebuilt against the stock after a
  // purchase; FillPreview follows both because it reads the type then under the cursor.
  CountWeaponsByType();
  typeList.Activate(kLookOpenList);
  typeList.SetFocusWindow(true);
  SetInputChild(&typeList);
  // A type whose last weapon was bought leaves the list.
  typeList.RebuildList();
  FillPreview();
  preview.Activate(kLookOpenPanel);
  mode = kWeaponShopModeTypes;
}

// Leaves the skill panel alone, as its callers act on the weapon list, where the panel is already
// hidden. The plain help line replaces the one chosen for the last weapon.
void CWeaponShopPurchaseWindow::ReturnToTypes() {
  detail.Deactivate(kLookClosePanel);
  weaponList.Deactivate(kLookCloseList);
  weaponList.SetFocusWindow(false);
  ShowTypes();
  SetCurFrameMessageOwner(kWeaponShopHelpPlain, false);
}

void CWeaponShopPurchaseWindow::Notify(int32_t row) { OpenTradeNotice(row, this, &OnShopMessageClosed); }

void CWeaponShopPurchaseWindow::OnWeaponTypeInput(int32_t code) {
  if (code == kCodeDecide) {
    const int32_t type = typeList.GetCurrentItem();
    // Checked again here, so a type with nothing to buy never opens an empty weapon list.
    if (type < 0 || type >= kShopWeaponTypes || !TypeHasPurchasableWeapon(type)) return;
    typeList.Deactivate(kLookCloseList);
    typeList.SetFocusWindow(false);
    preview.Deactivate(kLookClosePanel);
    // Parameter 0 belongs to the weapon type filter. It is set before the list is activated, and
    // the detail and help are filled last because they read the weapon under the cursor.
    weaponList.SetFilterParamAt(0, type);
    weaponList.Activate(kLookOpenList);
    weaponList.SetFocusWindow(true);
    SetInputChild(&weaponList);
    detail.Activate(kLookOpenPanel);
    ShowShopWeaponDetail();
    SetWeaponHelp();
    mode = kWeaponShopModeWeapons;
    return;
  }
  if (code == kCodeCancel) {
    // Reaches CloseWeaponShop, which the shop registered in its SetUp; the windows are closed
    // there, not here.
    CallWindowCallback(this);
    return;
  }
  if (code == kCodePreviousTab || code == kCodeNextTab || IsCursorMove(code)) FillPreview();
}

void CWeaponShopPurchaseWindow::OnShopWeaponInput(int32_t code) {
  const int32_t weapon = weaponList.GetCurrentItem();
  // Without a frame no message could close: the window would wait for
  // it for good.
  if ((code == kCodeRefused || code == kCodeDecide) && CurrentFrame() == nullptr) return;
  switch (code) {
    case kCodeRefused:
      // Tells the player only when money is the reason: 500 against a price of 800 gives the
      // notice, 800 against 800 does not, and a refusal for another cause stays silent.
      if (weapon >= 0 && weapon < kShopWeapons && GetPlayerShopMoney() < GetPlayerWeaponPrice(weapon)) {
        asking = 1;
        Notify(kShopShortOfMoneyText);
      }
      return;
    case kCodeDecide:
      // A true result stops the purchase, whatever the name suggests; the weapon list uses the
      // same function as its refusal test.
      if (IsWeaponEnoughMoney(weapon)) return;
      asking = 1;
      weaponList.SetFocusWindow(false);
      OpenFrameMessage(GetSystemText(kWeaponShopConfirmText), 1, 0, nullptr);
      // Attached after OpenFrameMessage, because it applies to the frame's current message, which
      // is the question just opened.
      SetCurFrameMessageCallback(this, &OnWeaponPurchaseAnswer);
      return;
    case kCodeCancel:
      ReturnToTypes();
      return;
    default:
      if (IsCursorMove(code)) {
        ShowShopWeaponDetail();
        SetWeaponHelp();
      }
      return;
  }
}

// The purchase takes the weapon under the cursor now, which is the one asked about because asking
// held the input meanwhile. The old result is read and cleared before Notify opens another
// message.
void CWeaponShopPurchaseWindow::OnWeaponPurchaseAnswer(void* object) {
  auto* window = static_cast<CWeaponShopPurchaseWindow*>(object);
  const int32_t answer = GetCurFrameMessageResult();
  ClearCurFrameMessageResult();
  if (answer == kAnswerYes) {
    // Refused here (the money or the stock changed under the question):
    // told as not bought, nothing paid.
    const bool bought = BuyShopWeapon(window->weaponList.GetCurrentItem());
    window->weaponList.RebuildList();
    window->ShowShopWeaponDetail();
    const CUiListBase* data = window->weaponList.Data();
    // Buying the last weapon of a type empties the list, so the player is put back on the types.
    // That sets mode 0, and the notice's close then leaves the focus with the type list.
    if (data == nullptr || data->count <= 0) {
      window->ReturnToTypes();
    } else {
      window->SetWeaponHelp();
    }
    // asking stays 1 across the change from question to notice; OnShopMessageClosed is what clears
    // it.
    window->Notify(bought ? kWeaponShopBoughtText : kWeaponShopNotBoughtText);
    return;
  }
  if (answer == kAnswerNo) {
    window->Notify(kWeaponShopNotBoughtText);
    window->mode = kWeaponShopModeWeapons;
    return;
  }
  // The question went away unanswered: the list takes the input again.
  window->asking = 0;
  window->weaponList.SetFocusWindow(true);
}

void CWeaponShopPurchaseWindow::OnShopMessageClosed(void* object) {
  auto* window = static_cast<CWeaponShopPurchaseWindow*>(object);
  window->asking = 0;
  if (window->mode == kWeaponShopModeWeapons) window->weaponList.SetFocusWindow(true);
  // Looks at the whole shop, not the current type. It only raises a flag: the shop owns the
  // closing and picks it up in its next OnUpdate.
  if (!AnyWeaponLeftToBuy()) window->soldOut = 1;
}

// -------------------------------------------------------------------- the shop

void CWeaponShopWin::SetUp() {
  purchaseWindow.SetUp();
  if (!IsChild(&purchaseWindow)) (void)AddCtrlChild(&purchaseWindow);
  SetWindowCallback(&purchaseWindow, this, &CloseWeaponShop);
}

void CWeaponShopWin::Open(int32_t show, int32_t a, int32_t b) {
  // The base runs for both directions. On a close nothing more is needed, as CloseWeaponShop has
  // already shut the purchase window. The person is set before the window opens so the detail
  // panel has it from the first weapon.
  CRealmShopWindow::Open(show, a, b);
  if (show == 0) return;
  purchaseWindow.shownPerson = PlayerPersonLink();
  purchaseWindow.Open(1, 0, 0);
  SetInputChild(&purchaseWindow);
}

void CWeaponShopWin::TearDown() { RemoveChild(&purchaseWindow); }

void CWeaponShopWin::OnUpdate() {
  if (purchaseWindow.soldOut == 0) return;
  // Cleared first so the notice opens once and not on each update while it is showing.
  purchaseWindow.soldOut = 0;
  if (CurrentFrame() == nullptr) {
    CloseWeaponShop(this);
    return;
  }
  // The closing message has just set asking to 0, so it is raised again to keep the lists from
  // taking input under the sold-out notice.
  purchaseWindow.asking = 1;
  OpenTradeNotice(kWeaponShopSoldOutText, this, &CloseWeaponShop);
}

// Reached by a cancel on the type list, by the close of the sold-out notice, or directly without a
// frame. The purchase window closes before the shop hands back to its owner, and asking is cleared
// because the sold-out path leaves it at 1, which would block the next visit.
void CloseWeaponShop(void* object) {
  auto* shop = static_cast<CWeaponShopWin*>(object);
  if (shop == nullptr) return;
  shop->purchaseWindow.Open(0, 0, 0);
  shop->purchaseWindow.asking = 0;
  shop->Close();
}
