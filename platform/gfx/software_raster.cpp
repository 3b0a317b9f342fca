// The software raster: vertex fetch and transform, triangle and line
// coverage, texture stage 0, alpha test, the stencil test of a D24S8
// surface (no depth test), blending and the writes, then clears and scaled
// copies.
//
//   1. Vertices
//   2. The pixel pipeline of one draw
//   3. Coverage
//   4. The backend's calls

#include "platform/gfx/software_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pf/gfx/shader_blob.h"
#include "platform/gfx/formats.h"
#include "platform/gfx/pixel_codec.h"
#include "platform/gfx/recording_backend.h"

namespace pf::gfx::internal {

namespace {

// --- 1. Vertices ---

struct ScreenVertex {
  // Pixel units of the render target with y growing downwards, after the viewport has been
  // applied.
  float x = 0.0f, y = 0.0f;
  float rhw = 1.0f;  // 1 / clip w: attributes interpolate perspective-correctly
  // Fetch leaves this and u, v as they are when the declaration has no such element, so an
  // uncoloured vertex draws opaque white.
  Rgba color{1.0f, 1.0f, 1.0f, 1.0f};
  float u = 0.0f, v = 0.0f;
};

// Filled by FindLayout with pointers into the declaration's element list, so that list has to
// outlive the layout. A null color or texcoord means the vertices do not carry one; position is
// non-null once FindLayout has returned true.
struct VertexLayout {
  const VertexElement* position = nullptr;
  bool pretransformed = false;
  const VertexElement* color = nullptr;
  const VertexElement* texcoord = nullptr;
};

// The elements the raster reads; false when there is no position.
bool FindLayout(const DeviceState& s, VertexLayout* layout) {
  // The low 16 bits name the coordinate set that stage 0 reads. The upper bits carry Direct3D 9's
  // coordinate generation flags and are dropped here.
  const uint32_t texIndex = s.stageStates[0][kTssTexCoordIndex] & 0xFFFF;
  for (const VertexElement& e : s.declaration->Elements()) {
    // A pretransformed position wins wherever it stands in the list: it overwrites an earlier
    // plain position, and the next branch refuses a plain one once pretransformed is set.
    if (e.usage == kDeclUsagePositionT && e.usageIndex == 0 && e.type == kDeclTypeFloat4) {
      layout->position = &e;
      layout->pretransformed = true;
    } else if (e.usage == kDeclUsagePosition && e.usageIndex == 0 && !layout->pretransformed &&
               (e.type == kDeclTypeFloat3 || e.type == kDeclTypeFloat4)) {
      layout->position = &e;
    } else if (e.usage == kDeclUsageColor && e.usageIndex == 0 &&
               (e.type == kDeclTypeColor || e.type == kDeclTypeFloat4)) {
      layout->color = &e;
    } else if (e.usage == kDeclUsageTexCoord && e.usageIndex == texIndex &&
               (e.type == kDeclTypeFloat2 || e.type == kDeclTypeFloat3 ||
                e.type == kDeclTypeFloat4)) {
      layout->texcoord = &e;
    }
  }
  // Colour and texture coordinates are optional, so a position in an accepted type is all that a
  // draw needs.
  return layout->position != nullptr;
}

// The bytes of one element of vertex `vertex`, or null when they leave the
// bound buffer (an index can point anywhere).
const uint8_t* ElementAt(const DeviceState& s, const VertexElement& e, int64_t vertex,
                         uint32_t bytes) {
  const StreamBinding& b = s.streams[e.stream];
  // A negative number can come from an indexed draw whose base vertex is negative. It has to be
  // caught before the cast to unsigned below.
  if (!b.buffer || vertex < 0) return nullptr;
  // Per-instance data does not advance with the vertex, so each vertex reads the stream's first
  // element.
  if (b.frequency & kStreamSourceInstanceData) vertex = 0;
  // Worked out in 64 bits so that a large index cannot wrap back into the buffer. Offset 16,
  // stride 24, vertex 3 and element offset 12 give byte 100, and a 12-byte element then needs a
  // buffer of at least 112 bytes.
  const uint64_t at = uint64_t{b.offset} + static_cast<uint64_t>(vertex) * b.stride + e.offset;
  if (at + bytes > b.buffer->Size()) return nullptr;
  return b.buffer->Data() + at;
}

// Copied rather than read through a float pointer, because offsets and strides need not leave the
// data aligned for float.
void LoadFloats(const uint8_t* p, float* out, uint32_t count) {
  std::memcpy(out, p, size_t{count} * 4);
}

// Row by column product for row vectors: in v * Product(a, b), a acts first. VertexSource depends
// on this when it chains world, view and projection.
Matrix Product(const Matrix& a, const Matrix& b) {
  Matrix t{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      t.m[i][j] = sum;
    }
  }
  return t;
}

// The vertex programs the raster runs in place of shader code.
enum class VertexProgram { kFixedFunction, kUi2D, kUi3D, kUnknown };

// A float constant of the vertex shader's table at `index`, at least
// `registers` long.
bool HasFloatConstant(const ConstantTable& table, std::string_view name, uint16_t index, uint16_t registers) {
  // The first constant with the name decides. One in another register set, at another index or too
  // short gives false without looking further.
  for (const ShaderConstant& c : table.constants) {
    if (c.name == name) {
      return c.registerSet == kRegisterSetFloat4 && c.registerIndex == index && c.registerCount >= registers;
    }
  }
  return false;
}

// A shader compiled for the 2D layer carries no program name, only its
// constants: "mat" in c0-c3 with "ScreenSize" or "vecParam" in c4 is the
// 2D or the perspective program, which the raster runs as its own.
VertexProgram ProgramByConstants(const CShader9& shader) {
  // GetFunction is called twice: with a null pointer to learn the size, then to fill a buffer of
  // that size. A failure on the way yields kUnknown, which makes Prepare turn the draw down.
  uint32_t bytes = 0;
  if (shader.GetFunction(nullptr, &bytes) != S_OK || bytes == 0) return VertexProgram::kUnknown;
  std::vector<uint8_t> blob(bytes);
  if (shader.GetFunction(blob.data(), &bytes) != S_OK) return VertexProgram::kUnknown;
  ShaderBlobInfo info;
  ConstantTable table;
  if (ParseShaderBlob(blob.data(), blob.size(), &info) != S_OK || !info.hasConstantTable ||
      ParseConstantTable(info.constantTable, info.version, &table) != S_OK) {
    return VertexProgram::kUnknown;
  }
  if (!HasFloatConstant(table, "mat", 0, 4)) return VertexProgram::kUnknown;
  const bool screenSize = HasFloatConstant(table, "ScreenSize", 4, 1);
  const bool vecParam = HasFloatConstant(table, "vecParam", 4, 1);
  // Exactly one of the two has to be present. Both or neither leaves the program undecided, so
  // equal flags count as unknown.
  if (screenSize == vecParam) return VertexProgram::kUnknown;
  return screenSize ? VertexProgram::kUi2D : VertexProgram::kUi3D;
}

// A shader with a name is judged by that name alone; the constant table is consulted only when the
// name is empty. That path copies and parses the blob, so call this once per draw, not per vertex.
VertexProgram ProgramOf(const DeviceState& s) {
  if (!s.vertexShader) return VertexProgram::kFixedFunction;
  const std::string& name = s.vertexShader->ReferenceProgram();
  if (name == kReferenceUi2DVertexShader) return VertexProgram::kUi2D;
  if (name == kReferenceUi3DVertexShader) return VertexProgram::kUi3D;
  if (name.empty()) return ProgramByConstants(*s.vertexShader);
  return VertexProgram::kUnknown;
}

// Turns vertex numbers into screen vertices for one draw. It keeps references to the state and the
// layout, so both must outlive it, and the layout must have a position. The combined matrix is
// taken at construction, while viewport, shader constants and streams are read at each Fetch.
class VertexSource {
 public:
  VertexSource(const DeviceState& s, const VertexLayout& layout, VertexProgram program)
      : s_(s), layout_(layout), program_(program) {
    // Row vector order: world is applied first, then view, then projection. Only the
    // fixed-function path reads the result.
    transform_ = Product(Product(s.world[0], s.view), s.projection);
  }

