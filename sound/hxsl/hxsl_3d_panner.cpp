#include "sound/hxsl/hxsl_3d_panner.h"

#include <cmath>

namespace hxsl {

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kDefaultFront = 0.5235988f;  // 30 degrees
constexpr float kDefaultRear = 2.0943952f;   // 120 degrees

Vec4 Cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

float Dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec4 Normalise(const Vec4& v) {
  const float length = std::sqrt(Dot3(v, v));
  return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

}  // namespace

void CHxsl3DPanner::Init() {
  *this = CHxsl3DPanner{};
  front = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  top = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  SetSpeakerAngles(kDefaultFront, kDefaultRear);
}

void CHxsl3DPanner::SetPanDistance(float distance, float factor) {
  panRadius = distance;
  panDistanceFactor = factor;
  panCentre = Vec4{0.0f, 0.0f, distance >= 0.0f ? distance * factor : 0.0f, 0.0f};
}

int32_t CHxsl3DPanner::SetSpeakerAngles(float frontAngle, float rearAngle) {
  if (!(frontAngle > 0.0f && frontAngle < kHalfPi && rearAngle > kHalfPi && rearAngle < kPi)) return 0;
  speakerAngles[0] = -frontAngle;
  speakerAngles[1] = frontAngle;
  speakerAngles[2] = -rearAngle;
  speakerAngles[3] = rearAngle;
  const float cosFront = std::cos(frontAngle);
  const float cosRear = std::cos(rearAngle);
  speakerAngles[4] = cosFront == cosRear ? 0.0f : (cosRear + cosFront) / (cosFront - cosRear);
  return 1;
}

void CHxsl3DPanner::UpdateListener() {
  const Vec4 back{-front.x, -front.y, -front.z, 0.0f};
  const Vec4 zAxis = Normalise(back);
  const Vec4 xAxis = Normalise(Cross(top, zAxis));
  const Vec4 yAxis = Cross(zAxis, xAxis);
  const Vec4 axes[3] = {xAxis, yAxis, zAxis};
  for (int column = 0; column < 3; ++column) {
    matrix[0][column] = axes[column].x;
    matrix[1][column] = axes[column].y;
    matrix[2][column] = axes[column].z;
    matrix[3][column] = -Dot3(axes[column], position);
  }
  matrix[0][3] = 0.0f;
  matrix[1][3] = 0.0f;
  matrix[2][3] = 0.0f;
  matrix[3][3] = 1.0f;
}

}  // namespace hxsl
