/*
 * Runs the battle presentation of the two sides: camera motions, cut-in and mode lighting, view
 * blur and motion-timed sounds. Actors post requests into a locked ring; ProcessRequests drains
 * it, its handlers match event times against the actor's current motion and set the side's state,
 * and StepView with UpdateBlur then advances the side's weights. BlendLights is a separate call
 * that reads those weights and mixes the targets into the view's lights. The free functions at the
 * end hold the single director and forward to it, doing nothing while none exists. Creation comes
 * before set-up, and the camera views must let go of their motions before the resources are
 * released.
 */
#include "game/effect/battle_fx_shared.h"

#include <algorithm>
#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "engine/scene/scene_context.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/effect_services.h"
#include "game/effect/player_effect_slots.h"

// Sections: helpers, set-up and release, the requests, the handlers, the
// blur and mode ramps, the lights, the sounds, the readers, the singleton.

namespace {

using hxgl::S_VECTOR4;

// Weight change per update. From 0 the rise needs five steps to reach 1; the fall from 1 needs 46,
// since 45 steps take off only 0.99.
constexpr float kRampUp = 0.2f;
constexpr float kRampDown = 0.022f;
// Action sounds 621..648 are voice events; 839 and above are not action
// sounds the tables know.
constexpr int32_t kFirstVoiceSound = 621;
constexpr int32_t kLastVoiceSound = 648;
// Exclusive bound: 838 is the last number looked up or played.
constexpr int32_t kActionSoundEnd = 839;
// Unit kinds from here on use their sounds as given.
constexpr int32_t kUnitKindsWithSoundTables = 4944;
// The spot description's vectors.
constexpr uint32_t kPosition = 0;
// Offsets count floats, four to a vector. The vector at 12, between colour and attenuation, is
// addressed by its plain number in SetupSpotLight.
constexpr uint32_t kDirection = 4;
constexpr uint32_t kColour = 8;
constexpr uint32_t kAttenuation = 16;
// Second-word flag that marks a view the presentation focuses: raised in
// the game flags while it does, and asked cleared in the game-mode state
// while it does not.
constexpr uint32_t kPresentationFlag = 64;

// Owned here: set by CreateBattleFxShared, deleted and nulled by DestroyBattleFxShared. The free
// functions test it before use.
BattleFxShared* g_shared = nullptr;

const Effect::EffectServices& Services() { return Effect::GetEffectServices(); }

// Half-open, so the windows of consecutive frames meet without overlapping. At time 12 with step
// 1.5 an event at 12 or 13 fires; one at 14 waits for the next window, which starts at 13.5.
bool InWindow(float x, float start, float step) { return x >= start && x < start + step; }

bool DemoHidesPresentation() {
  const int32_t type = Services().demoEventType();
  return type == 6 || type == 7;
}

bool GameModeFlag1() { return TestGameModeFlags(1, 0); }

float TicksPerFrame() { return static_cast<float>(GetCurrentTicksPerFrame()); }

// An actor without the player 1 bit counts as side 0, even one that is no player, so
// ProcessRequests checks IsPlayer before it hands an actor to a handler that relies on this.
int32_t SideOf(const BattleFxActorInfo& info) { return (info.flags & kBattleFxActorPlayer1) != 0 ? 1 : 0; }

bool IsPlayer(const BattleFxActorInfo& info) {
  return (info.flags & (kBattleFxActorPlayer0 | kBattleFxActorPlayer1)) != 0;
}

S_VECTOR4 Colour(float r, float g, float b) { return S_VECTOR4{r, g, b, 1.0f}; }

// (1 - w) a + w b on x, y, z; a's w kept.
S_VECTOR4 Blend(const S_VECTOR4& a, const S_VECTOR4& b, float w) {
  // The weight is not clamped; callers keep it in 0..1. With a.x = 1, b.x = 3 and w = 0.25 the
  // result is 0.75 + 0.75 = 1.5.
  return S_VECTOR4{(1.0f - w) * a.x + w * b.x, (1.0f - w) * a.y + w * b.y, (1.0f - w) * a.z + w * b.z, a.w};
}

BattleFxLight Blend(const BattleFxLight& a, const BattleFxLight& b, float w) {
  return BattleFxLight{Blend(a.direction, b.direction, w), Blend(a.colour, b.colour, w)};
}

void Put(float* out, const S_VECTOR4& v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
  out[3] = v.w;
}

S_VECTOR4 Get(const float* in) { return S_VECTOR4{in[0], in[1], in[2], in[3]}; }

// Scales red, green and blue in place and leaves the colour's fourth component alone, so repeated
// calls multiply up.
void ScaleColour(float* desc, float f) {
  for (uint32_t c = 0; c < 3; ++c) desc[kColour + c] *= f;
}

// The view's camera angles are kept in radians while DirFromAnglesDeg takes degrees, hence the
// conversion.
S_VECTOR4 ViewDirection(const BattleFxViewLights& lights) {
  S_VECTOR4 dir{};
  hxgl::DirFromAnglesDeg(&dir, lights.cameraAngles[0] * hxgl::kRadToDeg, lights.cameraAngles[1] * hxgl::kRadToDeg);
  return dir;
}

// Works on a copy: the stored targets stay relative to the character, and turning them in place
// would add the yaw again at each blend.
BattleFxLight RotatedAboutY(const BattleFxLight& light, float yaw) {
  BattleFxLight out = light;
  RotateVectorAboutY(&out.direction, &light.direction, yaw);
  return out;
}

// A shared-generator roll 0..99.
uint32_t Roll() { return NextRandom() % 100; }

// Without the per-side resources each curve reads as 0, so angles and ranges derived from it
// become 0 as well.
float Curve(int32_t side, int32_t table, int32_t row, float x = 0.0f) {
  const BattleFxPerSide* perSide = GetBattleFxPerSide();
  return perSide != nullptr ? perSide->GetCurveValue(side, table, row, x) : 0.0f;
}

// Side numbers outside 0..1 name no side.
bool ValidSide(int32_t side) { return side >= 0 && side < BattleFxShared::kSides; }

}  // namespace

