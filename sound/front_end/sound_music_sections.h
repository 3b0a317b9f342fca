#pragma once
// The section headers at the start of a music stream: "ATSP" (a graph of
// blocks over segments) and "ATSL" (a list of sections with transition
// cues). A stream that begins with neither is one plain piece. Both have a
// fixed part of at most 64 bytes and tables behind it; offsets in the
// header count from its start, data offsets from the start of the stream.
//
// The header comes from a music file, so every table, entry and link is
// checked before it is read: the fixed part's checks decide whether the
// piece plays, and the readers below answer "none" (false, -1) for anything
// that lies outside the header's declared size.

#include <cstdint>

namespace hxgl {

inline constexpr uint32_t kSectionFixedBytes = 64;
inline constexpr uint32_t kAtspMagic = 0x50535441;  // "ATSP"
inline constexpr uint32_t kAtslMagic = 0x4C535441;  // "ATSL"
inline constexpr uint32_t kAtspBlockBytes = 12;
inline constexpr uint32_t kAtspSegmentBytes = 16;
inline constexpr uint32_t kAtslSectionBytes = 40;
inline constexpr uint32_t kAtslTransitionBytes = 16;
inline constexpr uint32_t kAtslCueBytes = 28;

// Result of the fixed part's check.
inline constexpr int32_t kSectionRaw = 0;
inline constexpr int32_t kSectionAtsp = 1;
inline constexpr int32_t kSectionAtsl = 2;
inline constexpr int32_t kSectionInvalid = -1;

struct AtspBlock {
  uint16_t section = 0;
  uint16_t segment = 0;  // at or above the segment count: no sound
  int32_t next = -1;
  int32_t alternative = -1;
};

struct AtspSegment {
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t leadIn = 0;
  uint32_t length = 0;
};

struct AtslSection {
  uint32_t id = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t rate = 0;
  uint32_t length = 0;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  uint32_t entryLeadIn = 0;
  uint32_t transitionOffset = 0;
  uint32_t transitionCount = 0;
};

struct AtslTransition {
  int32_t target = -1;
  uint32_t cueOffset = 0;
  uint32_t cueCount = 0;
};

struct AtslCue {
  uint32_t flags = 0;
  uint32_t windowStart = 0;
  uint32_t windowEnd = 0;
  int32_t entryOffset = 0;
  uint32_t fadeOut = 0;
  uint32_t fadeIn = 0;
  uint8_t threshold = 0;
};

// Checks the 64-byte fixed part: "ATSP" (version byte 15 is 3, byte 13 is 0
// or 1) or "ATSL" (byte 15 is 1, byte 13 is 0 or 1) with a fixed part of at
// most 64 bytes and tables inside the declared total size; any other magic
// is a plain piece. The declared total size goes to `totalSize` (64 for a
// plain piece).
int32_t CheckSectionHeader(const uint8_t fixed[kSectionFixedBytes], uint32_t* totalSize);

// A checked header of `size` bytes (its declared total size) in memory the
// caller keeps alive.
class SectionHeaderView {
 public:
  SectionHeaderView() = default;
  // False unless CheckSectionHeader passes and the declared size fits in
  // `size`.
  bool Attach(const uint8_t* data, uint32_t size);

  int32_t Kind() const { return kind_; }
  // The lead time in ms (0 read as 1,000).
  uint32_t LeadTime() const;
  // "ATSL" from version 0x01020000: the extra lead time; else 0.
  uint32_t ExtraLeadTime() const;

  uint32_t BlockCount() const;
  uint32_t SegmentCount() const;
  bool Block(int32_t index, AtspBlock* out) const;
  bool Segment(uint32_t index, AtspSegment* out) const;
  // The block that follows `block` on the way to `wanted`: its next block
  // when it lies in that section; else, at the first alternative in that
  // section, the alternative's next block when the alternative has no sound,
  // else the block's next; without such an alternative, its next block.
  // -1 for none or a link outside the table.
  int32_t NextBlock(int32_t block, int32_t wanted) const;
  bool BlockHasSound(int32_t block) const;

  uint32_t SectionCount() const;
  bool Section(uint32_t index, AtslSection* out) const;
  // The section whose id is `id`; -1 when none.
  int32_t FindSection(uint32_t id) const;
  bool Transition(const AtslSection& section, uint32_t index, AtslTransition* out) const;
  bool Cue(const AtslTransition& transition, uint32_t index, AtslCue* out) const;

 private:
  uint32_t Word(uint32_t offset) const;
  bool Fits(uint64_t offset, uint64_t bytes) const { return offset <= size_ && size_ - offset >= bytes; }

  const uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  int32_t kind_ = kSectionInvalid;
};

}  // namespace hxgl
