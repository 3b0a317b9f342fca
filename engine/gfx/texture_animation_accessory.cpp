// The texture-animation accessories.

#include "engine/gfx/texture_animation_accessory.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"

namespace hxgl {

namespace {

constexpr S_SHADER_REG_NAME kNames[10][2] = {
    {{"txC0", 0, SHADER_REG_FLOAT4, 0}, {"txCrC0", 0, SHADER_REG_FLOAT4, 0}},
    {{"txC1", 0, SHADER_REG_FLOAT4, 0}, {"txCrC1", 0, SHADER_REG_FLOAT4, 0}},
    {{"txC2", 0, SHADER_REG_FLOAT4, 0}, {"txCrC2", 0, SHADER_REG_FLOAT4, 0}},
    {{"txC3", 0, SHADER_REG_FLOAT4, 0}, {"txCrC3", 0, SHADER_REG_FLOAT4, 0}},
    {{"txNm", 0, SHADER_REG_FLOAT4, 0}, {"txCrNm", 0, SHADER_REG_FLOAT4, 0}},
    {{"txS0", 0, SHADER_REG_FLOAT4, 0}, {"txCrS0", 0, SHADER_REG_FLOAT4, 0}},
    {{"txS1", 0, SHADER_REG_FLOAT4, 0}, {"txCrS1", 0, SHADER_REG_FLOAT4, 0}},
    {{"txS2", 0, SHADER_REG_FLOAT4, 0}, {"txCrS2", 0, SHADER_REG_FLOAT4, 0}},
    {{"txS3", 0, SHADER_REG_FLOAT4, 0}, {"txCrS3", 0, SHADER_REG_FLOAT4, 0}},
    {{"txEm", 0, SHADER_REG_FLOAT4, 0}, {"txCrEm", 0, SHADER_REG_FLOAT4, 0}}};

// The default SetCachedVec4 stores for both parameters. A zero cell fails the size tests in Apply,
// so the flip-book stays off until one is set.
constexpr float kZero4[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Truncation toward zero into an int; false when the value does not fit.
bool TruncateToInt(float x, int32_t* out) {
  // 2147483520 is the largest float below 2^31, so what passes can be cast without overflow. The
  // negated comparison turns NaN away as well, since any comparison with NaN is false.
  if (!(std::fabs(x) < 2147483520.0f)) return false;
  *out = static_cast<int32_t>(x);
  return true;
}

// Constructs in the caller's memory and allocates nothing. kNames is indexed unchecked here, so
// index must be below 10.
template <typename T>
T* Build(void* memory, uint32_t index) {
  return new (memory) T(kNames[index]);
}

}  // namespace

const S_SHADER_REG_NAME* TextureAnimationNames(uint32_t index) { return index < 10 ? kNames[index] : nullptr; }

// Two channels share one object entry: channel 5 goes to the third (5 / 2 = 2) and, being odd, to
// its last two floats. Channel 8 and above land past SHADER_txTrs67 and leave before anything is
// written.
void CTextureAnimationAccessory::Apply(CShader* shader) {
  CShaderStateManager* manager = shader->manager;
  ShaderRegisterBlock* object = manager != nullptr ? manager->Block(SHADER_BLOCK_OBJECT) : nullptr;
  const int32_t target = SHADER_txTrs01 + static_cast<int32_t>(channel_ / 2);
  if (target > SHADER_txTrs67 || !IsRegisterUsed(object, target)) return;
  float s[4], c[4];
  ReadRegisterVec4(shader->ownBlock, Index(kScroll), s);
  ReadRegisterVec4(shader->ownBlock, Index(kCell), c);
  const S_SHADER_CLOCK clock = ReadShaderClock(shader);
  float u = ClockPhase(clock, s[0], s[2]);
  float v = ClockPhase(clock, s[1], s[3]);
  // All three values are divisors below. When one is near zero, only the scroll is applied.
  if (std::fabs(c[0]) > kSmallLength && std::fabs(c[1]) > kSmallLength && std::fabs(c[2]) > kSmallLength) {
    // A sheet of less than one whole column or cell has no frame to step to.
    int32_t n, cells, columns;
    // Elapsed time divided by seconds per cell, plus the start cell, gives the running frame
    // number. The product of columns and rows is truncated as a whole, separately from the column
    // count, so both are tested for zero before serving as divisors.
    if (TruncateToInt(clock.t0 / c[2] * clock.t1 + c[3] + clock.t2 / c[2], &n) &&
        TruncateToInt(c[1] * c[0], &cells) && TruncateToInt(c[0], &columns) && cells != 0 && columns != 0) {
      // On a sheet of 4 columns and 2 rows, frame 13 becomes 13 % 8 = 5, which is column 1 of row
      // 1, adding 0.25 to u and 0.5 to v.
      n %= cells;
      u += static_cast<float>(n % columns) / c[0];
      v += static_cast<float>(n / columns) / c[1];
    }
  }
  // The entry is read first because its other half belongs to the neighbouring channel and has to
  // survive the write.
  float t[4];
  ReadRegisterVec4(object, target, t);
  if (channel_ % 2 == 0) {
    t[0] = u;
    t[1] = v;
  } else {
    t[2] = u;
    t[3] = v;
  }
  SetCachedVec4(object, target, t);
}

template <uint32_t N>
bool CColorTexAnimationAccTemplate<N>::InitParameters(CShader* shader) {
  SetCachedVec4(shader->ownBlock, Index(kScroll), kZero4);
  SetCachedVec4(shader->ownBlock, Index(kCell), kZero4);
  return true;
}

template <uint32_t K>
bool CShaderTexAnimationAccTemplate<K>::InitParameters(CShader* shader) {
  SetCachedVec4(shader->ownBlock, Index(kScroll), kZero4);
  return true;
}

// A pass without a sampler of kind K keeps the channel found earlier, or 0 from the constructor.
template <uint32_t K>
void CShaderTexAnimationAccTemplate<K>::OnBindSamplers(CShader* shader) {
  S_LHSQ_SAMPLER s;
  if (!FindPassSamplerOfKind(shader, K, &s)) return;
  texCoordSet = s.texCoordSet;
  // A set outside 0..7 has no offset entry; such a channel writes nothing.
  channel_ = static_cast<uint16_t>(s.texCoordSet);
}

// The template members are defined in this file, so other units that use them link against these
// instantiations. A new N or K needs a line here as well as a case in Create.
template class CColorTexAnimationAccTemplate<0>;
template class CColorTexAnimationAccTemplate<1>;
template class CColorTexAnimationAccTemplate<2>;
template class CColorTexAnimationAccTemplate<3>;
template class CShaderTexAnimationAccTemplate<3>;
template class CShaderTexAnimationAccTemplate<128>;
template class CShaderTexAnimationAccTemplate<129>;
template class CShaderTexAnimationAccTemplate<130>;
template class CShaderTexAnimationAccTemplate<131>;
template class CShaderTexAnimationAccTemplate<19>;

// Has to agree with the type Create builds in this memory. N adds no field, so one size serves
// indices 0 to 3, while the sampler variants also carry texCoordSet.
uint32_t CTextureAnimationAccessoryCreator::GetSize(const S_LHSQ_ACCESSORY_DECL*) const {
  return index_ < 4 ? sizeof(CColorTexAnimationAccTemplate<0>) : sizeof(CShaderTexAnimationAccTemplate<3>);
}

// The template argument is the sampler kind, the second call argument the kNames row, and the two
// differ: index 4 pairs kind 3 with row 4.
CShaderAccessory* CTextureAnimationAccessoryCreator::Create(void* memory, const S_LHSQ_ACCESSORY_DECL*) const {
  switch (index_) {
    case 0: return Build<CColorTexAnimationAccTemplate<0>>(memory, 0);
    case 1: return Build<CColorTexAnimationAccTemplate<1>>(memory, 1);
    case 2: return Build<CColorTexAnimationAccTemplate<2>>(memory, 2);
    case 3: return Build<CColorTexAnimationAccTemplate<3>>(memory, 3);
    case 4: return Build<CShaderTexAnimationAccTemplate<3>>(memory, 4);
    case 5: return Build<CShaderTexAnimationAccTemplate<128>>(memory, 5);
    case 6: return Build<CShaderTexAnimationAccTemplate<129>>(memory, 6);
    case 7: return Build<CShaderTexAnimationAccTemplate<130>>(memory, 7);
    case 8: return Build<CShaderTexAnimationAccTemplate<131>>(memory, 8);
    case 9: return Build<CShaderTexAnimationAccTemplate<19>>(memory, 9);
    default: return nullptr;
  }
}

}  // namespace hxgl
