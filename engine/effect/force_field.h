#pragma once
// ForceField: an element of a particle set's list D, a field that pushes the
// particles of its set.
//
// The particle set calls the operations below. The field's record and
// behaviour come with the force fields' own code; until then the effect
// file loader refuses a set whose list D is not empty, so these bodies are
// never reached with a field and do nothing.

#include <cstdint>

namespace hxgl {

struct ForceField {
  // Record words the set reads: a field takes parameters from events to
  // every field only while the word at byte 32 is set and the one at byte
  // 40 is clear.
  static constexpr uint32_t kParameterWord = 32;
  static constexpr uint32_t kFixedWord = 40;

  static void Reset(ForceField* field);
  static void Advance(ForceField* field, float dt);
  static void HandleEvent(ForceField* field, uint32_t code, uint64_t argument);
  static void SetParameter(ForceField* field, uint64_t argument);
};

}  // namespace hxgl
