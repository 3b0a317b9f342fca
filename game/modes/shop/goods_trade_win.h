#pragma once
// The purchase conversation of the plain goods (stratagems and equipment
// items) over a list of the goods for sale, shared by the options screen's
// trade windows (CGoodsTradeWin, paid in special points) and the realm's
// shops: each kind of good gives its list, its purchase, its refusal
// notice, its end and its four texts.
//
// The conversation: a decide on a refused line explains a shortage; a
// decide asks the question; yes pays and sets the possession bit, then
// tells so; no tells that nothing was bought. Once a notice closes the
// list takes the pad again, unless the list has run empty: then the
// sold-out notice comes first and the window ends when it closes.
//
// Threads: the thread that steps the options screen (the realm screens
// for the realm's shops).

#include <cstdint>

#include "game/ui/list_model/list_window.h"
#include "game/ui/window.h"

// List events (the list window's listener codes).
inline constexpr int32_t kTradeEventRefused = 0;
inline constexpr int32_t kTradeEventDecide = 1;
inline constexpr int32_t kTradeEventCancel = 2;
// The platform message row of the not-enough-points notice.
inline constexpr int32_t kTradeNoPointsRow = 55;
// Message answers.
inline constexpr int32_t kTradeAnswerYes = 2;
inline constexpr int32_t kTradeAnswerNo = 3;
// The help line of the trade lists.
inline constexpr int32_t kTradeMessageOwner = 17;

// The system text rows of one kind of good's conversation.
struct GoodsTradeTexts {
  int32_t question = -1;
  int32_t bought = -1;
  int32_t declined = -1;
  int32_t soldOut = -1;
};

// The text of the not-enough-points notice.
const char* GetTradeNoPointsText();

// Shows a notice of system text `row` whose close runs `then` on `object`:
// every trade's conversation holds its list until this runs.
void OpenTradeNotice(int32_t row, void* object, void (*then)(void* object));

// A trade list: a plain list window that also refuses a decide on the line
// whose good the rule `Refused` refuses (too dear or already owned), so
// that a stale line never sells a good twice. Without `ListTestsFirst` the
// rule alone answers: an empty list's decide is then taken (its -1 buys
// nothing), as the equipment item lists have it.
template <class TList, ListDisablePredicate Refused, bool ListTestsFirst = true>
class CGoodsTradeListWin : public CListWindow<TList, int32_t> {
 public:
  bool IsDecideRefused() override {
    if (ListTestsFirst && CListWindow<TList, int32_t>::IsDecideRefused()) return true;
    return Refused(this->GetCurrentItem());
  }
};

// Whether a purchase question can be asked: without a current frame no
// answer could ever come, and the list would wait for it for good.
bool CanAskGoodsQuestion();
// Opens the purchase question of system text `row` with `answer` as its
// callback on `object`.
void AskGoodsQuestion(int32_t row, void* object, void (*answer)(void* object));
// The current frame message's answer, cleared.
int32_t TakeGoodsAnswer();
// Shows the notice of a refused decide (no follow-up step).
void OpenGoodsRefusal(const char* text);

// The purchase conversation over a list of goods, on the controller base
// `Base`: a decide on a refused line explains a shortage (when there is
// one to explain); a decide asks the question, whose yes buys and tells
// the bought or the declined text (a purchase refused under the question
// pays nothing), whose no tells the declined text, and whose dismissal
// gives the list its input back. Once a notice closes the list takes the
// input again, unless it has run empty: then the sold-out notice comes
// first and its close ends the conversation (Finish), as a cancel does.
// The callbacks' object is the window itself.
template <class Base>
class CGoodsConversationTmpl : public Base {
 public:
  // Slot 16: while the question or one of its notices is open the list
  // gets no input. The list keeps running under a frame message, so a
  // moved cursor would change the good that the answer buys, and a cancel
  // would close the window under its own question.
  bool OnInput() override { return asking != 0; }
  // The list's listener.
  void OnListEvent(int32_t code);
  static void OnAnswer(void* object);
  static void OnNoticeClosed(void* object);
  static void OnSoldOutClosed(void* object);

