/*
 * Runs a weapon purchase in two steps, a type and then a weapon of that type, by passing the pad
 * and the visible windows from one list to the other as their events arrive. A decided weapon goes
 * through a question, the purchase and a notice, and `asking` holds the pad for that whole
 * conversation. `mode` tells StepSkillView whether the skill view may open or close. SetUp has to
 * run before Open, since it links the list events to this window and adds the children that Open
 * activates.
 */
#include "game/modes/shop/weapon_trade_window.h"

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/trade_text.h"
#include "game/ui/prim_font.h"

namespace {

constexpr int32_t kEventRefused = 0;
constexpr int32_t kEventDecide = 1;
constexpr int32_t kEventCancel = 2;
constexpr int32_t kEventPrevTab = 5;
constexpr int32_t kEventNextTab = 6;
constexpr int32_t kEventFirstMove = 13;
constexpr int32_t kEventLastMove = 16;
// Window looks (transition kinds).
constexpr int32_t kLookOpenList = 5;
constexpr int32_t kLookOpenPanel = 6;
constexpr int32_t kLookCloseList = 18;
constexpr int32_t kLookClosePanel = 19;
constexpr int32_t kRefusedColour = 10;
constexpr float kRowPitch = 40.0f;
constexpr float kRowPriceY = 59.0f;

bool IsMove(int32_t code) { return code >= kEventFirstMove && code <= kEventLastMove; }

// The target comes back as an untyped pointer and is cast without a check, so SetUp must register
// a CUiWeaponTradeWindow with these two handlers.
void TypeEvent(void* target, int32_t code) { static_cast<CUiWeaponTradeWindow*>(target)->OnWeaponTradeTypeEvent(code); }
void ListEvent(void* target, int32_t code) { static_cast<CUiWeaponTradeWindow*>(target)->OnWeaponTradeListEvent(code); }

}  // namespace

// --------------------------------------------------------------- the lines ---

void COptWeaponTypeListLine::Draw() {
  // A line without a valid type draws nothing, which also keeps the name and record lookups below
  // in range.
  if (item < 0 || item >= kTradeWeaponTypeCount) return;
  const int32_t colour = cursor ? 0 : 4;
  QueueFontText(&name, x + 77.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_LEFT, GetWeaponTypeNameOfRecord(item), 96.0f);
  char text[16];
  // The count is printed as 0 when the type has no record.
  const WeaponTypeRecord* record = GetWeaponTypeRecord(GetWeaponTypeTable(), item);
  std::snprintf(text, sizeof(text), "%3d", static_cast<int32_t>(record != nullptr ? GetWeaponTypeCount(record) : 0));
  QueueFontText(&count, x + 375.0f, y + 14.0f, 24.0f, colour, TEXT_ALIGN_RIGHT, text, 0.0f);
}

void CUiWeaponListLine::Draw() {
  if (item < 0 || item >= kTradeWeaponCount) return;
  const int32_t colour = cursor ? 0 : 4;
  QueueFontText(&name, x + 77.0f, y + 14.0f, 22.0f, colour, TEXT_ALIGN_LEFT, GetWeaponName(item), 0.0f);
  // Despite its name, IsWeaponEnoughPoint is true when the weapon costs more than the points. It
  // is asked again at drawing time, so the price turns to the refused colour even if `disabled`
  // was not set.
  PlaceTradeNumber(&price, x + 461.0f, y + 14.0f, 22.0f, disabled || IsWeaponEnoughPoint(item) ? kRefusedColour : colour,
                   GetWeaponTradePrice(item));
}

// Rows start at -1 so that a draw before the first refresh shows the caption alone.
CUiWeaponLineWindow::CUiWeaponLineWindow() {
  for (int32_t& row : rows) row = -1;
}

void CUiWeaponLineWindow::DrawContents() {
  QueueFontText(&caption, x + 415.0f, y + 21.0f, 24.0f, 1, TEXT_ALIGN_LEFT, GetSystemText(986), 0.0f);
  for (int32_t r = 0; r < kWeaponTradeLineRows; ++r) {
    if (rows[r] < 0) continue;
    // Row 0 stands 59 below the window's top and row 7 at 59 + 7 * 40 = 339, inside the height of
    // 392 given in SetUp.
    const float rowY = y + kRowPriceY + kRowPitch * static_cast<float>(r);
    QueueFontText(&names[r], x + 60.0f, rowY, 24.0f, 4, TEXT_ALIGN_LEFT, GetWeaponName(rows[r]), 220.0f);
    PlaceTradeNumber(&prices[r], x + 479.0f, rowY, 24.0f, 4, GetWeaponTradePrice(rows[r]));
  }
}

// --------------------------------------------------------- the trade window ---

