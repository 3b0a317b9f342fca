/*
 * Works out how an emitter sounds to one listener: distance, gain, pan position, low-pass cutoff
 * and Doppler ratio. UpdateListener turns the listener's front, top and position into a matrix,
 * and ComputeEmitter uses it to bring the emitter into listener space. It must therefore run again
 * after any of those three change. The Doppler step instead reads the listener's position and
 * velocity directly, in world space.
 */
#include "sound/hxsl/hxsl_3d_panner.h"

#include <algorithm>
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

// The vector must not have length 0, as the length is divided by unchecked.
Vec4 Normalise(const Vec4& v) {
  const float length = std::sqrt(Dot3(v, v));
  return Vec4{v.x / length, v.y / length, v.z / length, 0.0f};
}

float Length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// The pan position of a direction `angle` (0 ahead, positive to the right,
// +-pi behind) between the speakers at +-front and +-rear. A region whose
// width is 0 takes its middle value.
void PanFromAngle(float angle, float front, float rear, float* x, float* y) {
  // The angle travels round the edge of a square: y is -1 along the front, x is +-1 along the
  // sides and y is 1 along the rear. With speakers at 30 and 120 degrees, 0 gives (0, -1), 75
  // gives (1, -0.25), 90 gives (1, 0) and 150 gives (0.5, 1).
  if (angle < -rear) {
    *x = kPi - rear == 0.0f ? -0.5f : -(angle + kPi) / (kPi - rear);
    *y = 1.0f;
  } else if (angle < -kHalfPi) {
    *x = -1.0f;
    *y = rear - kHalfPi == 0.0f ? 0.5f : 1.0f - (angle + rear) / (rear - kHalfPi);
  } else if (angle < -front) {
    *x = -1.0f;
    *y = kHalfPi - front == 0.0f ? -0.5f : -(angle + kHalfPi) / (kHalfPi - front);
  } else if (angle < front) {
    *y = -1.0f;
    *x = front == 0.0f ? 0.0f : ((angle + front) / (2.0f * front)) * 2.0f - 1.0f;
  } else if (angle < kHalfPi) {
    *x = 1.0f;
    *y = kHalfPi - front == 0.0f ? -0.5f : (angle - front) / (kHalfPi - front) - 1.0f;
  } else if (angle < rear) {
    *x = 1.0f;
    *y = rear - kHalfPi == 0.0f ? 0.5f : (angle - kHalfPi) / (rear - kHalfPi);
  } else {
    *y = 1.0f;
    *x = kPi - rear == 0.0f ? 0.5f : 1.0f - (angle - rear) / (kPi - rear);
  }
}

}  // namespace

// Leaves the matrix at its default member values; UpdateListener has to build it.
void CHxsl3DPanner::Init() {
  *this = CHxsl3DPanner{};
  front = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
  top = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  SetSpeakerAngles(kDefaultFront, kDefaultRear);
}

void CHxsl3DPanner::SetPanDistance(float distance, float factor) {
  panRadius = distance;
  panDistanceFactor = factor;
  // Positive z is behind the listener, so a distance of 4 with a factor of 0.5 puts the centre 2
  // units back.
  panCentre = Vec4{0.0f, 0.0f, distance >= 0.0f ? distance * factor : 0.0f, 0.0f};
}

int32_t CHxsl3DPanner::SetSpeakerAngles(float frontAngle, float rearAngle) {
  // Written as a negated whole so that a NaN is refused too. A refused pair leaves the old angles
  // in place.
  if (!(frontAngle > 0.0f && frontAngle < kHalfPi && rearAngle > kHalfPi && rearAngle < kPi)) return 0;
  speakerAngles[0] = -frontAngle;
  speakerAngles[1] = frontAngle;
  speakerAngles[2] = -rearAngle;
  speakerAngles[3] = rearAngle;
  const float cosFront = std::cos(frontAngle);
  const float cosRear = std::cos(rearAngle);
  // For the default 30 and 120 degrees this is 0.366 / 1.366, about 0.268.
  speakerAngles[4] = cosFront == cosRear ? 0.0f : (cosRear + cosFront) / (cosFront - cosRear);
  return 1;
}

void CHxsl3DPanner::UpdateListener() {
  const Vec4 back{-front.x, -front.y, -front.z, 0.0f};
  // The z axis points backwards, so whatever lies ahead has a negative z in listener space.
  const Vec4 zAxis = Normalise(back);
  // Front and top must not be parallel, or the cross product has no length to normalise. The y
  // axis needs no normalising, being the product of two perpendicular unit vectors.
  const Vec4 xAxis = Normalise(Cross(top, zAxis));
  const Vec4 yAxis = Cross(zAxis, xAxis);
  const Vec4 axes[3] = {xAxis, yAxis, zAxis};
  for (int column = 0; column < 3; ++column) {
    matrix[0][column] = axes[column].x;
    matrix[1][column] = axes[column].y;
    matrix[2][column] = axes[column].z;
    // The last row moves the listener to the origin, after the position has been projected on each
    // axis.
    matrix[3][column] = -Dot3(axes[column], position);
  }
  matrix[0][3] = 0.0f;
  matrix[1][3] = 0.0f;
  matrix[2][3] = 0.0f;
  matrix[3][3] = 1.0f;
}

