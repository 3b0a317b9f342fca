#pragma once
// The effect file loader's walk over the behaviour nodes of a particle set
// block: every node lies inside the block at a 4-byte boundary, its kind is
// a row of its family, its links lead inside the block, its counts fit,
// and every field offset it reads or writes lies inside the record it
// works on (the particle for a group's nodes, the field for a force
// field's operators, the emitter for an emitter's). Nesting is bounded, so a cycle of links is refused
// rather than followed for ever at run time.

#include <cstdint>

#include "engine/effect/effect_data.h"

namespace hxgl {

struct ParticleGroup;

// The appearance, motion and operator nodes of a group whose particles are
// `stride` bytes.
XF1G_FAULT_ID CheckGroupNodes(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                              uint32_t stride);
// A force field element of list D at `at` and everything it links to.
XF1G_FAULT_ID CheckForceFieldNode(const uint8_t* block, uint32_t size, uint64_t at);
// A texture frame table at a link word (none when the word is 0).
XF1G_FAULT_ID CheckFrameTableLink(const uint8_t* block, uint32_t size, uint64_t linkAt);
// The field operators of the emitter record at `at`: they may write only
// its parameters, defaults, intensity and carried fraction, never its
// counts, links or attachment words.
XF1G_FAULT_ID CheckEmitterOperators(const uint8_t* block, uint32_t size, uint64_t at);

}  // namespace hxgl
