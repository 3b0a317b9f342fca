#pragma once
// Small services the rig, body IK and status code share with the model
// modules: the Status mode test, the frame built from a forward axis, the
// ground alignment of a four-legged body and the release of an
// interactive IK object's job id.
//
// Frames here are rows of an S_MATRIX44: side, up, third, translation,
// laid out as the engine's rotation matrices are (MatrixRotationY): the
// side is the body's right, the third axis side x up its forward.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/core/fb_ik_work_area.h"
#include "game/actor/model/act_func_model_fb_ik_inter.h"

class CActModuleModelBase;
class CActModuleModelCommon;
class CActModuleStatusBase;

// Bit 0 of the object flag byte set with object state 2; false for none.
bool IsStatusModeTwo(const CActModuleStatusBase* status);

// ---- the model code's small shared rules ("kind" is the Status kind code,
// the body id the Status module's, the mode flags the game mode's)

// Body ids 0..99 are people.
inline bool IsPersonBodyId(int32_t bodyId) { return bodyId >= 0 && bodyId <= 99; }
// Kinds whose detail never changes with distance answer false: 23, 24,
// 28, 29, 91..93 and 106.
bool HasDistanceDetail(int32_t kind);
// The material value the model writes into its materials: -16 under game
// mode flag bit 3; else 0 for a category other than 0; else -1 for a
// person's body, 0 for another.
float ModelMaterialValue(uint32_t modeFlags, int32_t category, int32_t bodyId);
// Whether the model shows the player's textures: category 0, a person's
// body, game mode flag bit 1 clear, and neither a kind 91..93 nor a copy
// (67..86).
bool UsesPlayerTextures(uint32_t modeFlags, int32_t category, int32_t kind, int32_t bodyId);
// c x 1,200 + a x 8 + b for c 0..3,599, a 0..149 and b 0..7 (a block of
// 1,200 per c, eight per a); -1 outside those ranges.
int32_t CombinedModelIndex(int32_t c, int32_t a, int32_t b);
// The two shade values of an appearance byte: min(byte, 4) x 0.25, and
// (byte - 5) / 5 from 5 up, else 0.
void EditShadeValues(uint8_t byte, float* shade, float* second);
// The codes and values of the model code's fixed tables.
// 9 + a for a in 0..6; -1 for any other a.
int32_t ModelCodeOf(int32_t a);
// Entry i (0..8) of {0, 1, 1, 1, 1, 25, 1, 1, 0}; 0 outside it.
int32_t ModelTableValue(int32_t i);
inline bool IsModelCode27(int32_t a) { return a == 27; }
// Whether a (kind, type) pair takes part: not for kind 1 with type 1 or 2,
// kind 2 with type 0..2, kind 4 with any type, kind 3 with type 1, 2, 3 or
// 6; every other pair does.
bool IsModelPairAllowed(int32_t kind, int32_t type);
// A byte code of the attach table: 1 -> 3, 2 -> 4, 3 -> 5, 4 -> -1, any
// other -> 2.
int32_t ModelAttachCode(uint8_t code);
// Two model modules show the same pose: their main model objects hold the
// same model data, at the same detail index and far flag (slots 107 and
// 109). False when either has no module, object or model data.
bool IsSameModelPose(CActModuleModelBase* a, CActModuleModelBase* b);
// How many masters stand above `module` (0 for one that follows none, or
// for none). A chain that loops back is cut after one pass over every
// actor slot, so a bad link never hangs the caller.
int32_t ModelMasterDepth(const CActModuleModelBase* module);
// The module's root matrix (or with `world` its world matrix) from a
// rotation quaternion and a translation (row 3 = translation as given).
// Nothing without a module.
void SetModelRootMatrix(CActModuleModelCommon* module, const hxgl::S_VECTOR4& rotation,
                        const hxgl::S_VECTOR4& translation, bool world);