void CHxsl3DPanner::ComputeEmitter(PannerEmitter* e) const {
  const Vec4& w = e->position;
  const float px = w.x * matrix[0][0] + w.y * matrix[1][0] + w.z * matrix[2][0] + matrix[3][0];
  const float py = w.x * matrix[0][1] + w.y * matrix[1][1] + w.z * matrix[2][1] + matrix[3][1];
  const float pz = w.x * matrix[0][2] + w.y * matrix[1][2] + w.z * matrix[2][2] + matrix[3][2];
  const float d = Length3(px, py, pz);
  // An infinite or NaN distance would spread into every result, so the emitter is silenced with
  // neutral values and the rest is skipped.
  if (!std::isfinite(d)) {
    e->distance = 3.4028235e38f;
    e->gain = 0.0f;
    e->dopplerRatio = 1.0f;
    if (e->panEnabled != 0) {
      e->panX = 0.0f;
      e->panY = 0.0f;
    }
    e->cutoff = 0;
    return;
  }
  e->distance = d;

  if (e->panEnabled != 0) {
    float f;
    float x = px;
    float y = py;
    float z = pz;
    float length = d;
    if (panRadius <= 0.0f) {
      // Positions here are not scaled, so a minimum given in scaled units is divided back: 10 at a
      // scale of 2 gives a radius of 5.
      f = e->distancesUnscaled != 0 ? e->minDistance / distanceScale : e->minDistance;
    } else {
      f = panRadius;
      x -= panCentre.x;
      y -= panCentre.y;
      z -= panCentre.z;
      length = Length3(x, y, z);
    }
    float k = 0.0f;
    float angle = 0.0f;
    if (length != 0.0f && f > 0.0f) {
      const float h = std::sqrt(x * x + 0.0f + z * z);
      // k is how far the pan leaves the centre. On the listener's level it grows as h / f and
      // reaches 1 at the radius: 5 units out with a radius of 10 gives 0.5. Height pulls it back:
      // h 6, length 10 and radius 5 give r 0.5 and k 0.6. Straight overhead h is 0, so the angle
      // no longer matters.
      const float r = std::min(f, h) / length;
      k = r * h / f;
      angle = std::atan2(r * x, -(r * z));
    }
    float panX;
    float panY;
    PanFromAngle(angle, speakerAngles[1], speakerAngles[3], &panX, &panY);
    panX *= k;
    panY *= k;
    // Added before the clamp, and only while the pan centre has not been moved along z.
    if (panCentre.z == 0.0f && frontBackBias != 0.0f) panY += frontBackBias;
    e->panX = std::clamp(panX, -1.0f, 1.0f);
    e->panY = std::clamp(panY, -1.0f, 1.0f);
  }

  const float scaled = distanceScale * d;
  const float minimum = e->distancesUnscaled != 0 ? e->minDistance : e->minDistance * distanceScale;
  const float maximum = e->distancesUnscaled != 0 ? e->maxDistance : e->maxDistance * distanceScale;
  float g = 1.0f;
  if (rolloffFactor > 0.0f && scaled >= minimum) {
    // With a minimum of 1 and a rolloff of 1, a scaled distance of 4 gives 1 / 4. Beyond the
    // maximum the gain stops falling.
    const float denominator = (std::min(scaled, maximum) - minimum) * rolloffFactor + minimum;
    // A source on a listener whose minimum distance is 0 stays at full gain.
    g = denominator == 0.0f ? 1.0f : minimum / denominator;
  }
  e->gain = e->volume * g;

  // Not finite (the factor comes from bank data) counts as no low-pass.
  if (!(e->lowPassFactor > 0.0f) || !std::isfinite(e->lowPassFactor)) {
    e->cutoff = 0;
  } else if (scaled <= 2.0f) {
    e->cutoff = 8000;
  } else {
    // Meets the 8,000 above at a scaled distance of 2. With a factor of 1, a distance of 12 gives
    // 16,000 / 5, or 3,200.
    const float c = 16000.0f / ((scaled - 2.0f) * (e->lowPassFactor * 0.3f) + 2.0f);
    // The negated test also sends a NaN to 10, so the cast gets only values from 10 to 8,000.
    e->cutoff = !(c > 10.0f) ? 10u : static_cast<uint32_t>(std::min(c, 8000.0f));
  }

  if (dopplerFactor == 0.0f) {
    e->dopplerRatio = 1.0f;
    return;
  }
  const float dx = w.x - position.x;
  const float dy = w.y - position.y;
  const float dz = w.z - position.z;
  // The added 1 keeps the root above 0 and lets the direction shrink smoothly to nothing as the
  // emitter reaches the listener.
  const float length = std::sqrt(dx * dx + dz * dz + dy * dy + 1.0f);
  const float ux = length == 0.0f ? 0.0f : dx / length;
  const float uy = length == 0.0f ? 0.0f : dy / length;
  const float uz = length == 0.0f ? 0.0f : dz / length;
  float s = e->velocity.x * ux + e->velocity.y * uy + e->velocity.z * uz + speedOfSound;
  // The direction points from listener to emitter, so a receding emitter enlarges the divisor and
  // lowers the ratio: at a speed of sound of 340, receding at 34 from far off gives about 340 /
  // 374, or 0.91.
  if (s > 0.0f) s = (velocity.x * ux + velocity.y * uy + velocity.z * uz + speedOfSound) / s;
  if (s > 0.0f) {
    const float ratio = s * dopplerFactor;
    e->dopplerRatio = ratio == 0.0f ? 1.0f : ratio;
  } else {
    // Reached when the emitter closes in, or the listener draws away, at the speed of sound or
    // faster; no usable ratio exists, so the emitter is muted.
    e->gain = 0.0f;
    e->dopplerRatio = 1.0f;
  }
}

}  // namespace hxsl
