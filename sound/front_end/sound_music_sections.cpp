/*
 * Decodes the header at the start of a music stream from raw little-endian bytes.
 * CheckSectionHeader judges the 64-byte fixed part and yields its kind and total size; Attach runs
 * that check and only then stores the pointer, size and kind that the readers share. A table
 * reader bounds its index by a count, works out the entry's place in 64 bits and tests it with
 * Fits before decoding. Until Attach succeeds the size is 0, so words and counts read as 0 and
 * lookups fail.
 */
#include "sound/front_end/sound_music_sections.h"

#include "engine/core/files/le_bytes.h"

namespace hxgl {

namespace {

bool TableInside(uint32_t total, uint32_t offset, uint32_t count, uint32_t entryBytes) {
  // The sum is made in 64 bits because a 32-bit count times the entry size could wrap and pass.
  // With a total of 100, an offset of 64 and 12-byte entries, 3 entries end at 100 and fit, 4 do
  // not. An empty table still needs its offset within the total.
  return uint64_t{offset} + uint64_t{count} * entryBytes <= total;
}

}  // namespace

int32_t CheckSectionHeader(const uint8_t fixed[kSectionFixedBytes], uint32_t* totalSize) {
  *totalSize = kSectionFixedBytes;
  const uint32_t magic = LoadLe32(fixed);
  if (magic != kAtspMagic && magic != kAtslMagic) return kSectionRaw;
  const uint32_t fixedBytes = LoadLe32(fixed + 4);
  const uint8_t major = fixed[15];
  const uint8_t minorHigh = fixed[13];
  if (fixedBytes > kSectionFixedBytes || minorHigh > 1) return kSectionInvalid;
  // The two kinds keep their total size at different bytes. On a refusal below, the caller still
  // sees the 64 stored at the start, not this value.
  const uint32_t total = LoadLe32(fixed + (magic == kAtspMagic ? 40 : 32));
  if (magic == kAtspMagic) {
    if (major != 3) return kSectionInvalid;
    if (!TableInside(total, LoadLe32(fixed + 32), LoadLe32(fixed + 20), kAtspBlockBytes) ||
        !TableInside(total, LoadLe32(fixed + 36), LoadLe32(fixed + 24), kAtspSegmentBytes)) {
      return kSectionInvalid;
    }
  } else {
    if (major != 1) return kSectionInvalid;
    if (!TableInside(total, LoadLe32(fixed + 24), LoadLe32(fixed + 20), kAtslSectionBytes)) return kSectionInvalid;
  }
  // The fixed part is read whole in any case.
  *totalSize = total > kSectionFixedBytes ? total : kSectionFixedBytes;
  return magic == kAtspMagic ? kSectionAtsp : kSectionAtsl;
}

bool SectionHeaderView::Attach(const uint8_t* data, uint32_t size) {
  // Cleared first, so a failed attach leaves an empty view and not the previous header.
  kind_ = kSectionInvalid;
  data_ = nullptr;
  size_ = 0;
  if (data == nullptr || size < kSectionFixedBytes) return false;
  uint32_t total = 0;
  const int32_t kind = CheckSectionHeader(data, &total);
  // A plain piece is refused here too, since it has no tables to read.
  if (kind != kSectionAtsp && kind != kSectionAtsl) return false;
  if (total > size) return false;
  data_ = data;
  // The declared total, not the caller's size, becomes the limit, so readers stop at the header's
  // end even when stream data follows in the same memory.
  size_ = total;
  kind_ = kind;
  return true;
}

uint32_t SectionHeaderView::Word(uint32_t offset) const { return Fits(offset, 4) ? LoadLe32(data_ + offset) : 0; }

uint32_t SectionHeaderView::LeadTime() const {
  const uint32_t lead = Word(kind_ == kSectionAtsp ? 52 : 16);
  return lead != 0 ? lead : 1000;
}

uint32_t SectionHeaderView::ExtraLeadTime() const {
  // Byte 15 is 1 in an attached "ATSL" header, so this comparison comes down to byte 14 being at
  // least 2.
  if (kind_ != kSectionAtsl || Word(12) < 0x01020000u) return 0;
  return Word(36);
}

uint32_t SectionHeaderView::BlockCount() const { return kind_ == kSectionAtsp ? Word(20) : 0; }

uint32_t SectionHeaderView::SegmentCount() const { return kind_ == kSectionAtsp ? Word(24) : 0; }

bool SectionHeaderView::Block(int32_t index, AtspBlock* out) const {
  // Links are signed, and a negative one must be refused before the cast turns it into a large
  // index.
  if (index < 0 || static_cast<uint32_t>(index) >= BlockCount()) return false;
  const uint64_t at = uint64_t{Word(32)} + uint64_t{static_cast<uint32_t>(index)} * kAtspBlockBytes;
  if (!Fits(at, kAtspBlockBytes)) return false;
  const uint8_t* p = data_ + at;
  out->section = static_cast<uint16_t>(p[0] | (p[1] << 8));
  out->segment = static_cast<uint16_t>(p[2] | (p[3] << 8));
  out->next = static_cast<int32_t>(LoadLe32(p + 4));
  out->alternative = static_cast<int32_t>(LoadLe32(p + 8));
  return true;
}

bool SectionHeaderView::Segment(uint32_t index, AtspSegment* out) const {
  if (index >= SegmentCount()) return false;
  const uint64_t at = uint64_t{Word(36)} + uint64_t{index} * kAtspSegmentBytes;
  if (!Fits(at, kAtspSegmentBytes)) return false;
  const uint8_t* p = data_ + at;
  *out = {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), LoadLe32(p + 12)};
  return true;
}

