/*
 * Works out bone rotations and a translation from two groups of pose layers. ComputePoseLayers
 * turns the actor's distance to the player, hold angle and height over the ground into weights and
 * passes them to BlendPoseLayers. That resets both outputs, walks the layers slot by slot, gives
 * each a base weight and a fade, and hands its pose to BlendLayerPose. The rotations build up in
 * one array, so layer order matters: a layer of full weight replaces what earlier layers left
 * there.
 */
#include "game/actor/action/mot_node_pose_layers.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_shared_ops.h"
#include "game/actor/action/mot_node_shared.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr hxgl::S_VECTOR4 kIdentity{0.0f, 0.0f, 0.0f, 1.0f};

// Bits 4 and up are not counted: mask 0x13 gives 2, so its layers work with a share of 0.5, and
// mask 0x30 gives 0, which makes BlendPoseLayers pass over the whole group.
int32_t CountLowLayers(uint8_t mask) {
  int32_t n = 0;
  for (int32_t i = 0; i < 4; ++i) n += (mask >> i) & 1;
  return n;
}

// The layer's weight before its fade: its table weight (the fixed-weight
// layer's whole, the others' share), else the distance or angle weight,
// else the share.
float BaseWeight(const PoseLayerRecord& layer, float tableWeight, bool fixed, float share,
                 const PoseLayerWeights& weights) {
  // The first flag that is set wins. With share 0.5 and table weight 0.8 the result is 0.4, or 0.8
  // for the fixed layer.
  if ((layer.flags & kPoseLayerTableWeight) != 0) return fixed ? tableWeight : share * tableWeight;
  if ((layer.flags & kPoseLayerDistanceWeight) != 0) return weights.distance;
  if ((layer.flags & kPoseLayerAngleWeight) != 0) return weights.angle;
  return share;
}

}  // namespace

void BlendLayerPose(hxgl::S_VECTOR4* rotations, float weight, const PoseLayerPose* layer) {
  if (rotations == nullptr || layer == nullptr) return;
  if (std::fabs(weight - 1.0f) <= kPoseLayerWeightEpsilon) {
    for (int32_t i = 0; i < kPoseLayerBoneCount; ++i) rotations[i] = layer->rotations[i];
    return;
  }
  if (std::fabs(weight) <= kPoseLayerWeightEpsilon) return;
  for (int32_t i = 0; i < kPoseLayerBoneCount; ++i) {
    hxgl::S_VECTOR4 partial{};
    hxgl::QuatSlerp(&layer->rotations[i], &kIdentity, &partial, weight);
    hxgl::S_VECTOR4 turned{};
    hxgl::QuatMul(&turned, &rotations[i], &partial);
    // A degenerate product keeps the bone as it was rather than going NaN.
    hxgl::S_VECTOR4 unit{};
    if (hxgl::Vec4SafeNormalize(&turned, &unit)) rotations[i] = unit;
  }
}