// The model category of a person's body id: 1 for the special persons
// (107..122, 215..222, 2710..2766, 2867..2916), 2 for 123..136, else 0.
int32_t PersonModelCategory(int32_t bodyId);
// The Status module's size percent as the model's size percent (0..65535).
uint16_t ModelSizePercentOf(CActModuleStatusBase* status);
// The character row's word that holds its detail limit.
inline constexpr int32_t kCharacterDetailLimitColumn = 1;
// A model object with detail limit `limit` is drawn at detail index
// `detail` when the limit is 0..2 and the detail does not pass it; any
// other limit is never drawn.
inline bool IsDrawnAtDetail(int32_t limit, int32_t detail) { return limit >= 0 && limit <= 2 && detail <= limit; }
// A slot value handed to a render object: 0..254 a row, anything else
// (255 included) no row.
inline uint8_t ParamSlotOf(int32_t index) {
  return index >= 0 && index < 255 ? static_cast<uint8_t>(index) : uint8_t{255};
}
// A colour-table index handed to a render object: -1..32,767 as it is,
// anything else -1 (none), so that a wide value never wraps onto a row.
inline int16_t ColourIndexOf(int32_t index) {
  return index >= -1 && index <= 32767 ? static_cast<int16_t>(index) : int16_t{-1};
}

// The frame of a body facing `forward` on a slope: side = (0, 1, 0) x
// forward normalised; up = normalise(u (1 - blend) + (0, 1, 0) blend)
// where u, forward x side, is the up that stands square on the slope (so
// blend 0 follows the slope, 1 stands upright); third = side x up, the
// forward itself at blend 0 and its level part at 1. -1 and
// nothing written for a forward shorter than 1.1920929e-5 or one along the
// vertical (it has no side, and a frame without one would flatten the
// body), for a blend that leaves no up, or for input that is not finite;
// else 0.
int32_t BuildFrameFromForward(const hxgl::S_VECTOR4& forward, float blend, hxgl::S_VECTOR4* side,
                              hxgl::S_VECTOR4* up, hxgl::S_VECTOR4* third);

// The ground under a probe point: true with the hit in `hit`, false when
// the probe finds no ground within `distance`.
using GroundQuery = bool (*)(void* user, const hxgl::S_VECTOR4& point, const hxgl::S_VECTOR4& up, float distance,
                             hxgl::S_VECTOR4* hit);

struct GroundProbes {
  float front = 0.0f;     // the front probe lies this far ahead of the origin
  float back = 0.0f;      // the back probe this far behind it
  float distance = 0.0f;  // how far each probe searches
  GroundQuery query = nullptr;
  void* user = nullptr;
};

// Places a body on the ground between its front and back probes. The
// facing d = (sin yaw, 0, cos yaw) of `angles`' yaw (y); the probes at
// origin + d front and origin - d back are queried (a probe without ground,
// or without a query, counts as its own point); the body stands on the line
// between the two hits where the origin lies between the probes (front /
// (front + back) of the way from the front hit; halfway when they
// coincide) and faces along it, or along `direction` when the line gives no
// finite direction. The frame is BuildFrameFromForward's with `blend`; when
// neither direction gives one the frame is the upright one of the facing.
// The translation is the placed origin with w = 1. Nothing without `out`.
void AlignBodyToGround(const hxgl::S_VECTOR4& origin, const GroundProbes& probes, const hxgl::S_VECTOR4& direction,
                       const hxgl::S_VECTOR4& angles, float blend, hxgl::S_MATRIX44* out);

struct BodyPitch {
  bool enabled = false;
  float angle = 0.0f;   // radians
  float scale = 1.0f;
  float bodyHeight = 0.0f;
};

// AlignBodyToGround, then with the pitch on the three axes turn by
// angle x scale about the side axis, a positive angle lifting the front,
// and the translation moves back along the turned third axis by half the
// body height x tan(angle x scale), so the body turns about its pivot
// rather than about its feet. A turn of a
// quarter circle or more (no finite tangent) leaves the translation.
void AlignBodyToGroundPitched(const hxgl::S_VECTOR4& origin, const GroundProbes& probes,
                              const hxgl::S_VECTOR4& direction, const hxgl::S_VECTOR4& angles, float blend,
                              const BodyPitch& pitch, hxgl::S_MATRIX44* out);

// Clears the object's blend state (0) and pending word (-1); a job id that
// is not negative goes back to `ring` (lost when the ring is full) and the
// object's id becomes -1.
template <uint32_t N>
void ReleaseInterIkJobId(CActFuncModelFbIkInter* ik, FbIkRing<int32_t, N>* ring) {
  if (ik == nullptr) return;
  ik->blendState = 0;
  ik->pendingWord = -1;
  if (ik->jobId < 0) return;
  if (ring != nullptr) ring->Push(ik->jobId);
  ik->jobId = -1;
}
