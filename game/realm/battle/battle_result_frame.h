#pragma once
// CDominyBattleResultFrame: the screen after every battle the player
// fought in the realm mode. The result controller walks through the
// result windows and the captives; then the outcome is applied to the
// realm; then up to three aftermath items are presented in item order (a
// message or map message by the info control, or a strategy event); then
// the screen ends. An event that moves the game to another screen ends
// this one and leaves the resume marker at 0, so the screen built again
// afterwards skips the result windows and presents the remaining items.
//
// Steps: frame 0 start, 1 stepping, 2 ended. Step record 0 open the
// controller, 1 wait for its end, 2 apply the outcome, 3 the next item,
// 4 a message item, 5 an event item, -1 done.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/app/frame.h"
#include "game/realm/battle/battle_result_ctrl.h"
#include "game/realm/battle/battle_result_info_ctrl.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/tiled_background.h"

namespace hxgl {
class CDX9TexContext;
}  // namespace hxgl

// The resume marker of the realm's turn flow: 0 when the result screen is
// to resume at its aftermath items, -1 otherwise.
int32_t GetBattleResultResumeMarker();
void SetBattleResultResumeMarker(int32_t marker);

enum BattleResultStep : int32_t {
  kResultStepOpen = 0,
  kResultStepWaitCtrl = 1,
  kResultStepApply = 2,
  kResultStepNextItem = 3,
  kResultStepMessage = 4,
  kResultStepEvent = 5,
  kResultStepDone = -1,
};

struct BattleResultStepRecord {
  int32_t state = kResultStepOpen;
  CDominyBattleResultCtrl* ctrl = nullptr;
  CDominyBattleResultInfoCtrl* info = nullptr;
};

// False without the controller or the info control. Stores both, drops
// what an earlier screen's aftermath event left (dropAftermathEvent);
// starts at step 3 (the marker set to -1) when the resume marker is 0,
// else at 0.
bool StartBattleResultSteps(BattleResultStepRecord* record, CDominyBattleResultCtrl* ctrl,
                            CDominyBattleResultInfoCtrl* info);
// One step; true once every item is presented.
bool StepBattleResult(BattleResultStepRecord* record);
// The battle's outcome on the realm: after a realm battle of the player
// the outcome steps of the strategy rules and the land value of the
// battle's land for kinds 0, 1 and 10; after an event battle (kind 11)
// its outcome rule's message as item 0.
void ApplyBattleResult(BattleAftermathItems* items);
// The officers' affinity after a realm battle: every side-0 officer but
// the player's gains the delta of realm parameter 71 (and the first role-2
// slot's officer that of 73 as well), every side-1 officer that of 72;
// when the player commanded, each slot's own affinity delta byte is added
// too. Each addition keeps the affinity within 1..10 (AddAffinityDelta).
void UpdateOfficerAffinityAfterBattle();
// `affinity` + `delta`: a fall to 0 or below gives 1, a rise above 10
// gives 10; any other result outside 1..10 leaves `affinity` as it was.
int32_t AddAffinityDelta(int32_t affinity, int32_t delta);
// The outcome rule (0..6) of event battle `number`; -1 for none.
int32_t EventBattleRuleOf(int32_t number);

// The background picture's archive file and the 2D layer it is drawn on.
inline constexpr int32_t kResultFrameBackgroundFile = 26392;
inline constexpr int32_t kResultFrameLayer = 7;

inline constexpr int32_t kResultFrameStart = 0;
inline constexpr int32_t kResultFrameStepping = 1;
inline constexpr int32_t kResultFrameEnded = 2;

class CDominyBattleResultFrame : public CFrame {
 public:
  CDominyBattleResultFrame() = default;
  // The background picture and the direction manager released, and the
  // message window when this screen made it.
  ~CDominyBattleResultFrame() override;
  CDominyBattleResultFrame(const CDominyBattleResultFrame&) = delete;
  CDominyBattleResultFrame& operator=(const CDominyBattleResultFrame&) = delete;

  // Frame 0 starts the steps (2 when that fails), 1 steps them until done,
  // 2 ends the frame; then the shared message window's update.
  void Update() override;
  // The background tiles queued on their layer while the list has room,
  // then the shared message window queued.
  void PrepareDraw() override;
  bool IsDone() override { return ended_ != 0 || resultCode.load() != kFrameRunning; }
  // The background's layer flushed, then the message window's.
  void Draw() override;
  // The shared message window made (when no screen holds one yet) in its
  // first state, both controls set up and attached, then the screen's own
  // direction manager (made on the first entry) attached and set up, the
  // background picture loaded over its tiles (kept across re-entries),
  // frame state 0.
  void OnEnter() override;
  // The controller torn down, both controls and the direction manager
  // detached, the message window released when this screen made it.
  void OnLeave() override;

  int32_t frameState = kResultFrameStart;
  BattleResultStepRecord steps;
  CDominyBattleResultCtrl ctrl;
  CDominyBattleResultInfoCtrl info;
  // The manager the captives' officer scenes and the aftermath events'
  // scenes play on while this screen runs (RealmServices::
  // createDirectionManager); null when none could be made.
  CCtrlWindow* direction = nullptr;
  hxgl::CDX9TexContext* background = nullptr;
  CPrimSprt backgroundSprites[kTiledBackgroundTiles];

 private:
  void ReleaseOwnMessageWindow();

  uint8_t ended_ = 0;
  uint8_t ownsMessageWindow_ = 0;
};
