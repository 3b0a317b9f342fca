#pragma once
// CHxsl3DPanner: the one listener of a device core and the values 3D sounds
// take from it: the listener's vectors and factors, its matrix (world to
// listener space: x to the listener's right, y up, facing -z), the pan
// radius and centre, the speaker angles, and per emitter the distance, a
// distance gain, a doppler ratio, a two-axis pan and a low-pass cutoff.

#include <cstdint>

namespace hxsl {

struct alignas(16) Vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};
static_assert(sizeof(Vec4) == 16);

// The block each 3D sound or stream owns and the panner fills once a frame.
struct PannerEmitter {
  // Inputs.
  Vec4 position;
  Vec4 velocity;
  float minDistance = 1.0f;
  float maxDistance = 1.0f;
  float lowPassFactor = 0.0f;
  float volume = 1.0f;
  // Outputs.
  float distance = 0.0f;
  float gain = 0.0f;
  float dopplerRatio = 1.0f;
  float panX = 0.0f;   // -1 left .. 1 right
  float panY = 0.0f;   // -1 front .. 1 back
  uint32_t cutoff = 0;  // Hz; 0 = no low-pass
  uint8_t panEnabled = 0;
  uint8_t distancesUnscaled = 0;  // the distances are already in listener units
};

class CHxsl3DPanner {
 public:
  // The defaults: listener at the origin facing (0, 0, 1) with top
  // (0, -1, 0), factors 1.0, pan off, speakers at 30 and 120 degrees.
  void Init();
  // Pan radius and factor; the centre point becomes (0, 0, distance x
  // factor), or the origin for a negative distance. The device core checks
  // the values.
  void SetPanDistance(float distance, float factor);
  // Accepted only when 0 < front < pi/2 < rear < pi: returns 1, else 0 and
  // nothing changes.
  int32_t SetSpeakerAngles(float front, float rear);
  // Rebuilds the listener matrix from the stored vectors (right-handed
  // look-at). A zero-length axis gives NaN components, uncorrected.
  void UpdateListener();
  // Fills the emitter's outputs from its inputs and the listener.
  void ComputeEmitter(PannerEmitter* emitter) const;

  float matrix[4][4] = {};
  Vec4 position;
  Vec4 front;
  Vec4 top;
  Vec4 velocity;
  Vec4 panCentre;
  float distanceScale = 1.0f;
  float rolloffFactor = 1.0f;
  float dopplerFactor = 1.0f;
  float panRadius = -1.0f;
  float panDistanceFactor = 0.0f;
  float frontBackBias = 0.0f;
  float speedOfSound = 343.5f;
  // -front, front, -rear, rear, then (cos rear + cos front) / (cos front -
  // cos rear), 0 when the cosines are equal.
  float speakerAngles[5] = {};
};

}  // namespace hxsl