// --------------------------------------------------------- set-up and release

BattleFxShared::BattleFxShared() {
  for (BattleFxSideState& s : sides_) ResetSide(&s);
}

BattleFxShared::~BattleFxShared() { Release(); }

// Puts a side back to idle. The spot light's pool index is left out on purpose, because Release
// still needs it to give the light back; the spot description, the light targets and the snapshots
// are not touched either.
void BattleFxShared::ResetSide(BattleFxSideState* s) {
  s->cameraMotion = nullptr;
  s->motionStep = TicksPerFrame();
  s->motionSource = kBattleFxMotionNone;
  s->curveRow = -1;
  s->cutInState = 0;
  s->blurWeight = 0.0f;
  s->lightWeight = 0.0f;
  s->modeState = 0;
  s->modeWeight = 0.0f;
  s->focus = 0;
  s->boundActor = nullptr;
  s->spotOn = 0;
}

BattleFxShared* BattleFxShared::Setup() {
  // Releasing first makes a repeated Setup possible: the former lock, ring and pool lights are
  // given back before new ones are taken.
  Release();
  ring_.Init(kBattleFxRingCapacity);
  for (BattleFxSideState& s : sides_) {
    ResetSide(&s);
    std::memset(s.spot, 0, sizeof(s.spot));
    s.spotNode = 0;
    // The result is an index into the light pool. A value of kBattleFxSpotPoolNone or above means
    // the side has no light, and BlendLights then skips the spot.
    s.spotPoolIndex = Services().takeSpotLight(s.spot);
  }
  lock_ = hxgl::CDX9CriticalSection::Create(hxgl::GetGlobalSystem());
  // Null reports that the lock or the ring's buffer could not be had. Other code tests lock_
  // before entering it, so a missing lock is tolerated there.
  return lock_ != nullptr && ring_.buffer != nullptr ? this : nullptr;
}

// Can run more than once: the lock is nulled and the pool index set to none, so a second call
// frees nothing twice. Setup and the destructor both go through here.
void BattleFxShared::Release() {
  if (lock_ != nullptr) {
    lock_->Release();
    lock_ = nullptr;
  }
  for (BattleFxSideState& s : sides_) {
    if (s.spotPoolIndex < kBattleFxSpotPoolNone) Services().freeSpotLight(s.spotPoolIndex);
    s.spotPoolIndex = kBattleFxSpotPoolNone;
    // The motions belong to the resources, which go right after.
    s.cameraMotion = nullptr;
    s.motionSource = kBattleFxMotionNone;
    s.boundActor = nullptr;
  }
  ring_.Release();
}

// --------------------------------------------------------------- the requests

void BattleFxShared::PostRequest(const void* actor, uintptr_t parameter, int32_t kind) {
  const int32_t demo = Services().demoEventType();
  if (demo == 6 || demo == 7) return;
  // With this game mode flag set, demo type 5 alone still posts, since type 6 has already returned
  // above.
  if (TestGameModeFlags(0x100000, 0) && demo != 5 && demo != 6) return;
  if (lock_ != nullptr) lock_->Enter();
  ring_.Push(actor, parameter, kind);
  if (lock_ != nullptr) lock_->Leave();
}

void BattleFxShared::ProcessRequests() {
  if (DemoHidesPresentation()) {
    // Drops whatever is queued and puts both sides back to idle. The return also keeps StepView
    // from starting a ramp meanwhile.
    Reset();
    return;
  }
  const Effect::EffectServices& services = Services();
  for (;;) {
    BattleFxRequest r{};
    if (!TakeRequest(&r)) break;
    BattleFxActorInfo info;
    const bool known = r.actor != nullptr && services.battleFxActor(r.actor, &info);
    // A busy actor ends the frame's requests; the rest wait for the next.
    if (known && (info.flags & kBattleFxActorBusy) != 0) return;
    // Sounds are handled before the player test because actors that are not players make them too.
    // PlayMotionSounds checks for a null or unknown actor itself.
    if (r.kind == BATTLE_FX_MOTION_SOUNDS) {
      PlayMotionSounds(r.actor, reinterpret_cast<BattleFxSoundEventList*>(r.parameter));
      continue;
    }
    if (r.kind < 0 || r.kind > BATTLE_FX_MOTION_SOUNDS || !known || !IsPlayer(info)) continue;
    switch (r.kind) {
      case BATTLE_FX_CAMERA_MOTION:
        StartCameraMotion(r.actor, reinterpret_cast<const BattleFxCameraEvent*>(r.parameter));
        break;
      case BATTLE_FX_PACK_CAMERA_MOTION:
        StartPackCameraMotion(r.actor, reinterpret_cast<const BattleFxCameraEventList*>(r.parameter));
        break;
      case BATTLE_FX_CUT_IN: {
        // The side comes from the actor's flags here, while the mode start and the focus end take
        // it from the parameter and must check its range.
        BattleFxSideState& s = sides_[SideOf(info)];
        s.boundActor = r.actor;
        // A cut-in fading out ends at once; the new one starts from idle.
        if (s.cutInState == 5 || s.cutInState == 6) {
          s.blurWeight = 0.0f;
          s.lightWeight = 0.0f;
          s.focus &= ~kBattleFxFocusCutIn;
          s.cutInState = 0;
        }
        StartCutIn(SideOf(info), reinterpret_cast<const BattleFxLightEventList*>(r.parameter), r.actor);
        break;
      }
      case BATTLE_FX_MODE_START: {
        const auto side = static_cast<int32_t>(r.parameter);
        if (!ValidSide(side)) break;
        BattleFxSideState& s = sides_[side];
        s.boundActor = r.actor;
        if (s.modeState == 3 || s.modeState == 4) {
          s.modeWeight = 0.0f;
          s.focus &= ~kBattleFxFocusMode;
          s.modeState = 0;
        }
        // The bit alone starts the mode: UpdateBlur sees it with state 0 and begins the ramp. A
        // mode already in state 1 or 2 carries on with its present weight.
        s.focus |= kBattleFxFocusMode;
        break;
      }
      case BATTLE_FX_FOCUS_END: {
        const auto side = static_cast<int32_t>(r.parameter);
        if (!ValidSide(side)) break;
        BattleFxSideState& s = sides_[side];
        // The cut-in goes first: when both run, this request fades the cut-in and leaves the mode
        // to StepView, which ends it with the character's special state. States 5 and 6 are
        // already ending and stay as they are.
        if ((s.focus & kBattleFxFocusCutIn) != 0) {
          if (s.cutInState >= 1 && s.cutInState <= 4) s.cutInState = 5;
        } else if ((s.focus & kBattleFxFocusMode) != 0 && (s.modeState == 1 || s.modeState == 2)) {
          s.modeState = 3;
        }
        s.spotOn = 0;
        break;
      }
      default:
        break;
    }
  }
  // Stepping after the requests gives a cut-in or mode that was just started its first ramp step
  // in the same call.
  StepView(0);
  // While the second view is not split off or is hidden, side 1 is not stepped and its weights
  // stand still.
  if (services.splitViewActive() && !services.viewHidden(1)) StepView(1);
}

