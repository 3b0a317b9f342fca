/*
 * Holds the state and rules of a stratagem choice made on a row of cards. Opening the control lays
 * out four base kinds, puts the focus on the row and copies the values of the card under the
 * cursor into the two windows beside it. The row's events come back through CardInput: event 1
 * goes to the owner's callback, any other copies the values again. The shown strength is worked
 * out from the player officer's live record, while the refusal of a decide compares the card's
 * cost with the player's purse.
 */
#include "game/realm/battle/war_council_stratagem_select.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/emit_2d.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kPurseLimit = 999999;
// The open kinds of the row: at once for an instant window, else its own
// slide; the close kinds likewise.
constexpr int32_t kRowOpenKind = 9;
constexpr int32_t kRowCloseKind = 22;
// The order here is the order on the row, so a fresh opening has kind 4 under the cursor.
constexpr int32_t kBaseKinds[] = {4, 6, 8, 10};

// Each strong kind is one above its weaker form; AddCard depends on that when it looks for `kind -
// 1`.
bool IsStrongKind(int32_t kind) { return kind == 5 || kind == 7 || kind == 9 || kind == 11; }

const OfficerRecord* PlayerOfficer() { return GetRealmOfficer(GetPlayerOfficerIndex()); }

int32_t Truncated(double value) { return static_cast<int32_t>(value); }

// A window marked instant skips its slide, so `kind` counts only for the others.
void OpenShown(CDominyWindowBase* window, int32_t kind) {
  window->Activate(window->instant != 0 ? kTransitionOpenAtOnce : kind);
}

void CloseShown(CDominyWindowBase* window) {
  window->Deactivate(window->instant != 0 ? kTransitionCloseAtOnce : kRowCloseKind);
}

}  // namespace

// ------------------------------------------------------------ stratagem kinds ---

int32_t StratagemTextId(int32_t kind) { return GetExplainCode(kind); }

// Standing 100 gives kinds 4 and 5 a power of 80 x 10 / 80 = 10, and a merit sum of 10000 gives 80
// x 100 / 500 = 16. The max with 0 keeps a standing of the wrong sign away from the square root,
// so the kind then has power 0.
int32_t StratagemPower(int32_t kind) {
  const OfficerRecord* officer = PlayerOfficer();
  if (officer == nullptr) return 0;
  const double standing = officer->live.score;
  switch (kind) {
    case 4:
    case 5: return Truncated(80.0 * std::sqrt(std::max(standing, 0.0)) / 80.0);
    case 6:
    case 7: return Truncated(80.0 * std::sqrt(std::max(-standing, 0.0)) / 80.0);
    case 8:
    case 9: return Truncated(80.0 * std::sqrt(static_cast<double>(officer->live.sumA)) / 500.0);
    case 10:
    case 11: return Truncated(80.0 * std::sqrt(static_cast<double>(officer->live.sumB)) / 500.0);
    default: return 0;
  }
}

bool IsStratagemAffordable(const int32_t cost[3]) {
  const CounterBlock* purse = GetPlayerPurse();
  if (purse == nullptr || cost == nullptr) return false;
  const int32_t held[3] = {purse->counter0, purse->counter1, purse->counter2};
  for (int32_t i = 0; i < 3; ++i) {
    // A cost beyond the limit is compared as the limit: 2,000,000 is covered by a holding of
    // 999,999. A negative cost is covered by a holding of 0.
    if (held[i] < std::clamp(cost[i], -kPurseLimit, kPurseLimit)) return false;
  }
  return true;
}

// Grade 1 has to be tested first, because the next test would take it in with 0, 2 and 3.
int32_t GradeText(int32_t grade) {
  if (grade == 1) return 967;
  if (grade <= 3) return 966;
  if (grade <= 5) return 965;
  if (grade <= 7) return 964;
  if (grade <= 9) return 963;
  return 962;
}

// --------------------------------------------------------------- the card row ---

void CDominyStrategyStratagemSelectWin::OnUpdate() { blinkTimer = (blinkTimer + GetStepTicks()) % kCardBlinkPeriod; }

// Without a card, without a lookup or for a kind that has no cost, nothing is refused.
bool CDominyStrategyStratagemSelectWin::IsDecideRefused() {
  const int32_t kind = CursorCard();
  if (kind < 0 || costOf == nullptr) return false;
  int32_t cost[3] = {};
  if (!costOf(kind, cost)) return false;
  return !IsStratagemAffordable(cost);
}

// The result tells whether the cursor moved. A single card has no other end to wrap to, so even a
// fresh press reports false.
bool CDominyStrategyStratagemSelectWin::OnLeft(bool fresh) {
  if (cardCount <= 0) return false;
  if (cardCursor > 0) {
    --cardCursor;
    return true;
  }
  if (!fresh || cardCount == 1) return false;
  cardCursor = cardCount - 1;
  return true;
}

