// Sections: helpers, quads, oriented quads, points and callbacks, mesh
// instances, frame blending, transforms, the table.

#include "engine/effect/particle_draw_command.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/matrix_product.h"
#include "engine/effect/callback_draw.h"
#include "engine/effect/effect_display_list.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/particle_vertex_writer.h"

namespace hxgl {

namespace {

// ------------------------------------------------------------- helpers ---

constexpr uint32_t kAlphaShift = 24;
constexpr float kCellEdge = 1.0011921f;  // 0x3F802710: a cell may end a little past 1
// Compared with a squared length: a side vector shorter than about 0.0035 is too short to give a
// direction.
constexpr float kFaceCameraMinSquare = 1.1920929e-5f;
// The factor is stored times 2^-112, so 1.0 becomes about 1.9e-34, small enough to vanish beside
// ordinary matrix terms in single precision.
constexpr int kAlphaFactorExponent = 112;
constexpr uint32_t kMeshVariantBase = 96;
// One instance takes 64 bytes: 48 of matrix and 16 of packed words, which fill two 32-byte vertex
// slots.
constexpr uint32_t kMeshInstanceSlots = 2;

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }
ParticleDrawCommand* Head(void* command) { return static_cast<ParticleDrawCommand*>(command); }

// Fields beyond the common head lie at offsets that depend on the command code, so they are copied
// out by byte offset, which needs neither alignment nor a matching struct type.
float LoadFloatAt(const void* command, uint32_t offset) {
  float value;
  std::memcpy(&value, static_cast<const uint8_t*>(command) + offset, sizeof(value));
  return value;
}
S_MATRIX44 LoadMatrixAt(const void* command, uint32_t offset) {
  S_MATRIX44 m;
  std::memcpy(&m, static_cast<const uint8_t*>(command) + offset, sizeof(m));
  return m;
}
void StoreMatrixAt(void* command, uint32_t offset, const S_MATRIX44& m) {
  std::memcpy(Bytes(command) + offset, &m, sizeof(m));
}

uint32_t AlphaOf(uint32_t colour) { return colour >> kAlphaShift; }
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << kAlphaShift; }