bool SectionHeaderView::BlockHasSound(int32_t block) const {
  AtspBlock b;
  return Block(block, &b) && b.segment < SegmentCount();
}

// Say block 0 lies in section 1 with next 1 and alternative 5, and block 5 lies in section 2 with
// next 9. Asked for section 2, the answer is 9 when block 5 has no sound and 1 when it has.
int32_t SectionHeaderView::NextBlock(int32_t block, int32_t wanted) const {
  AtspBlock b;
  if (!Block(block, &b)) return -1;
  int32_t next = b.next;
  if (static_cast<int32_t>(b.section) != wanted) {
    // Walk the alternatives, at most once round the table (a chain that
    // loops ends the walk).
    int32_t alt = b.alternative;
    for (uint32_t steps = 0; alt >= 0 && steps < BlockCount(); ++steps) {
      AtspBlock a;
      if (!Block(alt, &a)) break;
      if (static_cast<int32_t>(a.section) == wanted) {
        if (a.segment >= SegmentCount()) next = a.next;
        break;
      }
      alt = a.alternative;
    }
  }
  AtspBlock n;
  // The chosen link is looked up once more, so a returned index can be passed straight back to
  // Block.
  return Block(next, &n) ? next : -1;
}

uint32_t SectionHeaderView::SectionCount() const { return kind_ == kSectionAtsl ? Word(20) : 0; }

bool SectionHeaderView::Section(uint32_t index, AtslSection* out) const {
  if (index >= SectionCount()) return false;
  const uint64_t at = uint64_t{Word(24)} + uint64_t{index} * kAtslSectionBytes;
  if (!Fits(at, kAtslSectionBytes)) return false;
  const uint8_t* p = data_ + at;
  *out = {LoadLe32(p),      LoadLe32(p + 4),  LoadLe32(p + 8),  LoadLe32(p + 12), LoadLe32(p + 16),
          LoadLe32(p + 20), LoadLe32(p + 24), LoadLe32(p + 28), LoadLe32(p + 32), LoadLe32(p + 36)};
  return true;
}

int32_t SectionHeaderView::FindSection(uint32_t id) const {
  AtslSection s;
  for (uint32_t i = 0; i < SectionCount(); ++i) {
    // Where ids repeat, the lowest index wins.
    if (Section(i, &s) && s.id == id) return static_cast<int32_t>(i);
  }
  return -1;
}

bool SectionHeaderView::Transition(const AtslSection& section, uint32_t index, AtslTransition* out) const {
  if (index >= section.transitionCount) return false;
  // The offset comes from the section entry, which Section copies out unchecked, so the range test
  // has to happen here.
  const uint64_t at = uint64_t{section.transitionOffset} + uint64_t{index} * kAtslTransitionBytes;
  if (!Fits(at, kAtslTransitionBytes)) return false;
  // The entry's first four bytes are skipped; the target is the signed word at byte 4.
  const uint8_t* p = data_ + at;
  *out = {static_cast<int32_t>(LoadLe32(p + 4)), LoadLe32(p + 8), LoadLe32(p + 12)};
  return true;
}

bool SectionHeaderView::Cue(const AtslTransition& transition, uint32_t index, AtslCue* out) const {
  if (index >= transition.cueCount) return false;
  const uint64_t at = uint64_t{transition.cueOffset} + uint64_t{index} * kAtslCueBytes;
  if (!Fits(at, kAtslCueBytes)) return false;
  // Only byte 24 of the last word is decoded, as the threshold.
  const uint8_t* p = data_ + at;
  *out = {LoadLe32(p), LoadLe32(p + 4), LoadLe32(p + 8), static_cast<int32_t>(LoadLe32(p + 12)), LoadLe32(p + 16), LoadLe32(p + 20),
          p[24]};
  return true;
}

}  // namespace hxgl
