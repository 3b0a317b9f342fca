#include "game/data/state/system_option_record.h"

// Sections: the table's life, pad maps, option bytes, pad option bytes and
// predicates, the serialiser.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/master_field.h"
#include "game/data/state/sound_settings_hook.h"
#include "game/data/tables/serial_stream.h"

namespace {

SystemOptionRecord* g_systemOptionRecord = nullptr;
using TableSlot = GameStateTableSlot<SystemOptionRecord, g_systemOptionRecord,
                                     ConstructSystemOptionRecord, ResetSystemOptions>;

constexpr uint32_t kDefaultPadCodes[kPadCodeCount] = {6,  9,  7, 8, 23, 23, 23, 23,
                                                      10, 19, 5, 4, 1,  3,  2,  0};

// Defaults of bytes 0..23; byte 3 is never reset and only constructed 0.
constexpr int8_t kOptionDefaults[kSystemOptionByteCount] = {0, 0, 0, 0, 0, 15, 15, 15,
                                                            0, 8, 0, 0, 0, 0,  0,  0};

int32_t Clamp(int32_t value, int32_t hi) { return std::clamp(value, 0, hi); }

bool IsVolumeByte(int32_t n) {
  return n >= kSystemOptionFirstVolume && n < kSystemOptionFirstVolume + kSoundVolumeCount;
}

const int8_t* PadBytes(const SystemOptionRecord* record, int32_t pad) {
  if (record == nullptr || pad < 0 || pad >= kPadMapCount) return nullptr;
  return record->padMaps[pad].bytes;
}

}  // namespace

// --------------------------------------------------------- the table's life

SystemOptionRecord* GetSystemOptionRecord() { return g_systemOptionRecord; }

bool AllocateSystemOptionRecord() { return TableSlot::Allocate(); }

void ReleaseSystemOptionRecord() { TableSlot::Release(); }

const GameStateTableOps kSystemOptionTableOps = {
    "SystemOptionRecord", AllocateSystemOptionRecord, TableSlot::ResetIfPresent,
    ReleaseSystemOptionRecord, nullptr, nullptr,
};

void ConstructSystemOptionRecord(SystemOptionRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  std::copy(std::begin(kOptionDefaults), std::end(kOptionDefaults), record->options);
}

void ResetSystemOptions(SystemOptionRecord* record) {
  if (record == nullptr) return;
  ResetPadMaps(record);
  const int8_t keep = record->options[3];
  std::copy(std::begin(kOptionDefaults), std::end(kOptionDefaults), record->options);
  record->options[3] = keep;
  record->optionWord = 0;
  for (int32_t channel = 0; channel < kSoundVolumeCount; ++channel) {
    StoreSoundSettingsVolume(channel, kSoundVolumeMax);
  }
}

void ResetPadMaps(SystemOptionRecord* record) {
  if (record == nullptr) return;
  for (PadMap& map : record->padMaps) ResetPadMap(&map);
}

// ----------------------------------------------------------------- pad maps

PadMap* GetPadMap(SystemOptionRecord* record, int32_t i) {
  if (record == nullptr || i < 0 || i >= kPadMapCount) return nullptr;
  return &record->padMaps[i];
}

void FillDefaultPadCodes(PadMap* map) {
  if (map != nullptr) std::copy(std::begin(kDefaultPadCodes), std::end(kDefaultPadCodes), map->codes);
}

void ResetPadMap(PadMap* map) {
  if (map == nullptr) return;
  FillDefaultPadCodes(map);
  std::fill(std::begin(map->bytes), std::end(map->bytes), int8_t{0});
}

// ------------------------------------------------------------- option bytes

int32_t GetSystemOption(const SystemOptionRecord* record, int32_t n) {
  if (record == nullptr || n < 0 || n >= kSystemOptionByteCount) return -1;
  const int32_t value = record->options[n];
  if (n <= 1) return Clamp(value, 2);
  if (n <= 4) return Clamp(value, 1);
  if (IsVolumeByte(n)) {
    return Clamp(LoadSoundSettingsVolume(n - kSystemOptionFirstVolume, value), kSoundVolumeMax);
  }
  if (n == 8) return -1;
  if (n == 9) return value >= 0 && value <= 15 ? value : -1;
  if (n <= 14) return value >= 0 && value <= 1 ? value : -1;
  return value;
}

void SetSystemOption(SystemOptionRecord* record, int32_t n, int32_t value) {
  if (record == nullptr || n < 0 || n >= kSystemOptionByteCount) return;
  int8_t& byte = record->options[n];
  // A negative value that does not fit the byte is dropped rather than
  // stored as some other number.
  if (value < INT8_MIN) return;
  if (n <= 1) {
    if (value < 3) byte = static_cast<int8_t>(value);
  } else if (n <= 4) {
    if (value < 2) byte = static_cast<int8_t>(value);
  } else if (IsVolumeByte(n)) {
    // A negative volume would reach the sound settings as it is.
    if (value < 0 || value > kSoundVolumeMax) return;
    byte = static_cast<int8_t>(value);
    StoreSoundSettingsVolume(n - kSystemOptionFirstVolume, value);
  } else if (n == 8) {
    if (value < 1) byte = static_cast<int8_t>(value);
  } else if (n <= 14) {
    const int32_t limit = n == 9 ? 16 : 2;
    if (value < 0) {
      byte = -1;
    } else if (value < limit) {
      byte = static_cast<int8_t>(value);
    }
  } else if (value <= INT8_MAX) {
    byte = static_cast<int8_t>(value);
  }
}

int32_t GetGradeClamped(const SystemOptionRecord* record) { return GetSystemOption(record, 0); }

// ------------------------------------------- pad option bytes and predicates

int32_t GetPadOption(const SystemOptionRecord* record, int32_t pad, int32_t b) {
  const int8_t* bytes = PadBytes(record, pad);
  if (bytes == nullptr || b < 0 || b >= kPadOptionCount) return 0;
  return Clamp(bytes[b], 1);
}

void SetPadOption(SystemOptionRecord* record, int32_t pad, int32_t b, int32_t value) {
  int8_t* bytes = const_cast<int8_t*>(PadBytes(record, pad));
  if (bytes == nullptr || b < 0 || b >= kPadOptionCount || value >= 2) return;
  if (value < 0 && b == kPadOptionCount - 1) value = -1;
  if (value < INT8_MIN) return;
  bytes[b] = static_cast<int8_t>(value);
}

bool IsPadOption0On(const SystemOptionRecord* record, int32_t pad) {
  return PadBytes(record, pad) != nullptr && GetPadOption(record, pad, 0) == 1;
}

bool IsPadOption0Off(const SystemOptionRecord* record, int32_t pad) {
  return PadBytes(record, pad) != nullptr && GetPadOption(record, pad, 0) == 0;
}

bool IsPadOption4On(const SystemOptionRecord* record, int32_t pad) {
  return PadBytes(record, pad) != nullptr && GetPadOption(record, pad, 4) == 1;
}

// ------------------------------------------------------------- the serialiser

bool SerializeSystemOptions(CArchive* archive, SystemOptionRecord* record) {
  if (archive == nullptr) return false;
  return SerializeThroughCopy(*archive, record, [&](SystemOptionRecord& m) {
    for (PadMap& map : m.padMaps) {
      archive->SerializeArray(map.codes);
      archive->SerializeArray(map.bytes);
    }
    archive->SerializeArray(m.options);
    archive->SerializeQword(&m.optionWord);
  });
}
