/*
 * Prepares what the realm screens show or ask: a help line, a mark that a shared lock can hold, a
 * message box and a summary of the player's influence. Every box goes through one static request,
 * which is filled completely before the realm's services open it. The answer later travels back
 * through the owner, callback and value held in the request, so opening another box replaces them.
 */
#include "game/realm/realm_screen_requests.h"

#include "game/data/state/influence_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"

// Sections: the step help, the screen mark, message boxes, the influence
// summary.

// ------------------------------------------------------------ the step help

int32_t ChooseStepHelpMessage(int32_t state, int32_t slot, bool slotHoldsOfficer) {
  if (state < 0 || state > kStepHelpLastState) return -1;
  if (state == 0) {
    // Emptiness is tested before the slot number, so an empty slot 0 gives 333 and not 261.
    if (!slotHoldsOfficer) return kStepHelpEmptySlot;
    return slot == 0 || slot == 1 ? kStepHelpPostSlot : kStepHelpOtherSlot;
  }
  // Outside state 0 the slot and its officer play no part.
  return state == kStepHelpLastState ? kStepHelpPostSlot : kStepHelpOtherState;
}

void SetStepHelpMessage(int32_t state, int32_t slot, bool slotHoldsOfficer, HelpRequest* request) {
  const int32_t message = ChooseStepHelpMessage(state, slot, slotHoldsOfficer);
  // The -1 of an unknown state stops here, so the request keeps its earlier kind and message as a
  // matching pair.
  if (request == nullptr || message < 0) return;
  request->kind = kStepHelpRequestKind;
  request->message = message;
}

// ---------------------------------------------------------- the screen mark

uint8_t* GetScreenMarkLock() {
  // The lock is a flag and not a count: callers set and clear it through the pointer, and one
  // clear ends it however often it was set.
  static uint8_t lock = 0;
  return &lock;
}

void ClearScreenMark(uint8_t* mark) {
  if (mark != nullptr && *GetScreenMarkLock() == 0) *mark = 0;
}

// ------------------------------------------------------------ message boxes

namespace {

MessageBoxRequest& SharedRequest() {
  static MessageBoxRequest request;
  return request;
}

const char* TextOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Every field is written on each open, so nothing remains from the previous box. The texts are
// kept as pointers, not copied, so the caller's strings must live as long as the request is used.
// The request stays overwritten even when the service answers false.
bool OpenBox(int32_t mode, void* owner, MessageBoxRequest::Callback callback, int32_t value, const char* first,
             const char* second) {
  MessageBoxRequest& request = SharedRequest();
  request.mode = mode;
  request.texts[0] = TextOrEmpty(first);
  request.texts[1] = TextOrEmpty(second);
  request.owner = owner;
  request.callback = callback;
  request.value = value;
  const RealmServices& services = GetRealmServices();
  // Asked at each open, because layer and order must suit the screen in front: 11 and 3084 on a
  // high screen, 1 and 3072 otherwise.
  const bool high = services.messageBoxOnHighScreen();
  request.layer = high ? kMessageBoxHighLayer : kMessageBoxLayer;
  request.order = high ? kMessageBoxHighOrder : kMessageBoxOrder;
  return services.openMessageBox(request);
}

}  // namespace

MessageBoxRequest* GetMessageBoxRequest() { return &SharedRequest(); }

bool OpenConfirmBox(void* owner, MessageBoxRequest::Callback callback, int32_t value) {
  return OpenBox(kMessageBoxConfirm, owner, callback, value, GetSystemText(kConfirmYesTextRow),
                 GetSystemText(kConfirmNoTextRow));
}

bool OpenTextBox1(void* owner, MessageBoxRequest::Callback callback, int32_t value, const char* const texts[2]) {
  // A null array gives two empty texts; any other array must have two entries, either of which may
  // be null.
  return OpenBox(kMessageBoxText1, owner, callback, value, texts != nullptr ? texts[0] : nullptr,
                 texts != nullptr ? texts[1] : nullptr);
}

bool OpenTextBox2(void* owner, MessageBoxRequest::Callback callback, int32_t value, const char* const texts[2]) {
  return OpenBox(kMessageBoxText2, owner, callback, value, texts != nullptr ? texts[0] : nullptr,
                 texts != nullptr ? texts[1] : nullptr);
}

void AnswerMessageBox(const MessageBoxRequest& request, int32_t answer) {
  // Value and answer are passed by value, so the callback may open another box and refill the
  // shared request without changing its own arguments.
  if (request.owner != nullptr && request.callback != nullptr) request.callback(request.owner, request.value, answer);
}

// ---------------------------------------------------- the influence summary

void FillInfluenceSummary(InfluenceSummary* summary) {
  if (summary == nullptr) return;
  const InfluenceRecord* influence = GetRealmInfluence(GetPlayerOfficerValue());
  // Starting from -1 makes each slot empty when there is no influence to read.
  int32_t officers[kInfluenceSummaryMembers] = {-1, -1, -1, -1, -1, -1, -1};
  if (influence != nullptr) {
    // The third post goes before the second; the members then follow from index 2, so members[0]
    // lands in summary slot 2.
    officers[0] = influence->third;
    officers[1] = influence->second;
    // The two bounds protect both arrays should either count change.
    for (int32_t i = 0; i < kInfluenceMemberCount && i + 2 < kInfluenceSummaryMembers; ++i) {
      officers[i + 2] = influence->members[i];
    }
  }
  // All seven records are rewritten, so a reused summary keeps no officer from an earlier fill.
  for (int32_t i = 0; i < kInfluenceSummaryMembers; ++i) summary->members[i] = BuildOfficerHoldings(officers[i]);
  summary->landCount = CountPlayerInfluenceLands();
}