  // False when the vertex's bytes are not there or it lies behind the eye.
  bool Fetch(int64_t vertex, ScreenVertex* out) const {
    const VertexElement& pe = *layout_.position;
    const uint32_t components = pe.type == kDeclTypeFloat4 ? 4 : 3;
    const uint8_t* p = ElementAt(s_, pe, vertex, components * 4);
    if (!p) return false;
    // A three-component position overwrites only x, y and z, so it keeps the w of 1 set here.
    float pos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    LoadFloats(p, pos, components);
    float alphaScale = 1.0f;
    if (program_ == VertexProgram::kUi2D || program_ == VertexProgram::kUi3D) {
      // The position's w is taken as 1 whatever the vertex holds.
      const auto& c = s_.vsFloat;
      float q[4];
      // Each register is one row dotted with the position, so the translation sits in the
      // registers' fourth component. transform_ below is laid out the other way round, with its
      // translation in row 3.
      for (int j = 0; j < 4; ++j) q[j] = pos[0] * c[j][0] + pos[1] * c[j][1] + pos[2] * c[j][2] + c[j][3];
      float clip[4] = {q[0], q[1], q[2], q[3]};
      if (program_ == VertexProgram::kUi2D) {
        // c4 holds a scale in x, y and an offset in z, w. With c4 = (2/640, -2/480, -1, 1), a
        // transformed point (320, 240) gives clip (0, 0), the centre of the viewport. The matrix's
        // fourth row serves as an alpha factor here, so w is set to 1 and there is no perspective.
        clip[0] = q[0] * c[4][0] + c[4][2];
        clip[1] = q[1] * c[4][1] + c[4][3];
        clip[3] = 1.0f;
        alphaScale = q[3];
      } else {
        // The 3D program keeps the matrix's w for the perspective divide and takes its alpha
        // factor from c4.x instead.
        alphaScale = c[4][0];
      }
      // Written as a negated comparison so that a w that is no number is refused too. RasterDraw
      // needs all of a primitive's vertices, so one refused vertex drops the whole primitive.
      if (!(clip[3] > 1e-6f)) return false;
      const Viewport& vp = s_.viewport;
      const float inv = 1.0f / clip[3];
      // Maps clip x from -1..1 to the viewport's width. In a 640-wide viewport at x = 0, a divided
      // x of 0.5 lands on 480.
      out->x = static_cast<float>(vp.x) + (clip[0] * inv + 1.0f) * 0.5f * static_cast<float>(vp.width);
      // The sign of y turns over because clip space grows upwards and the screen downwards.
      out->y = static_cast<float>(vp.y) + (1.0f - clip[1] * inv) * 0.5f * static_cast<float>(vp.height);
      out->rhw = inv;
    } else if (layout_.pretransformed) {
      // Already in target pixels, so neither the matrices nor the viewport apply, and the fourth
      // component is taken directly as 1/w.
      out->x = pos[0];
      out->y = pos[1];
      out->rhw = pos[3];
    } else {
      float clip[4];
      for (int j = 0; j < 4; ++j) {
        clip[j] = pos[0] * transform_.m[0][j] + pos[1] * transform_.m[1][j] +
                  pos[2] * transform_.m[2][j] + pos[3] * transform_.m[3][j];
      }
      // The same limit as for the shader programs above: it keeps the division finite and refuses
      // points at or behind the eye.
      if (!(clip[3] > 1e-6f)) return false;
      const Viewport& vp = s_.viewport;
      const float inv = 1.0f / clip[3];
      out->x = static_cast<float>(vp.x) + (clip[0] * inv + 1.0f) * 0.5f * static_cast<float>(vp.width);
      out->y = static_cast<float>(vp.y) + (1.0f - clip[1] * inv) * 0.5f * static_cast<float>(vp.height);
      out->rhw = inv;
    }
    // Checked once for all three paths. Pretransformed values come straight from the buffer and
    // can hold infinities or no number at all, which the coverage arithmetic must not see.
    if (!std::isfinite(out->x) || !std::isfinite(out->y) || !std::isfinite(out->rhw)) return false;
    if (layout_.color) {
      const VertexElement& ce = *layout_.color;
      if (ce.type == kDeclTypeColor) {
        const uint8_t* c = ElementAt(s_, ce, vertex, 4);
        if (!c) return false;
        uint32_t argb;
        std::memcpy(&argb, c, 4);
        out->color = UnpackColor(argb);
      } else {
        const uint8_t* c = ElementAt(s_, ce, vertex, 16);
        if (!c) return false;
        float f[4];
        LoadFloats(c, f, 4);
        // Float colours may lie outside 0 to 1, while the texture stage and the blending work on
        // values within it.
        out->color = {std::clamp(f[0], 0.0f, 1.0f), std::clamp(f[1], 0.0f, 1.0f),
                      std::clamp(f[2], 0.0f, 1.0f), std::clamp(f[3], 0.0f, 1.0f)};
      }
    }
    // Scales the alpha already in *out. Without a colour element that is the caller's default of
    // 1, so the caller must pass a fresh ScreenVertex each time; a reused one would be scaled
    // twice.
    out->color.a = std::clamp(out->color.a * alphaScale, 0.0f, 1.0f);
    if (layout_.texcoord) {
      // Only u and v are read, so 8 bytes are enough for the three- and four-component types as
      // well.
      const uint8_t* t = ElementAt(s_, *layout_.texcoord, vertex, 8);
      if (!t) return false;
      float uv[2];
      LoadFloats(t, uv, 2);
      out->u = uv[0];
      out->v = uv[1];
    }
    return true;
  }

