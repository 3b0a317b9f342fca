#pragma once
// hxgl::CSoundEffectManager: the engine's sound-effect manager over the
// sound library's (hxsl::CHxslSeManager), made in one block from the
// device's allocator (the object, then the library manager and its work
// memory on a 16-byte boundary). It installs loaded bank pairs at their
// positions and keeps a reference on each half while it is installed.

#include <cstdint>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "sound/front_end/sound_bank.h"
#include "sound/hxsl/hxsl_se_manager.h"

namespace hxgl {

class CSoundDevice;

class CSoundEffectManager : public CResource {
 public:
  // Null when the library refuses the settings or the allocation fails
  // (nothing is left allocated).
  static CSoundEffectManager* Create(CSoundDevice* device, const hxsl::SeSettings& settings);
  // Every bank unloaded, the library manager shut down, the block freed.
  void Destroy() override;
  int32_t AddRef();
  int32_t Release();

  // Installs the pair at (row, column): a reference on each given half,
  // the library registers them (stopping the sounds of the pair it
  // replaces), then the old pair's references go. On failure the new
  // references go as well and false is returned.
  bool LoadBank(uint32_t row, uint32_t column, CSoundBankHeaderData* header, CSoundBankData* data);
  // Unregisters the position, then drops the pair's references. True.
  bool UnloadBank(uint32_t row, uint32_t column);
  void UnloadAllBanks();

  hxsl::CHxslSeManager* GetLibraryManager() const { return manager_; }
  CSoundDevice* GetDevice() const { return device_; }
  // The halves installed at a position (null when empty or outside).
  CSoundBankHeaderData* HeaderAt(uint32_t row, uint32_t column) const;
  CSoundBankData* DataAt(uint32_t row, uint32_t column) const;

 private:
  CSoundEffectManager() = default;
  ~CSoundEffectManager() override = default;
  uint32_t Index(uint32_t row, uint32_t column) const { return row * settings_.banksPerRow + column; }
  bool InRange(uint32_t row, uint32_t column) const {
    return row < settings_.bankRows && column < settings_.banksPerRow;
  }

  CSoundDevice* device_ = nullptr;
  IMemoryAllocator* allocator_ = nullptr;
  hxsl::CHxslSeManager* manager_ = nullptr;
  hxsl::SeSettings settings_;
  // The installed halves, one per position (the library holds only their
  // contents).
  CSoundBankHeaderData* headers_[64 * 16] = {};
  CSoundBankData* data_[64 * 16] = {};
};

}  // namespace hxgl
