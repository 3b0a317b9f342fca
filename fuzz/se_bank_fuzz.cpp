// Sound bank files read from outside bytes: the "_HBW" and "_DBW" files
// loaded by the front end, the header block and wave records checked
// before the pair is taken, then every cue, layer and wave of a bank that
// passed read back.
//
// Input: the header file's length (32-bit little-endian), the header file,
// then the data file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "sound/front_end/sound_bank.h"
#include "sound/hxsl/hxsl_se_bank.h"
#include "tests/support/test_allocator.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void WalkCheckedBank(const hxsl::SeBankPair& bank) {
  const uint32_t cues = hxsl::SeBankCueCount(bank.header);
  for (uint32_t i = 0; i <= cues; ++i) {
    const uint8_t* cue = hxsl::FindSeCue(bank, i);
    if (cue == nullptr) continue;
    if (i == cues) Fail("a cue past the count was found");
    const hxsl::SeCueInfo info = hxsl::ReadSeCue(cue);
    if (info.layerCount > hxsl::kSeMaxLayers) Fail("too many layers passed");
    for (uint32_t l = 0; l < info.layerCount; ++l) {
      const uint8_t* layer = hxsl::SeCueLayer(cue, l);
      if (layer < bank.header || layer + hxsl::kSeWaveRecordBytes > bank.header + bank.headerSize) {
        Fail("a layer outside the header block passed");
      }
      const hxsl::SeWaveInfo wave = hxsl::ReadSeWave(layer);
      if (uint64_t{wave.dataOffset} + wave.dataSize > bank.dataSize) Fail("wave data outside the data block passed");
      if (wave.playEnd > hxsl::SeWaveFrames(wave)) Fail("a play end past the data passed");
      pf::audio::AdpcmWaveFormat format;
      if (!hxsl::BuildSeWaveFormat(wave, &format)) Fail("a checked wave has no format");
      // Touch the first and last byte of the wave's data.
      volatile uint8_t first = bank.data[wave.dataOffset];
      volatile uint8_t last = bank.data[wave.dataOffset + wave.dataSize - 1];
      (void)first;
      (void)last;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > UINT32_MAX) return 0;
  uint32_t headerFileBytes = 0;
  std::memcpy(&headerFileBytes, data, 4);
  if (headerFileBytes > size - 4) return 0;
  const uint8_t* headerFile = data + 4;
  const uint8_t* dataFile = headerFile + headerFileBytes;
  const auto dataFileBytes = static_cast<uint32_t>(size - 4 - headerFileBytes);

  TestAllocator allocator;
  hxgl::CByteArrayInputStream headerStream;
  hxgl::CByteArrayInputStream dataStream;
  headerStream.Open(headerFile, headerFileBytes);
  dataStream.Open(dataFile, dataFileBytes);
  hxgl::CSoundBankHeaderData* header = hxgl::CSoundBankHeaderData::Create(nullptr, &headerStream, &allocator);
  hxgl::CSoundBankData* waves = hxgl::CSoundBankData::Create(nullptr, &dataStream, &allocator);
  if (header != nullptr && waves != nullptr) {
    const hxsl::SeBankPair bank{header->GetContent(), header->GetContentSize(), waves->GetContent(),
                                waves->GetContentSize()};
    if (hxsl::CheckSeBank(bank)) WalkCheckedBank(bank);
  }
  if (header != nullptr) header->Release();
  if (waves != nullptr) waves->Release();
  if (allocator.LiveBlocks() != 0) Fail("a bank file leaked");
  return 0;
}
