// Sound bank files read from outside bytes: the "_HBW" and "_DBW" files
// loaded by the front end, the header block and wave records checked
// before the pair is taken, then every cue, layer and wave of a bank that
// passed read back, and every cue played (2D and 3D) through a
// sound-effect manager over the capture output for a few frames.
//
// Input: the header file's length (32-bit little-endian), the header file,
// then the data file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/files/byte_array_input_stream.h"
#include "pf/audio/backend.h"
#include "platform/testkit/audio_capture.h"
#include "platform/testkit/sandbox.h"
#include "sound/front_end/sound_bank.h"
#include "sound/hxsl/hxsl_device_core.h"
#include "sound/hxsl/hxsl_se_bank.h"
#include "sound/hxsl/hxsl_se_manager.h"
#include "tests/support/test_allocator.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

void WalkCheckedBank(const hxsl::SeBankPair& bank) {
  const uint32_t cues = hxsl::ReadSeBankHeader(bank.header).cueCount;
  for (uint32_t i = 0; i <= cues; ++i) {
    const uint8_t* cue = hxsl::FindSeCue(bank, i);
    if (cue == nullptr) continue;
    if (i == cues) Fail("a cue past the count was found");
    const hxsl::SeCueRecord info = hxsl::ReadSeCue(cue);
    if (info.layerCount > hxsl::kSeMaxLayers) Fail("too many layers passed");
    for (uint32_t l = 0; l < info.layerCount; ++l) {
      const uint8_t* layer = hxsl::SeCueLayer(cue, l);
      if (layer < bank.header || layer + hxsl::kSeWaveRecordBytes > bank.header + bank.headerSize) {
        Fail("a layer outside the header block passed");
      }
      const hxsl::SeWaveRecord wave = hxsl::ReadSeWave(layer);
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

// A started core with a sound-effect manager, made once and never
// destroyed (the process may end inside a run).
struct Player {
  Player() : sandbox(pf::testkit::Sandbox::Options{.clock = pf::ClockMode::kReal}) {
    hxsl::DeviceSettings device;
    device.flags = 0x180000;
    device.channelCount = 2;
    device.groupCount = 1;
    const uint32_t coreBytes =
        static_cast<uint32_t>(sizeof(hxsl::CHxslDeviceCore)) + hxsl::GetEffectMemorySize(device);
    coreBlock = std::aligned_alloc(16, (coreBytes + 15) / 16 * 16);
    settings.bankRows = 1;
    settings.banksPerRow = 1;
    settings.voices = 16;
    settings.slots2D = 8;
    settings.slots3D = 8;
    const uint32_t size = hxsl::GetSeManagerMemorySize(settings) + 2 * sizeof(hxsl::CHxslSeManager);
    managerBlock = std::aligned_alloc(16, (size + 15) / 16 * 16);
    // The capture lives as long as the process: the mastering output it
    // keeps would grow with every input.
    pf::audio::SetMasterCapture(false);
    if (hxsl::CreateDeviceCore(&device, coreBlock, coreBytes, &core) != 0 ||
        hxsl::SeCreateManager(core, managerBlock, &manager, &settings, size) != 0) {
      Fail("the player could not be built");
    }
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      hxsl::ProcessFrame(core, 0);
      capture.RenderQuanta(1);
    }
  }
  pf::testkit::Sandbox sandbox;
  pf::testkit::AudioCapture capture;
  void* coreBlock = nullptr;
  void* managerBlock = nullptr;
  hxsl::CHxslDeviceCore* core = nullptr;
  hxsl::CHxslSeManager* manager = nullptr;
  hxsl::SeSettings settings;
};

Player& GetPlayer() {
  static Player* player = new Player;
  return *player;
}

// Every cue, 2D and 3D, with and without a start offset, for a few frames;
// then everything stopped at once and the bank taken out.
void PlayEveryCue(const hxsl::SeBankPair& bank) {
  Player& p = GetPlayer();
  if (hxsl::SeRegisterBank(p.manager, 0, 0, bank) != 0) Fail("a checked bank was refused");
  const uint32_t cues = hxsl::ReadSeBankHeader(bank.header).cueCount;
  for (uint32_t first = 0; first < cues && first < 64; first += 4) {
    for (uint32_t cue = first; cue < first + 4 && cue < cues; ++cue) {
      hxsl::SePlayRequest request;
      request.cue = static_cast<uint8_t>(cue);
      request.note = static_cast<uint8_t>(40 + cue * 7);
      request.elapsed = cue * 37;
      request.pan = 0.25f;
      hxsl::SePlay(p.manager, &request, nullptr);
      request.position = {3.0f, 0.0f, -5.0f, 0.0f};
      hxsl::SePlay3D(p.manager, &request, nullptr);
    }
    p.Frames(3);
    hxsl::SeStopBankRow(p.manager, hxsl::kSeStopAtOnce, 0);
    p.Frames(2);
  }
  if (hxsl::SeUnregisterBank(p.manager, 0, 0) != 0) Fail("the bank would not go");
  p.Frames(1);
  if (p.manager->Scheduler().ActiveHead() != nullptr) Fail("a sound outlived its bank");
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
    if (hxsl::CheckSeBank(bank)) {
      WalkCheckedBank(bank);
      PlayEveryCue(bank);
    }
  }
  if (header != nullptr) header->Release();
  if (waves != nullptr) waves->Release();
  if (allocator.LiveBlocks() != 0) Fail("a bank file leaked");
  return 0;
}