bool BattleFxShared::TakeRequest(BattleFxRequest* out) {
  // Actors may still post from their own threads while the scene drains.
  if (lock_ != nullptr) lock_->Enter();
  // The lock covers the copy of one record, not its handling, so posting threads do not wait for
  // the services the handlers call.
  const bool taken = ring_.Take(out);
  if (lock_ != nullptr) lock_->Leave();
  return taken;
}

// Makes the phase changes that depend on the character or the camera, then ramps. UpdateBlur comes
// last so that a phase entered here moves its weight at once.
void BattleFxShared::StepView(int32_t side) {
  const Effect::EffectServices& services = Services();
  BattleFxSideState& s = sides_[side];
  BattleFxActorInfo bound;
  const bool haveBound = s.boundActor != nullptr && services.battleFxActor(s.boundActor, &bound);
  const bool motionView = services.motionViewActive(side);
  // A common or pack camera motion advances at the character's own pace, so the step is refreshed
  // while the Motion view is up. Without the view or the character the last step stays.
  if (motionView && haveBound) s.motionStep = bound.motionStep;
  // The Motion camera has ended: the cut-in's lights take over.
  if ((s.focus & kBattleFxFocusCutIn) != 0 && (s.cutInState == 1 || s.cutInState == 2) && !motionView) {
    s.spotOn = 0;
    s.cutInState = 3;
  }
  // The mode lasts as long as the character's special state. If the actor can no longer be read,
  // the mode is left in its phase.
  if (haveBound && !bound.specialState && (s.focus & kBattleFxFocusMode) != 0 &&
      (s.modeState == 1 || s.modeState == 2)) {
    s.modeState = 3;
  }
  UpdateBlur(side);
}

// --------------------------------------------------------------- the handlers

void BattleFxShared::StartCameraMotion(const void* actor, const BattleFxCameraEvent* event) {
  BattleFxActorInfo info;
  if (event == nullptr || actor == nullptr || !Services().battleFxActor(actor, &info)) return;
  const int32_t side = SideOf(info);
  BattleFxSideState& s = sides_[side];
  s.motionStep = info.motionStep;
  // The motion number indexes the common list, so 8 and above are refused. The event's start must
  // fall in this frame's step of the actor's motion, otherwise a request posted in each frame
  // would restart the camera.
  if (event->motion > 7 || !InWindow(event->startTime, info.motionTime, info.motionStep) || info.actionBusy) return;
  // A motion that is not loaded leaves the camera as it is: a Motion view
  // without a motion would hold the camera still.
  const BattleFxPerSide* perSide = GetBattleFxPerSide();
  const hxgl::CMotionData2* motion = perSide != nullptr ? perSide->FindCommonCameraMotion(event->motion) : nullptr;
  if (motion == nullptr) return;
  Services().requestMotionView(side);
  s.cameraMotion = motion;
  s.motionSource = kBattleFxMotionCommon;
}

void BattleFxShared::StartPackCameraMotion(const void* actor, const BattleFxCameraEventList* list) {
  BattleFxActorInfo info;
  if (list == nullptr || list->entries == nullptr || actor == nullptr || !Services().battleFxActor(actor, &info)) {
    return;
  }
  const int32_t side = SideOf(info);
  BattleFxSideState& s = sides_[side];
  s.motionStep = info.motionStep;
  const BattleFxPerSide* perSide = GetBattleFxPerSide();
  // The range runs from first to first + count: first 3 and count 2 visits entries 3 and 4. If
  // several entries fall in the same frame, the last one with a loaded motion wins.
  for (uint32_t i = list->first; i < static_cast<uint32_t>(list->first) + list->count; ++i) {
    const BattleFxCameraEventEntry& e = list->entries[i];
    if (e.motionId < 0 || !InWindow(e.time, info.motionTime, info.motionStep)) continue;
    // Motion types count from 1 and the pack's lookup from 0, so type 3 asks for index 2.
    const hxgl::CMotionData2* motion =
        perSide != nullptr ? perSide->FindPackCameraMotion(side, info.motionType - 1, e.motionId) : nullptr;
    if (motion == nullptr) continue;
    Services().requestMotionView(side);
    s.cameraMotion = motion;
    s.motionSource = kBattleFxMotionPack;
  }
}

