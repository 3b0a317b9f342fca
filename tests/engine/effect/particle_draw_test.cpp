// The vertex writers, the particle draw commands and the draw list builder,
// on a frame record in memory (no device).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_vertex_writer.h"
#include "tests/engine/effect/effect_draw_bench.h"

namespace hxgl {
namespace {

constexpr S_MATRIX44 kDrawIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

uint32_t AlphaByte(uint32_t colour) { return colour >> 24; }
uint32_t RgbOf(uint32_t colour) { return colour & 0xFFFFFF; }

using DrawBench = test::EffectDrawBench;

// A camera-facing quad command with the frame value at byte 68 behind it.
struct QuadCommandBlock {
  ParticleDrawCommand head;
  float tail[4];  // byte 64: frame value at 68
};

QuadCommandBlock MakeQuad(float width, float height, S_VECTOR4 centre, uint32_t colour = 0xC0102030u) {
  QuadCommandBlock q{};
  q.head.Code = 0;
  q.head.Colour = colour;
  q.head.Width = width;
  q.head.Height = height;
  q.head.TexRect[0] = 0.0f;
  q.head.TexRect[1] = 0.0f;
  q.head.TexRect[2] = 1.0f;
  q.head.TexRect[3] = 1.0f;
  std::memcpy(q.head.Position, &centre, sizeof(centre));
  return q;
}

// --------------------------------------------------------------- writers ---

TEST(VertexWriterTest, PackingClampsTruncatesAndPlacesChannels) {
  struct Case {
    S_VECTOR4 v;
    uint32_t packed;
  } cases[] = {
      {{0.0f, 127.5f, 255.0f, 16.0f}, 0x10007FFFu},   // x red, y green, z blue, w alpha
      {{-300.0f, 400.0f, 254.9f, 0.0f}, 0x0000FFFEu},  // clamped, truncated
      {{NAN, 1.0f, 2.0f, 3.0f}, 0x03000102u},          // a NaN packs as 0
  };
  for (const Case& c : cases) EXPECT_EQ(PackDirectionColour(c.v), c.packed);
  // Directions -1, +1 and 0 through the camera colours: right (1, 0, 0) ->
  // red 255, green and blue 127; up (0, 1, 0) packs flipped: green 0.
  DrawBench bench;
  EXPECT_EQ(bench.frame.camera.TangentColour, 0x00FF7F7Fu);
  EXPECT_EQ(bench.frame.camera.BinormalColour, 0x007F007Fu);
  // A camera looking along -z: the back row (0, 0, 1).
  EXPECT_EQ(bench.frame.camera.ViewNormalColour, 0x007F7FFFu);
  S_MATRIX44 flipped = kDrawIdentity;
  flipped.m[0][0] = -1.0f;
  bench.SetBillboard(flipped);
  EXPECT_EQ(bench.frame.camera.TangentColour, 0x00007F7Fu);
}

TEST(VertexWriterTest, FadeCompensationRaisesAlphaBySlant) {
  struct Case {
    float e;
    uint32_t alpha;
    uint32_t expected;
  } cases[] = {{0.0f, 17, 255}, {0.5f, 100, 200}, {0.5f, 200, 255}, {1.0f, 90, 90}};
  DrawBench bench;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    ParticleDrawCommand command{};
    command.ShadingKind = 3;
    command.Colour = c.alpha << 24 | 0x123456;
    S_MATRIX44 m = kDrawIdentity;
    // Third axis with z component e, normalised: e = its dot with the back row.
    m.m[2][0] = std::sqrt(1.0f - c.e * c.e) * 4.0f;
    m.m[2][1] = 0.0f;
    m.m[2][2] = c.e * 4.0f;
    EffectVertexB quad[4]{};
    VertexWriterTable[3].WriteOrientedQuad(&bench.context, quad, &command, &m);
    for (const EffectVertexB& v : quad) {
      EXPECT_EQ(AlphaByte(v.colour0), c.expected);
      EXPECT_EQ(RgbOf(v.colour0), 0x123456u);
      EXPECT_EQ(v.colour1, 0u);
    }
  }
}

TEST(VertexWriterTest, SecondAlphaBiasAppliesUnderPlainButNotTangent) {
  DrawBench bench;
  ParticleDrawCommand command{};
  command.DrawFlags = kDrawFlagSecondAlphaBias;
  command.SecondAlpha = 0x10;
  command.Colour = 0x80FFFFFFu;
  EffectVertexB quad[4]{};
  VertexWriterTable[0].WriteBillboard(&bench.context, quad, &command);
  EXPECT_EQ(quad[0].colour1, 0x90000000u);
  VertexWriterTable[23].WriteBillboard(&bench.context, quad, &command);
  EXPECT_EQ(AlphaByte(quad[3].colour1), 0x10u);
  EXPECT_EQ(RgbOf(quad[3].colour1), RgbOf(bench.frame.camera.BinormalColour));
  EXPECT_EQ(quad[3].colour0, 0x80000000u | RgbOf(bench.frame.camera.TangentColour));
  // An empty cell leaves what the builder wrote.
  quad[0].colour0 = 0xABCDEF01u;
  VertexWriterTable[27].WriteBillboard(&bench.context, quad, &command);
  EXPECT_EQ(quad[0].colour0, 0xABCDEF01u);
}

TEST(VertexWriterTest, PagedTangentWritesTheColourNumberAndPagedU) {
  DrawBench bench;
  ParticleDrawCommand command{};
  command.Colour = 0x7F030201u;
  command.Page = 2;
  command.SecondAlpha = 0x90;
  command.DrawFlags = kDrawFlagSecondAlphaBias;
  EffectVertexB quad[4]{};
  for (int i = 0; i < 4; ++i) quad[i].u = 0.5f * static_cast<float>(i & 2);
  VertexWriterTable[24].WriteBillboard(&bench.context, quad, &command);
  EXPECT_EQ(quad[0].w, 197121.0f);
  EXPECT_EQ(quad[0].u, 2.0f);
  EXPECT_EQ(quad[2].u, 2.5f);
  EXPECT_EQ(AlphaByte(quad[1].colour1), 0x10u);  // TP flips the second alpha
  EXPECT_EQ(ShadingVariantMap[24], 23);
  EXPECT_EQ(ShadingVariantMap[35], 26);
}

TEST(VertexWriterTest, RotatedCornersAtAngleZeroMatchTheCameraCorners) {
  DrawBench bench;
  S_MATRIX44 turned{};
  MatrixRotationY(&turned, 0.7f);
  bench.SetBillboard(turned);
  ParticleDrawCommand command{};
  command.SecondAlpha = 0x33;
  EffectVertexB quad[4]{};
  VertexWriterTable[17].WriteRotatedBillboard(&bench.context, quad, &command, 0.0f, 1.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(RgbOf(quad[i].colour1), RgbOf(bench.frame.camera.CornerNormalColours[i])) << i;
    EXPECT_EQ(AlphaByte(quad[i].colour1), 0x33u);
    EXPECT_EQ(AlphaByte(bench.frame.camera.CornerNormalColours[i]), 0u);
  }
  EXPECT_NE(bench.frame.camera.CornerNormalColours[0], bench.frame.camera.CornerNormalColours[3]);
}

// --------------------------------------------------------------- commands ---

TEST(ParticleDrawCommandTest, BillboardCornersAndTheirOrderByShading) {
  struct Case {
    uint16_t shading;
    int order[4];  // which corner (TL, BL, TR, BR) each vertex is
  } cases[] = {{16, {0, 1, 2, 3}}, {19, {0, 1, 2, 3}}, {17, {1, 0, 3, 2}}, {33, {1, 0, 3, 2}}};
  const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shading);
    DrawBench bench;
    QuadCommandBlock q = MakeQuad(2.0f, 2.0f, {0, 0, 5, 1});
    q.head.ShadingKind = c.shading;
    bench.Build({&q});
    ASSERT_EQ(bench.frame.commandCount, 1u);
    for (int i = 0; i < 4; ++i) {
      const EffectVertexB v = bench.Vertex(i);
      EXPECT_EQ(v.x, corners[c.order[i]][0]);
      EXPECT_EQ(v.y, corners[c.order[i]][1]);
      EXPECT_EQ(v.z, 5.0f);
    }
    EXPECT_EQ(bench.Command(0).kind, kFrameCommandTriangles);
    EXPECT_EQ(bench.Command(0).shaderMode, ShadingVariantMap[c.shading]);
    EXPECT_EQ(bench.Command(0).texContext, reinterpret_cast<void*>(0x1000));
  }
}