 private:
  const DeviceState& s_;
  const VertexLayout& layout_;
  Matrix transform_;
  VertexProgram program_;
};

// --- 2. The pixel pipeline of one draw ---

bool OperationSupported(uint32_t op) { return op >= kTopDisable && op <= kTopAddSmooth; }

// An unknown modifier bit refuses the argument, and Prepare then refuses the draw. Selectors up to
// kTaConstant pass; those without a source at stage 0 read as an empty colour in Argument.
bool ArgumentSupported(uint32_t arg) {
  return (arg & ~(kTaSelectMask | kTaComplement | kTaAlphaReplicate)) == 0 &&
         (arg & kTaSelectMask) <= kTaConstant;
}

float Saturate(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Select and plain modulate need no clamp, as they cannot leave 0 to 1 when both arguments lie
// within it. Signed add treats 0.5 as zero: 0.75 and 0.5 give 0.75.
float Combine(uint32_t op, float a1, float a2) {
  switch (op) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    case kTopModulate: return a1 * a2;
    case kTopModulate2x: return Saturate(2.0f * a1 * a2);
    case kTopModulate4x: return Saturate(4.0f * a1 * a2);
    case kTopAdd: return Saturate(a1 + a2);
    case kTopAddSigned: return Saturate(a1 + a2 - 0.5f);
    case kTopAddSigned2x: return Saturate(2.0f * (a1 + a2 - 0.5f));
    case kTopSubtract: return Saturate(a1 - a2);
    // 0.5 and 0.5 give 0.75. The default is reached by this operation alone, since Prepare checks
    // the range and Stage handles the disabled operation before calling.
    default: return Saturate(a1 + a2 - a1 * a2);  // add smooth
  }
}

// The numbers follow Direct3D 9's comparison functions, from 1 for never to 8 for always; 8 and
// unknown values take the default. The stencil test shares this function and passes its reference
// as the left operand.
bool AlphaPasses(uint32_t func, uint32_t alpha, uint32_t ref) {
  switch (func) {
    case 1: return false;
    case 2: return alpha < ref;
    case 3: return alpha == ref;
    case 4: return alpha <= ref;
    case 5: return alpha > ref;
    case 6: return alpha != ref;
    case 7: return alpha >= ref;
    default: return true;
  }
}

// One factor per channel for each side. Blend takes red, green and blue from one pair and alpha
// from another.
struct BlendFactors {
  Rgba source, dest;
};

Rgba Splat(float v) { return {v, v, v, v}; }

Rgba Inverse(const Rgba& c) { return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f - c.a}; }

// One blend factor (the two "both" forms are taken by Factors).
Rgba Factor(uint32_t blend, const Rgba& src, const Rgba& dst, const Rgba& constant) {
  // The numbers follow Direct3D 9's blend factors. 2, which is one, and unknown values take the
  // default.
  switch (blend) {
    case 1: return Splat(0.0f);
    case 3: return src;
    case 4: return Inverse(src);
    case 5: return Splat(src.a);
    case 6: return Splat(1.0f - src.a);
    case 7: return Splat(dst.a);
    case 8: return Splat(1.0f - dst.a);
    case 9: return dst;
    case 10: return Inverse(dst);
    case 11: {
      // With a source alpha of 0.75 over a destination alpha of 0.5, the colour factor is 0.5. The
      // alpha channel's own factor is fixed at 1.
      const float f = std::min(src.a, 1.0f - dst.a);
      return {f, f, f, 1.0f};
    }
    case 14: return constant;
    case 15: return Inverse(constant);
    default: return Splat(1.0f);
  }
}

BlendFactors Factors(uint32_t srcBlend, uint32_t dstBlend, const Rgba& src, const Rgba& dst,
                     const Rgba& constant) {
  // These two source values set both sides, and dstBlend is ignored. At a source alpha of 0.25, 12
  // gives factors 0.25 and 0.75, and 13 gives 0.75 and 0.25.
  if (srcBlend == 12) return {Splat(src.a), Splat(1.0f - src.a)};
  if (srcBlend == 13) return {Splat(1.0f - src.a), Splat(src.a)};
  return {Factor(srcBlend, src, dst, constant), Factor(dstBlend, src, dst, constant)};
}

// Minimum and maximum compare the raw values and ignore the factors. With s = 0.5, d = 1 and both
// factors 0.5, add gives 0.75, operation 2 gives 0 after the clamp and operation 3 gives 0.25.
float BlendChannel(uint32_t op, float s, float sf, float d, float df) {
  switch (op) {
    case 2: return Saturate(s * sf - d * df);
    case 3: return Saturate(d * df - s * sf);
    case 4: return std::min(s, d);
    case 5: return std::max(s, d);
    default: return Saturate(s * sf + d * df);
  }
}

struct ClipRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  // Inverted rectangles count as empty too, which is how Intersect reports that nothing is shared.
  bool Empty() const { return left >= right || top >= bottom; }
};

// The result may be inverted: columns 0..10 and 20..30 give left 20 and right 10. Callers test
// Empty() before using the edges.
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

ClipRect ImageRect(const Image& image) {
  return {0, 0, static_cast<int32_t>(image.width), static_cast<int32_t>(image.height)};
}

// The viewport, and the scissor rectangle while the test is on.
ClipRect DrawArea(const DeviceState& s) {
  const Viewport& vp = s.viewport;
  // The far edges are summed in 64 bits and capped, so that a viewport with a huge width or height
  // does not wrap to a negative edge.
  ClipRect area{static_cast<int32_t>(vp.x), static_cast<int32_t>(vp.y),
                static_cast<int32_t>(std::min<uint64_t>(uint64_t{vp.x} + vp.width, INT32_MAX)),
                static_cast<int32_t>(std::min<uint64_t>(uint64_t{vp.y} + vp.height, INT32_MAX))};
  // Clear starts from this same area, so the scissor rectangle limits clears as well as draws.
  if (s.renderStates[kRsScissorTestEnable]) {
    area = Intersect(area, {s.scissor.left, s.scissor.top, s.scissor.right, s.scissor.bottom});
  }
  return area;
}

// Maps a texel index on one axis to one inside 0..n-1, or to -1 for the border colour. n must be
// positive.
int64_t AddressTexel(int64_t i, int64_t n, uint32_t mode) {
  if (i >= 0 && i < n) return i;  // every mode agrees inside the texture
  switch (mode) {
    case 2: {  // mirror
      // One period is the texture followed by its mirror image. With n = 4, index 5 gives m = 5
      // and texel 2, and index -1 gives m = 7 and texel 0. The added 2 * n corrects the negative
      // remainder C++ gives for a negative index.
      const int64_t m = ((i % (2 * n)) + 2 * n) % (2 * n);
      return m < n ? m : 2 * n - 1 - m;
    }
    case 3: return std::clamp<int64_t>(i, 0, n - 1);
    // Sample turns the -1 into the border colour; it must never reach ReadTexel, where it would
    // become a huge unsigned coordinate.
    case 4: return i < 0 || i >= n ? -1 : i;  // border
    // Reflects about zero once, then holds the last texel: with n = 4, index -3 gives 2, while -9
    // and 9 both give 3.
    case 5: return std::clamp<int64_t>(i < 0 ? -i - 1 : i, 0, n - 1);  // mirror once
    // The second remainder brings negative indices back into range: with n = 4, -1 gives 3.
    default: return ((i % n) + n) % n;  // wrap
  }
}