// Sets the light targets of the events that fall in this frame. The focus bit is raised inside the
// loop, so a list with no event due starts no cut-in.
void BattleFxShared::StartCutIn(int32_t side, const BattleFxLightEventList* list, const void* actor) {
  BattleFxActorInfo info;
  if (!ValidSide(side) || list == nullptr || list->entries == nullptr || actor == nullptr ||
      !Services().battleFxActor(actor, &info)) {
    return;
  }
  BattleFxSideState& s = sides_[side];
  // Despite its name this value goes to Curve as the table argument; the rows come from the
  // events. It has to be set before the loop, as SetupSpotLight reads it too.
  s.curveRow = info.motionType >= 1 && info.motionType <= 4 ? info.motionType - 1 : kBattleFxNoCurveRow;
  s.spotOn = 0;
  for (uint32_t i = list->first; i < static_cast<uint32_t>(list->first) + list->count; ++i) {
    const BattleFxLightEvent& e = list->entries[i];
    if (!InWindow(e.time, info.motionTime, info.motionStep)) continue;
    const bool mode = (s.focus & kBattleFxFocusMode) != 0;
    // The phase picks the colour set: states 0 and 1 take the opening colours, later states the
    // second set. The fill for the plain second set, for instance, is 2.5, 4.1, 5.0, well above 1.
    const bool firstPhase = s.cutInState == 0 || s.cutInState == 1;
    const bool g = info.gender != 0;
    if (firstPhase && mode) {
      s.keyTarget.colour = Colour(0.5f, 0.46f, 0.4f);
      s.fillTarget.colour = g ? Colour(1.0f, 0.86f, 0.8f) : Colour(0.7f, 0.602f, 0.56f);
    } else if (firstPhase) {
      s.keyTarget.colour = g ? Colour(0.05f, 0.082f, 0.1f) : Colour(0.45f, 0.802f, 1.0f);
      s.fillTarget.colour = g ? Colour(1.0f, 0.86f, 0.8f) : Colour(0.3f, 0.258f, 0.24f);
    } else if (mode) {
      s.keyTarget.colour = Colour(0.3f, 0.276f, 0.24f);
      s.fillTarget.colour = Colour(3.5f, 3.22f, 2.8f);
    } else {
      s.keyTarget.colour = Colour(0.5f, 0.82f, 1.0f);
      s.fillTarget.colour = Colour(2.5f, 4.1f, 5.0f);
    }
    // The curves hold degrees, which DirFromAnglesDeg takes as they are. The directions are
    // relative to the character; BlendLights adds the yaw.
    hxgl::DirFromAnglesDeg(&s.keyTarget.direction, Curve(side, s.curveRow, e.keyRows[0]),
                           Curve(side, s.curveRow, e.keyRows[1]));
    hxgl::DirFromAnglesDeg(&s.fillTarget.direction, Curve(side, s.curveRow, e.fillRows[0]),
                           Curve(side, s.curveRow, e.fillRows[1]));
    if (e.spot != nullptr) {
      SetupSpotLight(e.spot, side, info);
      s.spotOn = 1;
    }
    // An actor in its special state gets the mode along with the cut-in. The bit is set at once,
    // so a later event of the same list already takes the mode's colours.
    s.focus |= info.specialState ? (kBattleFxFocusCutIn | kBattleFxFocusMode) : kBattleFxFocusCutIn;
  }
}

// Fills the side's description in the character's or node's own space. ComputeSpotLightRecord
// copies it and places the copy in the world, so the stored one can be reused while the character
// moves.
void BattleFxShared::SetupSpotLight(const BattleFxSpotRecord* spot, int32_t side, const BattleFxActorInfo& actor) {
  BattleFxSideState& s = sides_[side];
  float* d = s.spot;
  // Fixed point to float: 7071 becomes 0.7071. The offset below is taken in whole units without a
  // divisor.
  const S_VECTOR4 q{spot->rotation[0] / 10000.0f, spot->rotation[1] / 10000.0f, spot->rotation[2] / 10000.0f,
                    spot->rotation[3] / 10000.0f};
  const S_VECTOR4 forward{0.0f, 0.0f, 1.0f, 0.0f};
  S_VECTOR4 direction{};
  // The light points along +z before the record's rotation; w is 0 because this is a direction,
  // not a point.
  hxgl::QuatRotateVec3(&direction, &forward, &q);
  direction.w = 0.0f;
  Put(d + kPosition, S_VECTOR4{static_cast<float>(spot->offset[0]), static_cast<float>(spot->offset[1]),
                               static_cast<float>(spot->offset[2]), 1.0f});
  Put(d + kDirection, direction);
  Put(d + kColour, actor.gender != 0 ? Colour(8.0f, 7.96f, 7.6f) : Colour(1.0f, 0.995f, 0.95f));
  Put(d + 12, S_VECTOR4{0.0f, 0.0f, 0.0f, 0.0f});
  const float range = Curve(side, s.curveRow, spot->rangeRow);
  const float factor = Curve(side, s.curveRow, spot->rangeFactorRow);
  const float falloff = Curve(side, s.curveRow, spot->falloffRow);
  // A zero reach would divide by zero: such a light has no falloff term.
  const float reach = factor * range;
  // Inverse square of the reach: with range 20 and factor 0.5 the reach is 10 and the term 0.01.
  // The last term holds the squared range, here 400.
  d[kAttenuation] = reach != 0.0f ? 1.0f / (reach * reach) : 0.0f;
  d[kAttenuation + 1] = falloff + 1.0f;
  d[kAttenuation + 2] = 0.0f;
  d[kAttenuation + 3] = range * range;
  // The cone takes radians while the curves give degrees, outer angle first and then inner.
  hxgl::SetSpotLightCone(d, Curve(side, s.curveRow, spot->outerRow) * hxgl::kDegToRad,
                         Curve(side, s.curveRow, spot->innerRow) * hxgl::kDegToRad);
  s.spotNode = spot->node;
}