TEST(ParticleDrawCommandTest, AlphaTestDrawsOpaqueAndCarriesTheAlphaAsReference) {
  DrawBench bench;
  QuadCommandBlock q = MakeQuad(1, 1, {0, 0, 0, 1}, 0x40FFFFFFu);
  q.head.DrawFlags = kDrawFlagAlphaTest;
  bench.Build({&q});
  EXPECT_EQ(AlphaByte(bench.Vertex(0).colour0), 255u);
  EXPECT_EQ(bench.Command(0).alphaRef, 255 - 0x40);
  EXPECT_EQ(q.head.Colour, 0x40FFFFFFu);
}

TEST(ParticleDrawCommandTest, FrameBlendingWeightsTheCellsAndMovesToTheNext) {
  struct Case {
    const char* name;
    uint8_t flags;
    float rect[4];
    float nextRect[4];
  } cases[] = {
      {"same row", kDrawFlagBlendFrames, {0.5f, 0.0f, 0.75f, 0.5f}, {0.75f, 0.0f, 1.0f, 0.5f}},
      {"next row", kDrawFlagBlendFrames, {0.75f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.25f, 1.0f}},
      {"back to the first row", kDrawFlagBlendFrames, {0.75f, 0.5f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.25f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawBench bench;
    QuadCommandBlock q = MakeQuad(1, 1, {0, 0, 0, 1}, 0xC8204060u);  // alpha 200
    q.head.DrawFlags = c.flags;
    std::memcpy(q.head.TexRect, c.rect, sizeof(c.rect));
    q.tail[1] = 2.25f;  // frame value at byte 68
    bench.Build({&q});
    // Underlay (black, full alpha), then 192/256 and 63/256 of the alpha.
    ASSERT_EQ(bench.frame.commandCount, 3u);
    EXPECT_EQ(bench.Vertex(0).colour0, 0xC8000000u);
    EXPECT_EQ(bench.Command(0).blendMode, 0u);
    EXPECT_EQ(bench.Vertex(4).colour0, (200u * 192 / 256) << 24 | 0x204060u);
    EXPECT_EQ(bench.Vertex(8).colour0, (200u * 63 / 256) << 24 | 0x204060u);
    EXPECT_EQ(bench.Command(1).blendMode, 1u);
    EXPECT_EQ(bench.Command(2).blendMode, 1u);
    EXPECT_EQ(bench.Vertex(4).u, c.rect[0]);
    EXPECT_EQ(bench.Vertex(8).u, c.nextRect[0]);
    EXPECT_EQ(bench.Vertex(8).v, c.nextRect[1]);
    EXPECT_EQ(bench.Vertex(11).u, c.nextRect[2]);
    EXPECT_EQ(bench.Vertex(11).v, c.nextRect[3]);
    EXPECT_EQ(q.head.DrawFlags, c.flags);  // the particle's command is left as it was
  }
  // Colour mode: no underlay; red, green and blue weighted; the second copy
  // drawn additively.
  DrawBench bench;
  QuadCommandBlock q = MakeQuad(1, 1, {0, 0, 0, 1}, 0xC8804020u);
  q.head.DrawFlags = kDrawFlagBlendColour;
  q.tail[1] = 2.25f;
  bench.Build({&q});
  ASSERT_EQ(bench.frame.commandCount, 2u);
  EXPECT_EQ(bench.Vertex(0).colour0, 0xC8000000u | (0x80u * 192 / 256) << 16 | (0x40u * 192 / 256) << 8 | 0x20u * 192 / 256);
  EXPECT_EQ(bench.Command(0).blendMode, 0u);
  EXPECT_EQ(bench.Command(1).blendMode, 1u);
  // Without the context's frame blending the command is drawn once.
  DrawBench plain;
  plain.Build({});
  plain.context.FrameBlend = 0;
  BuildDrawCommand(&plain.context, &q);
  EXPECT_EQ(plain.frame.commandCount, 1u);
}

TEST(ParticleDrawCommandTest, TransformMovesTheInnerQuadAndScalesItsAlpha) {
  struct Case {
    float factor;
    uint32_t alpha;
  } cases[] = {{0.0f, 0}, {0.5f, 100}, {1.0f, 200}};
  for (const Case& c : cases) {
    DrawBench bench;
    QuadCommandBlock q = MakeQuad(2, 2, {0, 0, 0, 1}, 0xC8FFFFFFu);
    S_MATRIX44 transform = kDrawIdentity;
    transform.m[3][0] = 10.0f;
    transform.m[1][3] = std::ldexp(c.factor, -112);
    TransformDrawCommand outer{8, 0, 0, 0, &q, &transform};
    bench.Build({&outer});
    ASSERT_EQ(bench.frame.commandCount, 1u);
    EXPECT_EQ(AlphaByte(bench.Vertex(0).colour0), c.alpha);
    EXPECT_EQ(bench.Vertex(0).x, 9.0f);
    EXPECT_EQ(q.head.Position[0], 0.0f);  // restored
    EXPECT_EQ(q.head.Colour, 0xC8FFFFFFu);
  }
  // A transform inside a transform draws nothing.
  DrawBench bench;
  QuadCommandBlock q = MakeQuad(2, 2, {0, 0, 0, 1});
  TransformDrawCommand inner{8, 0, 0, 0, &q, &kDrawIdentity};
  TransformDrawCommand outer{8, 0, 0, 0, &inner, &kDrawIdentity};
  bench.Build({&outer});
  EXPECT_EQ(bench.frame.commandCount, 0u);
  EXPECT_EQ(bench.frame.vertexCount, 0u);
}

// An oriented quad or mesh command with its matrix at byte 48.
struct OrientedCommandBlock {
  ParticleDrawCommand head;
  uint8_t tail[80];
  void SetRow(int r, S_VECTOR4 v) { std::memcpy(reinterpret_cast<uint8_t*>(this) + 48 + 16 * r, &v, 16); }
};

OrientedCommandBlock MakeOriented(uint8_t flags) {
  OrientedCommandBlock o{};
  o.head.Code = 2;
  o.head.DrawFlags = flags;
  o.head.Width = 2.0f;
  o.head.Height = 2.0f;
  o.head.TexRect[2] = 1.0f;
  o.head.TexRect[3] = 1.0f;
  o.SetRow(0, {0, 0, 2, 0});  // edge-on to a camera on the z axis
  o.SetRow(1, {0, 1, 0, 0});
  o.SetRow(2, {-2, 0, 0, 0});
  o.SetRow(3, {0, 0, 0, 1});
  return o;
}

TEST(ParticleDrawCommandTest, OrientedQuadMatrixModes) {
  DrawBench bench;
  S_MATRIX44 camera = kDrawIdentity;
  camera.m[3][2] = 10.0f;
  bench.SetBillboard(camera);
  OrientedCommandBlock unknown = MakeOriented(kDrawFlagBillboardSpace);
  OrientedCommandBlock own = MakeOriented(0);
  OrientedCommandBlock facing = MakeOriented(kDrawFlagFaceCamera);
  bench.Build({&unknown});
  EXPECT_EQ(bench.frame.commandCount, 0u);
  EXPECT_EQ(bench.frame.vertexCount, 0u);
  bench.SetBillboard(camera);
  bench.Build({&own, &facing});
  ASSERT_EQ(bench.frame.commandCount, 2u);
  // Its own matrix: the first axis runs along z.
  EXPECT_EQ(bench.Vertex(0).z, -2.0f);
  EXPECT_EQ(bench.Vertex(0).x, 0.0f);
  // Turned about its second axis: the first axis now lies across the view,
  // length 2 kept.
  EXPECT_FLOAT_EQ(bench.Vertex(4).x, -2.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(4).z, 0.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(6).x, 2.0f);
}

TEST(ParticleDrawCommandTest, RotatedQuadTurnsTheCameraAxesByItsAngle) {
  // A quarter turn: R' = U and U' = -R, so the 2 x 4 quad lies across.
  DrawBench bench;
  QuadCommandBlock q = MakeQuad(2.0f, 4.0f, {0, 0, 0, 1});
  q.head.Code = 1;
  q.head.Angle = 1.5707964f;
  bench.Build({&q});
  ASSERT_EQ(bench.frame.commandCount, 1u);
  const float corners[4][2] = {{-2, -1}, {2, -1}, {-2, 1}, {2, 1}};  // TL, BL, TR, BR
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bench.Vertex(i).x, corners[i][0], 1e-5f);
    EXPECT_NEAR(bench.Vertex(i).y, corners[i][1], 1e-5f);
  }
}

