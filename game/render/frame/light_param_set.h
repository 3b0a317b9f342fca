#pragma once
// LightParamSet: a stage's lighting and atmosphere for one camera view, as
// the stage settings files store it (608 bytes, the same in memory): the
// ambient colour, three directional lights, the light-map colours, the
// first view light record's values, the plane record, the sky, the rain
// overlay, the water, the HDR values of the post effects and the snow
// cover. Each group starts on a 16-byte boundary; the padding words between
// groups and the last (spare) word are never read and never copied.
//
// The frame blocks carry one set per view: the frame capture writes it and
// the drawer reads block R's (GetReadLightParams). Blending the stored sets
// and applying them belong to the stage environment: the step hands each
// view's set to the light manager (stage_light_handover.h) and the drawer
// applies block R's copy (stage_draw_environment.h).

#include <cstddef>
#include <cstdint>

// Colour r, g, b, a; pitch and yaw in degrees.
struct LightParamDirectional {
  float colour[4];
  float pitch;
  float yaw;
};

struct LightParamWater {
  float colours[16];       // w0..w15: four colours
  uint32_t word16;         // copied as it is
  int32_t strengthClass;   // w17
  int32_t directionIndex;  // w18
  float values[3];         // w19..w21
};

struct LightParamSet {
  float ambient[4];
  LightParamDirectional light0;
  uint32_t pad0[2];
  LightParamDirectional light1;
  uint32_t pad1[2];
  LightParamDirectional light2;
  uint32_t pad2[2];
  // colour0, then colour1.
  float lightMapColours[8];
  float viewRecord0[6];
  uint32_t pad3[2];
  float planeValues[8];
  float sky[24];
  float rainOverlay[6];
  uint32_t pad4[2];
  LightParamWater water;
  uint32_t pad5[2];
  float hdr[14];
  uint32_t pad6[2];
  float snowCover[23];
  uint32_t pad7;
  int32_t indexA;  // -1: none
  int32_t indexB;  // -1: none
  int32_t extra;
  uint32_t spare;

  // Every value of bytes 0..591 zero, indexA = indexB = -1, extra = spare = 0.
  static void Init(LightParamSet* set);
  // Copies every group, indexA, indexB and extra; the destination's padding
  // and spare words are not written. Answers dst.
  static LightParamSet* Assign(LightParamSet* dst, const LightParamSet& src);
  // The group copies of the assignment and the blend (8, 24, 22, 14 and 23
  // words).
  static void AssignLightMapColours(float dst[8], const float src[8]);
  static void AssignSky(float dst[24], const float src[24]);
  static void AssignWater(LightParamWater* dst, const LightParamWater& src);
  static void AssignHdr(float dst[14], const float src[14]);
  static void AssignSnowCover(float dst[23], const float src[23]);
};
static_assert(sizeof(LightParamSet) == 608);
static_assert(offsetof(LightParamSet, light0) == 16 && offsetof(LightParamSet, light1) == 48 &&
              offsetof(LightParamSet, light2) == 80);
static_assert(offsetof(LightParamSet, lightMapColours) == 112 && offsetof(LightParamSet, viewRecord0) == 144);
static_assert(offsetof(LightParamSet, planeValues) == 176 && offsetof(LightParamSet, sky) == 208);
static_assert(offsetof(LightParamSet, rainOverlay) == 304 && offsetof(LightParamSet, water) == 336);
static_assert(offsetof(LightParamSet, hdr) == 432 && offsetof(LightParamSet, snowCover) == 496);
static_assert(offsetof(LightParamSet, indexA) == 592 && offsetof(LightParamSet, spare) == 604);

// A set freshly read from a stage settings file made safe for the post
// effects: h8 at least 0, h9 within [1.1920929e-05, 1], h10 at least 1,
// h11 at least 1.1920929e-05, h12 within [0, 1], h13 at least 0.
void ClampLightParamHdr(float hdr[14]);