// ---------------------------------------------------------- blur and mode ramps

namespace {

// Rises by 0.2 a frame while below 1.0; past 1.0 it is held at 1.0 and
// the state moves on. Exactly 1.0 is not past it.
void Rise(float* w, int32_t* state, int32_t next) {
  if (*w >= 1.0f) return;
  *w += kRampUp;
  if (*w > 1.0f) {
    *w = 1.0f;
    *state = next;
  }
}

// The clamp at exactly 0 lets UpdateBlur test the weights for equality with 0 to see that a fade
// is over.
void Fall(float* w) { *w = std::max(*w - kRampDown, 0.0f); }

// The side's character is read every frame while it is bound, and it may
// be destroyed once its presentation is over: the side lets it go when
// neither the cut-in nor the mode runs any more. A mode still running
// keeps it, for it ends with the character's special state.
void ForgetEndedBoundActor(BattleFxSideState* s) {
  if ((s->focus & (kBattleFxFocusCutIn | kBattleFxFocusMode)) == 0) s->boundActor = nullptr;
}

}  // namespace

// Advances the cut-in and then the mode. A cut-in's states are 0 idle, 1 and 2 blur, 3 and 4
// lights, 5 fading, 6 clean-up; StepView moves 1 or 2 to 3 and a focus end moves 1 to 4 to 5. The
// mode uses 1 and 2 for rising and held, 3 for fading, 4 for clean-up.
void BattleFxShared::UpdateBlur(int32_t side) {
  const Effect::EffectServices& services = Services();
  BattleFxSideState& s = sides_[side];
  // With this flag set the view's blur calls are skipped, but the weights still ramp because
  // BlendLights depends on them.
  const bool plainMode = GameModeFlag1();
  if ((s.focus & kBattleFxFocusCutIn) != 0) {
    SetGameFlags(0, kPresentationFlag);
    if (s.cutInState == 0) {
      s.cutInState = 1;
      s.blurWeight = 0.0f;
      s.lightWeight = 0.0f;
      // Clears the light states left from the last cut-in, since the later phases blend from
      // these.
      for (BattleFxLight& snapshot : s.snapshots) snapshot = BattleFxLight{S_VECTOR4{}, Colour(0.0f, 0.0f, 0.0f)};
      if (!plainMode) services.selectViewPostQuality(side, 1);
    }
    // The view gets the weight from before this frame's step: 0 in the first frame, 0.2 in the
    // second.
    if (!plainMode) services.setViewBlurWeight(side, s.blurWeight);
    switch (s.cutInState) {
      case 1:
        Rise(&s.blurWeight, &s.cutInState, 2);
        break;
      case 2:
        s.blurWeight = 1.0f;
        break;
      case 3:
        Rise(&s.lightWeight, &s.cutInState, 4);
        break;
      case 4:
        s.lightWeight = 1.0f;
        break;
      case 5:
        // Both weights fall together until the lights are gone, then the blur falls alone. Ended
        // with lights at 0.4 and blur at 1, the lights take 19 steps and leave the blur at about
        // 0.58.
        if (s.lightWeight > 0.0f) {
          Fall(&s.lightWeight);
          Fall(&s.blurWeight);
        } else if (s.blurWeight > 0.0f) {
          Fall(&s.blurWeight);
        }
        if (s.lightWeight == 0.0f && s.blurWeight == 0.0f) s.cutInState = 6;
        break;
      case 6:
        // The clean-up comes one update after the weights reach 0, so BlendLights can still run
        // once with the lights fully back at the scene's.
        s.cutInState = 0;
        s.focus &= ~kBattleFxFocusCutIn;
        s.spotOn = 0;
        // The blur pass is shared with the mode, so it is switched off here only if the mode does
        // not run; the mode's own clean-up makes the mirrored test.
        if ((s.focus & kBattleFxFocusMode) == 0 && !plainMode) services.selectViewPostQuality(side, 0);
        ForgetEndedBoundActor(&s);
        break;
      default:
        break;
    }
  }
  if ((s.focus & kBattleFxFocusMode) != 0) {
    SetGameFlags(0, kPresentationFlag);
    if (s.modeState == 0) {
      s.modeWeight = 0.0f;
      s.modeState = 1;
      if (!plainMode) services.selectViewPostQuality(side, 1);
    }
    // After the cut-in's value, so the mode's weight wins.
    if (!plainMode) services.setViewBlurWeight(side, s.modeWeight);
    switch (s.modeState) {
      case 1:
        Rise(&s.modeWeight, &s.modeState, 2);
        break;
      case 2:
        s.modeWeight = 1.0f;
        break;
      case 3:
        Fall(&s.modeWeight);
        if (s.modeWeight == 0.0f) s.modeState = 4;
        break;
      case 4:
        s.modeState = 0;
        s.focus &= ~kBattleFxFocusMode;
        s.spotOn = 0;
        if ((s.focus & kBattleFxFocusCutIn) == 0 && !plainMode) services.selectViewPostQuality(side, 0);
        ForgetEndedBoundActor(&s);
        break;
      default:
        break;
    }
  }
  if ((s.focus & (kBattleFxFocusCutIn | kBattleFxFocusMode)) == 0) RequestClearGameModeFlags(0, kPresentationFlag);
}

// ------------------------------------------------------------------ the lights

