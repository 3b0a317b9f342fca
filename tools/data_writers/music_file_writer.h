#pragma once
// Writers of the music files: the "_L1G" container with its stream table,
// and the two section headers a music stream may begin with, "ATSP" (blocks
// over segments) and "ATSL" (sections with transitions and cues), each
// followed by the data of its segments or sections (any stream the sound
// library decodes, such as the WAV files of stream_file_writer.h).

#include <cstdint>
#include <vector>

namespace datawriters {

// A "_L1G" container: header {magic, "0000", total size, header size,
// 0, stream count, offsets}, each stream at a 16-byte aligned offset after
// the header. `headerSizeOverride` (non-zero) replaces the header-size word.
std::vector<uint8_t> BuildStreamsetFile(const std::vector<std::vector<uint8_t>>& streams,
                                        uint32_t headerSizeOverride = 0);
// The 28-byte template header of the music files: one stream at `offset`,
// header size 28.
std::vector<uint8_t> BuildMusicTemplateHeader(uint32_t offset);

struct AtspBlockImage {
  uint16_t section = 0;
  uint16_t segment = 0xFFFF;  // 0xFFFF: no sound
  int32_t next = -1;
  int32_t alternative = -1;
};

struct AtspSegmentImage {
  std::vector<uint8_t> data;
  uint32_t leadIn = 0;
  uint32_t length = 0;
};

struct AtspImage {
  uint32_t version = 0x03000000;
  uint32_t fixedSize = 64;
  uint32_t leadTime = 0;
  std::vector<AtspBlockImage> blocks;
  std::vector<AtspSegmentImage> segments;
};

// The header (fixed part, block table, segment table), then each segment's
// data; segment offsets count from the start of the stream.
std::vector<uint8_t> BuildAtspStream(const AtspImage& image);

struct AtslCueImage {
  uint32_t flags = 0;
  uint32_t windowStart = 0;
  uint32_t windowEnd = 0;
  int32_t entryOffset = 0;
  uint32_t fadeOut = 0;
  uint32_t fadeIn = 0;
  uint8_t threshold = 255;
};

struct AtslTransitionImage {
  int32_t target = -1;
  std::vector<AtslCueImage> cues;
};

struct AtslSectionImage {
  uint32_t id = 0;
  std::vector<uint8_t> data;
  uint32_t rate = 48000;
  uint32_t length = 0;
  uint32_t loopStart = 0;
  uint32_t loopLength = 0;
  uint32_t entryLeadIn = 0;
  std::vector<AtslTransitionImage> transitions;
};

struct AtslImage {
  uint32_t version = 0x01020000;
  uint32_t fixedSize = 64;
  uint32_t leadTime = 0;
  uint32_t extraLeadTime = 0;
  std::vector<AtslSectionImage> sections;
};

std::vector<uint8_t> BuildAtslStream(const AtslImage& image);

}  // namespace datawriters
