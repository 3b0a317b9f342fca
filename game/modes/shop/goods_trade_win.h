#pragma once
// The trade window of the shop's plain goods (stratagems and equipment
// items): a list of the goods for sale and the purchase conversation with
// the player. CGoodsTradeWin holds the conversation; each kind of good
// gives its list, its price, its purchase and its four texts.
//
// The conversation: a decide on a refused line tells the player, when the
// points are too few, that they are (platform message row 55); a decide
// asks the question; yes pays and sets the possession bit, then tells so;
// no tells that nothing was bought. Once a notice closes the list takes the
// pad again, unless the list has run empty: then the sold-out notice comes
// first and the trade reports its closing when it closes.
//
// Threads: the thread that steps the options screen.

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
// that a stale line never sells a good twice.
template <class TList, ListDisablePredicate Refused>
class CGoodsTradeListWin : public CListWindow<TList, int32_t> {
 public:
  bool OnDecideRefused() override {
    if (CListWindow<TList, int32_t>::OnDecideRefused()) return true;
    return Refused(this->GetCurrentItem());
  }
};

class CGoodsTradeWin : public CCtrlWindow {
 public:
  // Slot 16: while the question or one of its notices is open the list
  // gets no pad. The list keeps running under a frame message, so a moved
  // cursor would change the good that the answer buys, and a cancel would
  // close the trade under its own question.
  bool OnInput() override { return asking != 0; }
  // The list's listener.
  void OnListEvent(int32_t code);
  // The frame message callbacks (object: the trade window).
  static void OnAnswer(void* object);
  static void OnNoticeClosed(void* object);
  static void OnSoldOutClosed(void* object);

  // The good whose information the trade shows (-1 none).
  int32_t current = -1;
  // Goods bought since set-up. A good of price 0 leaves the points as they
  // were, so only this tells the options screen that there is a purchase
  // to save.
  int32_t purchases = 0;
  // The purchase conversation is open (from the question until its last
  // notice closes).
  uint8_t asking = 0;
  GoodsTradeTexts texts;

 protected:
  virtual CDominyWindowBase& ListWindow() = 0;
  virtual int32_t CurrentItem() const = 0;
  virtual int32_t ItemCount() const = 0;
  virtual void RebuildItems() = 0;
  virtual int32_t Price(int32_t item) const = 0;
  // The purchase; false when it was refused.
  virtual bool Buy(int32_t item) = 0;
  // The information of the good under the cursor follows `current`.
  virtual void ShowCurrent() {}

  // Connects the list's listener to OnListEvent.
  void ListenTo(CDominyWindowBase& list);
  // Shows a notice of system text `row` whose close runs `then`.
  void Notify(int32_t row, void (*then)(void* object));
  void ReportClosing();
};