bool CDominyStrategyStratagemSelectWin::OnRight(bool fresh) {
  if (cardCount <= 0) return false;
  if (cardCursor < cardCount - 1) {
    ++cardCursor;
    return true;
  }
  if (!fresh || cardCount == 1) return false;
  cardCursor = 0;
  return true;
}

void CDominyStrategyStratagemSelectWin::ResetCards() {
  cardCursor = 0;
  cardCount = 0;
  std::fill(std::begin(cards), std::end(cards), -1);
}

// On a row of 4, 6, 8, 10, adding 7 turns the second card into 7 and the count stays 4. The
// exchange comes before the slot check, so it works on a full row too, while an append to a full
// row is dropped silently. Other duplicates are not filtered out.
void CDominyStrategyStratagemSelectWin::AddCard(int32_t kind) {
  if (IsStrongKind(kind)) {
    for (int32_t i = 0; i < cardCount; ++i) {
      if (cards[i] == kind - 1) {
        cards[i] = kind;
        return;
      }
    }
  }
  if (cardCount >= kStratagemCardSlots) return;
  cards[cardCount++] = kind;
}

int32_t CDominyStrategyStratagemSelectWin::CursorCard() const {
  // The upper bound also covers the empty row, where the cursor is 0 and no card exists.
  return cardCursor >= 0 && cardCursor < cardCount ? cards[cardCursor] : -1;
}

// ---------------------------------------------------------- the information window ---

int32_t CDominyWarCouncilStratagemInfoWin::GradeTextRow() const {
  const OfficerRecord* officer = GetRealmOfficer(infoOfficer);
  return GradeText(officer != nullptr ? officer->live.rank : 0);
}

// ------------------------------------------------------------------ the control ---

CDominyWarCouncilStratagemSelectCtrl::CDominyWarCouncilStratagemSelectCtrl() {
  // The explanation window's first draw shows nothing until a card is
  // under the cursor.
  explanation.kind = -1;
}

// The row's target and handler belong together, since CardInput casts the target back to this
// control.
void CDominyWarCouncilStratagemSelectCtrl::SetUp() {
  cardRow.SetUp();
  explanation.SetUp();
  information.SetUp();
  AddChild(&cardRow);
  AddChild(&explanation);
  AddChild(&information);
  cardRow.x = 0.0f;
  cardRow.y = 0.0f;
  cardRow.eventTarget = this;
  cardRow.eventHandler = &CardInput;
  explanation.x = 97.0f;
  explanation.y = 429.0f;
  information.x = 828.0f;
  information.y = 432.0f;
  isOpen = 0;
}

// An empty row gives kind -1, which StratagemPower turns into 0. The officer, influence and ruler
// are looked up in a chain, and a negative index at one step leaves the ruler at -1.
void CDominyWarCouncilStratagemSelectCtrl::RefreshShown() {
  const int32_t kind = cardRow.CursorCard();
  explanation.kind = kind;
  shownOfficer = GetPlayerOfficerIndex();
  const int32_t influence = shownOfficer >= 0 ? GetOfficerInfluence(shownOfficer) : -1;
  shownRuler = influence >= 0 ? GetInfluenceRuler(influence) : -1;
  shownPower = StratagemPower(kind);
  shownTextId = StratagemTextId(kind);
  information.infoItem = kind;
  information.infoOfficer = shownOfficer;
  information.infoValue = shownPower;
}

void CDominyWarCouncilStratagemSelectCtrl::Open(int32_t show, int32_t, int32_t) {
  if (show == 0) {
    CloseShown(&cardRow);
    CloseShown(&explanation);
    CloseShown(&information);
    ClearInputChild();
    isOpen = 0;
    return;
  }
  // The row is emptied first, otherwise each opening would append the base kinds again. The values
  // are refreshed once the cards are in place, so that the windows open on the first card and not
  // on -1.
  cardRow.ResetCards();
  for (const int32_t kind : kBaseKinds) cardRow.AddCard(kind);
  RefreshShown();
  OpenShown(&cardRow, kRowOpenKind);
  explanation.Activate(kTransitionFadeIn);
  information.Activate(kTransitionFadeIn);
  SetInputChild(&cardRow);
  isOpen = 1;
}

void CDominyWarCouncilStratagemSelectCtrl::CardInput(void* target, int32_t event) {
  auto* control = static_cast<CDominyWarCouncilStratagemSelectCtrl*>(target);
  if (control == nullptr) return;
  if (event == 1) {
    CallWindowCallback(control);
    return;
  }
  control->RefreshShown();
}

// ------------------------------------------------------------ the success-rate plate ---

void CDominySuccessRatePlate::DrawContents() {
  // SetRate keeps the flag in step with the rate; code that writes `rate` directly has to set
  // `rateFull` as well.
  DrawSuccessRatePlate(&prims, static_cast<uint32_t>(rate), Point2D{x, y}, rateFull);
}
