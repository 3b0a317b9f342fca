/*
 * Builds music containers and section-header streams as byte vectors by reserving and patching: a
 * table goes in as zeros, the data is appended behind it, and each offset is written once the
 * buffer's size gives the position. Offsets count from the first byte of the vector being built,
 * so a finished stream can be placed in a container without changing its own offsets. Alignment is
 * relative to that same start, and the container aligns each stream it holds, so the two agree.
 */
#include "tools/data_writers/music_file_writer.h"

#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

// Called before a piece of data is appended, not after it, so the last piece ends the file without
// padding.
void PadTo16(std::vector<uint8_t>* out) {
  while (out->size() % 16 != 0) out->push_back(0);
}

void Append(std::vector<uint8_t>* out, const std::vector<uint8_t>& bytes) {
  out->insert(out->end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> BuildStreamsetFile(const std::vector<std::vector<uint8_t>>& streams,
                                        uint32_t headerSizeOverride) {
  std::vector<uint8_t> out;
  for (const char c : {'_', 'L', '1', 'G', '0', '0', '0', '0'}) out.push_back(static_cast<uint8_t>(c));
  AppendLe(&out, 0, 4);  // total size, below
  // Six words' worth of bytes precede the offset table. One stream gives 28, yet its data starts
  // at 32, because the padding is not counted here.
  const uint32_t headerSize = 24 + 4 * static_cast<uint32_t>(streams.size());
  // The override changes this word alone; the table and the streams stay where they are.
  AppendLe(&out, headerSizeOverride != 0 ? headerSizeOverride : headerSize, 4);
  AppendLe(&out, 0, 4);
  AppendLe(&out, streams.size(), 4);
  const size_t table = out.size();
  for (size_t i = 0; i < streams.size(); ++i) AppendLe(&out, 0, 4);
  for (size_t i = 0; i < streams.size(); ++i) {
    PadTo16(&out);
    // The offset is taken after the padding and before the append, so it names the stream's first
    // byte.
    PutLe(&out, table + 4 * i, out.size(), 4);
    Append(&out, streams[i]);
  }
  PutLe(&out, 8, out.size(), 4);
  return out;
}

std::vector<uint8_t> BuildMusicTemplateHeader(uint32_t offset) {
  std::vector<uint8_t> out;
  for (const char c : {'_', 'L', '1', 'G', '0', '0', '0', '0'}) out.push_back(static_cast<uint8_t>(c));
  // Both sizes are 28, so the total covers this header and not the stream that the offset points
  // to.
  AppendLe(&out, 28, 4);
  AppendLe(&out, 28, 4);
  AppendLe(&out, 0, 4);
  AppendLe(&out, 1, 4);
  AppendLe(&out, offset, 4);
  return out;
}

std::vector<uint8_t> BuildAtspStream(const AtspImage& image) {
  const uint32_t blockTable = 64;
  // Block rows take 12 bytes and segment rows 16: two blocks and one segment put the segment table
  // at 88, the header's end at 104 and the first data at 112.
  const uint32_t segmentTable = blockTable + 12 * static_cast<uint32_t>(image.blocks.size());
  const uint32_t headerSize = segmentTable + 16 * static_cast<uint32_t>(image.segments.size());
  std::vector<uint8_t> out;
  out.reserve(4096);
  out.resize(64, 0);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>("ATSP"[i]);
  // Written as given; the block table stays at 64 whatever this value is.
  PutLe(&out, 4, image.fixedSize, 4);
  PutLe(&out, 12, image.version, 4);
  PutLe(&out, 20, image.blocks.size(), 4);
  PutLe(&out, 24, image.segments.size(), 4);
  PutLe(&out, 32, blockTable, 4);
  PutLe(&out, 36, segmentTable, 4);
  PutLe(&out, 40, headerSize, 4);
  PutLe(&out, 52, image.leadTime, 4);
  for (const AtspBlockImage& b : image.blocks) {
    AppendLe(&out, b.section, 2);
    AppendLe(&out, b.segment, 2);
    AppendLe(&out, static_cast<uint32_t>(b.next), 4);
    AppendLe(&out, static_cast<uint32_t>(b.alternative), 4);
  }
  // Equals segmentTable, since the block rows just appended fill the space between the two tables.
  const size_t segments = out.size();
  out.resize(out.size() + 16 * image.segments.size(), 0);
  for (size_t i = 0; i < image.segments.size(); ++i) {
    PadTo16(&out);
    const AtspSegmentImage& s = image.segments[i];
    PutLe(&out, segments + 16 * i, out.size(), 4);
    PutLe(&out, segments + 16 * i + 4, s.data.size(), 4);
    PutLe(&out, segments + 16 * i + 8, s.leadIn, 4);
    PutLe(&out, segments + 16 * i + 12, s.length, 4);
    Append(&out, s.data);
  }
  return out;
}

std::vector<uint8_t> BuildAtslStream(const AtslImage& image) {
  const uint32_t sectionTable = 64;
  std::vector<uint8_t> out;
  out.reserve(4096);
  out.resize(64, 0);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>("ATSL"[i]);
  PutLe(&out, 4, image.fixedSize, 4);
  PutLe(&out, 12, image.version, 4);
  PutLe(&out, 16, image.leadTime, 4);
  PutLe(&out, 20, image.sections.size(), 4);
  PutLe(&out, 24, sectionTable, 4);
  PutLe(&out, 36, image.extraLeadTime, 4);
  // Rows of 40 bytes are filled in two passes: the loop below writes bytes 32 to 39, and the data
  // loop at the end writes bytes 0 to 31.
  out.resize(64 + 40 * image.sections.size(), 0);
  // Transitions, then cue lists, behind the section table.
  for (size_t s = 0; s < image.sections.size(); ++s) {
    const AtslSectionImage& section = image.sections[s];
    const size_t at = 64 + 40 * s;
    PutLe(&out, at + 32, out.size(), 4);
    PutLe(&out, at + 36, section.transitions.size(), 4);
    const size_t transitions = out.size();
    // A section's transition rows are reserved together so they stay contiguous while their cue
    // lists, of varying length, are appended behind them.
    out.resize(out.size() + 16 * section.transitions.size(), 0);
    for (size_t t = 0; t < section.transitions.size(); ++t) {
      const AtslTransitionImage& transition = section.transitions[t];
      PutLe(&out, transitions + 16 * t + 4, static_cast<uint32_t>(transition.target), 4);
      // A transition without cues still gets the current end as its offset, with a count of 0.
      PutLe(&out, transitions + 16 * t + 8, out.size(), 4);
      PutLe(&out, transitions + 16 * t + 12, transition.cues.size(), 4);
      for (const AtslCueImage& cue : transition.cues) {
        AppendLe(&out, cue.flags, 4);
        AppendLe(&out, cue.windowStart, 4);
        AppendLe(&out, cue.windowEnd, 4);
        AppendLe(&out, static_cast<uint32_t>(cue.entryOffset), 4);
        AppendLe(&out, cue.fadeOut, 4);
        AppendLe(&out, cue.fadeIn, 4);
        AppendLe(&out, cue.threshold, 4);
      }
    }
  }
  // Marks the end of the tables before any padding. One section with one transition and one
  // 28-byte cue gives 104 + 16 + 28 = 148, and the section's data then starts at 160.
  PutLe(&out, 32, out.size(), 4);
  for (size_t s = 0; s < image.sections.size(); ++s) {
    PadTo16(&out);
    const AtslSectionImage& section = image.sections[s];
    const size_t at = 64 + 40 * s;
    PutLe(&out, at, section.id, 4);
    PutLe(&out, at + 4, out.size(), 4);
    PutLe(&out, at + 8, section.data.size(), 4);
    PutLe(&out, at + 12, section.rate, 4);
    PutLe(&out, at + 16, section.length, 4);
    PutLe(&out, at + 20, section.loopStart, 4);
    PutLe(&out, at + 24, section.loopLength, 4);
    PutLe(&out, at + 28, section.entryLeadIn, 4);
    Append(&out, section.data);
  }
  return out;
}

}  // namespace datawriters
