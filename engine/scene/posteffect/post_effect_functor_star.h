#pragma once
// The star filters: hxgl::CPostEffectFunctorRenderStarBase draws n glare
// lines at equal angles with coloured fringes, and
// hxgl::CPostEffectFunctorRenderAnamorphicStarBase one horizontal streak
// to both sides with a filter per channel. Each line is three passes whose
// sample step grows eightfold; the last pass of every line adds into the
// pass's output texture. Settings come from the container by semantic.

#include <cstdint>

#include "engine/scene/posteffect/post_effect_functor.h"

namespace hxgl {

class CDX9Texture;

// What the two star kinds share: work targets, the three passes of a line
// and the hooks of slots 7-10.
class CPostEffectStarFunctor : public CPostEffectFunctor {
 public:
  static constexpr uint32_t kSamples = 8;

  // Slot 4: two pooled work targets like the source texture.
  bool Prepare(CPostEffect* effect, CPostEffectShader* shader, IPostEffectTextureCreator* creator,
               CDX9GraphicsDevice* device) override;
  // Slot 7: called after all lines; true.
  virtual bool FinishHook(CPostEffectParamContainer*, CPostEffectShader*) { return true; }
  // Slot 8: the list's texture with the pass descriptor's output id.
  virtual CDX9Texture* GetOutputTexture(CPostEffectShader* shader);
  // Slot 9.
  virtual uint32_t GetWorkTextureCount() { return 2; }
  // Slot 10: the shader's alpha-blend override for the next pass.
  virtual void SetBlendOverride(CPostEffectShader* shader, bool alphaBlend, uint32_t blendWord);

  uint32_t sourceId = 0;
  uint32_t workIndex = 0;

 protected:
  CPostEffectStarFunctor(CDX9Texture** work, uint32_t slots) : work_(work), slots_(slots) {}
  ~CPostEffectStarFunctor() override;

  // Draws one line: pass p = 0, 1, 2 with offsets s x step (grown eightfold
  // each pass) and the weights `weights(p, a)` gives for the attenuation
  // scale a; the last pass adds into the output with `mergeWeight`, and
  // clears it first when `clearOutput`.
  using Weights = void (*)(const CPostEffectStarFunctor* self, uint32_t pass, float scale,
                           float (*out)[4]);
  bool DrawLine(CPostEffectParamContainer* container, CPostEffectShader* shader, float stepX,
                float stepY, Weights weights, float mergeWeight, bool clearOutput);
  CDX9Texture* Source(CPostEffectShader* shader);

  CDX9Texture** work_;  // texture slots, two used as work targets
  uint32_t slots_;
};

class CPostEffectFunctorRenderStarBase : public CPostEffectStarFunctor {
 public:
  CPostEffectFunctorRenderStarBase() : CPostEffectStarFunctor(textures, 8) {}

  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;
  // n = round(argument 1) lines when not 0, source id = round(argument 2).
  void Setup(const float (&args)[4]) override;

  // The weights of sample s in row r (pass p uses row 2 - p) before the
  // attenuation: the fringe colours blended towards white.
  static void ColourTable(float (*out)[8][4]);

  CDX9Texture* textures[8] = {};
  uint32_t maxLines = 4;
  uint32_t lineCount = 4;
  float length = 1.0f;
  float attenuation = 0.95f;
  float inclination = 25.0f;  // degrees

 private:
  bool ReadSettings(CPostEffectParamContainer* container);
};

class CPostEffectFunctorRenderAnamorphicStarBase : public CPostEffectStarFunctor {
 public:
  CPostEffectFunctorRenderAnamorphicStarBase() : CPostEffectStarFunctor(textures, 4) {}

  bool Execute(CPostEffectParamContainer* container, CDX9GraphicsDevice* device,
               CPostEffectShader* shader) override;
  // Source id = round(argument 1).
  void Setup(const float (&args)[4]) override;

  CDX9Texture* textures[4] = {};
  float length = 1.0f;
  float attenuation[4] = {0.95f, 0.95f, 0.95f, 1.0f};

 private:
  bool ReadSettings(CPostEffectParamContainer* container);
};

// Reads the container entry of semantic `semanticHash` into `out` (`size`
// bytes) when it exists: true when absent or of type `typeCode`, false for
// any other type. Shared by the kinds that take settings by semantic.
bool ReadSemanticSetting(CPostEffectParamContainer* container, uint32_t semanticHash,
                         uint32_t typeCode, void* out, uint32_t size);

}  // namespace hxgl
