#pragma once
// CWarCouncilCtrlWindow: the residence's host of the windows the council
// opens one at a time (the evaluation, level-up and promotion windows, the
// strategic plan, the objection and invader-policy controls and the
// political-target choice). The council opens a part, makes it the focus
// child and waits for `openChild` to drop back to -1, which the part's done
// callback (controls) or the end of its closing (windows) does.
//
// The invader-policy control is the council's own member; the other part
// windows are built with their own screens and attached here when the
// residence frame sets the council up; a part without a window is skipped
// by the council (OpenPart reports false and nothing waits for it).
//
// Sections: the parts, the window.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "game/realm/battle/invader_policy_windows.h"
#include "game/ui/dominy_window.h"
#include "game/ui/window.h"

// ------------------------------------------------------------------ the parts ---

enum COUNCIL_PART_ID : int32_t {
  kCouncilPartEvaluation = 0,
  kCouncilPartLevelUp = 1,
  kCouncilPartPromotion = 2,
  kCouncilPartStrategicPlan = 3,
  kCouncilPartObjection = 4,
  kCouncilPartInvaderPolicy = 5,
  kCouncilPartPoliticalTarget = 6,
  // Messages in the frame's message window, not windows of the council.
  kCouncilPartObjectionHeard = 7,
  kCouncilPartObjectionRefused = 8,
};
inline constexpr int32_t kCouncilWindowParts = 2;   // parts 0 and 1 are windows
inline constexpr int32_t kCouncilHostedParts = 7;   // parts 0..6 are hosted here
inline constexpr int32_t kCouncilNoPart = -1;

// The level-up part shows the player officer's page 0 in this mode.
inline constexpr int32_t kCouncilLevelUpMode = 2;

// What the objection control leaves for the council when it has reported:
// whether the player objected, whether the invasion is to be dropped
// rather than redirected, the land chosen on its map, the commander chosen
// in its list and the success chance of the chosen stratagem.
struct CouncilObjectionOutcome {
  uint8_t objected = 0;
  uint8_t dropPlan = 0;
  int32_t land = -1;
  int32_t officer = -1;
  int32_t chance = 0;
};

// ----------------------------------------------------------------- the window ---

class CWarCouncilCtrlWindow : public CCtrlWindow {
 public:
  // Slot 14: the invader-policy control set up and attached as part 5
  // unless another control holds that part; the attached parts placed and
  // given the council's callbacks (attaching a part does the same, so the
  // order does not matter).
  void SetUp() override;
  // Slot 9: the council has no face of its own.
  void Open(int32_t, int32_t, int32_t) override {}
  // Slot 17: a window part that has finished closing frees the council.
  void OnUpdate() override;

  // The window parts 0 and 1 (opened with Activate) and parts 2..6 (controls
  // opened with Open(1, 0, 0)) made children: windows in layer 1, controls
  // in layer 0. A part id of the other kind, or out of range, is ignored.
  void AttachWindowPart(int32_t part, CDominyWindowBase* window);
  void AttachControlPart(int32_t part, CCtrlWindow* control);
  CUIWindow* GetPart(int32_t part) const;

  // Opens part 0..6 as the council's focus child (the focus cleared first)
  // and stores `waiting` in `openChild`; the council takes the screen's
  // focus. False (nothing stored) for a part without a window.
  bool OpenPart(int32_t part, int32_t waiting);

  // The window parts' input: on a decide the part is closed, its owner
  // callback runs and the council gives up the focus.
  static void EvaluationDone(void* council, int32_t event);
  static void LevelUpDone(void* council, int32_t event);
  // The controls' done callbacks: the council is idle again, the control
  // closed (Open with zeros) and the focus given up.
  static void PromotionDone(void* council);
  static void PlanDone(void* council);
  static void ObjectionDone(void* council);
  static void InvaderDone(void* council);
  static void TargetDone(void* council);
  static void ChildClosed(void* council);

  CDominyInvaderPolicyCtrlWindow invaderPolicy;
  CDominyWindowBase* windowParts[kCouncilWindowParts] = {};
  CCtrlWindow* controlParts[kCouncilHostedParts - kCouncilWindowParts] = {};
  CouncilObjectionOutcome objection;
  // The officer the level-up part shows and its page and mode, set by the
  // council before it opens the part; the owner of the level-up window
  // hands them to it in `prepareLevelUp`, which runs before its opening.
  WindowHandler prepareLevelUp;
  int32_t levelUpOfficer = -1;
  int32_t levelUpPage = 0;
  int32_t levelUpMode = kCouncilLevelUpMode;
  // The council's own words: where its procedure resumes, the pause.
  int32_t resumeLabel = 0;
  int32_t pauseCounter = 0;
  uint8_t pauseByte = 0;
  // The part opened last, -1 while none is open.
  int32_t openChild = kCouncilNoPart;

 private:
  void Wire(int32_t part);
  void WindowDone(int32_t part, int32_t event);
  void ControlDone(int32_t part);
};