bool BlendPoseLayers(const MotNodePoseLayers& layers, const PoseLayerWeights& weights, hxgl::S_VECTOR4* rotations,
                     hxgl::S_VECTOR4* translation) {
  if (rotations == nullptr || translation == nullptr) return false;
  // Reset before any layer is looked at, so the caller gets a neutral pose even when the answer is
  // false.
  for (int32_t i = 0; i < kPoseLayerBoneCount; ++i) rotations[i] = kIdentity;
  *translation = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  bool any = false;
  for (int32_t group = 0; group < 2; ++group) {
    const uint8_t mask = layers.maskGroup[group == 0 ? MotNodePoseLayers::kActive : MotNodePoseLayers::kKept];
    const int32_t n = CountLowLayers(mask);
    if (n == 0) continue;
    any = true;
    const float share = 1.0f / static_cast<float>(n);
    // Unlike the masks, this entry holds a layer index, which is compared with i below.
    const uint8_t fixedLayer =
        layers.maskGroup[group == 0 ? MotNodePoseLayers::kCurrent : MotNodePoseLayers::kRemembered];
    for (int32_t i = 0; i < kPoseLayerCount; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      const int32_t slot = group * kPoseLayerCount + i;
      const PoseLayerRecord* layer = layers.layers[slot];
      if (layer == nullptr) continue;
      const float t = layers.times[slot];
      const float p0 = static_cast<float>(layer->percent0) / 100.0f;
      const float p1 = static_cast<float>(layer->percent1) / 100.0f;
      float g = BaseWeight(*layer, layers.weights[slot], fixedLayer == i, share, weights);
      if (group == 0) {
        if ((layers.maskGroup[MotNodePoseLayers::kSecond] & (1u << i)) != 0) {
          // From 20 to 100 percent with start 10 and length 20, time 20 gives 0.2 + 0.5 * 0.8 =
          // 0.6; from time 30 on it stays at 1.0. Layers outside the kSecond mask keep their base
          // weight unfaded.
          const float start = static_cast<float>(layer->fadeStart);
          const float length = static_cast<float>(layer->fadeLength);
          float f = p1;
          // A layer without a fade length holds its first percentage until it starts.
          if (start + length > t) f = length > 0.0f ? p0 + (t - start) / length * (p1 - p0) : p0;
          g *= f;
        }
      } else {
        const float s = static_cast<float>(layer->fadeOutLength);
        // Runs backwards, from percent1 to percent0: with 100 and 0 over 10 frames, time 5 halves
        // the weight. Once the time is up, or with no fade length, the weight is percent0 itself
        // without the base weight.
        g = s > t && s > 0.0f ? g * (p1 - (t / s) * (p1 - p0)) : p0;
      }
      // Clamp01 lets a NaN through, so a bad weight is stopped here before it reaches the sums.
      if (!std::isfinite(g)) continue;
      if ((layer->flags & kPoseLayerTableWeight) != 0) translation->y += g * (layers.heightFactor * weights.height);
      if (layer->pose != nullptr) {
        translation->x += g * layer->pose->translation[0];
        translation->y += g * layer->pose->translation[1];
        translation->z += g * layer->pose->translation[2];
        BlendLayerPose(rotations, g, layer->pose);
      }
    }
  }
  return any;
}

// ------------------------------------------------------------ the action slot

namespace {

constexpr float kHeightSpan = 70.0f;
constexpr float kNearDistance = 1200.0f;

float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

}  // namespace

bool CActModuleActionMotNode::ComputePoseLayers(hxgl::S_VECTOR4* rotations, hxgl::S_VECTOR4* translation) {
  PoseLayerWeights weights;
  const int32_t self = status != nullptr ? status->index : -1;
  float d = GetActorDistance(self, GetPlayerActorIndex(0));
  if (TestGameModeFlags(0x1, 0)) d = std::fmin(d, GetActorDistance(self, GetPlayerActorIndex(1)));
  // The distance weight as the layers were tuned: it falls below 0 past
  // 1,200 and the clamp keeps it at 0, so distance-weighted layers stay out.
  weights.distance = Clamp01(d < kNearDistance ? 0.0f : (d - kNearDistance) / -400.0f);
  // Measures the hold angle from the axis of its direction class: in class 2, an angle of 112.5
  // degrees leaves 22.5, which divided by 45 gives a weight of 0.5.
  float a = holdAngle;
  switch (GetDirectionClass(a)) {
    case 1: a -= hxgl::kPi; break;
    case 2: a -= hxgl::kPi / 2.0f; break;
    case 3: a += hxgl::kPi / 2.0f; break;
    default: break;
  }
  weights.angle = std::fabs(WrapAngle(a)) / (hxgl::kPi / 4.0f);
  // Without a facing module the height weight stays 0 and table-weighted layers add no height of
  // their own. At 35 above the ground it is 0.5.
  if (CActModulePositionBase* active = motnode::FacingModule(this)) {
    const float ground = active->GetGroundHeight();
    weights.height = Clamp01((active->Position.y - ground) / kHeightSpan);
  }
  return BlendPoseLayers(poseLayers, weights, rotations, translation);
}