  // From the question until its last notice closes.
  uint8_t asking = 0;
  GoodsTradeTexts texts;

 protected:
  virtual CDominyWindowBase& ListWindow() = 0;
  virtual int32_t CurrentItem() const = 0;
  virtual int32_t ItemCount() const = 0;
  virtual void RebuildItems() = 0;
  // The purchase; false when it was refused.
  virtual bool Buy(int32_t item) = 0;
  // The information shown follows the list's current good.
  virtual void ShowCurrent() = 0;
  // The notice for a refused decide on `item`; null when the refusal goes
  // without a word (an owned good).
  virtual const char* RefusalNotice(int32_t item) const = 0;
  // A cancel on the list, or the sold-out notice closed.
  virtual void Finish() = 0;
  virtual void OnBought() {}

  // Connects the list's listener to OnListEvent.
  void ListenTo(CDominyWindowBase& list) {
    list.eventTarget = this;
    list.eventHandler = [](void* target, int32_t code) {
      static_cast<CGoodsConversationTmpl*>(target)->OnListEvent(code);
    };
  }
  // The list takes the input again.
  void Resume() {
    asking = 0;
    ListWindow().SetFocusWindow(true);
  }
};

template <class Base>
void CGoodsConversationTmpl<Base>::OnListEvent(int32_t code) {
  switch (code) {
    case kTradeEventRefused:
      if (const char* notice = RefusalNotice(CurrentItem())) OpenGoodsRefusal(notice);
      return;
    case kTradeEventDecide:
      if (ItemCount() <= 0 || !CanAskGoodsQuestion()) return;
      ListWindow().SetFocusWindow(false);
      asking = 1;
      AskGoodsQuestion(texts.question, this, &OnAnswer);
      return;
    case kTradeEventCancel:
      Finish();
      return;
    default:
      ShowCurrent();
      return;
  }
}

template <class Base>
void CGoodsConversationTmpl<Base>::OnAnswer(void* object) {
  auto* window = static_cast<CGoodsConversationTmpl*>(object);
  const int32_t answer = TakeGoodsAnswer();
  if (answer == kTradeAnswerYes) {
    const bool bought = window->Buy(window->CurrentItem());
    if (bought) window->OnBought();
    window->RebuildItems();
    window->ShowCurrent();
    OpenTradeNotice(bought ? window->texts.bought : window->texts.declined, window, &OnNoticeClosed);
    return;
  }
  if (answer == kTradeAnswerNo) {
    OpenTradeNotice(window->texts.declined, window, &OnNoticeClosed);
    return;
  }
  window->Resume();
}

template <class Base>
void CGoodsConversationTmpl<Base>::OnNoticeClosed(void* object) {
  auto* window = static_cast<CGoodsConversationTmpl*>(object);
  if (window->ItemCount() <= 0) {
    OpenTradeNotice(window->texts.soldOut, window, &OnSoldOutClosed);
    return;
  }
  window->Resume();
}

template <class Base>
void CGoodsConversationTmpl<Base>::OnSoldOutClosed(void* object) {
  auto* window = static_cast<CGoodsConversationTmpl*>(object);
  window->Resume();
  window->Finish();
}

// The options screen's goods trade: paid in special points; the shortage
// notice is platform message row 55; the end reports the trade's closing.
class CGoodsTradeWin : public CGoodsConversationTmpl<CCtrlWindow> {
 public:
  // The good whose information the trade shows (-1 none).
  int32_t current = -1;
  // Goods bought since set-up. A good of price 0 leaves the points as they
  // were, so only this tells the options screen that there is a purchase
  // to save.
  int32_t purchases = 0;

 protected:
  virtual int32_t Price(int32_t item) const = 0;
  // The information of the good under the cursor follows `current`.
  virtual void ShowInformation() {}

  void ShowCurrent() final {
    current = CurrentItem();
    ShowInformation();
  }
  const char* RefusalNotice(int32_t item) const override;
  void Finish() override { ReportClosing(); }
  void OnBought() override { ++purchases; }
  void ReportClosing();
};
