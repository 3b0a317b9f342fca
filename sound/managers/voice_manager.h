#pragma once
// CVoiceManager: the voice manager, one process-wide instance or none.
// This far it holds the offset tables of the 40 voice packs that
// additional content brings (pack k is archive file 73,630 + k and belongs
// to item 6,649 + k): the count word and the {offset, size} table of each
// pack, from which a voice line is found inside its pack file.
//
// Sections: the manager, the process's manager.

#include <cstdint>

#include "game/data/archive/linkdata_container.h"

inline constexpr int32_t kVoicePackCount = 40;
inline constexpr int32_t kVoicePackFirstFile = 73630;
inline constexpr uint32_t kVoicePackFirstItem = 6649;

// ------------------------------------------------------------- the manager ---
class CVoiceManager {
 public:
  CVoiceManager() = default;
  // Frees the pack tables.
  ~CVoiceManager();
  CVoiceManager(const CVoiceManager&) = delete;
  CVoiceManager& operator=(const CVoiceManager&) = delete;

  // For each pack whose item is registered and whose table is not loaded
  // yet, in pack order, reads the table onto the program heap. Stops at
  // the first table that cannot be read (a missing file, a count of 0, a
  // table longer than its file, no room); the tables read before it stay.
  // True when no table failed.
  bool LoadDlcVoicePacks();

  // Pack k's table (0..39); null outside or when not loaded.
  const LinkDataContainer* GetPackTable(int32_t k) const;

 private:
  LinkDataContainer packs_[kVoicePackCount];
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap once; false when the heap has no
// room (the game then runs without voices).
bool CreateVoiceManager();
void DestroyVoiceManager();
CVoiceManager* GetVoiceManager();

// Loads the offset tables of the sound files of the registered
// additional-content items into `manager`; false when one could not be
// read, or without a manager.
bool LoadDlcSoundTables(CVoiceManager* manager);
