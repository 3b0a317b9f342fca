// The engine's accessory creators, registered on first use.

#include "engine/gfx/engine_accessory_creators.h"

#include "engine/gfx/billboard_accessory.h"
#include "engine/gfx/gbuffer_accessory.h"
#include "engine/gfx/material_accessories.h"
#include "engine/gfx/texture_animation_accessory.h"
#include "engine/gfx/tone_map_accessory.h"

namespace hxgl {

// The creators are static because they must outlive this call. C++ builds them as control first
// passes each declaration, so the order of the lines is the order of construction, and destruction
// at exit runs in reverse.
void RegisterEngineAccessoryCreators() {
  static CEnvMapAccessoryCreator envMap("EnvMap");
  static CPatternMapAccessoryCreator patternMap("PatternMap");
  static CBillboardAccessoryCreator billboard("Billboard");
  // The second argument differs for each of the ten texture animations and runs from 0 to 9 in
  // line order: colours take 0 to 3, the normal map 4, shaders 5 to 8 and the emissive map 9.
  // "TexAnimationShader2" thus gets 5 + 2 = 7.
  static CTextureAnimationAccessoryCreator color0("TexAnimationColor0", 0);
  static CTextureAnimationAccessoryCreator color1("TexAnimationColor1", 1);
  static CTextureAnimationAccessoryCreator color2("TexAnimationColor2", 2);
  static CTextureAnimationAccessoryCreator color3("TexAnimationColor3", 3);
  static CTextureAnimationAccessoryCreator normalMap("TexAnimationNormalMap", 4);
  static CTextureAnimationAccessoryCreator shader0("TexAnimationShader0", 5);
  static CTextureAnimationAccessoryCreator shader1("TexAnimationShader1", 6);
  static CTextureAnimationAccessoryCreator shader2("TexAnimationShader2", 7);
  static CTextureAnimationAccessoryCreator shader3("TexAnimationShader3", 8);
  static CTextureAnimationAccessoryCreator emissiveMap("TexAnimationEmissiveMap", 9);
  static CEmissiveMapAccessoryCreator emiMap("EmiMap");
  static CGBufferAccessoryCreator gBuffer("GBuffer");
  static CRimLightingAccessoryCreator rim("Rim");
  static CSnowCoverAccessoryCreator snowCover("SnowCover");
}

// These two have statics of their own, so a program that never calls this function never builds
// them.
void RegisterPostEffectAccessoryCreators() {
  static CToneMapAccessoryCreator toneMap("ToneMap");
  static CAmbientOcclusionAccessoryCreator ambientOcclusion("AmbientOcc");
}

}  // namespace hxgl
