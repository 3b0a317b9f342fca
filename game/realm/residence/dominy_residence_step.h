#pragma once
// The realm mode's residence step: one CDominyResidenceFrame per visit of
// the residence, run to its result code and deleted, over the one
// ResidenceTurnController of the realm game, which the step makes on the
// first visit and the realm mode's release deletes. The next realm step
// follows from the frame's result code and the controller.
//
// Sections: the step indices, the next-step choice, the step, the
// installation.
//
// Threads: the main thread (the mode loop).

#include <cstdint>

class CDominyResidenceFrame;
struct ResidenceTurnController;

// ----------------------------------------------------------- the step indices ---

enum DOMINY_STEP_ID : int32_t {
  kDominyStepStart = 0,
  kDominyStepOpeningEvent = 2,
  kDominyStepResidence = 3,
  kDominyStepBattle = 4,
  kDominyStepEventScene = 10,
  kDominyStepInfluenceEvents = 11,
  kDominyStepToTitle = 15,
  kDominyStepToMainMenu = 16,
  kDominyStepEnd = 18,
};

// ------------------------------------------------------- the next-step choice ---

// After a residence frame with `result`: a soft reset or quit (4, 5) ends
// the mode; 3 (the realm system window's return) goes to the main menu;
// then by the controller's exit code: 0 the event scene of the pending
// battle, 1 and 3 the residence again, 2 the realm's start frame; then
// realm unified the influence events, realm lost the end; otherwise the
// battle. Without a controller the mode ends.
int32_t ChooseResidenceNextStep(int32_t result, const ResidenceTurnController* controller);

// ------------------------------------------------------------------ the step ---

// Runs a built frame to its end and returns its result code (production:
// HostResidenceFrame).
using ResidenceFrameHost = int32_t (*)(CDominyResidenceFrame* frame);

// The residence's scene operations installed (residence_scene_ops_install.h),
// the begin step, the stage worker, both phases at 2, RunFrame, then
// ReleaseResidenceFrame. Main thread.
int32_t HostResidenceFrame(CDominyResidenceFrame* frame);

// The frame's scene flag (bit 1 of its frame flag word).
inline constexpr uint32_t kResidenceFrameFlagScene = 0x2u;
// After the frame has run: the background reads waited for, the three
// shut-down operations, the stage worker stopped, the frame's reference to
// its scene resource given back (the pointer and its word cleared), the
// character table's defaults restored (the created officers' characters
// keep theirs), the frame's scene flag cleared and the residence's scene
// operations taken out (unless another set has replaced them). Nothing for
// null. Main thread.
void ReleaseResidenceFrame(CDominyResidenceFrame* frame);

// The residence step: the controller made when there is none (a heap
// without room for it or for the frame ends the mode), the frame built,
// hosted and deleted, the blank pictures and bound objects dropped; the
// next step index.
int32_t RunDominyResidenceStep(ResidenceFrameHost host);

// The realm mode's work released at its end: the controller deleted, the
// command pool and the strategy event context freed, the turn's battle
// result and the life titles' context cleared.
void ReleaseDominyResidenceWork();

// -------------------------------------------------------------- installation ---

// The realm mode's residence step and its release into the mode services;
// the other realm steps keep what was installed before. The realm's
// services get the stratagem get window the life titles announce with and
// the residence's tutorial triggers, which the strategy commands' rules
// get as well; the residence turn gets the month-end rules and the
// strategy events (strategy_event_install.h).
void InstallDominyResidence();
// The realm's month-end rules put into the residence turn's rule set (the
// one installed before, its other members kept): the entry of a received
// player-made officer (edit_officer_entry.h), the month advance, the
// vagabond bands dissolved, the small influences refilled, free officers
// joining bands, land development decayed, free officers supplied, the
// officers' merit, the month's incomes, the computer influences' month,
// the settlement of the purses, the month's appointments, the player's
// month summary and departed companions, the residence's own month rules
// (friendship decay, level-ups, the turn's battle and the unification
// records, residence_month_rules.h), the month banner and the residence
// effects (residence_month_banner.h), and the campaign phase of the
// computer phase (InstallCampaignPhase). InstallDominyResidence runs it.
void InstallMonthEndSteps();
