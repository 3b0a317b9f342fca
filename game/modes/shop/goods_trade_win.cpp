/*
 * Passes the goods conversation's questions, notices and answers to the current frame message. A
 * message is opened first and its callback set right after, so the callback belongs to that
 * message.
 */
#include "game/modes/shop/goods_trade_win.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/trade_rules.h"

const char* GetTradeNoPointsText() { return GetPlatformMessageText(kTradeNoPointsRow); }

void OpenTradeNotice(int32_t row, void* object, void (*then)(void* object)) {
  OpenFrameMessageAndWait(GetSystemText(row), 0, 0, nullptr);
  SetCurFrameMessageCallback(object, then);
}

bool CanAskGoodsQuestion() { return CurrentFrame() != nullptr; }

void AskGoodsQuestion(int32_t row, void* object, void (*answer)(void* object)) {
  OpenFrameMessage(GetSystemText(row), 1, 0, nullptr);
  SetCurFrameMessageCallback(object, answer);
}

// The result is cleared once read, so a later question cannot pick up this answer; the caller
// keeps the returned value.
int32_t TakeGoodsAnswer() {
  const int32_t answer = GetCurFrameMessageResult();
  ClearCurFrameMessageResult();
  return answer;
}

void OpenGoodsRefusal(const char* text) { OpenFrameMessageAndWait(text, 0, 0, nullptr); }

// ------------------------------------------------------- the options' trade

void CGoodsTradeWin::ReportClosing() { CallWindowCallback(this); }

// An owned good is refused without a word; only a lack of points is
// explained.
const char* CGoodsTradeWin::RefusalNotice(int32_t item) const {
  // Points equal to the price suffice: 100 against 100 gives null, 99 gives the notice.
  return item >= 0 && GetSpecialPoints() < Price(item) ? GetTradeNoPointsText() : nullptr;
}