TEST(ParticleDrawCommandTest, BillboardSpaceQuadTakesTheCameraTurnAndKeepsItsPosition) {
  DrawBench bench;
  // A camera rolled a quarter turn: its right is +y and its up -x.
  const S_MATRIX44 rolled = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}}};
  bench.SetBillboard(rolled);
  OrientedCommandBlock o = MakeOriented(kDrawFlagMatrixModes);
  o.SetRow(0, {1, 0, 0, 0});
  o.SetRow(1, {0, 1, 0, 0});
  o.SetRow(2, {0, 0, 1, 0});
  o.SetRow(3, {5, 0, 0, 1});
  bench.Build({&o});
  ASSERT_EQ(bench.frame.commandCount, 1u);
  // Top-left = position - right + up = (5, 0, 0) - (0, 1, 0) + (-1, 0, 0).
  EXPECT_FLOAT_EQ(bench.Vertex(0).x, 4.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(0).y, -1.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(3).x, 6.0f);
  EXPECT_FLOAT_EQ(bench.Vertex(3).y, 1.0f);
}

// What the callback of a code 5 command was called with.
struct DrawCallbackSeen {
  int calls = 0;
  const void* command = nullptr;
  const S_MATRIX44* transform = nullptr;
};
DrawCallbackSeen g_drawCallbackSeen;