// Point or bilinear sampling at texel-space (fx, fy) through `texelAt`
// (integer texel coordinates, addressed by the caller).
template <class TexelAt>
Rgba SampleTexels(float fx, float fy, bool linear, const TexelAt& texelAt) {
  if (!linear) {
    // floor, not a bare cast: a cast rounds towards zero and would put -0.25 in texel 0 instead of
    // texel -1, which the address mode has to see.
    return texelAt(static_cast<int64_t>(std::floor(fx)), static_cast<int64_t>(std::floor(fy)));
  }
  // Texel centres lie at half units, so the shift makes a centre a whole number. fx = 2.5 gives
  // texel 2 alone, and fx = 3.0 gives equal parts of texels 2 and 3.
  const float sx = fx - 0.5f, sy = fy - 0.5f;
  const float x0 = std::floor(sx), y0 = std::floor(sy);
  const float tx = sx - x0, ty = sy - y0;
  const int64_t ix = static_cast<int64_t>(x0), iy = static_cast<int64_t>(y0);
  const Rgba a = texelAt(ix, iy), b = texelAt(ix + 1, iy);
  const Rgba c = texelAt(ix, iy + 1), d = texelAt(ix + 1, iy + 1);
  // Blends along x in the upper and the lower row, then between the two rows along y.
  const auto mix = [tx, ty](float p, float q, float r, float t) {
    const float top = p + (q - p) * tx;
    return top + (r + (t - r) * tx - top) * ty;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b),
          mix(a.a, b.a, c.a, d.a)};
}

// Holds the state of one draw. Prepare must have returned true before anything else is used; the
// coverage code then calls ChooseFilter per primitive and Shade per covered pixel. The image
// pointers are borrowed from the bound surfaces. Prepare leaves texture_ alone when no texture is
// bound, so each draw needs a new object.
class PixelPipeline {
 public:
  // False (nothing to draw) when the draw uses what the raster lacks.
  bool Prepare(const DeviceState& s) {
    // Worked out once per draw: a nameless shader's program comes from
    // parsing its constant table.
    program_ = ProgramOf(s);
    // Pixels are shaded by texture stage 0 alone, so a draw with a pixel shader is turned down
    // rather than drawn with the wrong colours.
    if (program_ == VertexProgram::kUnknown || s.pixelShader || !s.renderTargets[0]) return false;
    if (s.renderStates[kRsFillMode] != kFillSolid) return false;
    target_ = &s.renderTargets[0]->Pixels();
    if (!TargetFormatWritable(target_->format)) return false;
    const auto& tss = s.stageStates[0];
    colorOp_ = tss[kTssColorOp];
    alphaOp_ = tss[kTssAlphaOp];
    colorArgs_[0] = tss[kTssColorArg1];
    colorArgs_[1] = tss[kTssColorArg2];
    alphaArgs_[0] = tss[kTssAlphaArg1];
    alphaArgs_[1] = tss[kTssAlphaArg2];
    if (!OperationSupported(colorOp_) || !OperationSupported(alphaOp_)) return false;
    for (uint32_t arg : {colorArgs_[0], colorArgs_[1], alphaArgs_[0], alphaArgs_[1]}) {
      if (!ArgumentSupported(arg)) return false;
    }
    textureFactor_ = UnpackColor(s.renderStates[kRsTextureFactor]);
    stageConstant_ = UnpackColor(tss[kTssConstant]);
    if (CBaseTexture9* texture = s.textures[0]) {
      // The type check has to come before the cast: only a plain 2D texture is a CTexture9. A
      // bound texture that cannot be read refuses the draw, whereas no texture at all shades as
      // white.
      if (texture->GetType() != kRtypeTexture) return false;
      // Only the top level is sampled, whatever the size on screen.
      CSurface9* level = static_cast<CTexture9*>(texture)->Level(0);
      if (!level || !TexelFormatReadable(level->Pixels().format)) return false;
      texture_ = &level->Pixels();
      const auto& samp = s.samplerStates[0];
      addressU_ = samp[kSampAddressU];
      addressV_ = samp[kSampAddressV];
      border_ = UnpackColor(samp[kSampBorderColor]);
      // Filter kinds numbered above linear are sampled as bilinear too.
      magLinear_ = samp[kSampMagFilter] >= kTexfLinear;
      minLinear_ = samp[kSampMinFilter] >= kTexfLinear;
    }
    alphaTest_ = s.renderStates[kRsAlphaTestEnable] != 0;
    alphaFunc_ = s.renderStates[kRsAlphaFunc];
    // The test compares 8-bit values, so only the low byte of the reference counts.
    alphaRef_ = s.renderStates[kRsAlphaRef] & 0xFF;
    blend_ = s.renderStates[kRsAlphaBlendEnable] != 0;
    srcBlend_ = s.renderStates[kRsSrcBlend];
    dstBlend_ = s.renderStates[kRsDestBlend];
    blendOp_ = s.renderStates[kRsBlendOp];
    if (s.renderStates[kRsSeparateAlphaBlendEnable]) {
      srcBlendAlpha_ = s.renderStates[kRsSrcBlendAlpha];
      dstBlendAlpha_ = s.renderStates[kRsDestBlendAlpha];
      blendOpAlpha_ = s.renderStates[kRsBlendOpAlpha];
    } else {
      // Copying the colour settings lets Blend run the same way with or without separate alpha.
      srcBlendAlpha_ = srcBlend_;
      dstBlendAlpha_ = dstBlend_;
      blendOpAlpha_ = blendOp_;
    }
    blendFactor_ = UnpackColor(s.renderStates[kRsBlendFactor]);
    writeMask_ = s.renderStates[kRsColorWriteEnable] & 0xF;
    // Shade and the calls under it do not check coordinates against the target again. The
    // intersection with the target's size is what keeps their reads and writes inside the image.
    clip_ = Intersect(DrawArea(s), ImageRect(*target_));
    cull_ = s.renderStates[kRsCullMode];
    // Must run before the return below, which reads stencil_.
    PrepareStencil(s);
    // A draw that writes no colour still counts when it writes stencil.
    return !clip_.Empty() && (writeMask_ != 0 || stencil_ != nullptr);
  }

  const ClipRect& Clip() const { return clip_; }
  uint32_t Cull() const { return cull_; }
  bool Textured() const { return texture_ != nullptr; }
  // This and TextureHeight dereference texture_, so call them only when Textured() is true.
  float TextureWidth() const { return static_cast<float>(texture_->width); }
  float TextureHeight() const { return static_cast<float>(texture_->height); }
  // Minifying primitives use the minification filter, the others the
  // magnification one.
  void ChooseFilter(bool minifying) { linear_ = minifying ? minLinear_ : magLinear_; }

