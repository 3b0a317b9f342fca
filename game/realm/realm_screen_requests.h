#pragma once
// What the realm screens ask the realm to prepare for them: the help line
// of a step screen, the screen mark with its process-wide lock, the shared
// message box request with its confirm and text boxes, and the summary of
// the player's influence.
//
// Sections: the step help, the screen mark, message boxes, the influence
// summary.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/realm_shop_rules.h"

// ------------------------------------------------------------ the step help
// The kind of help request a step screen sets.
inline constexpr int32_t kStepHelpRequestKind = 3;
inline constexpr int32_t kStepHelpEmptySlot = 333;
inline constexpr int32_t kStepHelpPostSlot = 261;
inline constexpr int32_t kStepHelpOtherSlot = 259;
inline constexpr int32_t kStepHelpOtherState = 260;
inline constexpr int32_t kStepHelpLastState = 5;

struct HelpRequest {
  int32_t kind = -1;
  int32_t message = -1;
};
// The help message of screen state 0..5: in state 0, 333 when the selected
// slot holds no officer, else 261 for slots 0 and 1 (the two posts) and
// 259 for the others; 261 in state 5; 260 in states 1..4. -1 for another
// state.
int32_t ChooseStepHelpMessage(int32_t state, int32_t slot, bool slotHoldsOfficer);
// Sets `request` to kind 3 with that message; a state outside 0..5 or a
// null request changes nothing.
void SetStepHelpMessage(int32_t state, int32_t slot, bool slotHoldsOfficer, HelpRequest* request);

// ---------------------------------------------------------- the screen mark
// The process-wide mark lock: one byte, 0 when first used. While it is
// set no screen clears its mark.
uint8_t* GetScreenMarkLock();
// Clears the screen's mark byte unless the lock is set; nothing for a null
// mark.
void ClearScreenMark(uint8_t* mark);

// ------------------------------------------------------------ message boxes
// The box modes: 0 asks yes or no with system texts 1 and 0, 1 and 2 show
// texts of the caller's.
inline constexpr int32_t kMessageBoxConfirm = 0;
inline constexpr int32_t kMessageBoxText1 = 1;
inline constexpr int32_t kMessageBoxText2 = 2;
inline constexpr int32_t kConfirmYesTextRow = 1;
inline constexpr int32_t kConfirmNoTextRow = 0;
// The box's draw layer and order: above the high screens' own windows,
// else above an ordinary screen's.
inline constexpr int32_t kMessageBoxHighLayer = 11;
inline constexpr int32_t kMessageBoxHighOrder = 3084;
inline constexpr int32_t kMessageBoxLayer = 1;
inline constexpr int32_t kMessageBoxOrder = 3072;

// The one request every realm screen fills before it opens the shared box.
// The answer goes to the (owner, callback) pair with `value`; a pair
// without an owner is not called.
struct MessageBoxRequest {
  using Callback = void (*)(void* owner, int32_t value, int32_t answer);
  int32_t mode = kMessageBoxConfirm;
  const char* texts[2] = {nullptr, nullptr};
  void* owner = nullptr;
  Callback callback = nullptr;
  int32_t value = 0;
  int32_t layer = kMessageBoxLayer;
  int32_t order = kMessageBoxOrder;
};
// The shared request (as the last open left it).
MessageBoxRequest* GetMessageBoxRequest();
// Each fills the shared request, then opens the box through the realm's
// services (RealmServices::openMessageBox) with the layer and order of the
// screen it opens on (RealmServices::messageBoxOnHighScreen); the answer
// is whether the box opened. A null text reads as the empty one.
bool OpenConfirmBox(void* owner, MessageBoxRequest::Callback callback, int32_t value);
bool OpenTextBox1(void* owner, MessageBoxRequest::Callback callback, int32_t value, const char* const texts[2]);
bool OpenTextBox2(void* owner, MessageBoxRequest::Callback callback, int32_t value, const char* const texts[2]);
// The answer that the box hands back: the request's pair is called with
// its value, unless it has no owner.
void AnswerMessageBox(const MessageBoxRequest& request, int32_t answer);

// ---------------------------------------------------- the influence summary
// One holdings record for each of the player's influence's post 3 holder,
// post 2 holder and five member slots, in that order, and the number of
// lands the influence holds.
inline constexpr int32_t kInfluenceSummaryMembers = 7;
struct InfluenceSummary {
  OfficerHoldings members[kInfluenceSummaryMembers];
  int32_t landCount = 0;
};
// Fills `summary` (BuildOfficerHoldings per slot: an empty slot gives
// {-1, -1, 0, 0}); without a player influence every record is empty and
// the count 0. Nothing for null.
void FillInfluenceSummary(InfluenceSummary* summary);
