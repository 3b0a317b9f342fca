#pragma once
// The effect file loader's walk over the behaviour nodes of a particle set
// block: every node lies inside the block at a 4-byte boundary, its kind is
// a row of its family, its links lead inside the block, its counts fit,
// and every field offset it reads or writes lies inside the record it
// works on (the particle for a group's nodes, the field for a force
// field's operators, the emitter for an emitter's). Nesting is bounded, so a cycle of links is refused
// rather than followed for ever at run time.

#include <cstdint>
#include <vector>

#include "engine/effect/effect_data.h"

namespace hxgl {

struct ParticleGroup;

// The byte ranges of one particle set block: those its elements read as
// nodes, tables and templates, and those the run time writes (element
// records, working shapes, regions, collision information, transforms).
// Data is used in place, so a written range may share no byte with any
// other range, unless both are one and the same.
class SetBlockExtents {
 public:
  void Read(uint64_t start, uint64_t bytes) { extents_.push_back({start, start + bytes, false}); }
  void Written(uint64_t start, uint64_t bytes) { extents_.push_back({start, start + bytes, true}); }
  // False when a written range overlaps another range.
  bool Apart();

 private:
  struct Extent {
    uint64_t start;
    uint64_t end;
    bool written;
  };
  std::vector<Extent> extents_;
};

// The appearance, motion and operator nodes of a group whose particles are
// `stride` bytes.
XF1G_FAULT_ID CheckGroupNodes(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                              uint32_t stride, SetBlockExtents* extents = nullptr);
// A force field element of list D at `at` and everything it links to.
// The same for a nested group, whose motion node and operators lie at its
// own places.
XF1G_FAULT_ID CheckNestedGroupNodes(const uint8_t* block, uint32_t size, uint64_t groupAt, const ParticleGroup& group,
                                    uint32_t stride, SetBlockExtents* extents);
XF1G_FAULT_ID CheckForceFieldNode(const uint8_t* block, uint32_t size, uint64_t at,
                                  SetBlockExtents* extents = nullptr);
// A texture frame table at a link word (none when the word is 0); its
// header and cells are registered as read.
XF1G_FAULT_ID CheckFrameTableLink(const uint8_t* block, uint32_t size, uint64_t linkAt,
                                  SetBlockExtents* extents = nullptr);
// The field operators of the emitter record at `at`: they may write only
// its parameters, defaults, intensity and carried fraction, never its
// counts, links or attachment words.
XF1G_FAULT_ID CheckEmitterOperators(const uint8_t* block, uint32_t size, uint64_t at,
                                    SetBlockExtents* extents = nullptr);

}  // namespace hxgl
