#pragma once
// SaveStateSnapshot: a byte copy of every game-state table that applying a
// loaded save of one type can change (the live and saved copies that the
// reverts move, the tables the payload reads into, the root's stamp), so
// that a load that fails can put all of it back as it was.

#include <cstdint>

class SaveStateSnapshot {
 public:
  SaveStateSnapshot() = default;
  ~SaveStateSnapshot();
  SaveStateSnapshot(const SaveStateSnapshot&) = delete;
  SaveStateSnapshot& operator=(const SaveStateSnapshot&) = delete;

  // Copies the tables save type `type` (0..11) touches that exist now into
  // one program-heap block. False, holding nothing, for another type or
  // when the heap has no room.
  bool Take(int32_t type);
  // Writes every copied table back; nothing when nothing is held.
  void Restore() const;
  // Frees the copy.
  void Release();

  int32_t GetRegionCount() const { return count_; }
  uint32_t GetBytes() const { return bytes_; }

 private:
  static constexpr int32_t kMaxRegions = 32;
  struct Region {
    void* data;
    uint32_t bytes;
  };
  void Add(void* data, uint32_t bytes);

  Region regions_[kMaxRegions] = {};
  int32_t count_ = 0;
  uint32_t bytes_ = 0;
  uint8_t* copy_ = nullptr;
};
