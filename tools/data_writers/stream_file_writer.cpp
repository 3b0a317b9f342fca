/*
 * Builds whole sound files in memory and returns them as byte vectors. The RIFF writers gather
 * each chunk in a vector of its own, then the form body, and only then the outer header, because
 * each size stands before the bytes it counts. BuildToneWav feeds MakeTestTone's samples to
 * BuildWavFile, while EncodeOggVorbis makes the kind of stream that SpoilMiddleOggPage and
 * BuildQovsFile take as input. The image fields are written as given, without checks against each
 * other, and no state is kept between calls.
 */
#include "tools/data_writers/stream_file_writer.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>

#include "pf/audio.h"
#include "sound/hxsl/hxsl_str_readers.h"
#include "tools/data_writers/le_bytes.h"

namespace datawriters {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) { AppendLe(&out, v, 4); }

void Put16(std::vector<uint8_t>& out, uint16_t v) { AppendLe(&out, v, 2); }

// Reads exactly four characters, so a shorter tag has to be filled with spaces, as in "fmt ".
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// The size word counts the body without its pad byte, as RIFF asks: a body of 3 bytes is written
// with size 3 but takes 8 + 3 + 1 = 12 bytes. The pad keeps the next chunk on an even offset.
void PutChunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& body) {
  PutTag(out, tag);
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if ((body.size() & 1) != 0) out.push_back(0);
}