S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
S_VECTOR4 Scale(const S_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
S_VECTOR4 Cross(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Length3(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// The length of v is the divisor, so v must not be zero. Clearing w keeps the result a pure
// direction.
S_VECTOR4 Rescaled(const S_VECTOR4& v, float length) {
  const S_VECTOR4 out = Scale(v, length / Length3(v));
  return {out.x, out.y, out.z, 0.0f};
}

// The alpha scaled by a transform's alpha factor: element (1, 3) x 2^112.
uint32_t ScaledAlpha(uint32_t colour, const S_MATRIX44* transform) {
  // A stored 2^-113 yields a factor of 0.5.
  return ScaleAlpha(colour, std::ldexp(transform->m[1][3], kAlphaFactorExponent));
}

// Kinds outside the table share row 0, which keeps both lookups made with the result in range.
uint32_t ShadingRow(uint32_t kind) { return kind < kShadingKindCount ? kind : 0; }

// Reservation done: the pending fields every quad, point and mesh builder
// sets from its command.
void TakeCommandFields(EffectRenderContext* context, const ParticleDrawCommand* command) {
  const uint32_t row = ShadingRow(command->ShadingKind);
  context->CmdTexture = command->TextureWord;
  context->CmdBlendMode = command->BlendMode;
  context->vertexWriterRow = &context->VertexWriterTable[row];
  context->CmdShaderMode = context->ShadingVariantMap[row];
  // The reference is the inverted alpha: 200 gives 55, and an opaque command gives 0, the same
  // value as with the test off.
  context->CmdAlphaRef =
      (command->DrawFlags & kDrawFlagAlphaTest) != 0 ? static_cast<uint8_t>(255 - AlphaOf(command->Colour)) : 0;
}

// The head the writers see: with the alpha test, opaque vertices; the
// frame command carries the real alpha as its reference.
ParticleDrawCommand WriterHead(const ParticleDrawCommand* command) {
  // The change goes into a copy, so the command keeps the alpha from which the reference is
  // derived.
  ParticleDrawCommand head = *command;
  if ((head.DrawFlags & kDrawFlagAlphaTest) != 0) head.Colour = WithAlpha(head.Colour, 255);
  return head;
}

// Writers fill corners in the order top-left, bottom-left, top-right,
// bottom-right; some shadings are drawn with each column pair swapped.
bool SwapsCorners(uint32_t kind) {
  switch (kind) {
    case 17: case 18: case 20: case 21: case 32: case 33: return true;
    default: return false;
  }
}

// Copies the finished corners to the write cursor, then moves the cursor on and records the draw.
// A swapping shading receives bottom-left, top-left, bottom-right, top-right.
void FinishQuad(EffectRenderContext* context, const ParticleDrawCommand* command, const EffectVertexB* quad) {
  static constexpr int kPlainOrder[4] = {0, 1, 2, 3};
  static constexpr int kSwappedOrder[4] = {1, 0, 3, 2};
  const int* order = SwapsCorners(command->ShadingKind) ? kSwappedOrder : kPlainOrder;
  for (int i = 0; i < 4; ++i) std::memcpy(context->WriteCursor + 32 * i, &quad[order[i]], sizeof(EffectVertexB));
  context->WriteCursor = context->NextWriteCursor;
  AppendFrameCommand(context);
}

// Corners centre -/+ r x hw +/- u x hh, all four components.
void QuadCorners(EffectVertexB* quad, const S_VECTOR4& centre, const S_VECTOR4& r, const S_VECTOR4& u, float hw,
                 float hh, const float* rect) {
  // With centre 0, r = (1, 0), u = (0, 1), hw = 2 and hh = 1 the corners are (-2, 1), (-2, -1),
  // (2, 1), (2, -1), the order the writers expect. The rectangle holds left, top, right, bottom,
  // so its second value goes to the upper corners.
  const S_VECTOR4 across = Scale(r, hw);
  const S_VECTOR4 up = Scale(u, hh);
  const S_VECTOR4 corners[4] = {Add(Add(centre, Scale(across, -1)), up), Add(Add(centre, Scale(across, -1)), Scale(up, -1)),
                                Add(Add(centre, across), up), Add(Add(centre, across), Scale(up, -1))};
  const float us[4] = {rect[0], rect[0], rect[2], rect[2]};
  const float vs[4] = {rect[1], rect[3], rect[1], rect[3]};
  for (int i = 0; i < 4; ++i) {
    quad[i] = EffectVertexB{corners[i].x, corners[i].y, corners[i].z, corners[i].w, 0, 0, us[i], vs[i]};
  }
}

// ---------------------------------------------------------------- quads ---

bool BuildBillboard(EffectRenderContext* context, void* raw) {
  const ParticleDrawCommand* command = Head(raw);
  // The reservation comes first, so when it fails this builder has set no pending field. The
  // rotated and oriented builders keep the same order: reserve, take fields, place corners, run
  // the writer, finish.
  if (!ReserveQuad(context)) return false;
  TakeCommandFields(context, command);
  EffectVertexB quad[4];
  const S_VECTOR4 centre{command->Position[0], command->Position[1], command->Position[2], command->Position[3]};
  // Rows 0 and 1 of the billboard matrix serve as the quad's across and up axes; the face-camera
  // mode reads row 3 as the eye position.
  QuadCorners(quad, centre, MatrixRow(context->BillboardMatrix, 0), MatrixRow(context->BillboardMatrix, 1),
              command->Width * 0.5f, command->Height * 0.5f, command->TexRect);
  const ParticleDrawCommand head = WriterHead(command);
  context->vertexWriterRow->WriteBillboard(context, quad, &head);
  FinishQuad(context, command, quad);
  return true;
}

bool BuildRotatedBillboard(EffectRenderContext* context, void* raw) {
  const ParticleDrawCommand* command = Head(raw);
  if (!ReserveQuad(context)) return false;
  TakeCommandFields(context, command);
  float s, c;
  // The sine and cosine turn the axes here and are also handed to the writer, so both work from
  // the same rotation.
  SinCos(command->Angle, &s, &c);
  const S_VECTOR4 r = MatrixRow(context->BillboardMatrix, 0);
  const S_VECTOR4 u = MatrixRow(context->BillboardMatrix, 1);
  EffectVertexB quad[4];
  const S_VECTOR4 centre{command->Position[0], command->Position[1], command->Position[2], command->Position[3]};
  // Both axes turn within the billboard plane. At a quarter turn (s = 1, c = 0) the across axis
  // becomes u and the up axis becomes -r.
  QuadCorners(quad, centre, Add(Scale(r, c), Scale(u, s)), Add(Scale(u, c), Scale(r, -s)), command->Width * 0.5f,
              command->Height * 0.5f, command->TexRect);
  const ParticleDrawCommand head = WriterHead(command);
  context->vertexWriterRow->WriteRotatedBillboard(context, quad, &head, s, c);
  FinishQuad(context, command, quad);
  return true;
}

// ------------------------------------------------------- oriented quads ---

// The matrix codes 2 and 6 draw with, by DrawFlags & 0x41; false for a
// mode that builds nothing.
bool DrawMatrix(const EffectRenderContext* context, const void* command, S_MATRIX44* out) {
  const S_MATRIX44 m = LoadMatrixAt(command, kDrawCommandMatrix);
  // Both bits clear uses the matrix as stored, the face-camera bit alone turns it, and both bits
  // set combine it with the billboard matrix. The remaining bit alone reaches the default and
  // draws nothing.
  switch (static_cast<const ParticleDrawCommand*>(command)->DrawFlags & kDrawFlagMatrixModes) {
    case 0:
      *out = m;
      return true;
    case kDrawFlagFaceCamera: {
      // Turned about its second axis to face the camera.
      const S_VECTOR4 x = MatrixRow(m, 0);
      const S_VECTOR4 y = MatrixRow(m, 1);
      const S_VECTOR4 z = MatrixRow(m, 2);
      const S_VECTOR4 position = MatrixRow(m, 3);
      const S_VECTOR4 eye = MatrixRow(context->BillboardMatrix, 3);
      const S_VECTOR4 d{eye.x - position.x, eye.y - position.y, eye.z - position.z, 0.0f};
      // With y = (0, 1, 0) and the eye 5 units along z, the cross product is (5, 0, 0), which
      // becomes the new first axis; the third axis, first x y, then points at the eye.
      const S_VECTOR4 side = Cross(y, d);
      // When the eye lies almost on the y axis the cross product has no usable direction, so the
      // stored x axis stays. Otherwise the new axis takes the length of the old one, which
      // preserves the matrix's scale.
      const S_VECTOR4 first =
          side.x * side.x + side.y * side.y + side.z * side.z < kFaceCameraMinSquare ? x : Rescaled(side, Length3(x));
      *out = m;
      SetMatrixRow(out, 0, first);
      SetMatrixRow(out, 2, Rescaled(Cross(first, y), Length3(z)));
      return true;
    }
    case kDrawFlagMatrixModes:
      // Only the orientation is combined with the camera's. Row 3 is then set from the command's
      // own matrix, so the position is not rotated.
      MatrixMultiply3x3(out, &context->BillboardMatrix, &m);
      SetMatrixRow(out, 3, MatrixRow(m, 3));
      return true;
    default:
      return false;
  }
}

bool BuildOrientedQuad(EffectRenderContext* context, void* raw) {
  const ParticleDrawCommand* command = Head(raw);
  S_MATRIX44 m;
  // The matrix is resolved before reserving, so a mode that draws nothing claims no vertex space.
  if (!DrawMatrix(context, raw, &m)) return false;
  if (!ReserveQuad(context)) return false;
  TakeCommandFields(context, command);
  EffectVertexB quad[4];
  // The rows are used without normalising, so their scale multiplies the size: a first row of
  // length 2 with Width 3 spans 6 units.
  QuadCorners(quad, MatrixRow(m, 3), MatrixRow(m, 0), MatrixRow(m, 1), command->Width * 0.5f, command->Height * 0.5f,
              command->TexRect);
  const ParticleDrawCommand head = WriterHead(command);
  context->vertexWriterRow->WriteOrientedQuad(context, quad, &head, &m);
  FinishQuad(context, command, quad);
  return true;
}

// ------------------------------------------------ points and callbacks ---

bool BuildPointsWith(EffectRenderContext* context, void* raw, const S_MATRIX44* transform, uint8_t kind) {
  // Shared by the triangle and point codes, with or without an outer transform. Space is reserved
  // for count vertices, one per stored point, so any triangles must already be laid out in the
  // command.
  const ParticleDrawCommand* command = Head(raw);
  uint32_t count;
  std::memcpy(&count, Bytes(raw) + kPointCommandCount, sizeof(count));
  if (!ReserveVertices(context, count)) return false;
  context->CmdKind = kind;
  TakeCommandFields(context, command);
  S_MATRIX44 placement = LoadMatrixAt(raw, kPointCommandMatrix);
  // The outer transform is folded into the placement once, so each point needs a single matrix
  // step. The result goes through a separate variable because placement is also an input.
  if (transform != nullptr) {
    S_MATRIX44 moved;
    MatrixProduct(&moved, &placement, transform);
    placement = moved;
  }
  EffectVertexB* out = reinterpret_cast<EffectVertexB*>(context->WriteCursor);
  for (uint32_t i = 0; i < count; ++i) {
    // Each point record is 32 bytes: position at 0, colour at 12, texture coordinates at 16. The
    // loop does not read the last 8 bytes.
    const uint8_t* point = Bytes(raw) + kPointCommandPoints + 32 * i;
    float xyz[3], uv[2];
    uint32_t colour;
    std::memcpy(xyz, point, sizeof(xyz));
    std::memcpy(&colour, point + 12, sizeof(colour));
    std::memcpy(uv, point + 16, sizeof(uv));
    // Points carry their own colours, so the transform's alpha factor is applied to each one, not
    // to the command's colour.
    if (transform != nullptr) colour = ScaledAlpha(colour, transform);
    // A w of 1 lets the matrix translation take effect.
    const S_VECTOR4 at{xyz[0], xyz[1], xyz[2], 1.0f};
    S_VECTOR4 placed;
    Vec4Transform(&placed, &placement, &at);
    EffectVertexB vertex{placed.x, placed.y, placed.z, placed.w, 0, 0, uv[0], uv[1]};
    context->vertexWriterRow->WriteStripVertex(context, &vertex, colour, command);
    std::memcpy(&out[i], &vertex, sizeof(vertex));
  }
  context->WriteCursor = context->NextWriteCursor;
  AppendFrameCommand(context);
  return true;
}

bool BuildPointQuads(EffectRenderContext* context, void* raw) {
  return BuildPointsWith(context, raw, nullptr, kFrameCommandTriangles);
}
bool BuildPointList(EffectRenderContext* context, void* raw) {
  return BuildPointsWith(context, raw, nullptr, kFrameCommandPoints);
}

bool BuildCallback(EffectRenderContext* context, void* raw) {
  const auto* command = static_cast<const CallbackDrawCommand*>(raw);
  // The null third argument tells the callback that no outer transform applies;
  // TransformedCallback passes one there. A command without a callback still counts as built.
  if (command->Callback != nullptr) command->Callback(raw, context, nullptr);
  return true;
}

bool BuildNothing(EffectRenderContext*, void*) { return true; }

// ------------------------------------------------------ mesh instances ---

bool BuildMeshInstance(EffectRenderContext* context, void* raw) {
  const ParticleDrawCommand* command = Head(raw);
  S_MATRIX44 m;
  if (!DrawMatrix(context, raw, &m)) return false;
  if (!ReserveVertices(context, kMeshInstanceSlots)) return false;
  context->CmdKind = kFrameCommandMeshInstances;
  context->CmdTexture = command->TextureWord;
  context->CmdBlendMode = command->BlendMode;
  const uint32_t shading = command->ShadingKind;
  // For a mesh the Angle field holds the third scale factor, not a rotation.
  const float scale[3] = {command->Width, command->Height, command->Angle};
  // Scales the three axis rows and leaves row 3 alone, so the instance grows around its own
  // position.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m.m[r][c] *= scale[r];
  }
  // Transposing puts the translation into the fourth column. The first 48 bytes then hold the
  // whole affine part, and the original fourth column is left out of the instance.
  S_MATRIX44 transposed;
  MatrixTranspose(&transposed, &m);
  const bool alphaTest = (command->DrawFlags & kDrawFlagAlphaTest) != 0;
  const uint32_t colour = command->Colour;
  const uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  // The bias subtracts 128 and wraps within a byte: 200 becomes 72 and 100 becomes 228.
  const uint32_t secondAlpha = (command->DrawFlags & kDrawFlagSecondAlphaBias) != 0
                                   ? (uint32_t{command->SecondAlpha} - 128u) & 0xFFu
                                   : command->SecondAlpha;
  uint16_t meshWord;
  std::memcpy(&meshWord, Bytes(raw) + kMeshCommandMeshWord, sizeof(meshWord));
  const float* rect = command->TexRect;
  // The first four words pair a colour channel in the low byte with another value in the high
  // byte; only the low byte of the mesh word survives the shift. The last four hold the rectangle
  // as origin and extent in 1/4096 units. The origin wraps at 1 (0.25 gives 1024, 1.0 gives 0),
  // while the extent is unmasked so that a full width stays 4096.
  const uint16_t words[8] = {
      static_cast<uint16_t>(secondAlpha << 8 | red),
      static_cast<uint16_t>(uint32_t{command->Page} << 8 | green),
      static_cast<uint16_t>(uint32_t{meshWord} << 8 | blue),
      static_cast<uint16_t>((alphaTest ? 255u : AlphaOf(colour)) | ((shading >> 12) & 1u) << 8),
      static_cast<uint16_t>(static_cast<int32_t>(rect[0] * 4096.0f) & 0xFFF),
      static_cast<uint16_t>(static_cast<int32_t>(rect[1] * 4096.0f) & 0xFFF),
      static_cast<uint16_t>(static_cast<int32_t>((rect[2] - rect[0]) * 4096.0f)),
      static_cast<uint16_t>(static_cast<int32_t>((rect[3] - rect[1]) * 4096.0f)),
  };
  std::memcpy(context->WriteCursor, &transposed, 48);
  std::memcpy(context->WriteCursor + 48, words, sizeof(words));
  // Kind 97 gives shader mode 1.
  context->CmdShaderMode = static_cast<uint16_t>((shading & 0xFF) - kMeshVariantBase);
  // Mesh instances reuse the pending fields: the vertex count carries the shading word, and
  // without the alpha test the reference byte carries its bits 15 to 22.
  context->CmdVertexCount = shading;
  context->CmdAlphaRef = alphaTest ? static_cast<uint8_t>(255 - AlphaOf(colour)) : static_cast<uint8_t>(shading >> 15);
  const void* drawPart;
  std::memcpy(&drawPart, Bytes(raw) + kMeshCommandDrawPart, sizeof(drawPart));
  context->WriteCursor = context->NextWriteCursor;
  AppendMeshFrameCommand(context, shading, drawPart);
  return true;
}

// ------------------------------------------------------ frame blending ---

// Two copies of the command, one per texture frame, weighted by the
// fraction of its frame value; with an underlay first for alpha-blended
// additive frames.
bool BuildFrameBlended(EffectRenderContext* context, void* raw, uint32_t copyBytes, uint32_t frameValueOffset,
                       DrawCommandBuilder build) {
  // The buffers have the size of a mesh command, so copyBytes must not exceed that. It must also
  // cover the fields the chosen builder reads, since each pass sees only its copy.
  const ParticleDrawCommand* command = Head(raw);
  alignas(16) uint8_t first[kMeshCommandBytes];
  std::memcpy(first, raw, copyBytes);
  ParticleDrawCommand* head = Head(first);
  // The copies lose the frame-blending bits, so the decisions below read the flags from the
  // original command.
  head->DrawFlags &= static_cast<uint8_t>(~kDrawFlagFrameBlending);
  const uint32_t colour = command->Colour;
  if (command->BlendMode == 0 && (command->DrawFlags & kDrawFlagBlendFrames) != 0) {
    alignas(16) uint8_t underlay[kMeshCommandBytes];
    std::memcpy(underlay, first, copyBytes);
    // Black with the original alpha: drawn in blend mode 0 ahead of both frames, it dims the
    // background before they are added on top.
    Head(underlay)->Colour = colour & 0xFF000000u;
    if (!build(context, underlay)) return false;
  }
  double whole;
  // A frame value of 3.25 gives a fraction of 0.25, so g = 63 and h = 192. The whole part is not
  // needed because the rectangle already lies on the current frame. Zero or negative fractions
  // leave the second frame with weight 0.
  const double f = std::modf(static_cast<double>(LoadFloatAt(raw, frameValueOffset)), &whole);
  const uint32_t g = f > 0.0 ? static_cast<uint32_t>(f * 255.0) : 0u;
  const uint32_t h = 255 - g;
  alignas(16) uint8_t second[kMeshCommandBytes];
  std::memcpy(second, first, copyBytes);
  ParticleDrawCommand* next = Head(second);
  // Here the weights go into the colour channels and alpha stays as it was: a channel of 200
  // becomes 150 and 49 at weights 192 and 63. As the weights sum to 255 and are divided by 256,
  // the two frames together never exceed the original.
  if ((command->DrawFlags & kDrawFlagBlendColour) != 0) {
    auto weighted = [&](uint32_t weight) {
      const uint32_t r = ((colour >> 16) & 0xFF) * weight / 256, gr = ((colour >> 8) & 0xFF) * weight / 256,
                     b = (colour & 0xFF) * weight / 256;
      return (colour & 0xFF000000u) | r << 16 | gr << 8 | b;
    };
    head->Colour = weighted(h);
    next->Colour = weighted(g);
    // The first frame keeps mode 0 and the second is added to it.
    if (command->BlendMode == 0) next->BlendMode = 1;
  } else {
    // Here the weights go into alpha instead. Commands in mode 0 switch both frames to mode 1,
    // since the underlay has already taken care of the background.
    head->Colour = WithAlpha(colour, AlphaOf(colour) * h / 256);
    next->Colour = WithAlpha(colour, AlphaOf(colour) * g / 256);
    if (command->BlendMode == 0) {
      head->BlendMode = 1;
      next->BlendMode = 1;
    }
  }
  if (!build(context, first)) return false;
  float* rect = next->TexRect;
  // Steps to the next cell of the texture sheet. A rectangle from 0.5 to 0.75 moves to 0.75 to 1;
  // from there the next step would end at 1.25, so it returns to the left edge one row down, and
  // after the last row to the top. The edge value slightly above 1 keeps rounding from wrapping
  // the last column too early.
  const float width = rect[2] - rect[0];
  rect[0] = rect[2];
  rect[2] = rect[2] + width;
  if (rect[2] > kCellEdge) {
    const float height = rect[3] - rect[1];
    rect[0] = 0.0f;
    rect[2] = width;
    rect[1] = rect[3];
    rect[3] = rect[3] + height;
    if (rect[3] > kCellEdge) {
      rect[1] = 0.0f;
      rect[3] = height;
    }
  }
  return build(context, second);
}

// The context's switch and the command's own bits must both be set; otherwise the command is drawn
// once with its current frame.
bool BlendsFrames(const EffectRenderContext* context, const void* command) {
  return context->FrameBlend != 0 && (static_cast<const ParticleDrawCommand*>(command)->DrawFlags & kDrawFlagFrameBlending) != 0;
}

// The size and frame-value offset must match the command's layout. The builder passed on is the
// plain one, so the copies cannot enter frame blending again.
bool BuildQuadCommand(EffectRenderContext* context, void* command) {
  if (BlendsFrames(context, command)) {
    return BuildFrameBlended(context, command, kQuadCommandBytes, kQuadCommandFrameValue, BuildBillboard);
  }
  return BuildBillboard(context, command);
}
bool BuildRotatedCommand(EffectRenderContext* context, void* command) {
  if (BlendsFrames(context, command)) {
    return BuildFrameBlended(context, command, kQuadCommandBytes, kQuadCommandFrameValue, BuildRotatedBillboard);
  }
  return BuildRotatedBillboard(context, command);
}
bool BuildOrientedCommand(EffectRenderContext* context, void* command) {
  if (BlendsFrames(context, command)) {
    return BuildFrameBlended(context, command, kOrientedCommandBytes, kOrientedCommandFrameValue, BuildOrientedQuad);
  }
  return BuildOrientedQuad(context, command);
}
bool BuildMeshCommand(EffectRenderContext* context, void* command) {
  if (BlendsFrames(context, command)) {
    return BuildFrameBlended(context, command, kMeshCommandBytes, kMeshCommandFrameValue, BuildMeshInstance);
  }
  return BuildMeshInstance(context, command);
}

// ---------------------------------------------------------- transforms ---

// Moves the command's centre by the transform, builds it, puts it back.
bool BuildMovedCentre(EffectRenderContext* context, void* raw, const S_MATRIX44* transform, DrawCommandBuilder build) {
  // The command is changed in place, so the frame-blending copies made further down inherit the
  // moved centre and scaled alpha. The whole head is put back afterwards, whether or not the build
  // succeeded, so the command can be built again from its original values.
  ParticleDrawCommand* command = Head(raw);
  const ParticleDrawCommand saved = *command;
  const S_VECTOR4 centre{command->Position[0], command->Position[1], command->Position[2], command->Position[3]};
  S_VECTOR4 moved;
  // Only the centre moves: Width, Height and Angle stay, so a billboard keeps its size under a
  // scaling transform.
  Vec4Transform(&moved, transform, &centre);
  std::memcpy(command->Position, &moved, sizeof(command->Position));
  command->Colour = ScaledAlpha(command->Colour, transform);
  const bool built = build(context, raw);
  *command = saved;
  return built;
}
bool BuildMovedMatrix(EffectRenderContext* context, void* raw, const S_MATRIX44* transform, DrawCommandBuilder build) {
  // Oriented quads and meshes carry a full matrix, so the transform also affects their axes and
  // with them their size. Only the matrix and the colour change, so only those two are saved and
  // restored.
  ParticleDrawCommand* command = Head(raw);
  const uint32_t colour = command->Colour;
  const S_MATRIX44 saved = LoadMatrixAt(raw, kDrawCommandMatrix);
  S_MATRIX44 moved;
  // The command's own placement applies first and the outer transform second, the same order as
  // for points.
  MatrixProduct(&moved, &saved, transform);
  StoreMatrixAt(raw, kDrawCommandMatrix, moved);
  command->Colour = ScaledAlpha(colour, transform);
  const bool built = build(context, raw);
  StoreMatrixAt(raw, kDrawCommandMatrix, saved);
  command->Colour = colour;
  return built;
}

bool TransformedQuad(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildMovedCentre(context, command, transform, BuildQuadCommand);
}
bool TransformedRotated(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildMovedCentre(context, command, transform, BuildRotatedCommand);
}
bool TransformedOriented(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildMovedMatrix(context, command, transform, BuildOrientedCommand);
}
// The point builders apply the transform to local values, so nothing in the command has to be
// restored.
bool TransformedPointQuads(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildPointsWith(context, command, transform, kFrameCommandTriangles);
}
bool TransformedPointList(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildPointsWith(context, command, transform, kFrameCommandPoints);
}
bool TransformedCallback(EffectRenderContext* context, void* raw, const S_MATRIX44* transform) {
  const auto* command = static_cast<const CallbackDrawCommand*>(raw);
  if (command->Callback != nullptr) command->Callback(raw, context, transform);
  return true;
}
bool TransformedMesh(EffectRenderContext* context, void* command, const S_MATRIX44* transform) {
  return BuildMovedMatrix(context, command, transform, BuildMeshCommand);
}
// Stands in both for the code that draws nothing and for a transform inside a transform, so
// nesting ends after one level and still counts as built.
bool TransformedNothing(EffectRenderContext*, void*, const S_MATRIX44*) { return true; }

bool BuildTransform(EffectRenderContext* context, void* raw) {
  const auto* command = static_cast<const TransformDrawCommand*>(raw);
  // Both pointers are required, because the inner command's code is read next and its builder uses
  // the matrix.
  if (command->Inner == nullptr || command->Transform == nullptr) return false;
  const uint16_t code = static_cast<const ParticleDrawCommand*>(command->Inner)->Code;
  if (code >= kDrawCommandCodes) return false;
  // The second half of the table holds the transformed builders, so inner code 2 selects entry
  // kDrawCommandCodes + 2. The first half has null in this column.
  return DrawCommandTable[kDrawCommandCodes + code].buildTransformed(context, command->Inner, command->Transform);
}

}  // namespace

// ----------------------------------------------------------- the table ---

const DrawCommandTableEntry DrawCommandTable[2 * kDrawCommandCodes] = {
    {BuildQuadCommand, nullptr},    {BuildRotatedCommand, nullptr}, {BuildOrientedCommand, nullptr},
    {BuildPointQuads, nullptr},     {BuildPointList, nullptr},      {BuildCallback, nullptr},
    {BuildMeshCommand, nullptr},    {BuildNothing, nullptr},        {BuildTransform, nullptr},
    {nullptr, TransformedQuad},     {nullptr, TransformedRotated},  {nullptr, TransformedOriented},
    {nullptr, TransformedPointQuads}, {nullptr, TransformedPointList}, {nullptr, TransformedCallback},
    {nullptr, TransformedMesh},     {nullptr, TransformedNothing},  {nullptr, TransformedNothing},
};

// Entry point for a single command: the code selects a builder from the first half of the table,
// and a code past its end is refused before it can index anything. False means that the command
// was not completely built; frame copies appended before a failure stay.
bool BuildDrawCommand(EffectRenderContext* context, void* command) {
  const uint16_t code = Head(command)->Code;
  if (code >= kDrawCommandCodes) return false;
  return DrawCommandTable[code].build(context, command);
}

}  // namespace hxgl