bool RecordDrawCallback(void* command, EffectRenderContext*, const S_MATRIX44* transform) {
  ++g_drawCallbackSeen.calls;
  g_drawCallbackSeen.command = command;
  g_drawCallbackSeen.transform = transform;
  return false;  // the command answers true whatever its callback does
}

TEST(ParticleDrawCommandTest, CallbacksGetTheTransformAndNothingCommandsBuildNothing) {
  DrawBench bench;
  CallbackDrawCommand callback{};
  callback.Code = 5;
  callback.Callback = RecordDrawCallback;
  g_drawCallbackSeen = {};
  EXPECT_TRUE(BuildDrawCommand(&bench.context, &callback));
  EXPECT_EQ(g_drawCallbackSeen.calls, 1);
  EXPECT_EQ(g_drawCallbackSeen.command, &callback);
  EXPECT_EQ(g_drawCallbackSeen.transform, nullptr);
  const S_MATRIX44 transform = kDrawIdentity;
  TransformDrawCommand outer{8, 0, 0, 0, &callback, &transform};
  EXPECT_TRUE(BuildDrawCommand(&bench.context, &outer));
  EXPECT_EQ(g_drawCallbackSeen.calls, 2);
  EXPECT_EQ(g_drawCallbackSeen.transform, &transform);
  // Code 7, alone or under a transform, answers true and builds nothing.
  ParticleDrawCommand nothing{};
  nothing.Code = 7;
  TransformDrawCommand hidden{8, 0, 0, 0, &nothing, &transform};
  bench.Build({&nothing, &hidden});
  EXPECT_TRUE(BuildDrawCommand(&bench.context, &nothing));
  EXPECT_TRUE(BuildDrawCommand(&bench.context, &hidden));
  EXPECT_EQ(bench.frame.commandCount, 0u);
  EXPECT_EQ(bench.frame.vertexCount, 0u);
  // Codes past the table build nothing.
  nothing.Code = 9;
  EXPECT_FALSE(BuildDrawCommand(&bench.context, &nothing));
}

