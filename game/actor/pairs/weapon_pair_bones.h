#pragma once
// The two bone passes a held weapon takes after its holder's pose, on the
// world matrices of the weapon's skeleton (row 3 the translation):
//
// The chain reach stretches a chain weapon from its grip (bone 3) to a
// target: bones 4..14 are spread evenly along the line, bone 15 and the
// head (bone 17) keep their distance at the target's end, and all face
// away from the target along -x.
//
// The grip slide moves the weapon along its own x axis (row 0 of bone 0)
// so that the grip meets the holder's hand when the hand lies close enough
// to that axis.
//
// Both answer whether they moved a bone: the caller then advances the
// cloth and rebuilds the skin palette.

#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

inline constexpr int32_t kWeaponChainBones = 18;  // bones 0..17
inline constexpr int32_t kWeaponGripBones = 15;   // bones 0..14 slide
// The hand's distance from the weapon's axis, squared, within which the
// grip slides.
inline constexpr float kGripSlideReachSquared = 300.0f;

// False, with nothing moved, for fewer than 18 bones or a target within
// 1.1920929e-05 of bone 3.
bool ReachWeaponChain(std::span<hxgl::S_MATRIX44> bones, const hxgl::S_VECTOR4& target);
// `hand` is the world matrix of the holder's hand node: the grip point lies
// 10 units back along its row 2. False, with nothing moved, for fewer than
// 15 bones or a hand too far from the axis.
bool SlideWeaponGrip(std::span<hxgl::S_MATRIX44> bones, const hxgl::S_MATRIX44& hand);
