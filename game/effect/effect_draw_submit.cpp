#include "engine/effect/effect_channel.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_system.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/render/frame/render_queue.h"

// Sections: helpers, one class, the classes of a view.

namespace Effect {

namespace {

// The channel message that collects an object's drawn groups into the
// batch's list, tagged with its texture context.
constexpr uint16_t kCollectObjectKind = 1;

// A demo event of type 6 or 7 under the demo's game flags: only the
// weather effects are drawn.
bool WeatherOnly() { return IsDemoEventOfType(6) || IsDemoEventOfType(7); }

uint32_t FrameBuffer() {
  const RenderQueue* queue = GetRenderQueue();
  return queue != nullptr ? queue->GetWriteIndex() % kRenderQueueBlocks : 0;
}

// Every object of the id that was stepped this frame.
void SubmitTouched(SEffectRoot* root, uint32_t view, int32_t id) {
  for (CNormalEffectObject* object = root->chainHeads[id]; object != nullptr; object = object->nextInChain) {
    if (object->IsTouched()) root->SubmitObjectDraw(view, object);
  }
}

// The listed ids of a class (only the weather ones when `weatherOnly`)
// between its begin and end; false when the class's list did not open.
bool SubmitListed(SEffectRoot* root, uint32_t view, uint32_t drawClass, bool weatherOnly) {
  if (!root->BeginClassDraw(view, drawClass)) return false;
  const EffectDrawIdList& list = root->DrawIdsOf(drawClass);
  for (uint32_t i = 0; i < list.count; ++i) {
    const int32_t id = list.ids[i];
    if (id < 0 || id > kMaxEffectId || (weatherOnly && !IsEffectIdClassB(id))) continue;
    SubmitTouched(root, view, id);
  }
  root->EndClassDraw(drawClass, view);
  return true;
}

}  // namespace

// --------------------------------------------------------------- one class ---

bool SEffectRoot::BeginClassDraw(uint32_t view, uint32_t drawClass) {
  RenderQueue* queue = GetRenderQueue();
  if (queue == nullptr || engineSystem == nullptr || drawClass >= kEffectDrawClassCount) return false;
  hxgl::CDX9EffectDisplayList* list = queue->GetWriteEffectBuffer(view, drawClass);
  if (list == nullptr) return false;
  hxgl::S_CAMERA camera{};
  if (drawClass == EDC_SCREEN) {
    if (view >= 2) return false;
    camera = cameras[view].params;
  } else if (!GetEffectServices().viewCamera(view, &camera)) {
    return false;
  }
  if ((flags & ERF_SCENE_RUNNING) == 0) {
    if (!list->BeginFrame(1, &camera)) return false;
    list->AddRef();
    ReleaseAndClear(&engineSystem->currentDisplayList);
    engineSystem->currentDisplayList = list;
    return true;
  }
  uint32_t present = 0;
  for (hxgl::CEffectChannel* channel : channels) present += channel != nullptr ? 1 : 0;
  if (present == 0 || !list->BeginFrame(present, &camera)) return false;
  for (hxgl::CEffectChannel* channel : channels) {
    if (channel == nullptr) continue;
    // A channel that takes no batch never closes its share of the frame.
    if (!channel->BeginBatch(list)) list->EndFrame(engineSystem->GetRenderContext());
  }
  return true;
}

void SEffectRoot::SubmitObjectDraw(uint32_t view, CNormalEffectObject* object) {
  if (object == nullptr || object->engineObject == nullptr) return;
  if ((object->flags & NEF_SKIP_DRAW) != 0) {
    object->flags = static_cast<uint8_t>(object->flags & ~NEF_SKIP_DRAW);
    return;
  }
  if ((view == 1 && (object->viewMask & 0x02) != 0) || (view == 0 && (object->viewMask & 0x04) != 0)) return;
  if ((flags & ERF_SCENE_RUNNING) != 0) {
    if (object->channel == nullptr) return;
    object->flags = static_cast<uint8_t>(object->flags | NEF_IN_CHANNEL);
    object->channel->PostMessage(
        hxgl::EffectMessage{object->engineObject, 0, 0.0f, hxgl::EMF_EXECUTE_KIND, kCollectObjectKind});
    return;
  }
  if (engineSystem != nullptr && engineSystem->currentDisplayList != nullptr) {
    engineSystem->currentDisplayList->CollectEffectObject(object->engineObject);
  }
}

void SEffectRoot::EndClassDraw(uint32_t drawClass, uint32_t view) {
  if ((flags & ERF_SCENE_RUNNING) != 0) {
    for (hxgl::CEffectChannel* channel : channels) {
      if (channel != nullptr) channel->EndBatch();
    }
  } else if (engineSystem != nullptr && engineSystem->currentDisplayList != nullptr) {
    // The frame opened for one collector closes here, or the list would
    // refuse every later frame.
    engineSystem->currentDisplayList->EndFrame(engineSystem->GetRenderContext());
    ReleaseAndClear(&engineSystem->currentDisplayList);
  }
  // The objects posted stay in their channels until the next update has
  // waited for the workers (SEffectRoot::Update).
  if (RenderQueue* queue = GetRenderQueue()) queue->MarkEffectBufferWritten(view, drawClass);
}

// ------------------------------------------------------ the classes of a view ---

void SEffectRoot::SubmitEffectDraws(uint32_t view) {
  updatePhase = EUP_DRAW;
  if (WeatherOnly()) {
    SubmitAllWeatherDraws(view);
  } else {
    SubmitMainDraws(view);
    SubmitOverlayDraws(view);
    SubmitScreenDraws(view);
  }
  updatePhase = EUP_OUTSIDE;
}

void SEffectRoot::SubmitClassDraws(uint32_t view, uint32_t drawClass) {
  switch (drawClass) {
    case EDC_MAIN: SubmitMainDraws(view); break;
    case EDC_OVERLAY: SubmitOverlayDraws(view); break;
    case EDC_SCREEN: SubmitScreenDraws(view); break;
    default: SubmitAllWeatherDraws(view); break;
  }
}

void SEffectRoot::SubmitMainDraws(uint32_t view) { SubmitListed(this, view, EDC_MAIN, WeatherOnly()); }

void SEffectRoot::SubmitOverlayDraws(uint32_t view) {
  const uint32_t buffer = FrameBuffer();
  const bool opened = SubmitListed(this, view, EDC_OVERLAY, false);
  drawReady[EDC_OVERLAY][buffer] = opened && OverlayDrawIds.count > 0 ? 1 : 0;
}

void SEffectRoot::SubmitScreenDraws(uint32_t view) {
  const uint32_t buffer = FrameBuffer();
  const bool opened = SubmitListed(this, view, EDC_SCREEN, false);
  drawReady[EDC_SCREEN][buffer] = opened && ScreenDrawIds.count > 0 ? 1 : 0;
}

void SEffectRoot::SubmitAllWeatherDraws(uint32_t view) {
  if (BeginClassDraw(view, EDC_MAIN)) {
    for (int32_t id = 0; id <= kMaxEffectId; ++id) {
      if (IsEffectIdClassB(id)) SubmitTouched(this, view, id);
    }
    EndClassDraw(EDC_MAIN, view);
  }
  const uint32_t buffer = FrameBuffer();
  for (uint32_t drawClass : {EDC_OVERLAY, EDC_SCREEN}) {
    drawReady[drawClass][buffer] = 0;
    if (BeginClassDraw(view, drawClass)) EndClassDraw(drawClass, view);
  }
}

}  // namespace Effect