bool BattleFxShared::ComputeSpotLightRecord(int32_t side, float out[kBattleFxSpotFloats]) const {
  const Effect::EffectServices& services = Services();
  const BattleFxSideState& s = sides_[side];
  BattleFxActorInfo info;
  if (s.boundActor == nullptr || !services.battleFxActor(s.boundActor, &info)) return false;
  const uint32_t hiddenPair = kBattleFxActorHiddenA | kBattleFxActorHiddenB;
  // Either hidden bit alone does not hide the light; it takes both, or one of the removed and
  // not-shown bits.
  if ((info.flags & (kBattleFxActorRemoved | kBattleFxActorNotShown)) != 0 || (info.flags & hiddenPair) == hiddenPair) {
    return false;
  }
  std::memcpy(out, s.spot, sizeof(s.spot));
  const S_VECTOR4 offset = Get(s.spot + kPosition);
  const S_VECTOR4 direction = Get(s.spot + kDirection);
  S_VECTOR4 position{};
  S_VECTOR4 turned{};
  // Without a node the offset turns by the character's full rotation and is added to the anchor
  // point, while the direction turns by the yaw alone. With a node, its matrix places both.
  if (s.spotNode < 1) {
    hxgl::S_MATRIX44 rotation;
    MakeEulerRotationMatrix(&rotation, &info.rotation);
    hxgl::Vec3TransformCoord(&position, &rotation, &offset);
    const S_VECTOR4 anchor = GetAnchorPoint(side);
    position = S_VECTOR4{position.x + anchor.x, position.y + anchor.y, position.z + anchor.z, 1.0f};
    RotateVectorAboutY(&turned, &direction, info.rotation.y);
  } else {
    hxgl::S_MATRIX44 node;
    if (!services.battleFxActorNode(s.boundActor, s.spotNode, &node)) return false;
    hxgl::Vec3TransformCoord(&position, &node, &offset);
    hxgl::Vec3TransformNormal(&turned, &node, &direction);
    position.w = 1.0f;
  }
  turned.w = 0.0f;
  Put(out + kPosition, position);
  // Direction and colour both carry the blur weight. In the first phases BlendLights scales the
  // colour again, so a weight of 0.4 leaves 0.16 of it.
  const float w = s.blurWeight;
  Put(out + kDirection, S_VECTOR4{turned.x * w, turned.y * w, turned.z * w, 0.0f});
  ScaleColour(out, w);
  return true;
}

// Reads the view's lights, blends first the mode and then the cut-in over them, and writes them
// back. With no focus on the side, or if the read fails, the lights stay untouched.
void BattleFxShared::BlendLights(int32_t side) {
  if (!ValidSide(side) || Services().demoEventType() == 6) return;
  const Effect::EffectServices& services = Services();
  BattleFxSideState& s = sides_[side];
  if ((s.focus & (kBattleFxFocusCutIn | kBattleFxFocusMode)) == 0) return;
  BattleFxViewLights lights;
  if (!services.readBattleFxLights(side, &lights)) return;
  const S_VECTOR4 viewDirection = ViewDirection(lights);
  if ((s.focus & kBattleFxFocusMode) != 0) {
    const float w = s.modeWeight;
    lights.ambient = Blend(lights.ambient, Colour(0.032f, 0.05f, 0.049f), w);
    lights.key.colour = Blend(lights.key.colour, Colour(0.777f, 0.975f, 1.0f), w);
    // Example: at weight 0.2 a scene fill of red 1.0 becomes 0.8 + 2.0 = 2.8.
    lights.fill.colour = Blend(lights.fill.colour, Colour(10.0f, 9.77f, 8.3f), w);
    lights.fill.direction = Blend(lights.fill.direction, viewDirection, w);
    // The blended scale is kept in the side's state instead of in the lights written back.
    s.colourScale = Blend(lights.colourScale, Colour(2.3f, 3.3f, 3.2f), w);
  }
  if ((s.focus & kBattleFxFocusCutIn) != 0) {
    float spot[kBattleFxSpotFloats] = {};
    // The pool test comes first, so no record is computed for a side without a light. If either
    // part fails, no spot is sent.
    const bool spotShown = s.spotPoolIndex < kBattleFxSpotPoolNone && ComputeSpotLightRecord(side, spot);
    // Read anew on each call, so the cut-in's lights turn with the character.
    const float yaw = GetSideRotation(side).y;
    const BattleFxLight key = RotatedAboutY(s.keyTarget, yaw);
    const BattleFxLight fill = RotatedAboutY(s.fillTarget, yaw);
    const float r = s.lightWeight;
    switch (s.cutInState) {
      case 1:
      case 2:
        // The record's colour carries the blur weight already; the phase
        // scales it once more.
        ScaleColour(spot, s.blurWeight);
        lights.key = Blend(lights.key, key, s.blurWeight);
        lights.fill = Blend(lights.fill, fill, s.blurWeight);
        // Taken on each call of these phases, so the last one before state 3 is the exact start of
        // the next blend and the lights do not jump.
        s.snapshots[0] = lights.key;
        s.snapshots[1] = lights.fill;
        break;
      case 3:
      case 4:
        // Starts from the snapshots, not from the lights just read: at weight 0.25 the key is
        // three quarters snapshot and one quarter target. The spot fades out by the same weight.
        lights.key = Blend(s.snapshots[0], key, r);
        lights.fill = Blend(s.snapshots[1], fill, r);
        lights.fill.direction = Blend(lights.fill.direction, viewDirection, r);
        ScaleColour(spot, 1.0f - r);
        s.snapshots[2] = lights.key;
        s.snapshots[3] = lights.fill;
        break;
      case 5:
      case 6:
        // Runs from the last snapshot back to the lights just read as the light weight falls. If
        // the cut-in ended before its light phase, the weight is already 0 and the snapshot counts
        // for nothing.
        lights.key = Blend(s.snapshots[2], lights.key, 1.0f - r);
        lights.fill = Blend(s.snapshots[3], lights.fill, 1.0f - r);
        ScaleColour(spot, 0.0f);
        break;
      default:
        break;
    }
    if (spotShown) services.setSpotLight(s.spotPoolIndex, spot);
  }
  const float w = (s.focus & kBattleFxFocusMode) != 0 ? s.modeWeight : s.blurWeight;
  // The mode's weight wins when both run, as it does for the blur. At weight 0.6 the records are
  // scaled by 0.4.
  services.scaleViewLightRecords(side, 1.0f - w);
  services.writeBattleFxLights(side, lights);
}