TEST(ParticleDrawCommandTest, MeshInstanceWritesScaledAxesAndEightWords) {
  DrawBench bench;
  OrientedCommandBlock m = MakeOriented(kDrawFlagSecondAlphaBias);
  m.head.Code = 6;
  m.head.ShadingKind = 0x9000 | (96 + 5);  // z-write, bit 12, variant 5
  m.head.Colour = 0x80112233u;
  m.head.SecondAlpha = 0x90;
  m.head.Page = 3;
  m.head.TextureWord = 7;
  m.head.Width = 1.0f;
  m.head.Height = 2.0f;
  m.head.Angle = 3.0f;
  m.head.TexRect[0] = 0.25f;
  m.head.TexRect[1] = 0.5f;
  m.head.TexRect[2] = 0.5f;
  m.head.TexRect[3] = 1.0f;
  const void* part = reinterpret_cast<const void*>(0x12340);
  std::memcpy(reinterpret_cast<uint8_t*>(&m) + kMeshCommandDrawPart, &part, sizeof(part));
  const uint16_t meshWord = 0x44;
  std::memcpy(reinterpret_cast<uint8_t*>(&m) + kMeshCommandMeshWord, &meshWord, sizeof(meshWord));
  bench.Build({&m});
  ASSERT_EQ(bench.frame.commandCount, 1u);
  const FrameDrawCommand& command = bench.Command(0);
  EXPECT_EQ(command.kind, kFrameCommandMeshInstances);
  EXPECT_EQ(command.shaderMode, 5u);
  EXPECT_EQ(command.zWrite, 1u);
  EXPECT_EQ(command.drawPart, part);
  EXPECT_EQ(command.texture, 7u);
  EXPECT_EQ(command.alphaRef, 1u);  // bit 15 of the shading word
  EXPECT_EQ(bench.frame.vertexCount, 2u);
  float columns[12];
  uint16_t words[8];
  const EffectVertexB first = bench.Vertex(0);
  std::memcpy(columns, &first, 32);
  const EffectVertexB second = bench.Vertex(1);
  std::memcpy(columns + 8, &second, 16);
  std::memcpy(words, reinterpret_cast<const uint8_t*>(&second) + 16, 16);
  // Column 0 of the scaled matrix: rows 0..3's x = 0, 0, -2 x 3, 0.
  EXPECT_EQ(columns[2], -6.0f);
  EXPECT_EQ(columns[5], 2.0f);  // row 1 scaled by 2, its y
  const uint16_t expected[8] = {0x10 << 8 | 0x11, 3 << 8 | 0x22, 0x44 << 8 | 0x33, 0x80 | 0x100, 1024, 2048, 1024, 2048};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(words[i], expected[i]) << i;
}

