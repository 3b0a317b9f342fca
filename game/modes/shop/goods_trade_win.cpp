#include "game/modes/shop/goods_trade_win.h"

#include "game/app/frame.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/shop/trade_rules.h"

namespace {

void ListEvent(void* target, int32_t code) { static_cast<CGoodsTradeWin*>(target)->OnListEvent(code); }

}  // namespace

const char* GetTradeNoPointsText() { return GetShortTextB(kTradeNoPointsRow); }

void CGoodsTradeWin::ListenTo(CDominyWindowBase& list) {
  list.eventTarget = this;
  list.eventHandler = &ListEvent;
}

void CGoodsTradeWin::ReportClosing() { CallWindowCallback(this); }

void OpenTradeNotice(int32_t row, void* object, void (*then)(void* object)) {
  OpenFrameMessageAndWait(GetSystemText(row), 0, 0, nullptr);
  SetCurFrameMessageCallback(object, then);
}

void CGoodsTradeWin::Notify(int32_t row, void (*then)(void* object)) { OpenTradeNotice(row, this, then); }

void CGoodsTradeWin::OnListEvent(int32_t code) {
  const int32_t item = CurrentItem();
  switch (code) {
    case kTradeEventRefused:
      // An owned good is refused without a word; only a lack of points is
      // explained.
      if (item >= 0 && GetSpecialPoints() < Price(item)) {
        OpenFrameMessageAndWait(GetTradeNoPointsText(), 0, 0, nullptr);
      }
      return;
    case kTradeEventDecide:
      if (ItemCount() <= 0) return;
      ListWindow().SetFocusWindow(false);
      asking = 1;
      OpenFrameMessage(GetSystemText(texts.question), 1, 0, nullptr);
      SetCurFrameMessageCallback(this, &OnAnswer);
      return;
    case kTradeEventCancel:
      ReportClosing();
      return;
    default:
      current = item;
      ShowCurrent();
      return;
  }
}

void CGoodsTradeWin::OnAnswer(void* object) {
  auto* trade = static_cast<CGoodsTradeWin*>(object);
  const int32_t answer = GetCurFrameMessageResult();
  ClearCurFrameMessageResult();
  if (answer == kTradeAnswerYes) {
    // A purchase refused here (the points changed under the question, a
    // list that went stale) is told as a decline: nothing was paid.
    const bool bought = trade->Buy(trade->CurrentItem());
    if (bought) ++trade->purchases;
    trade->RebuildItems();
    trade->current = trade->CurrentItem();
    trade->ShowCurrent();
    trade->Notify(bought ? trade->texts.bought : trade->texts.declined, &OnNoticeClosed);
    return;
  }
  if (answer == kTradeAnswerNo) {
    trade->Notify(trade->texts.declined, &OnNoticeClosed);
    return;
  }
  // Cancelled: back to the list.
  trade->asking = 0;
  trade->ListWindow().SetFocusWindow(true);
}

void CGoodsTradeWin::OnNoticeClosed(void* object) {
  auto* trade = static_cast<CGoodsTradeWin*>(object);
  if (trade->ItemCount() <= 0) {
    trade->Notify(trade->texts.soldOut, &OnSoldOutClosed);
    return;
  }
  trade->asking = 0;
  trade->ListWindow().SetFocusWindow(true);
}

void CGoodsTradeWin::OnSoldOutClosed(void* object) {
  auto* trade = static_cast<CGoodsTradeWin*>(object);
  trade->asking = 0;
  trade->ListWindow().SetFocusWindow(true);
  trade->ReportClosing();
}
