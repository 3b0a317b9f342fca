// Music files read from outside bytes: the "_L1G" container loaded into a
// stream set, then the section header at the start of its first stream
// read as the stream player reads it (the 64-byte fixed part, then the
// rest when it fits the player's 65,536-byte buffer), and every block,
// segment, route, section, transition and cue of a header that passed
// read back; each transition's cue choice runs at a few positions with the
// header's own lead times (loops and leads straight from the file).
//
// Input: the music file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "sound/front_end/sound_at_stream_player.h"
#include "sound/front_end/sound_music_sections.h"
#include "sound/front_end/sound_streamset.h"
#include "tests/support/test_allocator.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// The game's sound allocator is a bounded arena: a stream set whose header
// declares more than it holds fails there as here, instead of taking
// gigabytes first.
class SharedAllocator : public TestAllocator {
 public:
  bool IsThreadSafe() override { return true; }
  void* AllocAligned(uint32_t size, uint32_t alignment, AllocTag tag) override {
    return size > kArenaBytes ? nullptr : TestAllocator::AllocAligned(size, alignment, tag);
  }

 private:
  static constexpr uint32_t kArenaBytes = 0x1000000;
};

constexpr uint32_t kPlayerBuffer = 0x10000;
constexpr uint32_t kCueChoiceBudget = 1024;

// The cue choice from `from` towards its transition's target (the section
// itself for "any"), at a few positions, the lead as the player sets it.
void ChooseCues(const hxgl::SectionHeaderView& view, const hxgl::AtslSection& from,
                const hxgl::AtslTransition& transition, uint32_t* budget, uint32_t* seed) {
  hxgl::AtslSection to = from;
  if (transition.target >= 0 && !view.Section(static_cast<uint32_t>(transition.target), &to)) return;
  hxgl::AtslTransition capped = transition;
  if (capped.cueCount > 256) capped.cueCount = 256;
  const uint32_t lead = view.LeadTime() + view.ExtraLeadTime();
  for (const uint32_t pos : {0u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    if (*budget == 0) return;
    --*budget;
    hxgl::AtslCueChoice choice;
    if (hxgl::ChooseAtslCue(view, from, to, capped, pos, lead, seed, &choice)) {
      hxgl::AtslCue cue;
      bool listed = false;
      for (uint32_t c = 0; c < capped.cueCount && !listed; ++c) {
        listed = view.Cue(capped, c, &cue) && cue.flags == choice.cue.flags &&
                 cue.windowStart == choice.cue.windowStart && cue.windowEnd == choice.cue.windowEnd &&
                 cue.entryOffset == choice.cue.entryOffset && cue.threshold == choice.cue.threshold;
      }
      if (!listed) Fail("the chosen cue is not one of the transition's");
    }
  }
}

void WalkHeader(const hxgl::SectionHeaderView& view) {
  for (uint32_t b = 0; b < view.BlockCount() && b < 4096; ++b) {
    hxgl::AtspBlock block;
    if (!view.Block(static_cast<int32_t>(b), &block)) continue;
    for (const int32_t wanted : {static_cast<int32_t>(block.section), -1, 0}) {
      const int32_t next = view.NextBlock(static_cast<int32_t>(b), wanted);
      if (next >= static_cast<int32_t>(view.BlockCount())) Fail("a route left the block table");
    }
    (void)view.BlockHasSound(static_cast<int32_t>(b));
  }
  for (uint32_t s = 0; s < view.SegmentCount() && s < 4096; ++s) {
    hxgl::AtspSegment segment;
    (void)view.Segment(s, &segment);
  }
  uint32_t budget = kCueChoiceBudget;
  uint32_t seed = 1;
  for (uint32_t s = 0; s < view.SectionCount() && s < 4096; ++s) {
    hxgl::AtslSection section;
    if (!view.Section(s, &section)) continue;
    if (view.FindSection(section.id) < 0) Fail("a section's id was not found");
    for (uint32_t t = 0; t < section.transitionCount && t < 256; ++t) {
      hxgl::AtslTransition transition;
      if (!view.Transition(section, t, &transition)) break;
      ChooseCues(view, section, transition, &budget, &seed);
      for (uint32_t c = 0; c < transition.cueCount && c < 256; ++c) {
        hxgl::AtslCue cue;
        if (!view.Cue(transition, c, &cue)) break;
      }
    }
  }
  (void)view.LeadTime();
  (void)view.ExtraLeadTime();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x100000) return 0;
  SharedAllocator allocator;
  hxgl::CByteArrayInputStream input;
  input.Open(data, static_cast<uint32_t>(size));
  hxgl::CSoundStreamset* set = hxgl::CSoundStreamset::Create(nullptr, 0, nullptr, &input, nullptr, 0, &allocator);
  if (set == nullptr) return 0;
  hxgl::CSoundStreamset::CMySoundStreamFile* file = set->GetFile();
  const uint64_t base = set->GetStreamOffset(0);
  std::vector<uint8_t> header(kPlayerBuffer, 0);
  uint32_t error = 0;
  const uint64_t fileSize = file->GetSize();
  if (base < fileSize) {
    const uint64_t left = fileSize - base;
    const uint32_t first = left < hxgl::kSectionFixedBytes ? static_cast<uint32_t>(left) : hxgl::kSectionFixedBytes;
    if (file->Read(header.data(), first, base, &error) == hxsl::kStrFileOk) {
      uint32_t total = 0;
      const int32_t kind = hxgl::CheckSectionHeader(header.data(), &total);
      if ((kind == hxgl::kSectionAtsp || kind == hxgl::kSectionAtsl) && first == hxgl::kSectionFixedBytes &&
          total <= kPlayerBuffer &&
          (total == hxgl::kSectionFixedBytes ||
           file->Read(header.data() + hxgl::kSectionFixedBytes, total - hxgl::kSectionFixedBytes,
                      base + hxgl::kSectionFixedBytes, &error) == hxsl::kStrFileOk)) {
        hxgl::SectionHeaderView view;
        if (!view.Attach(header.data(), total)) Fail("a checked header did not attach");
        WalkHeader(view);
      }
    }
  }
  set->Release();
  if (allocator.LiveBlocks() != 0) Fail("the stream set leaked");
  return 0;
}
