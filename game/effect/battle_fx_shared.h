#pragma once
// BattleFxShared: the director of the player characters' special motions.
// While a player character plays one, it switches that player's camera to
// a scripted camera motion, replaces the view's key and fill lights by
// colours and directions from the motion's events, puts a spot light on
// the character, ramps a screen blur in and out, lifts the view into a
// mode lighting while the character is in its special state, and plays the
// sounds and voices keyed to motion times. One side per player and view.
//
// Sections: the requests, the per-side state, the director, the singleton.
//
// The actors' motion nodes post requests into a ring (from the actor
// update, under the lock); the scene update drains it once a frame
// (ProcessRequests) and steps each view; the lighting step blends each
// view's lights (BlendLights). Everything outside the effect library is
// reached through Effect::EffectServices.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/effect/battle_fx_records.h"
#include "game/effect/effect_request_ring.h"

namespace hxgl {
class CDX9CriticalSection;
class CMotionData2;
}  // namespace hxgl

// ---------------------------------------------------------------- requests

enum BATTLE_FX_REQUEST_ID : int32_t {
  BATTLE_FX_CAMERA_MOTION = 0,       // parameter: const BattleFxCameraEvent*
  BATTLE_FX_PACK_CAMERA_MOTION = 1,  // parameter: const BattleFxCameraEventList*
  BATTLE_FX_CUT_IN = 2,              // parameter: const BattleFxLightEventList*
  BATTLE_FX_MODE_START = 3,          // parameter: the side
  BATTLE_FX_FOCUS_END = 4,           // parameter: the side
  BATTLE_FX_MOTION_SOUNDS = 5,       // parameter: BattleFxSoundEventList*
};

inline constexpr uint32_t kBattleFxRingCapacity = 900;

// Camera motion sources.
inline constexpr int32_t kBattleFxMotionNone = -1;
inline constexpr int32_t kBattleFxMotionCommon = 0;
inline constexpr int32_t kBattleFxMotionPack = 2;

// Focus flags.
inline constexpr uint32_t kBattleFxFocusCutIn = 0x1;
inline constexpr uint32_t kBattleFxFocusMode = 0x2;

// The curve row of a character whose motion type is outside 1..4.
inline constexpr int32_t kBattleFxNoCurveRow = 255;

// ------------------------------------------------------------ per-side state

struct BattleFxSideState {
  const hxgl::CMotionData2* cameraMotion = nullptr;
  float motionStep = 0.0f;
  int32_t motionSource = kBattleFxMotionNone;
  int32_t curveRow = -1;
  int32_t cutInState = 0;  // 0 idle, 1 blur rising, 2 held, 3 light rising, 4 held, 5 falling, 6 ended
  float blurWeight = 0.0f;
  float lightWeight = 0.0f;
  int32_t modeState = 0;  // 0 idle, 1 rising, 2 held, 3 falling, 4 ended
  float modeWeight = 0.0f;
  hxgl::S_VECTOR4 colourScale{1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t focus = 0;
  float spot[kBattleFxSpotFloats] = {};
  int32_t spotNode = 0;
  BattleFxLight keyTarget{};
  BattleFxLight fillTarget{};
  // Key and fill at the end of the cut-in's first phase, then its second.
  BattleFxLight snapshots[4] = {};
  uint32_t spotPoolIndex = kBattleFxSpotPoolNone;
  // The actor of the side's last cut-in or mode request, until both end.
  const void* boundActor = nullptr;
  uint8_t spotOn = 0;
};

// ------------------------------------------------------------------ director

class BattleFxShared {
 public:
  static constexpr int32_t kSides = 2;

  BattleFxShared();
  ~BattleFxShared();
  BattleFxShared(const BattleFxShared&) = delete;
  BattleFxShared& operator=(const BattleFxShared&) = delete;

  // Per battle, before use: the ring, the sides' starting state with a
  // spot light record each from the light pool, and the lock. Null when
  // the lock or the ring cannot be made (requests are then posted without
  // the lock, or not kept).
  BattleFxShared* Setup();
  // The lock's reference dropped, the spot records given back, the ring
  // freed, the camera motions forgotten (their data goes with the
  // resources).
  void Release();

  // Kept unless the ring is full, a demo event of type 6 or 7 runs, or
  // game-mode flag 0x100000 is set outside demo events of type 5 and 6.
  void PostRequest(const void* actor, uintptr_t parameter, int32_t kind);
  // Once a frame: the requests in order, then each shown view's step.
  void ProcessRequests();
  // The lighting step of view `side`, after the view's base lights are set.
  void BlendLights(int32_t side);
  // The ring emptied, every side back to idle, the views' blur cleared.
  void Reset();
  void ResetSelf() { Reset(); }

  // Readers for the camera views.
  const hxgl::CMotionData2* GetCameraMotion(int32_t side) const;
  int32_t GetCameraMotionSource(int32_t side) const;
  void ClearCameraMotionSource(int32_t side);
  float GetMotionStep(int32_t side) const;
  bool IsModeActive(int32_t side) const;
  hxgl::S_VECTOR4 GetAnchorPoint(int32_t side) const;
  hxgl::S_VECTOR4 GetSideRotation(int32_t side) const;

  const BattleFxSideState& Side(int32_t side) const { return sides_[side & 1]; }
  uint32_t PendingRequests() const { return ring_.count; }

  // The request handlers.
  void StartCameraMotion(const void* actor, const BattleFxCameraEvent* event);
  void StartPackCameraMotion(const void* actor, const BattleFxCameraEventList* list);
  void StartCutIn(int32_t side, const BattleFxLightEventList* list, const void* actor);
  void SetupSpotLight(const BattleFxSpotRecord* spot, int32_t side, const BattleFxActorInfo& actor);
  void UpdateBlur(int32_t side);
  void PlayMotionSounds(const void* actor, BattleFxSoundEventList* list);
  void PlayVoiceEvent(int32_t v, const void* actor, const BattleFxActorInfo& info);

 private:
  void ResetSide(BattleFxSideState* s);
  // The record at the head, under the lock; false when none is left.
  bool TakeRequest(BattleFxRequest* out);
  void StepView(int32_t side);
  // The spot record of the side at the bound character; false when it is
  // not shown or its node cannot be read.
  bool ComputeSpotLightRecord(int32_t side, float out[kBattleFxSpotFloats]) const;

  EffectRequestRing ring_;
  BattleFxSideState sides_[kSides];
  hxgl::CDX9CriticalSection* lock_ = nullptr;
};

// ----------------------------------------------------------------- singleton

// Made (constructed empty) when absent; its destruction releases it.
BattleFxShared* CreateBattleFxShared();
void DestroyBattleFxShared();
BattleFxShared* GetBattleFxShared();

void PostBattleFxRequest(const void* actor, uintptr_t parameter, int32_t kind);
void ProcessBattleFxRequests();
void BlendBattleFxLights(int32_t side);
void ResetBattleFxShared();

// The three battle effect objects (the players' screen effect slots, the
// director, its resources), each made when absent.
void CreateBattleEffectObjects();
// The start of a battle: the director set up, the resources' work area
// and the players' screen effect slots cleared.
void SetupBattleFxObjects();
// Each of the three below first has the Motion cameras let go of the
// director's motions (EffectServices::dropMotionViewMotion).
// The end of a battle: the director released, the resources cleared.
void ReleaseBattleFxResources();
// The scene's world release: the resources' motions, then the above.
void ReleaseBattleFxWorld();
// The three released and destroyed.
void DestroyBattleFxObjects();