void CUiWeaponTradeWindow::SetUp() {
  typeList.x = 97.0f;
  typeList.y = 137.0f;
  typeList.width = 410.0f;
  typeList.height = 455.0f;
  typeList.eventTarget = this;
  typeList.eventHandler = &TypeEvent;
  typeList.SetUp();
  weaponList.x = 97.0f;
  weaponList.y = 136.0f;
  weaponList.width = 490.0f;
  weaponList.height = 461.0f;
  weaponList.eventTarget = this;
  weaponList.eventHandler = &ListEvent;
  weaponList.SetUp();
  priceWindow.x = 677.0f;
  priceWindow.y = 136.0f;
  priceWindow.width = 510.0f;
  priceWindow.height = 392.0f;
  // The child list is emptied first so that a repeated SetUp does not add the same three windows
  // again.
  ClearChildren();
  AddChild(&typeList);
  AddChild(&weaponList);
  AddChild(&priceWindow);
  SetInputChild(&typeList);
  mode = kWeaponTradeModeTypes;
  detailWeapon = -1;
  skillWeapon = -1;
  detailActive = 0;
  skillActive = 0;
  purchases = 0;
}

void CUiWeaponTradeWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // The owned counts are renewed before the type lines that print them are shown.
    CountWeaponsByType();
    mode = kWeaponTradeModeTypes;
    asking = 0;
    typeList.Activate(kLookOpenList);
    typeList.SetFocusWindow(true);
    SetInputChild(&typeList);
    // The list is rebuilt before the price rows are filled, because those depend on the type under
    // its cursor.
    typeList.RebuildList();
    RefreshWeaponTradeLine();
    priceWindow.Activate(kLookOpenPanel);
    SetCurFrameMessageOwner(kWeaponTradeHelpPlain, false);
    return;
  }
  // Closing does not look at `mode`: both lists and the price window are told to close, whichever
  // of them is open.
  typeList.Deactivate(kLookCloseList);
  weaponList.Deactivate(kLookCloseList);
  priceWindow.Deactivate(kLookClosePanel);
  typeList.SetFocusWindow(false);
  weaponList.SetFocusWindow(false);
  detailActive = 0;
  skillActive = 0;
}

void CUiWeaponTradeWindow::RefreshWeaponTradeLine() {
  FillWeaponTradeLine(typeList.GetCurrentItem(), priceWindow.rows);
}

void CUiWeaponTradeWindow::SetWeaponHelp() {
  SetCurFrameMessageOwner(WeaponTradeCurrentHasSkill() ? kWeaponTradeHelpSkills : kWeaponTradeHelpPlain, false);
}

void CUiWeaponTradeWindow::ShowWeapon() {
  // The remembered weapon follows the cursor only while the detail panel is active; the help line
  // is renewed either way.
  if (detailActive != 0) detailWeapon = weaponList.GetCurrentItem();
  SetWeaponHelp();
}

// Reached by cancelling the weapon list and by buying its last weapon. Purchases may have changed
// the owned counts, so they are taken again before the type list returns.
void CUiWeaponTradeWindow::ReturnToTypes() {
  detailActive = 0;
  weaponList.Deactivate(kLookCloseList);
  weaponList.SetFocusWindow(false);
  CountWeaponsByType();
  typeList.Activate(kLookOpenList);
  typeList.SetFocusWindow(true);
  SetInputChild(&typeList);
  // The type whose last weapon was bought leaves the list.
  typeList.RebuildList();
  RefreshWeaponTradeLine();
  priceWindow.Activate(kLookOpenPanel);
  SetCurFrameMessageOwner(kWeaponTradeHelpPlain, false);
  mode = kWeaponTradeModeTypes;
}

void CUiWeaponTradeWindow::OnWeaponTradeTypeEvent(int32_t code) {
  if (code == kEventDecide) {
    const int32_t type = typeList.GetCurrentItem();
    // A type without a weapon record, or no type at all, leaves the type list open instead of
    // leading to an empty weapon list.
    if (!WeaponTradeTypeHasWeapons(type)) return;
    typeList.Deactivate(kLookCloseList);
    typeList.SetFocusWindow(false);
    priceWindow.Deactivate(kLookClosePanel);
    weaponList.SetFilterParam(type);
    weaponList.Activate(kLookOpenList);
    weaponList.SetFocusWindow(true);
    SetInputChild(&weaponList);
    // Raised before ShowWeapon, which would otherwise leave detailWeapon at its previous value.
    detailActive = 1;
    ShowWeapon();
    mode = kWeaponTradeModeWeapons;
    return;
  }
  if (code == kEventCancel) {
    // Cancelling here closes nothing by itself; the window's callback is told and decides what
    // follows.
    CallWindowCallback(this);
    return;
  }
  if (code == kEventPrevTab || code == kEventNextTab || IsMove(code)) RefreshWeaponTradeLine();
}

