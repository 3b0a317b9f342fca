#pragma once
// Registration of the engine's shader accessory creators. Each creator is a
// function-local static built on the first call and destroyed at exit, so
// registering twice changes nothing.

namespace hxgl {

// "EnvMap", "PatternMap", "Billboard", the ten texture animations,
// "EmiMap", "GBuffer", "Rim", "SnowCover", in this order (graphics
// start-up).
void RegisterEngineAccessoryCreators();

// "ToneMap" and "AmbientOcc" (the post-effect set-up).
void RegisterPostEffectAccessoryCreators();

}  // namespace hxgl