// Copies the page at once, because its pointers lead into the ogg stream's own storage, which
// later calls on that stream may reuse.
void AppendPages(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> BuildWavFile(const WavImage& image) {
  std::vector<uint8_t> format;
  // Bytes of one frame over all channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, and at 48000
  // Hz the byte rate below is 192000.
  const uint16_t blockAlign = static_cast<uint16_t>(image.channels * image.bits / 8);
  // 0xFFFE marks the extensible format; the real tag then moves into the sub-format GUID at the
  // end of the chunk.
  Put16(format, image.extensible ? 0xFFFE : image.tag);
  Put16(format, image.channels);
  Put32(format, image.rate);
  Put32(format, image.rate * blockAlign);
  Put16(format, blockAlign);
  Put16(format, image.bits);
  if (image.extensible) {
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of GUID.
    // The chunk is 40 bytes with it and 16 without.
    Put16(format, 22);
    Put16(format, image.bits);
    Put32(format, image.channelMask);
    uint8_t guid[16];
    pf::audio::MakeSubFormat(image.tag, guid);
    format.insert(format.end(), guid, guid + 16);
  }
  std::vector<uint8_t> sampler;
  if (image.loop) {
    for (int i = 0; i < 7; ++i) Put32(sampler, 0);  // manufacturer .. SMPTE offset
    // The loop count is written as given, but exactly one loop record follows, so a count other
    // than 1 makes a chunk that disagrees with itself.
    Put32(sampler, image.loopCount);
    Put32(sampler, image.samplerDataSize);
    Put32(sampler, 0);  // cue id
    Put32(sampler, image.loopType);
    Put32(sampler, image.loopStart);
    Put32(sampler, image.loopEnd);
    Put32(sampler, 0);  // fraction
    Put32(sampler, 0);  // play count
  }
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  // The data chunk is written here or after the format, not in both places. When it comes first,
  // the "smpl" chunk follows the data whatever samplerAfterData says.
  if (image.dataBeforeFormat) PutChunk(body, "data", image.samples);
  PutChunk(body, "fmt ", format);
  if (image.loop && !image.samplerAfterData) PutChunk(body, "smpl", sampler);
  // Three bytes, so PutChunk has to pad it: a reader that steps over 3 bytes instead of 4 misses
  // the next chunk's tag.
  if (image.padChunkBeforeData) PutChunk(body, "LIST", std::vector<uint8_t>{'I', 'N', 'F'});
  if (!image.dataBeforeFormat) PutChunk(body, "data", image.samples);
  if (image.loop && image.samplerAfterData) PutChunk(body, "smpl", sampler);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size covers the form tag, the chunk headers and the pad bytes, but not the 8 bytes of
  // "RIFF" and the size itself.
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> BuildXwmaFile(const XwmaImage& image) {
  std::vector<uint8_t> format;
  Put16(format, image.tag);
  Put16(format, image.channels);
  Put32(format, image.rate);
  // The rate is that of the decoded 16-bit sound, not of the packets: 48000 * 2 channels * 2 bytes
  // = 192000.
  Put32(format, image.rate * image.channels * 2u);
  Put16(format, image.packetBytes);
  Put16(format, 16);
  // No extension bytes follow, so the format chunk is 18 bytes long.
  Put16(format, 0);
  std::vector<uint8_t> table;
  // The values are written as they come; the caller has to make them cumulative and give one for
  // each packet.
  for (const uint32_t d : image.decodedBytes) Put32(table, d);
  std::vector<uint8_t> body;
  PutTag(body, "XWMA");
  PutChunk(body, "fmt ", format);
  if (!image.tableAfterData) PutChunk(body, "dpds", table);
  PutChunk(body, "data", image.packets);
  if (image.tableAfterData) PutChunk(body, "dpds", table);
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<int16_t> MakeTestTone(uint32_t frames, uint32_t channels, uint32_t rate) {
  std::vector<int16_t> out(size_t{frames} * channels);
  const double pi = 3.14159265358979323846;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    // The swell runs between 0.25 and 0.75 over a period of two seconds, so a sample stays within
    // 9000 of zero and fits 16 bits.
    const double swell = 0.5 + 0.25 * std::sin(2.0 * pi * 0.5 * t);
    for (uint32_t c = 0; c < channels; ++c) {
      // Gives 220 Hz for channel 0, 477 for channel 1 and 734 for channel 2. The extra 37 keeps
      // the channels from being plain multiples of each other, so swapped channels can be told
      // apart.
      const double hz = 220.0 * (c + 1) + 37.0 * c;
      out[size_t{i} * channels + c] = static_cast<int16_t>(std::lround(12000.0 * swell * std::sin(2.0 * pi * hz * t)));
    }
  }
  return out;
}

std::vector<uint8_t> BuildToneWav(uint32_t ms, bool looped) {
  WavImage image;
  image.channels = 1;
  image.rate = 48000;
  // 48 frames a millisecond at 48 kHz: 1000 ms give 48000 samples, 96000 bytes and, when looped, a
  // loop end of 47999.
  const std::vector<int16_t> tone = MakeTestTone(48 * ms, 1, 48000);
  image.samples.resize(tone.size() * 2);
  // Copies the samples in the host's byte order, which is the file's order on a little-endian
  // host.
  std::memcpy(image.samples.data(), tone.data(), image.samples.size());
  // An empty tone gets no loop, since size() - 1 would wrap round to a huge loop end.
  if (looped && !tone.empty()) {
    image.loop = true;
    image.loopStart = 0;
    image.loopEnd = static_cast<uint32_t>(tone.size() - 1);
  }
  return BuildWavFile(image);
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate,
                                     const std::vector<std::string>& comments) {
  std::vector<uint8_t> out;
  // Turned away before the encoder is set up, as the frame count further down divides by the
  // channel count.
  if (channels == 0) return out;
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, static_cast<long>(channels), static_cast<long>(rate), 0.4f) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  for (const std::string& c : comments) vorbis_comment_add(&comment, c.c_str());
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x5157u);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPages(out, page);

  // Samples left over after the last whole frame are dropped.
  const size_t frames = samples.size() / channels;
  constexpr size_t kChunk = 1024;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    const size_t n = std::min(kChunk, frames - done);
    // Writing zero frames tells the encoder that the input has ended. It then gives out its
    // remaining blocks and marks the last packet as end of stream. Empty input comes here on the
    // first pass and still yields a complete stream.
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i) {
        for (uint32_t c = 0; c < channels; ++c) {
          // Splits the interleaved samples into one float array per channel and scales them to
          // [-1, 1): -32768 becomes -1.0.
          buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    // One write may complete no block or several, so blocks, packets and pages are each drained
    // until none is left before more samples go in.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is asked for here, because the bitrate manager hands the packets out below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPages(out, page);
          if (ogg_page_eos(&page) != 0) ended = true;
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPages(out, page);
      ended = true;
    }
  }
  // Taken down in reverse order of dependence: the block and the dsp state still use info, so info
  // is cleared last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<uint8_t> BuildQovsFile(const std::vector<uint8_t>& ogg, const QovsImage& image) {
  std::vector<uint8_t> out;
  PutTag(out, "QOVS");
  // A negative declaredSize means the real size; zero or more is written as given, so 0 can be
  // declared for data that isn't empty.
  Put32(out, image.declaredSize >= 0 ? static_cast<uint32_t>(image.declaredSize) : static_cast<uint32_t>(ogg.size()));
  Put32(out, image.loopStart);
  Put32(out, image.channelMask);
  Put32(out, image.flags);
  out.push_back(image.groupCount);
  // Fills the header to 32 bytes: five 4-byte fields, the group count and these 11 zeros.
  out.insert(out.end(), 11, 0);
  for (size_t i = 0; i < ogg.size(); ++i) {
    const uint8_t b = ogg[i];
    // The transform depends on the byte's position in the Ogg data, not in the output file. Data
    // shorter than the limit is transformed whole.
    out.push_back(i < hxsl::kQovsTransformedBytes ? hxsl::QovsTransformByte(static_cast<uint32_t>(i), b) : b);
  }
  return out;
}

// Walks the pages by their headers, then flips one checksum byte and leaves the sound data as it
// was. Bytes that don't start with an Ogg page give an empty list and come back unchanged.
std::vector<uint8_t> SpoilMiddleOggPage(const std::vector<uint8_t>& ogg) {
  std::vector<size_t> pages;
  size_t at = 0;
  // A page header has 27 fixed bytes, the last of which counts the segments; the bound makes that
  // byte readable.
  while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0) {
    const size_t segments = ogg[at + 26];
    if (at + 27 + segments > ogg.size()) break;
    size_t body = 0;
    // The body length is the sum of the segment table: two segments of 255 and 10 give 265 bytes,
    // so the next page starts 27 + 2 + 265 = 294 bytes on.
    for (size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
    pages.push_back(at);
    at += 27 + segments + body;
  }
  std::vector<uint8_t> out = ogg;
  // The first two pages hold the headers, and a spoilt last page only
  // shortens the stream: the page between the audio's first and last.
  if (pages.size() < 5) return out;
  // The checksum is at bytes 22 to 25 of the page header, and the XOR is certain to change it.
  // With 5 pages the index is 3, between audio pages 2 and 4; with 6 it is 4.
  out[pages[(pages.size() + 2) / 2] + 22] ^= 0xFF;
  return out;
}

}  // namespace datawriters