TEST(ParticleDrawCommandTest, PointListsArePlacedByTheirMatrixAndTransform) {
  // Code 4 with two points: the point matrix at 16 moves them by +2 in x.
  alignas(16) uint8_t block[96 + 2 * 32] = {};
  const uint16_t code = 4;
  std::memcpy(block, &code, 2);
  S_MATRIX44 placement = kDrawIdentity;
  placement.m[3][0] = 2.0f;
  std::memcpy(block + kPointCommandMatrix, &placement, sizeof(placement));
  const uint32_t count = 2;
  std::memcpy(block + kPointCommandCount, &count, 4);
  for (uint32_t i = 0; i < 2; ++i) {
    const float xyz[3] = {static_cast<float>(i), 1.0f, 0.0f};
    const uint32_t colour = 0x80FF0000u;
    const float uv[2] = {0.25f, 0.75f};
    std::memcpy(block + kPointCommandPoints + 32 * i, xyz, 12);
    std::memcpy(block + kPointCommandPoints + 32 * i + 12, &colour, 4);
    std::memcpy(block + kPointCommandPoints + 32 * i + 16, uv, 8);
  }
  DrawBench bench;
  S_MATRIX44 transform = kDrawIdentity;
  transform.m[3][1] = 10.0f;
  transform.m[1][3] = std::ldexp(0.5f, -112);
  TransformDrawCommand outer{8, 0, 0, 0, block, &transform};
  bench.Build({block, &outer});
  ASSERT_EQ(bench.frame.commandCount, 2u);
  EXPECT_EQ(bench.Command(0).kind, kFrameCommandPoints);
  EXPECT_EQ(bench.Command(0).vertexCount, 2u);
  EXPECT_EQ(bench.Vertex(1).x, 3.0f);
  EXPECT_EQ(bench.Vertex(1).u, 0.25f);
  EXPECT_EQ(bench.Vertex(1).colour0, 0x80FF0000u);
  // Under the transform: moved by +10 in y, alpha halved.
  EXPECT_EQ(bench.Vertex(3).y, 11.0f);
  EXPECT_EQ(bench.Vertex(3).colour0, 0x40FF0000u);
}

