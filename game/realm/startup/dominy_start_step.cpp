#include "game/realm/startup/dominy_start_step.h"

#include "engine/core/memory/program_heap.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/app/frame_runner.h"
#include "game/app/edit_table.h"
#include "game/app/game_system.h"
#include "game/app/mode_services.h"
#include "game/modes/edit/edit_scenario_files.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/strategy_event_install.h"
#include "game/realm/startup/dominy_frame.h"
#include "game/realm/startup/dominy_load_frame.h"
#include "game/realm/startup/realm_start_flags.h"
#include "game/realm/startup/scenario_data.h"

namespace {

constexpr uint32_t kFlagMenuScreen = 0x20;
constexpr int32_t kBlankFramesAfterRun = 2;

ModeServices g_mode;
int32_t (*g_otherStep)(int32_t) = nullptr;
CFrame* (*g_createOther)(SCREEN_ID) = nullptr;
void (*g_destroyOther)(CFrame*) = nullptr;

int32_t DominyStep(int32_t step) {
  if (step == kDominyStepStart) return RunDominyStartStep(&HostDominyFrame);
  return g_otherStep != nullptr ? g_otherStep(step) : kDominyStepEnd;
}

CFrame* CreateStartupScreen(SCREEN_ID id) {
  if (id == SCREEN_DOMINY_LOAD) return NewOnProgramHeap<CDominyLoadFrame>();
  return g_createOther != nullptr ? g_createOther(id) : nullptr;
}

void DestroyStartupScreen(CFrame* frame) {
  if (auto* load = dynamic_cast<CDominyLoadFrame*>(frame)) {
    DeleteOnProgramHeap(load);
    return;
  }
  if (g_destroyOther != nullptr) g_destroyOther(frame);
}

}  // namespace

// ------------------------------------------------------- the next-step choice

int32_t ChooseStartNextStep(int32_t result, bool newRealm, bool battleCarriedOver) {
  if (result == kSetupLeft || result == kFrameSoftReset || result == kFrameQuit) return kDominyStepEnd;
  if (!newRealm) return kDominyStepOpeningEvent;
  return battleCarriedOver ? kDominyStepBattle : kDominyStepResidence;
}

// ------------------------------------------------------------------- the step

int32_t HostDominyFrame(CDominyFrame* frame) {
  frame->flags |= kFlagMenuScreen;
  const int32_t result = RunFrame(GetGameSystem(), frame);
  frame->flags &= ~kFlagMenuScreen;
  return result;
}

int32_t RunDominyStartStep(DominyFrameHost host) {
  if (host == nullptr) return kDominyStepEnd;
  CDominyFrame* frame = NewOnProgramHeap<CDominyFrame>();
  if (frame == nullptr) return kDominyStepEnd;
  const int32_t result = host(frame);
  DeleteOnProgramHeap(frame);
  if (GameSystem* system = GetGameSystem()) PresentBlankFrames(system, kBlankFramesAfterRun);
  if (hxgl::CDX9GraphicsDevice* device = hxgl::GetGraphicsDevice()) device->ReleaseBoundObjects();
  // Whatever the set-up frame did, the game before is over: a realm goes
  // on only as a new one or as a loaded one, and neither may inherit that
  // game's event context (its target influence and prepared alternatives).
  // The next realm step makes a fresh one.
  ReleaseStrategyEvents();
  const bool newRealm = IsNewRealmCreated();
  if (newRealm) {
    SetNewRealmCreated(false);
    // A controller left from the game before (its residence asked for the
    // start frame) would resume that game's month in the new realm.
    DeleteResidenceTurnController();
    // The edit mode sees the created officers as the new realm made them.
    if (EditTable* edit = GetEditTable()) {
      (void)SyncEditOfficersToRealm(edit->block.officers, kEditWorkOfficerCount,
                                    &edit->block.current[EDIT_CURRENT_EXTRA]);
    }
  }
  // No realm start carries a battle over yet: a new realm opens in the
  // residence.
  return ChooseStartNextStep(result, newRealm, false);
}

// -------------------------------------------------------------- installation

namespace {
bool PrepareNewEditScenario() {
  ResetRealmTables();
  return LoadScenarioStartData(kEditScenarioStartData, true);
}
}  // namespace

void InstallDominyStartup() {
  g_mode = GetModeServices();
  g_otherStep = g_mode.dominyStep;
  g_createOther = g_mode.createScreen;
  g_destroyOther = g_mode.destroyScreen;
  g_mode.dominyStep = &DominyStep;
  g_mode.createScreen = &CreateStartupScreen;
  g_mode.destroyScreen = &DestroyStartupScreen;
  g_mode.prepareNewEditScenario = &PrepareNewEditScenario;
  g_mode.resetEditRealmTables = &ResetRealmTables;
  g_mode.prepareFreeRealmTables = [] { (void)PrepareFreeRealmTables(); };
  InstallModeServices(&g_mode);
}