  // Runs one covered pixel through texture, stage, alpha test, stencil, blending and write, in
  // that order. The alpha test comes before the stencil, so a pixel it rejects leaves the stencil
  // value unchanged. x and y must lie within Clip().
  void Shade(int32_t x, int32_t y, const Rgba& diffuse, float u, float v) const {
    const Rgba texel = texture_ ? Sample(u, v) : Rgba{1.0f, 1.0f, 1.0f, 1.0f};
    Rgba c = Stage(diffuse, texel);
    if (alphaTest_) {
      // Rounded to 8 bits first so that the comparison with the reference is between whole
      // numbers: an alpha of 0.5 becomes 128.
      const uint32_t alpha = static_cast<uint32_t>(std::lround(Saturate(c.a) * 255.0f));
      if (!AlphaPasses(alphaFunc_, alpha, alphaRef_)) return;
    }
    const uint32_t px = static_cast<uint32_t>(x), py = static_cast<uint32_t>(y);
    // StencilPasses also updates the stored value, whether it passes or fails. It therefore has to
    // run before the early return for draws that write no colour.
    if (stencil_ != nullptr && !StencilPasses(px, py)) return;
    if (writeMask_ == 0) return;
    // The target is read back only when blending needs it.
    if (blend_) c = Blend(c, ReadTexel(*target_, px, py));
    WritePixel(*target_, px, py, c, writeMask_);
  }

  VertexProgram Program() const { return program_; }

 private:
  Rgba Sample(float u, float v) const {
    const int64_t w = texture_->width, h = texture_->height;
    const auto texelAt = [&](int64_t x, int64_t y) {
      const int64_t tx = AddressTexel(x, w, addressU_), ty = AddressTexel(y, h, addressV_);
      // One axis outside is enough for the border colour. Under bilinear filtering this is decided
      // for each of the four texels, so the edge fades into the border.
      if (tx < 0 || ty < 0) return border_;
      return ReadTexel(*texture_, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty));
    };
    // Far-off coordinates are pulled in where wrapping gives the same texel;
    // a coordinate that is no number samples the first texel.
    constexpr float kLimit = 1 << 24;
    const float fx = std::isfinite(u) ? std::clamp(u * static_cast<float>(w), -kLimit, kLimit) : 0.0f;
    const float fy = std::isfinite(v) ? std::clamp(v * static_cast<float>(h), -kLimit, kLimit) : 0.0f;
    return SampleTexels(fx, fy, linear_, texelAt);
  }

  Rgba Argument(uint32_t arg, const Rgba& diffuse, const Rgba& texel) const {
    Rgba value;
    switch (arg & kTaSelectMask) {
      case kTaDiffuse:
      case kTaCurrent: value = diffuse; break;  // stage 0's current is the diffuse colour
      case kTaTexture: value = texel; break;
      case kTaTFactor: value = textureFactor_; break;
      case kTaConstant: value = stageConstant_; break;
      case kTaSpecular:
      case kTaTemp:
      default: value = Rgba{}; break;
    }
    // With both flags set, each channel becomes one minus the alpha: an alpha of 0.25 gives 0.75
    // throughout.
    if (arg & kTaComplement) value = Inverse(value);
    if (arg & kTaAlphaReplicate) value = {value.a, value.a, value.a, value.a};
    return value;
  }

  Rgba Stage(const Rgba& diffuse, const Rgba& texel) const {
    // A disabled colour operation at stage 0 disables the whole cascade.
    if (colorOp_ == kTopDisable) return diffuse;
    const Rgba c1 = Argument(colorArgs_[0], diffuse, texel);
    const Rgba c2 = Argument(colorArgs_[1], diffuse, texel);
    // The operation works channel by channel. Alpha starts as the diffuse alpha and stays so when
    // the alpha operation is disabled.
    Rgba out{Combine(colorOp_, c1.r, c2.r), Combine(colorOp_, c1.g, c2.g),
             Combine(colorOp_, c1.b, c2.b), diffuse.a};
    if (alphaOp_ != kTopDisable) {
      out.a = Combine(alphaOp_, Argument(alphaArgs_[0], diffuse, texel).a,
                      Argument(alphaArgs_[1], diffuse, texel).a);
    }
    return out;
  }

  // Colour and alpha each have their own factors and operation. With factors 5 and 6 and add, a
  // source of 0.8 at alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 = 0.5.
  Rgba Blend(const Rgba& src, const Rgba& dst) const {
    const BlendFactors f = Factors(srcBlend_, dstBlend_, src, dst, blendFactor_);
    const BlendFactors fa = Factors(srcBlendAlpha_, dstBlendAlpha_, src, dst, blendFactor_);
    return {BlendChannel(blendOp_, src.r, f.source.r, dst.r, f.dest.r),
            BlendChannel(blendOp_, src.g, f.source.g, dst.g, f.dest.g),
            BlendChannel(blendOp_, src.b, f.source.b, dst.b, f.dest.b),
            BlendChannel(blendOpAlpha_, src.a, fa.source.a, dst.a, fa.dest.a)};
  }

  void PrepareStencil(const DeviceState& s) {
    // Null is the signal for no stencil work in Shade and in Prepare's result. It stays null when
    // the test is off, no surface is bound or the surface has another format.
    stencil_ = nullptr;
    if (!s.renderStates[kRsStencilEnable] || !s.depthStencil) return;
    Image& image = s.depthStencil->Pixels();
    if (image.format != kFmtD24S8) return;
    stencil_ = &image;
    stencilFunc_ = s.renderStates[kRsStencilFunc];
    stencilRef_ = s.renderStates[kRsStencilRef] & 0xFF;
    stencilMask_ = s.renderStates[kRsStencilMask] & 0xFF;
    // Cutting the mask to 8 bits protects the depth: StencilPasses keeps each bit outside this
    // mask, and the depth fills the upper 24.
    stencilWriteMask_ = s.renderStates[kRsStencilWriteMask] & 0xFF;
    stencilFailOp_ = s.renderStates[kRsStencilFail];
    stencilPassOp_ = s.renderStates[kRsStencilPass];
  }

  // Each result stays within 0 to 255, given a stored value and a reference in that range. The
  // wrapping decrement relies on unsigned arithmetic: 0 - 1 masked to 8 bits is 255.
  static uint32_t StencilOp(uint32_t op, uint32_t stored, uint32_t ref) {
    switch (op) {
      case 2: return 0;                                  // zero
      case 3: return ref;                                // replace
      case 4: return stored < 0xFF ? stored + 1 : 0xFF;  // increment, saturated
      case 5: return stored > 0 ? stored - 1 : 0;        // decrement, saturated
      case 6: return ~stored & 0xFF;                     // invert
      case 7: return (stored + 1) & 0xFF;                // increment, wrapping
      case 8: return (stored - 1) & 0xFF;                // decrement, wrapping
      default: return stored;                            // keep
    }
  }

  // The reference against the stored value, both masked; then the fail or
  // pass operation through the write mask. There is no depth test, so the
  // depth-fail operation never runs. Pixels outside the surface pass.
  bool StencilPasses(uint32_t x, uint32_t y) const {
    // The clip rectangle is bounded by the colour target only, so a smaller depth-stencil surface
    // has to be checked here.
    if (x >= stencil_->width || y >= stencil_->height) return true;
    uint8_t* at = stencil_->Row(y) + size_t{x} * 4;
    uint32_t word;
    std::memcpy(&word, at, 4);
    // The stencil is the low byte of the word and the depth the upper 24 bits, the same layout
    // that ClearDepth writes.
    const uint32_t stored = word & 0xFF;
    const bool pass = AlphaPasses(stencilFunc_, stencilRef_ & stencilMask_, stored & stencilMask_);
    // The operation works on the unmasked stored value and reference; stencilMask_ affects the
    // comparison only.
    const uint32_t next = StencilOp(pass ? stencilPassOp_ : stencilFailOp_, stored, stencilRef_);
    // With word 0x12345605, write mask 0x0F and next 0xF3, the result is 0x12345603: the depth and
    // the upper stencil bits survive.
    word = (word & ~stencilWriteMask_) | (next & stencilWriteMask_);
    std::memcpy(at, &word, 4);
    return pass;
  }

  VertexProgram program_ = VertexProgram::kUnknown;
  Image* target_ = nullptr;
  const Image* texture_ = nullptr;
  Image* stencil_ = nullptr;
  // The defaults are a test that always passes and, below, operations that keep the stored value.
  uint32_t stencilFunc_ = 8, stencilRef_ = 0, stencilMask_ = 0xFF, stencilWriteMask_ = 0xFF;
  uint32_t stencilFailOp_ = 1, stencilPassOp_ = 1;
  ClipRect clip_;
  uint32_t cull_ = 0;
  uint32_t colorOp_ = 0, alphaOp_ = 0;
  uint32_t colorArgs_[2] = {}, alphaArgs_[2] = {};
  Rgba textureFactor_, stageConstant_, border_, blendFactor_;
  uint32_t addressU_ = 1, addressV_ = 1;
  // linear_ is the filter in force, set anew for each primitive. The other two are the sampler's
  // settings for the whole draw.
  bool magLinear_ = false, minLinear_ = false, linear_ = false;
  bool alphaTest_ = false;
  uint32_t alphaFunc_ = 8, alphaRef_ = 0;
  bool blend_ = false;
  // The defaults are source times one plus destination times zero, so the source replaces the
  // destination.
  uint32_t srcBlend_ = 2, dstBlend_ = 1, blendOp_ = 1;
  uint32_t srcBlendAlpha_ = 2, dstBlendAlpha_ = 1, blendOpAlpha_ = 1;
  uint32_t writeMask_ = 0xF;
};