// ---------------------------------------------------------------- builder ---

TEST(DrawListBuilderTest, SkipsWhatDoesNotFitAndCountsTheDemand) {
  DrawBench bench(8);
  QuadCommandBlock q[3] = {MakeQuad(1, 1, {0, 0, 0, 1}), MakeQuad(1, 1, {1, 0, 0, 1}), MakeQuad(1, 1, {2, 0, 0, 1})};
  bench.Build({&q[0], &q[1], &q[2]});
  EXPECT_EQ(bench.frame.commandCount, 2u);
  EXPECT_EQ(bench.frame.vertexCount, 12u);
  EXPECT_EQ(bench.Command(1).firstVertex, 4u);
  EXPECT_EQ(bench.Vertex(4).x, 0.5f);
  // The limit stops the walk.
  DrawBench limited;
  limited.Build({&q[0], &q[1], &q[2]}, 2);
  EXPECT_EQ(limited.frame.commandCount, 2u);
  EXPECT_EQ(limited.frame.vertexCount, 8u);
  // An empty chain.
  DrawBench empty;
  empty.Build({});
  EXPECT_EQ(empty.frame.commandCount, 0u);
  EXPECT_EQ(empty.frame.vertexCount, 0u);
}

TEST(DrawListBuilderTest, AFullCommandArrayTakesNoMore) {
  // One frame-blended item appends three commands; the array holds two.
  DrawBench bench(64, 2);
  QuadCommandBlock q = MakeQuad(1, 1, {0, 0, 0, 1});
  q.head.DrawFlags = kDrawFlagBlendFrames;
  bench.Build({&q});
  EXPECT_EQ(bench.frame.commandCount, 2u);
}

// A trail-style callback that packs tag 0 into its own command and puts
// the item's tag back afterwards.
bool DrawUntaggedLine(void*, EffectRenderContext* context, const S_MATRIX44*) {
  context->TagFromItem = 0;
  context->CmdTag = nullptr;
  if (ReserveLineVertices(context, 2)) {
    const EffectVertexB vertex{1, 2, 3, 7, 0, 0, 0, 0};
    context->ItemTransform.m[3][0] = 5.0f;
    WriteTransformedVertex(context, vertex);
    WriteTransformedVertex(context, vertex);
    context->ItemTransform.m[3][0] = 0.0f;
    AppendFrameCommand(context);
  }
  context->CmdTag = context->ItemTag;
  context->TagFromItem = 1;
  return true;
}

TEST(DrawListBuilderTest, CallbacksReserveAndWriteTheirOwnVertices) {
  DrawBench bench;
  CallbackDrawCommand line{};
  line.Code = 5;
  line.Callback = DrawUntaggedLine;
  QuadCommandBlock q = MakeQuad(1, 1, {0, 0, 0, 1});
  bench.frame.stencilOption = 2;
  bench.Build({&line, &q});
  ASSERT_EQ(bench.frame.commandCount, 2u);
  EXPECT_EQ(bench.Command(0).kind, kFrameCommandLines);
  EXPECT_EQ(bench.Command(0).texContext, nullptr);
  EXPECT_EQ(bench.Command(1).texContext, reinterpret_cast<void*>(0x1001));
  EXPECT_EQ(bench.Vertex(1).x, 6.0f);
  EXPECT_EQ(bench.Vertex(1).w, 7.0f);  // the vertex's own w is kept
  EXPECT_EQ(bench.Command(1).firstVertex, 2u);
  // Strip reservations carry the frame's stencil option from then on.
  EXPECT_TRUE(ReserveStripVertices(&bench.context, 1));
  EXPECT_EQ(bench.context.CmdStencilMode, 2u);
}

}  // namespace
}  // namespace hxgl