// ------------------------------------------------------------------ the sounds

void BattleFxShared::PlayMotionSounds(const void* actor, BattleFxSoundEventList* list) {
  const Effect::EffectServices& services = Services();
  BattleFxActorInfo info;
  if (list == nullptr || list->entries == nullptr || actor == nullptr || !services.battleFxActor(actor, &info)) return;
  const float t = info.motionTime;
  const float d = info.motionStep;
  if (t < 0.0f) return;
  // A motion that restarted within the frame passed 0..t as well as the
  // frame's own step: its window reaches from 0 to t + d, so that no sound
  // between d and t + d is skipped by both this frame and the next.
  const float start = t < d ? 0.0f : t;
  const float end = t + d;
  const BattleFxPerSide* perSide = GetBattleFxPerSide();
  const bool tabled = info.unitKind < kUnitKindsWithSoundTables;
  for (uint32_t i = list->first; i < static_cast<uint32_t>(list->first) + list->count; ++i) {
    BattleFxSoundEventEntry& e = list->entries[i];
    if (!(e.startTime >= start && e.startTime < end)) {
      // An end time of 0 means the sound is never stopped from here. The handle is cleared after
      // the stop so it cannot be used again.
      if (InWindow(e.endTime, t, d) && e.endTime > 0 && e.handle != 0 && services.isSePlaying(e.handle)) {
        services.stopSe(e.handle);
        e.handle = 0;
      }
      continue;
    }
    if (e.event == nullptr) continue;
    int32_t n = e.event->sound;
    if (tabled) {
      if (n < 0) continue;
      // The unit kind's table may turn an action sound into a voice or into none, so the voice and
      // range tests come after it.
      if (n < kActionSoundEnd) n = services.unitKindSound(info.unitKind, n);
    }
    if (n >= kFirstVoiceSound && n <= kLastVoiceSound) {
      // Voice events count from 0: sound 621 is event 0 and 648 is event 27.
      PlayVoiceEvent(n - kFirstVoiceSound, actor, info);
      if (info.motionTest58) services.noteBattleFxActor(actor, BATTLE_FX_NOTE_VOICE_MARK, 1);
      continue;
    }
    if (n < 0 || n >= kActionSoundEnd) continue;
    // LookupMaterialSound may overwrite n with the ground's variant; the follow-up lookups below
    // need the number from before.
    const int32_t own = n;
    const int32_t material = info.aboveGround ? 8 : services.groundMaterialAt(info.position);
    int32_t flag = 0;
    const bool replaced = material != 0 && perSide != nullptr && perSide->LookupMaterialSound(material, &n, &flag);
    if (info.positionalKind && e.event->playStyle < 4) {
      // This branch plays at full volume and keeps no handle. The other uses the event's own
      // volume, 8 meaning 0.8, and stores the handle for the end time.
      services.playBattleActionSe(n, info.position, info.unit, 1.0f, true);
    } else {
      e.handle = services.playBattleActionSe(n, info.position, info.unit, e.event->volume10 / 10.0f, false);
    }
    int32_t first = -1;
    int32_t second = -1;
    if (perSide != nullptr) {
      // Three sources in order of precedence: sound class, then the listed unit kinds, which can
      // give a second sound only, then the model. A value left at -1 means no follow-up.
      if (info.soundsByClass) {
        perSide->LookupClassSounds(own, info.createdOfficer, &first, &second, info.soundClass);
      } else if (info.unitKind >= 4933 && info.unitKind <= 4943) {
        perSide->LookupUnitKindSounds(info.unitKind, own, &second);
      } else {
        perSide->LookupModelSounds(own, info.model, &second, info.soundClass, &first);
      }
    }
    for (int32_t f : {first, second}) {
      if (f < 0) continue;
      if (tabled) f = services.unitKindSound(info.unitKind, f);
      if (f >= 0 && f < kActionSoundEnd) services.playBattleActionSe(f, info.position, info.unit, 1.0f, true);
    }
    if (material != 0 || replaced) services.noteBattleFxActor(actor, BATTLE_FX_NOTE_LAST_SOUND, n);
  }
}

// Turns a voice event into the voice to play, or none. For players events 0 to 3 are varied by
// chance or by the last voice; other events and other actors use the event number as the voice.
void BattleFxShared::PlayVoiceEvent(int32_t v, const void* actor, const BattleFxActorInfo& info) {
  const Effect::EffectServices& services = Services();
  services.noteBattleFxActor(actor, BATTLE_FX_NOTE_VOICE_BIT, v);
  int32_t voice = v;
  if (IsPlayer(info)) {
    switch (v) {
      case 0:
        // Two rolls: 20 in 100 give voice 1; of the other 80, 40 percent keep voice 0 and the rest
        // stay silent, so about 32 and 48 in 100. The second roll is drawn only if the first
        // fails.
        if (Roll() < 20) {
          voice = 1;
        } else {
          voice = Roll() > 39 ? -1 : 0;
        }
        break;
      case 1:
        if (Roll() >= 40) {
          voice = RandomPercent(20) ? 0 : -1;
        } else {
          voice = 1;
        }
        break;
      case 2:
        if (RandomPercent(60)) {
          // Voices 2 and 3 alternate through the last voice noted, so the same one is not repeated
          // directly. Event 3 does the same without a roll.
          voice = info.lastVoice == 2 ? 3 : 2;
        } else {
          voice = 1;
        }
        break;
      case 3:
        voice = info.lastVoice == 3 ? 2 : 3;
        break;
      default:
        break;
    }
  }
  // A silent result leaves the last voice as it was, so the alternation continues from the last
  // one heard. The event's bit has been noted regardless.
  if (voice < 0) return;
  services.playUnitVoice(voice, info.unit, 1.0f);
  services.noteBattleFxActor(actor, BATTLE_FX_NOTE_LAST_VOICE, voice);
}