// --- 3. Coverage ---

Rgba Weighted(const Rgba& a, const Rgba& b, const Rgba& c, float wa, float wb, float wc) {
  return {a.r * wa + b.r * wb + c.r * wc, a.g * wa + b.g * wb + c.g * wc,
          a.b * wa + b.b * wb + c.b * wc, a.a * wa + b.a * wb + c.a * wc};
}

// Pixel centres sit on integer coordinates; a centre on an edge belongs to
// the triangle when the edge is a top or a left edge.
void DrawTriangle(ScreenVertex a, ScreenVertex b, ScreenVertex c, PixelPipeline& pipe) {
  // Twice the signed area. The corners (0,0), (4,0), (0,4) give 16, which is clockwise on the
  // screen.
  const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
  if (!(area != 0.0f) || !std::isfinite(area)) return;
  // y grows downwards, so a positive area is clockwise on the screen.
  if ((pipe.Cull() == kCullCounterClockwise && area < 0.0f) ||
      (pipe.Cull() == kCullClockwise && area > 0.0f)) {
    return;
  }
  // Puts the corners in clockwise order so that the inside is positive for all three edges. This
  // has to follow the culling, which depends on the original sign, and it is why the vertices are
  // taken by value.
  if (area < 0.0f) std::swap(b, c);
  const float twiceArea = std::fabs(area);
  if (pipe.Textured()) {
    // Twice the area the triangle covers in texels, to set against twice its area in pixels. A
    // right triangle over half of a 64 by 64 texture, drawn 32 pixels wide and high, gives 4096
    // against 1024 and so minifies.
    const float uvArea = std::fabs((b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v)) *
                         pipe.TextureWidth() * pipe.TextureHeight();
    pipe.ChooseFilter(uvArea > twiceArea);
  }
  const ClipRect& clip = pipe.Clip();
  const float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
  const float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
  // Clipped as floats: a box far off the target must not reach an integer.
  const float fx0 = std::max(std::ceil(minX), static_cast<float>(clip.left));
  // The clip's right edge is exclusive and this bound is inclusive, hence the minus one.
  const float fx1 = std::min(std::floor(maxX), static_cast<float>(clip.right - 1));
  const float fy0 = std::max(std::ceil(minY), static_cast<float>(clip.top));
  const float fy1 = std::min(std::floor(maxY), static_cast<float>(clip.bottom - 1));
  // Also ends thin triangles that hold no pixel centre: x from 3.2 to 3.8 gives a first column of
  // 4 and a last of 3.
  if (!(fx0 <= fx1) || !(fy0 <= fy1)) return;
  const int32_t x0 = static_cast<int32_t>(fx0), x1 = static_cast<int32_t>(fx1);
  const int32_t y0 = static_cast<int32_t>(fy0), y1 = static_cast<int32_t>(fy1);

  struct Edge {
    float x, y, dx, dy;
    bool inclusive;  // top or left edge
    // Zero on the edge's line, positive on the inner side and growing with the distance from it.
    float At(float px, float py) const { return dx * (py - y) - dy * (px - x); }
    bool Covers(float e) const { return e > 0.0f || (e == 0.0f && inclusive); }
  };
  const auto edge = [](const ScreenVertex& p, const ScreenVertex& q) {
    const float dx = q.x - p.x, dy = q.y - p.y;
    // With clockwise corners and y downwards, a top edge runs to the right and a left edge runs
    // upwards. Two triangles sharing an edge walk it in opposite directions, so only one of them
    // owns the centres on it and no pixel is blended twice.
    return Edge{p.x, p.y, dx, dy, (dy == 0.0f && dx > 0.0f) || dy < 0.0f};
  };
  const Edge ea = edge(b, c), eb = edge(c, a), ec = edge(a, b);  // opposite each vertex
  // The three edge values add up to twiceArea, so this scales them to weights that sum to 1. For
  // (0,0), (4,0), (0,4), the point (1,1) has 8, 4 and 4 of 16, or 0.5, 0.25 and 0.25.
  const float inv = 1.0f / twiceArea;
  for (int32_t y = y0; y <= y1; ++y) {
    const float py = static_cast<float>(y);
    for (int32_t x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x);
      const float wa = ea.At(px, py), wb = eb.At(px, py), wc = ec.At(px, py);
      if (!ea.Covers(wa) || !eb.Covers(wb) || !ec.Covers(wc)) continue;
      // Screen weights are not linear in the attributes under perspective. Each is scaled by its
      // vertex's 1/w and then divided by the sum; with equal rhw values this leaves the plain
      // weights.
      const float pa = wa * inv * a.rhw, pb = wb * inv * b.rhw, pc = wc * inv * c.rhw;
      const float sum = pa + pb + pc;
      // Pretransformed vertices supply their own rhw, so the sum can be zero and must not be
      // divided by.
      if (!(sum != 0.0f)) continue;
      const float na = pa / sum, nb = pb / sum, nc = pc / sum;
      pipe.Shade(x, y, Weighted(a.color, b.color, c.color, na, nb, nc),
                 a.u * na + b.u * nb + c.u * nc, a.v * na + b.v * nb + c.v * nc);
    }
  }
}

