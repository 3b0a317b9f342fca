/*
 * Connects the demo's entries to the running game by forwarding each request to the actor, stage,
 * view, render, motion and music functions. The host code here keeps no state of its own: it looks
 * up the current stage, view slots, render manager or motion registry on each call. Where it
 * checks such an object and finds none, a query returns a fallback value and a command does
 * nothing. One shared host serves all callers.
 */
#include "game/event/demo/demo_entry_host.h"

#include "engine/scene/motion_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_track_records.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/gimmick/stage_gimmick_queries.h"
#include "game/stage/stage_heights.h"
#include "game/stage/stage_root.h"
#include "sound/managers/battle_sound_manager.h"
#include "sound/managers/bgm_manager.h"

int32_t IDemoEntryHost::TakeDemoActorIndex() { return TakePool2ActorIndex(); }

int32_t BindDemoActorIndex(DemoActorHead* head, IDemoEntryHost* host) {
  // An index is taken once per head and then reused. The flag is set even without a host, so the
  // -1 stored then stays until the flag is cleared elsewhere.
  if (head->indexAssigned == 0) {
    head->actorIndex = host != nullptr ? host->TakeDemoActorIndex() : -1;
    head->indexAssigned = 1;
  }
  return head->actorIndex;
}

int32_t IDemoEntryHost::TakeObjectCode() { return TakeObjectActorIndex(); }

void IDemoEntryHost::PlaceActor(int32_t index, const hxgl::S_VECTOR4& position, float facing) {
  SetActorDirection(GetActorManager(), index, facing, &position);
}

void IDemoEntryHost::ReleaseActor(int32_t index) { DestroyActorAt(index); }

void IDemoEntryHost::ResetDemoActorIndices() { ResetPool2IndexRing(); }

void IDemoEntryHost::ResetStageGimmick(int32_t index) {
  CGimmickBasic* gimmick = GetStageGimmick(GetCurStageSetSlot7(), index);
  // Request 4 follows only if request 0 returned true; RestStageGimmick stops after request 0.
  if (gimmick != nullptr && gimmick->ApplyRequest(0)) gimmick->ApplyRequest(4);
}

void IDemoEntryHost::ResetStageHeightObjects(int32_t id) { ApplyLinkedRequest(GetCurStageSetSlot7(), id, true); }

void IDemoEntryHost::RestStageGimmick(int32_t index) {
  if (CGimmickBasic* gimmick = GetStageGimmick(GetCurStageSetSlot7(), index)) gimmick->ApplyRequest(0);
}

void IDemoEntryHost::RestStageHeightObjects(int32_t id) { ApplyLinkedRequest(GetCurStageSetSlot7(), id, false); }

void IDemoEntryHost::SetStageGimmickAngle(int32_t n, float angle) {
  SetStageGatePosition(GetCurStageSetSlot7(), n, angle);
}

float IDemoEntryHost::GroundHeightAt(const hxgl::S_VECTOR4& point) {
  return GetGroundHeightAt(&point, nullptr, nullptr);
}

int32_t IDemoEntryHost::CameraViewKind() {
  const ViewModuleSlots* slots = GetViewModuleSlots();
  // -1 covers both no slot table and an empty slot 0, so callers cannot tell the two apart.
  if (slots == nullptr || slots->active[0] == nullptr) return -1;
  return slots->active[0]->kind;
}

void IDemoEntryHost::RequestCameraView(int32_t request) {
  // Goes to slot 0, the one CameraViewKind reads. Without a slot table the request is dropped, not
  // kept for later.
  if (ViewModuleSlots* slots = GetViewModuleSlots()) RequestViewModule(slots, 0, request, 1);
}

float IDemoEntryHost::CameraHeading() {
  const RenderMgr* manager = GetRenderMgr();
  // The fallback 0.0 looks the same as a real heading of 0.
  return manager != nullptr ? manager->cameraSlots[0].headingYaw : 0.0f;
}

void* IDemoEntryHost::FindMotionA(int32_t id) { return FindDemoMotionA(gDemoResourceRegistry, id); }

void* IDemoEntryHost::FindResourceB(int32_t number, int32_t group) {
  return FindDemoMotionB(gDemoResourceRegistry, number, group);
}

void IDemoEntryHost::QueueReleaseA(int32_t id) { QueueDemoMotionReleaseA(gDemoResourceRegistry, id); }

void IDemoEntryHost::QueueReleaseB(int32_t id) { QueueDemoMotionReleaseB(gDemoResourceRegistry, id); }

void IDemoEntryHost::ReleaseMotion(void* motion) {
  // The cast from void* is unchecked, so the pointer must really be to an hxgl::CMotionData2.
  ReleaseDemoMotion(gDemoResourceRegistry, static_cast<hxgl::CMotionData2*>(motion));
}

void IDemoEntryHost::TickRegistry(float s) { TickDemoResources(gDemoResourceRegistry, s); }

bool IDemoEntryHost::HandOverRegistryWork() { return HandOverDemoResources(gDemoResourceRegistry); }

bool IDemoEntryHost::DescribeMotion(void* motion, int32_t* frameCount, float* rate) {
  const auto* data = static_cast<const hxgl::CMotionData2*>(motion);
  // On false neither output is written, so the caller must not read them without checking the
  // result.
  if (data == nullptr) return false;
  *frameCount = data->frameCount;
  *rate = data->frameRate;
  return true;
}

void IDemoEntryHost::SampleMotionPosition(void* motion, int32_t fixedTime, hxgl::S_VECTOR4* out) {
  const auto* data = static_cast<const hxgl::CMotionData2*>(motion);
  // A negative time must be stopped before the unsigned cast, where -1 would become 4294967295.
  // `out` is then left as it was, so callers preset it.
  if (data == nullptr || fixedTime < 0) return;
  hxgl::CMotionData2::SampleTrack(data, nullptr, out, nullptr, nullptr, nullptr, static_cast<uint32_t>(fixedTime));
}

int32_t IDemoEntryHost::CurrentBgmNumber() { return GetBgmNumber(); }

void IDemoEntryHost::BattleBgmNumbers(int32_t* first, int32_t* second) {
  // The frame that plays a demo stores the scenario's music as the first
  // number and its companion word as the second.
  *first = GetBattleBgmRequest();
  *second = GetBattleBgmDefault();
}

// The leading :: reaches the global function; without it the name would resolve to this method.
// Negative fades are raised to 0 because the cast would otherwise turn them into huge lengths.
void IDemoEntryHost::StopBgm(int32_t fadeMs) { ::StopBgm(static_cast<uint32_t>(fadeMs < 0 ? 0 : fadeMs)); }

void IDemoEntryHost::StopSecondBgm(int32_t fadeMs) {
  ::StopSecondBgm(static_cast<uint32_t>(fadeMs < 0 ? 0 : fadeMs));
}

IDemoEntryHost* GetDemoEntryHost() {
  // Built on the first call and kept until the program ends. Callers share it and must not delete
  // it.
  static IDemoEntryHost host;
  return &host;
}
