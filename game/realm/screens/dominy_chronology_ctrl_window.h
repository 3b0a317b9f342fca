#pragma once
// The chronology screen's control: it shows the player's chronology, asks
// whether to keep it and then which of the four chronology slots to store
// it in (a used slot asks before it is overwritten; leaving the slot list
// asks before the chronology is dropped). Every end of the screen reaches
// the owner listener (userData/callback).
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/realm/chronology/chronology_disp_window.h"
#include "game/realm/chronology/chronology_slot_list.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/window.h"

// System text rows of the three questions.
inline constexpr int32_t kChronologyStoreRow = 1359;
inline constexpr int32_t kChronologyOverwriteRow = 1312;
inline constexpr int32_t kChronologyDiscardRow = 1360;
// The slot list's place and its help message.
inline constexpr float kChronologySlotListX = 102.0f;
inline constexpr float kChronologySlotListY = 136.0f;
inline constexpr int32_t kChronologySlotListMessage = 8;
// The tutorial context of the chronology.
inline constexpr int32_t kChronologyTutorialContext = 5;

class CDominyChronologyCtrlWindow : public CCtrlWindow {
 public:
  // The display (the player's chronology, this control its listener) added
  // and given the pad; the slot list set up at its place and added.
  void SetUp() override;
  // The slot list, then the display, taken off and their listeners dropped.
  void TearDown() override;
  // The display opened unless it is shown already, then the chronology's
  // tutorials.
  void Start();

  // The display's listener: a decide asks whether to keep the chronology.
  void OnChronologyDecided(int32_t event);
  // The slot list's listener: a decide stores into an empty slot at once
  // (and ends) or asks before overwriting a used one; cancel asks before
  // the chronology is dropped.
  void OnChronologySlotChosen(int32_t event);
  // The three questions closed (the current message's answer word).
  void OnChronologyStoreAnswered();
  void OnChronologyOverwriteAnswered();
  void OnChronologyDiscardAnswered();

  CDominyChronologyDispWindow display;
  CListWindow<CChronologyRecordList> slotList;

 private:
  // Opens system text `row` as a yes/no question answered into `answer`.
  void Ask(int32_t row, void (*answer)(void* control));
  void EndScreen();
};