// Steps along the major axis; the last pixel is left out so that strips
// draw each joint once.
void DrawLine(const ScreenVertex& a, const ScreenVertex& b, PixelPipeline& pipe) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const float major0 = xMajor ? a.x : a.y, delta = xMajor ? dx : dy;
  const float minor0 = xMajor ? a.y : a.x, minorDelta = xMajor ? dy : dx;
  // delta is the divisor below, so a line of no length ends here.
  if (!(delta != 0.0f) || !std::isfinite(delta) || !std::isfinite(minorDelta)) return;
  pipe.ChooseFilter(false);
  // The start pixel is included and the end pixel is not, whichever way the line runs. From 0 to 4
  // the steps are 0 to 3; from 4 to 0 they are 1 to 4. The loop counts upwards in both cases.
  const float first = delta > 0.0f ? std::ceil(major0) : std::floor(major0 + delta) + 1.0f;
  const float last = delta > 0.0f ? std::ceil(major0 + delta) - 1.0f : std::floor(major0);
  const ClipRect& clip = pipe.Clip();
  const float lo = std::max(first, static_cast<float>(xMajor ? clip.left : clip.top));
  const float hi = std::min(last, static_cast<float>((xMajor ? clip.right : clip.bottom) - 1));
  for (float m = lo; m <= hi; m += 1.0f) {
    const float t = (m - major0) / delta;
    // Rounds to the nearest pixel on the minor axis, since centres sit on whole numbers.
    const float n = std::floor(minor0 + t * minorDelta + 0.5f);
    const float minorLo = static_cast<float>(xMajor ? clip.top : clip.left);
    const float minorHi = static_cast<float>(xMajor ? clip.bottom : clip.right);
    // The minor position changes along the line, so it is tested at each step, while the major
    // axis was clipped up front.
    if (!(n >= minorLo && n < minorHi)) continue;
    const int32_t x = static_cast<int32_t>(xMajor ? m : n);
    const int32_t y = static_cast<int32_t>(xMajor ? n : m);
    // The same perspective weighting as in DrawTriangle, with two ends instead of three corners.
    const float pa = (1.0f - t) * a.rhw, pb = t * b.rhw;
    const float sum = pa + pb;
    if (!(sum != 0.0f)) continue;
    const float na = pa / sum, nb = pb / sum;
    pipe.Shade(x, y, Weighted(a.color, b.color, Rgba{}, na, nb, 0.0f), a.u * na + b.u * nb,
               a.v * na + b.v * nb);
  }
}

// The vertex number of the draw's i-th vertex (indexed draws read the
// index buffer; false past its end).
bool VertexNumber(const DeviceState& s, const DrawCall& draw, uint64_t i, int64_t* vertex) {
  if (!draw.indexed) {
    *vertex = int64_t{draw.startVertex} + static_cast<int64_t>(i);
    return true;
  }
  const CIndexBuffer9& indices = *s.indices;
  // 64-bit arithmetic keeps a large start index from wrapping past the size check.
  const uint64_t at = (uint64_t{draw.startIndex} + i) * indices.IndexSize();
  if (at + indices.IndexSize() > indices.Size()) return false;
  uint32_t index = 0;
  // A 16-bit index fills only the low half on a little-endian machine, so index has to start at
  // zero.
  std::memcpy(&index, indices.Data() + at, indices.IndexSize());
  *vertex = int64_t{draw.baseVertex} + index;
  return true;
}

// What can refuse the whole draw is settled before the first vertex is read. After that, a
// primitive with a vertex that cannot be fetched is skipped by itself and the rest are still
// drawn.
void RasterDraw(const DeviceState& s, const DrawCall& draw) {
  const bool lines = draw.type == kPtLineList || draw.type == kPtLineStrip;
  const bool triangles = draw.type == kPtTriangleList || draw.type == kPtTriangleStrip ||
                         draw.type == kPtTriangleFan;
  if ((!lines && !triangles) || !s.declaration) return;
  VertexLayout layout;
  if (!FindLayout(s, &layout)) return;
  PixelPipeline pipe;
  if (!pipe.Prepare(s)) return;
  // Comes after Prepare because it needs the vertex program that Prepare worked out.
  const VertexSource source(s, layout, pipe.Program());
  const auto fetch = [&](uint64_t i, ScreenVertex* v) {
    int64_t vertex = 0;
    return VertexNumber(s, draw, i, &vertex) && source.Fetch(vertex, v);
  };
  for (uint32_t p = 0; p < draw.primitives; ++p) {
    if (lines) {
      // Primitive 3 uses vertices 6 and 7 in a list, and 3 and 4 in a strip.
      const uint64_t first = draw.type == kPtLineList ? 2ull * p : p;
      ScreenVertex a, b;
      if (fetch(first, &a) && fetch(first + 1, &b)) DrawLine(a, b, pipe);
      continue;
    }
    uint64_t i0 = 3ull * p, i1 = i0 + 1, i2 = i0 + 2;
    if (draw.type == kPtTriangleStrip) {
      // Odd triangles of a strip swap two corners to keep the winding.
      i0 = p;
      // Triangle 1 uses vertices 1, 3, 2 rather than 1, 2, 3. Without the swap, culling would drop
      // every second triangle of a strip.
      i1 = p % 2 ? p + 2 : p + 1;
      i2 = p % 2 ? p + 1 : p + 2;
    } else if (draw.type == kPtTriangleFan) {
      // All triangles of a fan share vertex 0: triangle 2 uses 0, 3, 4.
      i0 = 0;
      i1 = p + 1;
      i2 = p + 2;
    }
    // Declared anew for each primitive because Fetch relies on the default colour and coordinates.
    ScreenVertex a, b, c;
    if (fetch(i0, &a) && fetch(i1, &b) && fetch(i2, &c)) DrawTriangle(a, b, c, pipe);
  }
}

// --- 4. The backend's calls ---

// Every frame clears whole targets through here, so the first row is filled
// by doubling the run it already holds and the other rows are copies of it.
void FillRect(Image& image, const ClipRect& r, const uint8_t* pixel, uint32_t bytes) {
  // The rectangle must already lie inside the image, as the row arithmetic below does not check
  // it.
  if (r.Empty()) return;
  const size_t left = size_t{static_cast<uint32_t>(r.left)} * bytes;
  const size_t span = size_t{static_cast<uint32_t>(r.right - r.left)} * bytes;
  uint8_t* first = image.Row(static_cast<uint32_t>(r.top)) + left;
  std::memcpy(first, pixel, bytes);
  // With 4-byte pixels and a span of 40, the steps are 4, 8, 16 and 8. A step never exceeds what
  // is already filled, so source and destination do not overlap, as memcpy requires.
  for (size_t done = bytes; done < span;) {
    const size_t step = std::min(done, span - done);
    std::memcpy(first + done, first, step);
    done += step;
  }
  for (int32_t y = r.top + 1; y < r.bottom; ++y) {
    std::memcpy(image.Row(static_cast<uint32_t>(y)) + left, first, span);
  }
}

