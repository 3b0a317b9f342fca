#pragma once
// RenderFrameServices: what the render queue asks of the layers above it,
// in one set. The shell installs the set at start-up (InstallGameServices)
// and removes it at shutdown; tests install fakes through ScopedServices
// (tests/support/scoped_services.h). Every member starts as the answer the
// queue meets while its owner does not exist; "awaits" names an owner not
// built yet.

#include <cstdint>

#include "game/render/frame/overlay_prim.h"

namespace hxgl {
class CShader;
}  // namespace hxgl
class CSceneCoordinatorTemplate;
struct LightParamSet;
struct PrimDrawRecord;
struct ShadowSubmission;
struct ShadowSubmissionBlock;

struct RenderFrameServices {
  // The 2D draw list whose primitives each frame captures. Production: the
  // UI's draw list (GetDrawList). Default: NoOverlaySource, an empty list.
  IOverlaySource* overlay = NoOverlaySource();

  // What the post effects and the deferred lighting read of the device
  // context and the graphics settings.
  // Whether scene targets are 16-bit float. Production:
  // IsFloat16TargetSupported on the device context. Default: 8-bit.
  bool (*float16Targets)() = [] { return false; };
  // The "PostEffect" graphics setting (0, 1, 2). Production:
  // GetPostEffectSetting. Default: 1.
  int32_t (*postEffectLevel)() = [] { return 1; };
  // The quality table's value of (level, item). Production:
  // GetQualityTableValue. Default: 0.
  int32_t (*qualityValue)(int32_t level, int32_t item) = [](int32_t, int32_t) { return 0; };
  // The game picture's width and internal render height. Production:
  // GetScreenWidth and GetRenderHeight. Default: 0 x 0 (no targets).
  void (*renderSize)(int32_t* width, int32_t* height) = [](int32_t* w, int32_t* h) { *w = *h = 0; };
  // The far-plane scale of the "Fog" quality (1.0, 0.5 or 0.25).
  // Production: GetResolutionScale. Default: 1.0.
  float (*resolutionScale)() = [] { return 1.0f; };
  // The graphics settings' shadow switch (0 switches the shadow maps on).
  // Production: the "Shadow" setting. Default: 0.
  int32_t (*shadowSetting)() = [] { return 0; };
  // Whether the current screen's flag word has any of `bits` (0x40: no
  // shadow casters drawn). Production: IsCurrentFrameFlag. Default: false.
  bool (*currentScreenFlag)(uint32_t bits) = [](uint32_t) { return false; };
  // A realm screen's 3D model scene exists and asks its view cleared.
  // Awaits the menu model scene. Default: no such scene.
  bool (*menuModelSceneClears)() = [] { return false; };

  // What the light pass reads of the active stage set. Production: the
  // stage (the drawn set's settings and layout header).
  // View 0's ambient kind in the stage settings; -1 without settings.
  int32_t (*stageAmbientKind)() = [] { return -1; };
  // The stage layout's shadow switch (non-zero: shadowed lights cast).
  // Default: off.
  bool (*stageShadowSwitch)() = [] { return false; };
  // The light projection of the stage settings of block W's stage set
  // (16 floats, row-major), which the light pass projects the stage's
  // light texture with. Awaits the stage. Default: identity.
  void (*stageLightProjection)(float out[16]) = [](float out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = i % 5 == 0 ? 1.0f : 0.0f;
  };
  // The technique key the graphics-quality settings ask the keyed
  // full-screen lights to use; negative: none. Awaits the settings owner.
  // Default: none.
  int32_t (*lightTechniqueQualityKey)() = [] { return -1; };

  // ---- the shadow casters of a view (the shadow views' channel hand-over
  // and caster collection)
  // Appends view v's casters of the step to `block`: the actors' (their
  // SubmitActorShadowCasters) and the stage's shadow items
  // (SubmitViewShadowItems, kinds 4 and 5). Awaits the actors' and the
  // stage's installers. Default: none.
  void (*collectShadowCasters)(uint32_t view, ShadowSubmissionBlock* block) = [](uint32_t, ShadowSubmissionBlock*) {};
  // Adds a caster the channel placed in a cascade to a shadow coordinator
  // as a node of the coordinator's scratch stack (bucket 0, draw mode 0,
  // mesh level 1, shader base 0, `colour` for common actors): the actor and
  // cloth model objects' node builder (AddModelObject) or the stage's
  // (AddStageObject). False when nothing was added. Awaits the actor model
  // and the stage objects. Default: nothing.
  bool (*addShadowCasterNode)(CSceneCoordinatorTemplate* coordinator, const ShadowSubmission& caster,
                              uint32_t colour) = [](CSceneCoordinatorTemplate*, const ShadowSubmission&,
                                                    uint32_t) { return false; };
  // The direction (x, y, z, 0) of view v's first directional light in the
  // light manager, which the shadow channel fits the cascades to; false
  // without one (no shadow job). Awaits the light manager's installer.
  // Default: none.
  bool (*shadowLightDirection)(uint32_t view, float out[4]) = [](uint32_t, float[4]) { return false; };
  // Drops the render manager's scene's hold on the shadow mapper it last
  // drew into: the blocks' mappers live in the frame allocator's arena,
  // which goes with the work resources. Production: the render manager's
  // DropRenderSceneShadowMapper. Default: nothing (no scene).
  void (*dropSceneShadowMapper)() = [] {};
  // The stage object's per-mesh shader values of a record's model object
  // (ApplyStageObjectShaderValues), set before its static meshes are drawn.
  // Awaits the stage objects. Default: nothing set.
  void (*applyStageObjectShaderValues)(const PrimDrawRecord* record, hxgl::CShader* shader) =
      [](const PrimDrawRecord*, hxgl::CShader*) {};
  // The same for a stage cloth object (ApplyStageClothShaderValues: its
  // alpha reference, colour controller, texture request and stencil tag),
  // set before each of its meshes is drawn. Awaits the stage objects.
  // Default: nothing set.
  void (*applyStageClothShaderValues)(const PrimDrawRecord* record, hxgl::CShader* shader) =
      [](const PrimDrawRecord*, hxgl::CShader*) {};

  // ---- what an event scene gives a frame's capture of the light
  // parameter sets (the scene's fill step, CopyFrameStateToFrameBlock)
  // The set view v takes instead of the stage's, copied whole; null for
  // none (an event scene supplies one only in its environment modes 6 and
  // 7 with its condition met). Awaits the event scenes' light-parameter
  // override. Default: none.
  const LightParamSet* (*eventLightParamOverride)(uint32_t view) = [](uint32_t) -> const LightParamSet* {
    return nullptr;
  };
  // The event scene's environment mode word, with its three colour values
  // in `colour`; -1 without an event scene. Modes 6 and 7 put the colour
  // into the light-map colour 1. Awaits the event scenes' environment
  // mode. Default: -1.
  int32_t (*eventEnvironmentMode)(float colour[3]) = [](float*) { return int32_t{-1}; };

  // The deferred depth pass's hand-over: the stage's depth objects of a
  // view drawn into the pushed depth target with the render context
  // attached. Awaits the stage's depth objects. Default: nothing drawn.
  void (*drawStageDepthObjects)(uint32_t view) = [](uint32_t) {};
};

// The set in place: the installed one, else the defaults.
const RenderFrameServices& GetRenderFrameServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallRenderFrameServices(const RenderFrameServices* services);