void CUiWeaponTradeWindow::OnWeaponTradeListEvent(int32_t code) {
  // The questions and messages belong to the current frame, so without one the event is dropped,
  // cancel included.
  if (CurrentFrame() == nullptr) return;
  const int32_t weapon = weaponList.GetCurrentItem();
  switch (code) {
    case kEventRefused:
      // A line can be refused for other reasons, so the message appears only when the points
      // really fall short of the price.
      if (weapon >= 0 && GetSpecialPoints() < GetWeaponTradePrice(weapon)) {
        OpenFrameMessageAndWait(GetTradeNoPointsText(), 0, 0, nullptr);
      }
      return;
    case kEventDecide:
      if (weapon < 0 || GetSpecialPoints() < GetWeaponTradePrice(weapon)) return;
      OpenFrameMessage(GetSystemText(kWeaponTradeQuestionText), 1, 0, nullptr);
      SetCurFrameMessageCallback(this, &OnWeaponTradeAnswer);
      // From here OnInput keeps the pad away from the lists until the answer or the notice clears
      // the flag.
      asking = 1;
      return;
    case kEventCancel:
      ReturnToTypes();
      return;
    default:
      if (IsMove(code)) ShowWeapon();
      return;
  }
}

void CUiWeaponTradeWindow::OnWeaponTradeAnswer(void* object) {
  auto* trade = static_cast<CUiWeaponTradeWindow*>(object);
  // The answer is read before it is cleared, so that the next question does not start with this
  // one's result.
  const int32_t answer = GetCurFrameMessageResult();
  ClearCurFrameMessageResult();
  if (answer == kTradeAnswerYes) {
    // A purchase refused here (the points changed under the question) is
    // told as a decline: nothing was paid.
    const bool bought = BuyWeapon(trade->weaponList.GetCurrentItem());
    if (bought) ++trade->purchases;
    // The bought weapon no longer passes the possession filter, so the list is rebuilt before
    // ShowWeapon reads the weapon now under the cursor.
    trade->weaponList.RebuildList();
    trade->ShowWeapon();
    const CUiListBase* data = trade->weaponList.Data();
    // An emptied list goes back to the types before the notice opens. `asking` is still set, so
    // the type list gets no pad until that notice closes.
    if (data == nullptr || data->count <= 0) trade->ReturnToTypes();
    OpenTradeNotice(bought ? kWeaponTradeBoughtText : kWeaponTradeDeclinedText, trade, &OnWeaponTradeNoticeClosed);
    return;
  }
  if (answer == kTradeAnswerNo) {
    OpenTradeNotice(kWeaponTradeDeclinedText, trade, &OnWeaponTradeNoticeClosed);
    trade->mode = kWeaponTradeModeWeapons;
    return;
  }
  // Cancelled: no notice follows.
  trade->asking = 0;
}

void CUiWeaponTradeWindow::OnWeaponTradeNoticeClosed(void* object) {
  static_cast<CUiWeaponTradeWindow*>(object)->asking = 0;
}

// Both directions need a weapon with a skill under the cursor; otherwise the input is left to
// others. Opening takes the skill button in weapon mode, closing takes a cancel button in skill
// mode, and a true result tells the caller that the press is used up.
bool CUiWeaponTradeWindow::StepSkillView(uint32_t trigger, uint32_t cancelMask) {
  const int32_t weapon = weaponList.GetCurrentItem();
  if (!WeaponHasTradeSkill(weapon)) return false;
  if (mode == kWeaponTradeModeWeapons && (trigger & kWeaponTradeSkillButton) != 0) {
    skillWeapon = weapon;
    skillActive = 1;
    SetCurFrameMessageOwner(kWeaponTradeHelpSkillView, false);
    weaponList.SetFocusWindow(false);
    // With no input child the weapon list's cursor stays on the weapon the view was opened for.
    ClearInputChild();
    mode = kWeaponTradeModeSkills;
    return true;
  }
  if (mode == kWeaponTradeModeSkills && cancelMask != 0 && (trigger & cancelMask) != 0) {
    skillActive = 0;
    SetCurFrameMessageOwner(kWeaponTradeHelpSkills, false);
    weaponList.SetFocusWindow(true);
    SetInputChild(&weaponList);
    mode = kWeaponTradeModeWeapons;
    return true;
  }
  return false;
}

bool CUiWeaponTradeWindow::OnInput() {
  // Answering true claims the input for this window while the question or its notice is open.
  if (asking != 0) return true;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  return StepSkillView(GetPressed(pads, 0), GetButtonMaskB(pads));
}
