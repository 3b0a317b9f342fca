#include "engine/effect/force_field.h"

namespace hxgl {

// Inert until the force fields' code exists: the loader refuses list D.
void ForceField::Reset(ForceField*) {}
void ForceField::Advance(ForceField*, float) {}
void ForceField::HandleEvent(ForceField*, uint32_t, uint64_t) {}
void ForceField::SetParameter(ForceField*, uint64_t) {}

}  // namespace hxgl
