#pragma once
// CharacterObject: what the status module's character object answers the
// model module. The status kinds that carry one build it; the model reads
// it each frame for the per-view tint and the dirt, rim and shade values
// it publishes, asks it to reload the character, and reads its turn limit.
//
// Every writer starts from the zero values its caller hands it, so an
// object with nothing to say leaves them as they are.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CharacterObject {
 public:
  CharacterObject() = default;
  CharacterObject(const CharacterObject&) = delete;
  CharacterObject& operator=(const CharacterObject&) = delete;
  virtual ~CharacterObject() = default;

  // The colour the model is multiplied by in view `view` (0 or 1).
  virtual hxgl::S_VECTOR4 ViewTint(int32_t view) = 0;
  virtual void WriteDirtParams(hxgl::S_VECTOR4* out) = 0;
  virtual void WriteRimParams(hxgl::S_VECTOR4* colour, float* first, float* second) = 0;
  // The shade pair asked of the actor's own object, and the pair asked
  // when an object actor that stands for this one publishes.
  virtual bool AllowsShade() = 0;
  virtual void WriteShadeParams(hxgl::S_VECTOR4* out) = 0;
  virtual bool AllowsLinkedShade() = 0;
  virtual void WriteLinkedShadeParams(hxgl::S_VECTOR4* out) = 0;
  // The character's resources are loaded again.
  virtual void Reload() = 0;
  virtual float TurnLimit() = 0;
};
