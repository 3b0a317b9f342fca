// Sections: packing and helpers, the rules, the tables.

#include "engine/effect/particle_vertex_writer.h"

#include <cmath>

#include "engine/effect/effect_render_context.h"
#include "engine/effect/particle_draw_command.h"

namespace hxgl {

// ------------------------------------------------ packing and helpers ---

uint32_t PackDirectionColour(const S_VECTOR4& v) {
  // The clamp saturates components outside 0..255 instead of letting them spill into a
  // neighbouring byte when the four are joined.
  S_VECTOR4 clamped;
  ClampVector4(&clamped, &v, 0.0f, 255.0f);
  // The range is tested again because both comparisons fail for a NaN, which then gives 0;
  // converting a NaN to an integer directly is undefined.
  auto byte = [](float c) -> uint32_t { return c >= 0.0f && c <= 255.0f ? static_cast<uint32_t>(c) : 0u; };
  // The conversion drops the fraction, so {255, 127.5, 0, 16} packs as 0x10FF7F00: alpha 16, red
  // 255, green 127, blue 0.
  return byte(clamped.z) | byte(clamped.y) << 8 | byte(clamped.x) << 16 | byte(clamped.w) << 24;
}

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;
// Alpha 16 over a zero rgb. GivenNormal writes the same alpha, as 16.0f, because column 3 gets no
// command to take a second alpha from.
constexpr uint32_t kNormalVertexSecondColour = 0x10000000u;
// About 1 / sqrt(2): a corner direction made of two unit axes, each scaled by this, has unit
// length within the quad's plane.
constexpr double kCornerScale = 0.70710677;
// Added along the third axis after the in-plane part, so a corner direction is about 1.17 long
// (the root of 1 + 0.36) and is packed without being normalised again. A component beyond 1
// saturates in PackDirectionColour.
constexpr float kCornerLift = 0.6f;

uint32_t SecondAlpha(const ParticleDrawCommand* command) {
  const uint32_t a = command->SecondAlpha;
  // The bias wraps within a byte: 200 becomes 72, and 100 becomes 228. Without the mask the
  // unsigned subtraction would leave high bits set for values below 128, and GreyQuad would carry
  // them into its other bytes.
  return (command->DrawFlags & kDrawFlagSecondAlphaBias) != 0 ? (a - 128u) & 0xFFu : a;
}
// The top byte of `rgb` is discarded, so a packed colour with any alpha can be passed in. `alpha`
// is expected in 0..255.
uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & kRgbMask) | alpha << 24; }
uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }

// A reference into the matrix, not a copy, so it is valid only as long as the matrix is.
const S_VECTOR4& Row(const S_MATRIX44& m, int r) { return *reinterpret_cast<const S_VECTOR4*>(m.m[r]); }
float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// x, y, z scaled to unit length; w kept.
S_VECTOR4 Normalised(const S_VECTOR4& v) {
  // The length comes from x, y and z alone. They must not all be zero, since the division has no
  // guard.
  const float length = std::sqrt(Dot3(v, v));
  return {v.x / length, v.y / length, v.z / length, v.w};
}
S_VECTOR4 Scaled(const S_VECTOR4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
S_VECTOR4 Sum(const S_VECTOR4& a, const S_VECTOR4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
S_VECTOR4 Difference(const S_VECTOR4& a, const S_VECTOR4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
// (d + 1) x 127.5 per component, as red, green and blue.
uint32_t PackSignedRgb(const S_VECTOR4& d) {
  // -1 packs as 0, 0 as 127 and 1 as 255. Alpha is left at 0 for WithAlpha to fill in.
  return PackDirectionColour({(d.x + 1.0f) * 127.5f, (d.y + 1.0f) * 127.5f, (d.z + 1.0f) * 127.5f, 0.0f});
}
// (1 - d) x 127.5 per component: the binormal's packing.
uint32_t PackFlippedRgb(const S_VECTOR4& d) {
  // The same as PackSignedRgb of the negated vector: 1 packs as 0 and -1 as 255.
  return PackDirectionColour({(1.0f - d.x) * 127.5f, (1.0f - d.y) * 127.5f, (1.0f - d.z) * 127.5f, 0.0f});
}

void SetColours(EffectVertexB* quad, uint32_t colour0, uint32_t colour1) {
  for (int i = 0; i < 4; ++i) {
    quad[i].colour0 = colour0;
    quad[i].colour1 = colour1;
  }
}
void SetW(EffectVertexB* quad, float w) {
  // Replaces the w the builder wrote with the position, so it belongs only in rows whose kinds
  // carry another value there.
  for (int i = 0; i < 4; ++i) quad[i].w = w;
}

// The quad's normal sign: + when its third axis faces the camera's back
// row, so the packed normal always points towards the eye.
float FacingSign(const EffectRenderContext* context, const S_VECTOR4& axis, float magnitude) {
  // Only the sign of the product counts, so the axis need not be normalised. An axis exactly
  // edge-on counts as facing and takes the positive magnitude.
  return Dot3(Row(context->BillboardMatrix, 2), axis) >= 0.0f ? magnitude : -magnitude;
}

// ----------------------------------------------------------- the rules ---

void WriteNothingQuad(const EffectRenderContext*, EffectVertexB*, const ParticleDrawCommand*) {}
// Every column has its own signature, so each needs its own empty writer to fill a table cell.
void WriteNothingRotated(const EffectRenderContext*, EffectVertexB*, const ParticleDrawCommand*, float, float) {}
void WriteNothingOriented(const EffectRenderContext*, EffectVertexB*, const ParticleDrawCommand*,
                          const S_MATRIX44*) {}
void WriteNothingNormal(const EffectRenderContext*, EffectVertexB*, uint32_t, const float*) {}
void WriteNothingStrip(const EffectRenderContext*, EffectVertexB*, uint32_t, const ParticleDrawCommand*) {}

// P: the command's colour and the second alpha.
void PlainQuad(const EffectRenderContext*, EffectVertexB* quad, const ParticleDrawCommand* command) {
  // The second colour holds nothing but its alpha; its rgb stays 0.
  SetColours(quad, command->Colour, SecondAlpha(command) << 24);
}
void PlainRotated(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                  float, float) {
  // Nothing written here depends on the angle, so the sine and cosine go unused.
  PlainQuad(context, quad, command);
}
void PlainOriented(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                   const S_MATRIX44*) {
  PlainQuad(context, quad, command);
}
void PlainStrip(const EffectRenderContext*, EffectVertexB* vertex, uint32_t colour,
                const ParticleDrawCommand* command) {
  // A strip vertex takes its colour from the caller, so it can change along the strip, while the
  // second alpha still comes from the one command.
  vertex->colour0 = colour;
  vertex->colour1 = SecondAlpha(command) << 24;
}
// P1.
void PlainNormal(const EffectRenderContext*, EffectVertexB* vertex, uint32_t colour, const float*) {
  vertex->colour0 = colour;
  vertex->colour1 = kNormalVertexSecondColour;
}

// V: the view direction as the normal.
void ViewNormalQuad(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command) {
  // The packed normal is read from the context and is the same for every billboard; only the alpha
  // differs between commands.
  SetColours(quad, command->Colour, WithAlpha(context->ViewNormalColour, SecondAlpha(command)));
}
void ViewNormalRotated(const EffectRenderContext* context, EffectVertexB* quad,
                       const ParticleDrawCommand* command, float, float) {
  // Turning a billboard within its own plane leaves its normal unchanged, so the unrotated writer
  // serves here too.
  ViewNormalQuad(context, quad, command);
}

// N: the quad's third axis, turned towards the eye.
void OrientedNormal(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                    const S_MATRIX44* matrix) {
  const S_VECTOR4& axis = Row(*matrix, 2);
  const S_VECTOR4 n = Normalised(axis);
  // The sign is folded into the scale: a negative sigma mirrors the normal before the 127.5
  // offset. With the back row at (0, 0, 1), axes (0, 0, 1) and (0, 0, -1) both pack with blue 255
  // and red and green 127.
  const float sigma = FacingSign(context, axis, 127.5f);
  // The second alpha goes through the packer as a float. Whole numbers 0..255 come back unchanged.
  const uint32_t packed = PackDirectionColour({n.x * sigma + 127.5f, n.y * sigma + 127.5f, n.z * sigma + 127.5f,
                                               static_cast<float>(SecondAlpha(command))});
  SetColours(quad, command->Colour, packed);
}
// N1.
void GivenNormal(const EffectRenderContext* context, EffectVertexB* vertex, uint32_t colour, const float* normal) {
  // The normal is used at the length given. A component beyond 1 saturates: 2 x 127.5 + 127.5 is
  // 382.5 and packs as 255.
  const S_VECTOR4 v{normal[0], normal[1], normal[2], 0.0f};
  const float sigma = FacingSign(context, v, 127.5f);
  vertex->colour0 = colour;
  vertex->colour1 = PackDirectionColour({v.x * sigma + 127.5f, v.y * sigma + 127.5f, v.z * sigma + 127.5f, 16.0f});
}

// F: a quad seen at a slant is made more opaque, up to 255.
uint32_t FadeCompensated(uint32_t colour, float e) {
  // `e` is the size of the cosine between the quad's normal and the view, 1 when seen face on.
  // Dividing by it makes up for the narrower outline: alpha 100 at e = 0.5 becomes 200.
  const uint32_t a = AlphaOf(colour);
  const float raised = static_cast<float>(a) / e;
  // The first test catches results of 255 or more, and e = 0, without relying on the quotient: at
  // e = 0.25, 63.75 <= 100 gives 255. The second, written as a negation, also sends a NaN to 255,
  // so only values below 255 reach the conversion.
  const uint32_t alpha = 255.0f * e <= static_cast<float>(a) || !(raised < 255.0f) ? 255u : static_cast<uint32_t>(raised);
  return WithAlpha(colour, alpha);
}
void FadeOriented(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                  const S_MATRIX44* matrix) {
  // The absolute value treats both faces of the quad alike. The axis is normalised first so that a
  // scale in the matrix does not count as slant.
  const float e = std::fabs(Dot3(Row(context->BillboardMatrix, 2), Normalised(Row(*matrix, 2))));
  SetColours(quad, FadeCompensated(command->Colour, e), SecondAlpha(command) << 24);
}
void FadeNormal(const EffectRenderContext* context, EffectVertexB* vertex, uint32_t colour, const float* normal) {
  // Unlike FadeOriented this does not normalise, so `e` is the cosine of the slant only for a unit
  // normal; a longer one raises the alpha less.
  const float e = std::fabs(Dot3(Row(context->BillboardMatrix, 2), {normal[0], normal[1], normal[2], 0.0f}));
  vertex->colour0 = FadeCompensated(colour, e);
  vertex->colour1 = kNormalVertexSecondColour;
}

// G: grey second colour, the angle in w.
void GreyQuad(const EffectRenderContext*, EffectVertexB* quad, const ParticleDrawCommand* command) {
  const uint32_t a2 = SecondAlpha(command);
  // The second alpha is repeated in red, green and blue, and the page takes the alpha byte: second
  // alpha 0x40 on page 1 gives 0x01404040.
  SetColours(quad, command->Colour, a2 | a2 << 8 | a2 << 16 | uint32_t{command->Page} << 24);
  SetW(quad, command->Angle);
}

// H: half the width in w.
void HalfWidthQuad(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command) {
  PlainQuad(context, quad, command);
  // PlainQuad leaves w alone, so this is the only write to it after the builder's.
  SetW(quad, command->Width * 0.5f);
}
void HalfWidthRotated(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                      float, float) {
  HalfWidthQuad(context, quad, command);
}

// C: a normal per corner, leaning out of the quad.
void CornerQuad(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command) {
  const uint32_t a2 = SecondAlpha(command);
  for (int i = 0; i < 4; ++i) {
    quad[i].colour0 = command->Colour;
    // The context's four colours follow the quad's vertex order: top-left, bottom-left, top-right,
    // bottom-right. They suit only an unturned billboard; the other two corner writers work out
    // their own.
    quad[i].colour1 = WithAlpha(context->CornerNormalColours[i], a2);
  }
}
void CornerRotated(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                   float s, float c) {
  // m and o are the coordinates of the unit diagonals after a turn by the angle whose sine is s
  // and cosine c.
  const float m = static_cast<float>((c - s) * kCornerScale);
  const float o = static_cast<float>((c + s) * kCornerScale);
  // In vertex order. With s = 0 and c = 1 both values are 0.707, giving (-, +), (-, -), (+, +),
  // (+, -). With s = 1 and c = 0, m is -0.707 and the top-left corner moves to (-, -), a quarter
  // turn.
  const float corners[4][2] = {{-o, m}, {-m, -o}, {m, o}, {o, -m}};
  const S_MATRIX44& b = context->BillboardMatrix;
  const uint32_t a2 = SecondAlpha(command);
  for (int i = 0; i < 4; ++i) {
    // The in-plane coordinates are taken along the billboard's first two rows, then the sum is
    // lifted along its back row. No facing test is needed, as a billboard is built from that same
    // matrix.
    const S_VECTOR4 d = Sum(Sum(Scaled(Row(b, 0), corners[i][0]), Scaled(Row(b, 1), corners[i][1])),
                            Scaled(Row(b, 2), kCornerLift));
    quad[i].colour0 = command->Colour;
    quad[i].colour1 = WithAlpha(PackSignedRgb(d), a2);
  }
}
void CornerOriented(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                    const S_MATRIX44* matrix) {
  // The rows are normalised so that the quad's size does not tilt the corner directions towards
  // its longer side.
  const S_VECTOR4 r0 = Normalised(Row(*matrix, 0));
  const S_VECTOR4 r1 = Normalised(Row(*matrix, 1));
  const S_VECTOR4 r2 = Normalised(Row(*matrix, 2));
  const float k = static_cast<float>(kCornerScale);
  // The same vertex order as in CornerRotated: up-left, down-left, up-right, down-right in terms
  // of the first two axes.
  const S_VECTOR4 corners[4] = {Scaled(Difference(r1, r0), k), Scaled(Sum(r0, r1), -k), Scaled(Sum(r0, r1), k),
                                Scaled(Difference(r0, r1), k)};
  // An oriented quad may be seen from behind, so the lift is reversed when needed to keep the
  // normals leaning towards the eye. The in-plane parts stay as they are.
  const float lift = FacingSign(context, r2, kCornerLift);
  const float a2 = static_cast<float>(SecondAlpha(command));
  for (int i = 0; i < 4; ++i) {
    const S_VECTOR4 d = Sum(corners[i], Scaled(r2, lift));
    quad[i].colour0 = command->Colour;
    // Normalised keeps w, so d.w comes from the matrix's fourth column. The alpha equals the
    // second alpha when that column is 0 in the three axis rows.
    quad[i].colour1 =
        PackDirectionColour({d.x * 127.5f + 127.5f, d.y * 127.5f + 127.5f, d.z * 127.5f + 127.5f, d.w * 127.5f + a2});
  }
}

// HC: C with half the width in w.
void HalfWidthCornerQuad(const EffectRenderContext* context, EffectVertexB* quad,
                         const ParticleDrawCommand* command) {
  // CornerQuad writes only the colours and SetW only w, so neither call disturbs the other.
  CornerQuad(context, quad, command);
  SetW(quad, command->Width * 0.5f);
}
void HalfWidthCornerRotated(const EffectRenderContext* context, EffectVertexB* quad,
                            const ParticleDrawCommand* command, float s, float c) {
  CornerRotated(context, quad, command, s, c);
  SetW(quad, command->Width * 0.5f);
}

// T: the tangent frame. Colour 1's alpha is the stored second alpha,
// never flipped; TP uses the flipped one.
void TangentFrame(const ParticleDrawCommand* command, uint32_t secondAlpha, EffectVertexB* quad, const S_VECTOR4& t,
                  const S_VECTOR4& b) {
  // Both rgb parts are taken up by the frame, so only the alpha of the command's colour survives
  // here. Kinds that still need its rgb get it through PageFields.
  SetColours(quad, WithAlpha(PackSignedRgb(t), AlphaOf(command->Colour)), WithAlpha(PackFlippedRgb(b), secondAlpha));
}
void TangentQuadWith(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                     uint32_t secondAlpha) {
  // An unturned billboard shares one frame with all others, so the context's packed colours serve
  // and only the alphas are filled in.
  SetColours(quad, WithAlpha(context->TangentColour, AlphaOf(command->Colour)),
             WithAlpha(context->BinormalColour, secondAlpha));
}
void TangentRotatedWith(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                        float s, float c, uint32_t secondAlpha) {
  const S_MATRIX44& m = context->BillboardMatrix;
  // Tangent and binormal turn together and stay at right angles: with s = 1 and c = 0 the tangent
  // becomes row 1 and the binormal minus row 0.
  TangentFrame(command, secondAlpha, quad, Sum(Scaled(Row(m, 0), c), Scaled(Row(m, 1), s)),
               Difference(Scaled(Row(m, 1), c), Scaled(Row(m, 0), s)));
}
void TangentOrientedWith(EffectVertexB* quad, const ParticleDrawCommand* command, const S_MATRIX44* matrix,
                         uint32_t secondAlpha) {
  // Packing expects components in -1..1, so any scale in the matrix rows is removed first.
  TangentFrame(command, secondAlpha, quad, Normalised(Row(*matrix, 0)), Normalised(Row(*matrix, 1)));
}
void TangentQuad(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command) {
  TangentQuadWith(context, quad, command, command->SecondAlpha);
}
void TangentRotated(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command,
                    float s, float c) {
  TangentRotatedWith(context, quad, command, s, c, command->SecondAlpha);
}
void TangentOriented(const EffectRenderContext*, EffectVertexB* quad, const ParticleDrawCommand* command,
                     const S_MATRIX44* matrix) {
  TangentOrientedWith(quad, command, matrix, command->SecondAlpha);
}
void TangentStrip(const EffectRenderContext* context, EffectVertexB* vertex, uint32_t colour,
                  const ParticleDrawCommand* command) {
  // A strip vertex gets the billboard's frame whatever the strip's direction. Of the caller's
  // colour only the alpha is kept.
  vertex->colour0 = WithAlpha(context->TangentColour, AlphaOf(colour));
  vertex->colour1 = WithAlpha(context->BinormalColour, command->SecondAlpha);
}

// TP: T with the page: w = the colour's 24-bit number, u moved into the
// page's half of the texture.
void PageFields(EffectVertexB* quad, const ParticleDrawCommand* command) {
  // A float holds every 24-bit integer exactly, so no colour bit is lost: 0xFF8000 is stored as
  // 16744448.
  SetW(quad, static_cast<float>(command->Colour & kRgbMask));
  const float page = command->Page;
  // Changes u in place, so the builder must have written it already, and this must run just once
  // per quad; a second run would halve u again.
  for (int i = 0; i < 4; ++i) quad[i].u = page + quad[i].u * 0.5f;
}
void PagedTangentQuad(const EffectRenderContext* context, EffectVertexB* quad, const ParticleDrawCommand* command) {
  TangentQuadWith(context, quad, command, SecondAlpha(command));
  PageFields(quad, command);
}
void PagedTangentRotated(const EffectRenderContext* context, EffectVertexB* quad,
                         const ParticleDrawCommand* command, float s, float c) {
  TangentRotatedWith(context, quad, command, s, c, SecondAlpha(command));
  PageFields(quad, command);
}
void PagedTangentOriented(const EffectRenderContext*, EffectVertexB* quad, const ParticleDrawCommand* command,
                          const S_MATRIX44* matrix) {
  TangentOrientedWith(quad, command, matrix, SecondAlpha(command));
  PageFields(quad, command);
}

// NW, CW: N and C column 2 with the angle in w.
void AngledNormalOriented(const EffectRenderContext* context, EffectVertexB* quad,
                          const ParticleDrawCommand* command, const S_MATRIX44* matrix) {
  // The normal writer fills both colours and leaves w free for the angle.
  OrientedNormal(context, quad, command, matrix);
  SetW(quad, command->Angle);
}
void AngledCornerOriented(const EffectRenderContext* context, EffectVertexB* quad,
                          const ParticleDrawCommand* command, const S_MATRIX44* matrix) {
  CornerOriented(context, quad, command, matrix);
  SetW(quad, command->Angle);
}

// The cells are matched to VertexWriterRow's members by position: billboard, rotated billboard,
// oriented quad, normal vertex, strip vertex.
constexpr VertexWriterRow kPlain = {PlainQuad, PlainRotated, PlainOriented, PlainNormal, PlainStrip};
// Only billboards can use the context's view normal. An oriented quad or a surface vertex has a
// normal of its own, so those columns work it out.
constexpr VertexWriterRow kViewNormal = {ViewNormalQuad, ViewNormalRotated, OrientedNormal, GivenNormal, PlainStrip};
// Billboards face the camera and have no slant to make up for, so fading is limited to the
// oriented and normal columns.
constexpr VertexWriterRow kFade = {PlainQuad, PlainRotated, FadeOriented, FadeNormal, PlainStrip};
// These kinds are drawn only as unturned billboards; in any other column the vertices stay as the
// builder left them.
constexpr VertexWriterRow kGrey = {GreyQuad, WriteNothingRotated, WriteNothingOriented, WriteNothingNormal,
                                   WriteNothingStrip};
constexpr VertexWriterRow kCorner = {CornerQuad, CornerRotated, CornerOriented, GivenNormal, PlainStrip};
constexpr VertexWriterRow kHalfWidth = {HalfWidthQuad, HalfWidthRotated, WriteNothingOriented, WriteNothingNormal,
                                        WriteNothingStrip};
constexpr VertexWriterRow kHalfWidthCorner = {HalfWidthCornerQuad, HalfWidthCornerRotated, WriteNothingOriented,
                                              WriteNothingNormal, WriteNothingStrip};
constexpr VertexWriterRow kTangent = {TangentQuad, TangentRotated, TangentOriented, WriteNothingNormal,
                                      TangentStrip};
constexpr VertexWriterRow kPagedTangent = {PagedTangentQuad, PagedTangentRotated, PagedTangentOriented,
                                           WriteNothingNormal, WriteNothingStrip};
// Filled only for oriented quads, the opposite of the grey row.
constexpr VertexWriterRow kAngledNormal = {WriteNothingQuad, WriteNothingRotated, AngledNormalOriented,
                                           WriteNothingNormal, WriteNothingStrip};
constexpr VertexWriterRow kAngledCorner = {WriteNothingQuad, WriteNothingRotated, AngledCornerOriented,
                                           WriteNothingNormal, WriteNothingStrip};

}  // namespace

// ---------------------------------------------------------- the tables ---

const VertexWriterRow VertexWriterTable[kShadingKindCount] = {
    kPlain,       kPlain,       kViewNormal,  kFade,        kPlain,       kViewNormal,  // 0..5
    kPlain,       kPlain,       kPlain,                                                 // 6..8
    kGrey,        kGrey,        kGrey,        kGrey,        kGrey,        kGrey,        // 9..14
    kGrey,        kGrey,                                                                // 15, 16
    kCorner,      kCorner,      kHalfWidth,   kHalfWidthCorner, kHalfWidthCorner,        // 17..21
    kHalfWidth,   kTangent,     kPagedTangent, kPagedTangent,                           // 22..25
    kAngledNormal, kAngledNormal, kAngledNormal, kAngledNormal, kAngledNormal,          // 26..30
    kAngledNormal, kAngledCorner, kAngledCorner, kHalfWidth,  kAngledNormal,            // 31..35
};

// Indexed by shading kind, and not one to one. Kinds 2 and 17 both use variant 4 and differ only
// in the normals their writers store; likewise kinds 0 and 3 share variant 0, where kind 3 differs
// by its raised alpha. The order must stay in step with VertexWriterTable.
const uint16_t ShadingVariantMap[kShadingKindCount] = {
    0,  2,  4,  0,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 4,
    5,  17, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 27, 28, 18, 26,
};

}  // namespace hxgl