void ClearColor(Image& image, const ClipRect& r, uint32_t color) {
  if (!TargetFormatWritable(image.format) || r.Empty()) return;
  // One pixel is encoded in place, then copied over the rest.
  WritePixel(image, static_cast<uint32_t>(r.left), static_cast<uint32_t>(r.top),
             UnpackColor(color), 0xF);
  const uint32_t bytes = UnitBytes(*FindFormat(image.format));
  // Formats accepted by TargetFormatWritable have to fit in these four bytes; a wider one needs a
  // larger buffer.
  uint8_t pixel[4];
  std::memcpy(pixel, image.Row(static_cast<uint32_t>(r.top)) + size_t{static_cast<uint32_t>(r.left)} * bytes,
              bytes);
  FillRect(image, r, pixel, bytes);
}

void ClearDepth(Image& image, const ClipRect& r, uint32_t flags, float z, uint32_t stencil) {
  if (r.Empty()) return;
  // D16 has no stencil bits, so a clear of the stencil alone leaves it untouched.
  if (image.format == kFmtD16) {
    if (!(flags & kClearZBuffer)) return;
    // Expects z within 0 to 1. 0.5 gives 32767.5, which rounds to 32768.
    const uint16_t value = static_cast<uint16_t>(std::lround(z * 65535.0f));
    FillRect(image, r, reinterpret_cast<const uint8_t*>(&value), 2);
    return;
  }
  if (image.format != kFmtD24S8) return;
  // The depth goes into the upper 24 bits: z = 1 gives 0xFFFFFF00, leaving the low byte for the
  // stencil.
  const uint32_t depth = static_cast<uint32_t>(std::lround(z * 16777215.0f)) << 8;
  if ((flags & kClearZBuffer) && (flags & kClearStencil)) {
    // Both parts of the word change: nothing of the old word is kept.
    const uint32_t word = depth | (stencil & 0xFF);
    FillRect(image, r, reinterpret_cast<const uint8_t*>(&word), 4);
    return;
  }
  // Only one of the two parts changes here, so each word is read first to keep the other.
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint8_t* row = image.Row(static_cast<uint32_t>(y));
    for (int32_t x = r.left; x < r.right; ++x) {
      uint32_t word;
      std::memcpy(&word, row + size_t{static_cast<uint32_t>(x)} * 4, 4);
      if (flags & kClearZBuffer) word = (word & 0xFF) | depth;
      if (flags & kClearStencil) word = (word & ~0xFFu) | (stencil & 0xFF);
      std::memcpy(row + size_t{static_cast<uint32_t>(x)} * 4, &word, 4);
    }
  }
}

}  // namespace

void CSoftwareRaster::Clear(const DeviceImpl& device, uint32_t count, const Rect* rects,
                            uint32_t flags, uint32_t color, float z, uint32_t stencil) {
  Recording().Clear(device, count, rects, flags, color, z, stencil);
  const DeviceState& s = device.state;
  const ClipRect area = DrawArea(s);
  // A count of zero means one pass over the whole area, and rects is then not read at all.
  const uint32_t n = count == 0 ? 1 : count;
  for (uint32_t i = 0; i < n; ++i) {
    const ClipRect r =
        count == 0 ? area
                   : Intersect(area, {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    if (flags & kClearTarget) {
      // A clear reaches each bound render target, whereas draws write only the first. Each is
      // clipped to its own size, as the targets may differ.
      for (CSurface9* target : s.renderTargets) {
        if (target) ClearColor(target->Pixels(), Intersect(r, ImageRect(target->Pixels())), color);
      }
    }
    if ((flags & (kClearZBuffer | kClearStencil)) && s.depthStencil) {
      Image& depth = s.depthStencil->Pixels();
      ClearDepth(depth, Intersect(r, ImageRect(depth)), flags, z, stencil);
    }
  }
}

void CSoftwareRaster::Draw(const DeviceImpl& device, const DrawCall& draw) {
  // Recorded first and unconditionally, so a draw that the raster turns down still appears in the
  // recording.
  Recording().Draw(device, draw);
  RasterDraw(device.state, draw);
}

bool CSoftwareRaster::StretchRect(CSurface9* source, const Rect& sourceRect, CSurface9* dest,
                                  const Rect& destRect, uint32_t filter) {
  Recording().StretchRect(source, sourceRect, dest, destRect, filter);
  const Image& from = source->Pixels();
  Image& to = dest->Pixels();
  const int32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
  const int32_t dw = destRect.right - destRect.left, dh = destRect.bottom - destRect.top;
  // Equal sizes of one format are copied byte for byte by the device.
  if (sw == dw && sh == dh && from.format == to.format) return false;
  // False here as well means that no pixel has been written and the caller has to deal with the
  // copy.
  if (!TexelFormatReadable(from.format) || !TargetFormatWritable(to.format)) return false;
  const auto texel = [&](int64_t x, int64_t y) {
    // Clamped to the source rectangle, not the image, so bilinear filtering at the rim does not
    // pull in texels from beside the rectangle.
    return ReadTexel(from, static_cast<uint32_t>(std::clamp<int64_t>(x, sourceRect.left, sourceRect.right - 1)),
                     static_cast<uint32_t>(std::clamp<int64_t>(y, sourceRect.top, sourceRect.bottom - 1)));
  };
  // Source texels per destination pixel. Shrinking 4 columns to 2 gives 2, and the pixel centres
  // then sample at 1.0 and 3.0, where bilinear filtering averages columns 0 with 1 and 2 with 3.
  const float scaleX = static_cast<float>(sw) / static_cast<float>(dw);
  const float scaleY = static_cast<float>(sh) / static_cast<float>(dh);
  for (int32_t y = 0; y < dh; ++y) {
    const float fy = static_cast<float>(sourceRect.top) + (static_cast<float>(y) + 0.5f) * scaleY;
    for (int32_t x = 0; x < dw; ++x) {
      const float fx = static_cast<float>(sourceRect.left) + (static_cast<float>(x) + 0.5f) * scaleX;
      const Rgba c = SampleTexels(fx, fy, filter == kTexfLinear, texel);
      // Scaled copies write all four channels; the colour write mask applies to draws only.
      WritePixel(to, static_cast<uint32_t>(destRect.left + x), static_cast<uint32_t>(destRect.top + y),
                 c, 0xF);
    }
  }
  return true;
}

// Draws and clears write straight into the surface's own pixels, so the raster has nothing to
// fetch and the call is only recorded.
void CSoftwareRaster::ReadBack(CSurface9* surface) { Recording().ReadBack(surface); }

void CSoftwareRaster::Present(const DeviceImpl& device, CSurface9* backBuffer,
                              const Rect* source, const Rect* dest) {
  // The pixels stay in the back buffer; presenting leaves only a record of the call.
  Recording().Present(device, backBuffer, source, dest);
}

CSoftwareRaster& SoftwareRaster() {
  // Built on the first call and shared by all callers from then on.
  static CSoftwareRaster raster;
  return raster;
}

}  // namespace pf::gfx::internal
