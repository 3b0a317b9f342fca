#pragma once
// CDominyObjectionCtrlWindow: the council part in which the player, as an
// officer of an influence that has decided an invasion, either accepts the
// decision or objects to it: dropping the invasion outright, or proposing
// another target land and a commander for it; both roads end in the
// stratagem choice, whose decide ends the window. It lies over the
// council's event scene and is seen and answers the pad only while that
// scene lets its talk wait for the player.
//
// The outcome goes into the council's CouncilObjectionOutcome (`outcome`)
// just before the owner's accept listener runs; its chance is the strength
// the stratagem control shows for the chosen card.
//
// Sections: the candidate list, the window.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/battle/invader_policy_windows.h"
#include "game/realm/battle/scramble_ally_bushou_list.h"
#include "game/realm/battle/war_council_ctrl_window.h"
#include "game/realm/battle/war_council_stratagem_select.h"
#include "game/realm/screens/dominy_command_appointment_bushou_sel.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_info_c_window.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/help_message_windows.h"
#include "game/ui/window.h"

// ---------------------------------------------------------- the candidate list ---

inline constexpr int32_t kObjectionEvent = 250;
inline constexpr int32_t kObjectionTalkReady = 6;

// The commanders the player may propose against `land`: officers in play
// of the player's influence who hold its ruler's, second or third post in
// the influence's record, or hold a land beside `land`. False for a land
// outside 0..23.
bool IsObjectionCommanderCandidate(int32_t officer, int32_t land);

using CBossBushouCandidateFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&IsObjectionCommanderCandidate, 0, 23, 1>>;
using CBossBushouCandidateListMVC =
    CListMVCTmpl<kScrambleListCapacity, kScrambleListLines, CUiLineScrambleAllyBushouSelect, CUiTabTmpl<int32_t>,
                 CUiScrambleAllyBushouListIndex, CListLayout<14>, CBossBushouCandidateFiltering,
                 CAppointmentBushouSorting>;

class CBossBushouCandidateListWin : public CListWindow<CBossBushouCandidateListMVC> {};

// ----------------------------------------------------------------- the window ---

class CDominyObjectionCtrlWindow : public CCtrlWindow {
 public:
  // The map of the land choice never gives up on cancel.
  class CLandMapWithoutCancel : public CLandMap {
   public:
    bool OnCancel() override { return false; }
  };
  class CSubHelp : public CSubStrKeyHelpMessageWindow {};

  // Slot 14: the children set up, made children, wired and placed; the
  // candidate list offers the player's land; both flags cleared.
  void SetUp() override;
  // Slot 9: with `show` the notice and the display map (every land in its
  // holder's colour, the influence's invasion as its arrow) open with the
  // notice focused; without, every open child closes and the focus goes.
  void Open(int32_t show, int32_t, int32_t) override;
  // Slot 16: swallowed unless the event scene's talk waits (state 6, or a
  // scene without talk).
  bool OnInput() override;
  // Slot 17: the children hidden while the event scene does not let the
  // window be seen.
  void OnUpdate() override;

  // The children's listeners and the question continuations.
  static void OnNoticeEvent(void* window, int32_t code);
  static void OnMapEvent(void* window, int32_t code);
  static void OnCandidateEvent(void* window, int32_t code);
  static void OnStratagemEvent(void* window);
  static void OnFirstAnswer(void* window);
  static void OnSecondAnswer(void* window);
  static void OnCandidateAnswer(void* window);

  void ToLandChoice();
  void ToCandidates();
  void ToStratagems();

  // Whether the event scene shows the window now.
  static bool EventSceneLetsThrough();

  CDominyInvaderPolicyNoticeWindow notice;
  CBossBushouCandidateListWin candidates;
  CDominyLandInfoAWindow landInfoA;
  CDominyLandInfoCWindow landInfoC;
  CDominyWarCouncilStratagemSelectCtrl stratagems;
  CLandMapWithoutCancel landMap;
  CSubHelp help;
  uint8_t objectionConfirmed = 0;
  uint8_t directToStratagems = 0;
  // Filled when the window reports; null: the outcome is only in the
  // members above.
  CouncilObjectionOutcome* outcome = nullptr;

 private:
  void Ask(int32_t row, void (*continuation)(void*));
  void Report();
};

// The event-table entry 250 cast resolved and started as the residence's
// scene; false without a turn controller or its scene.
bool StartObjectionEvent();
