#pragma once
// CDominyChronologyDispWindow: the list window that shows a chronology
// (list::CMVC): it takes decide even on an empty list and ignores cancel;
// the screens that hold it derive it for other answers.
//
// So far the window's pad answers and its set-up; the realm screen's own
// set-up (its player record, its place) and the lines' drawing come with
// the realm chronology screen.
//
// Threads: the thread that steps the screen.

#include "game/realm/chronology/chronology_list.h"
#include "game/ui/list_model/list_window.h"

class CDominyChronologyDispWindow : public CListWindow<dominy::chronology::list::CMVC> {
 public:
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
