#include "game/realm/residence/residence_scene_ops_install.h"

#include <cmath>
#include <cstring>

#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_spawn_points.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/frame.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/screens/light_preset_file.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/render/view/view_module_base.h"
#include "game/render/view/view_module_gallery.h"
#include "game/render/view/view_module_slots.h"

namespace {

// The preview goes at once: its replacement is spawned in the same step,
// and two previews in the lead slot's place cannot both be shown.
void DeletePreviewActor() { (void)DeleteLeadActor(true); }

// Holders whose actor has gone (the preview just deleted) give their
// slots back before the next preview claims one.
void PurgeSlots() { PurgeCharaRscSlots(GetCharaRscLoader()); }

// The preview of `person` in the lead slot, then the loader's slot for
// his model, which the loader fills while the window waits for it to
// settle.
void SpawnOfficerPreview(int32_t person) {
  if (person < 0 || person >= kSceneCharacters) return;
  (void)SpawnWithSpawnParam(person);
  FindCharaRscSlot(GetCharaRscLoader(), person);
}

// A request for the kind slot 0 already shows (or will show) would leave
// and enter the module again, and the preview's camera would jump back to
// the kind's start.
void RequestCameraView(int32_t kind) {
  ViewModuleSlots* slots = GetViewModuleSlots();
  if (slots == nullptr || GetResidenceViewKind(slots) == kind) return;
  RequestViewModule(slots, 0, kind, 1);
}

// The previews' view; only the module in place shows it, a request for
// it has not been taken up yet.
constexpr int32_t kGalleryViewKind = 13;

bool IsGalleryViewShown() {
  const ViewModuleSlots* slots = GetViewModuleSlots();
  return slots != nullptr && slots->active[0] != nullptr && slots->active[0]->kind == kGalleryViewKind;
}

// The armour selection's camera target records have the gallery
// viewer's target layout. They come from an archive file: a record with a
// value that is no finite number would leave the camera nowhere, and the
// viewer keeps the target it has.
void ShowCameraTarget(const void* record) {
  if (record == nullptr) return;
  static_assert(sizeof(ViewTargetParams) == 96);
  ViewTargetParams params;
  std::memcpy(&params, record, sizeof(params));
  const float values[] = {params.kept,           params.modelHeight, params.yawDegrees,  params.pitchDegrees,
                          params.defaultDistance, params.maxDistance, params.minDistance, params.liftSpan};
  for (const float value : values) {
    if (!std::isfinite(value)) return;
  }
  SetViewModuleTargetParams(params);
}

// The appearance window's presets stay all zero until the residence's
// load has read them; such a record would put the scene in the dark, so
// the lights keep what they had.
void ApplyLightPreset(int32_t, const uint8_t* record) {
  if (record == nullptr) return;
  bool loaded = false;
  for (uint32_t i = 0; i < kLightPresetBytes && !loaded; ++i) loaded = record[i] != 0;
  if (loaded) (void)ApplyPreviewLights(record);
}

// The wait cursor of the frame that runs; a kind that takes no message
// owner, so the help line stays the window's.
constexpr int32_t kModelWaitKind = 0;

void ShowModelWait() {
  if (CFrame* frame = CurrentFrame()) frame->ShowInfoIndicator(kModelWaitKind, true);
}

// Marked, the preview actor takes the parts its new model brought.
void EndModelWait() {
  if (CFrame* frame = CurrentFrame()) frame->HideInfoIndicator(true);
  MarkFocusActor();
}

// The picture requests the shown banner left queued would otherwise be
// served after the next choice's and put the old banner back on it.
// Releasing the stage's own banner preview object waits for the stage to
// keep one.
void RemoveBannerPreview() { ResetFigureRequestPools(GetPictureRequests()); }

ResidenceSceneOps MakeAnswers() {
  ResidenceSceneOps ops;
  ops.deletePreviewActor = &DeletePreviewActor;
  ops.purgeCharaRscSlots = &PurgeSlots;
  ops.spawnOfficerPreview = &SpawnOfficerPreview;
  ops.isCharaRscLoaderIdle = &IsCharaRscLoaderIdle;
  ops.requestCameraView = &RequestCameraView;
  ops.isGalleryViewShown = &IsGalleryViewShown;
  ops.showCameraTarget = &ShowCameraTarget;
  ops.applyScenePosePreset = &ApplyLightPreset;
  ops.showModelWait = &ShowModelWait;
  ops.endModelWait = &EndModelWait;
  ops.removeBannerPreview = &RemoveBannerPreview;
  return ops;
}

const ResidenceSceneOps g_answers = MakeAnswers();

}  // namespace

int32_t GetResidenceViewKind(const ViewModuleSlots* slots) {
  if (slots == nullptr) return -1;
  if (slots->pendingKind[0] >= 0) return slots->pendingKind[0];
  return slots->active[0] != nullptr ? slots->active[0]->kind : -1;
}

const ResidenceSceneOps* GetResidenceSceneAnswers() { return &g_answers; }

void InstallResidenceSceneAnswers() { InstallResidenceSceneOps(&g_answers); }