// Returns both sides and their views to idle but keeps the lock, the ring and the pool lights, so
// requests can be posted again without a new Setup.
void BattleFxShared::Reset() {
  const Effect::EffectServices& services = Services();
  // Under the lock: an actor posting meanwhile would otherwise count a
  // record into the emptied ring that it wrote where the head no longer is.
  if (lock_ != nullptr) lock_->Enter();
  ring_.Clear();
  if (lock_ != nullptr) lock_->Leave();
  for (int32_t side = 0; side < kSides; ++side) {
    ResetSide(&sides_[side]);
    services.selectViewPostQuality(side, 0);
    services.setViewBlurWeight(side, 0.0f);
  }
}

// ------------------------------------------------------------------ the readers

const hxgl::CMotionData2* BattleFxShared::GetCameraMotion(int32_t side) const {
  return ValidSide(side) ? sides_[side].cameraMotion : nullptr;
}

int32_t BattleFxShared::GetCameraMotionSource(int32_t side) const {
  return ValidSide(side) ? sides_[side].motionSource : kBattleFxMotionNone;
}

void BattleFxShared::ClearCameraMotionSource(int32_t side) {
  // Clears the source only; the motion pointer stays readable through GetCameraMotion.
  if (ValidSide(side)) sides_[side].motionSource = kBattleFxMotionNone;
}

float BattleFxShared::GetMotionStep(int32_t side) const {
  return ValidSide(side) ? sides_[side].motionStep : TicksPerFrame();
}

bool BattleFxShared::IsModeActive(int32_t side) const {
  return ValidSide(side) && (sides_[side].focus & kBattleFxFocusMode) != 0;
}

// Tries the side's anchor service first, then the bound actor's position, and gives the origin if
// there is no bound actor or it cannot be read.
S_VECTOR4 BattleFxShared::GetAnchorPoint(int32_t side) const {
  const Effect::EffectServices& services = Services();
  S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
  if (!ValidSide(side) || sides_[side].boundActor == nullptr) return point;
  if (services.battleFxAnchorPoint(side, &point)) return point;
  BattleFxActorInfo info;
  return services.battleFxActor(sides_[side].boundActor, &info) ? info.position : point;
}

// Zero angles stand for a missing side or actor, so the lights of BlendLights are then not turned.
S_VECTOR4 BattleFxShared::GetSideRotation(int32_t side) const {
  BattleFxActorInfo info;
  if (!ValidSide(side) || sides_[side].boundActor == nullptr ||
      !Services().battleFxActor(sides_[side].boundActor, &info)) {
    return S_VECTOR4{};
  }
  return info.rotation;
}

// ---------------------------------------------------------------- the singleton

BattleFxShared* CreateBattleFxShared() {
  // A second call returns the existing director. It still needs Setup before its ring and spot
  // lights can be used.
  if (g_shared == nullptr) g_shared = NewOnProgramHeap<BattleFxShared>();
  return g_shared;
}

void DestroyBattleFxShared() {
  DeleteOnProgramHeap(g_shared);
  g_shared = nullptr;
}

BattleFxShared* GetBattleFxShared() { return g_shared; }

void PostBattleFxRequest(const void* actor, uintptr_t parameter, int32_t kind) {
  if (g_shared != nullptr) g_shared->PostRequest(actor, parameter, kind);
}

void ProcessBattleFxRequests() {
  if (g_shared != nullptr) g_shared->ProcessRequests();
}

void BlendBattleFxLights(int32_t side) {
  if (g_shared != nullptr) g_shared->BlendLights(side);
}

void ResetBattleFxShared() {
  if (g_shared != nullptr) g_shared->Reset();
}

void CreateBattleEffectObjects() {
  Effect::CreatePlayerEffectSlots();
  CreateBattleFxShared();
  CreateBattleFxPerSide();
}

// Called after CreateBattleEffectObjects; an object that does not exist is skipped. Setup releases
// first, so this can run again for a new battle.
void SetupBattleFxObjects() {
  if (g_shared != nullptr) g_shared->Setup();
  if (BattleFxPerSide* perSide = GetBattleFxPerSide()) perSide->SetupWorkArea();
  Effect::ClearSideEffectSlots();
}

namespace {

// The Motion cameras play the resources' motions by pointer and outlive
// them (the scene releases its camera slots after its world): they let go
// of them before any is freed.
void DropMotionViewMotions() {
  // Goes through the services rather than the director, so it works even when no director exists.
  for (int32_t side = 0; side < BattleFxShared::kSides; ++side) Services().dropMotionViewMotion(side);
}

void ReleaseDirectorAndResources() {
  // The director goes first because its sides hold pointers into the per-side resources, and
  // Release nulls them before Clear runs.
  if (g_shared != nullptr) g_shared->Release();
  if (BattleFxPerSide* perSide = GetBattleFxPerSide()) perSide->Clear();
}

}  // namespace

void ReleaseBattleFxResources() {
  DropMotionViewMotions();
  ReleaseDirectorAndResources();
}

void ReleaseBattleFxWorld() {
  DropMotionViewMotions();
  // Differs from ReleaseBattleFxResources in this step, which must follow the drop above because
  // the cameras play these motions by pointer.
  if (BattleFxPerSide* perSide = GetBattleFxPerSide()) perSide->ReleaseMotions();
  ReleaseDirectorAndResources();
}

void DestroyBattleFxObjects() {
  DropMotionViewMotions();
  Effect::DestroyPlayerEffectSlots();
  // Deleted before the per-side object for the same reason: the director must not outlive the
  // motions it points at.
  DestroyBattleFxShared();
  DestroyBattleFxPerSide();
}
