#pragma once
// CDominyChronologyDispWindow: the list window that shows a chronology
// (list::CMVC): it takes decide even on an empty list and ignores cancel;
// the screens that hold it derive it for other answers.
//
// Its set-up shows the realm player's own chronology at its place; a
// screen that shows a stored one builds it over that afterwards.
//
// Threads: the thread that steps the screen.

#include "game/realm/chronology/chronology_list.h"
#include "game/ui/list_model/list_window.h"

inline constexpr float kChronologyDisplayX = 281.0f;
inline constexpr float kChronologyDisplayY = 149.0f;
// The display's help message.
inline constexpr int32_t kChronologyDisplayMessage = 2;

class CDominyChronologyDispWindow : public CListWindow<dominy::chronology::list::CMVC> {
 public:
  // The list bound and rebuilt, the realm player's chronology built into
  // it (nothing without the record), the window at its place.
  void SetUp() override;
  // The display's help message.
  void OnActivate() override;
  bool IsDecideRefused() override { return false; }
  bool OnDecide() override { return true; }
  bool OnCancel() override { return false; }
};

// The loading screen's chronology: it only scrolls, so decide is refused
// too, and showing it leaves the chronology manager as it is.
class CLoadingChronologyDispWindow : public CDominyChronologyDispWindow {
 public:
  void OnActivate() override {}
  bool OnDecide() override { return false; }
};
