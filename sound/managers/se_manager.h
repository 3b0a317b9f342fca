#pragma once
// CSEManager: the sound-effect manager, one process-wide instance or none.
// This far it keeps its table of sound banks: which bank (0..204) sits at
// each of its 7 x 15 positions, with the bank's file from the archive (a
// container of two sub-files: the bank header and the bank data). Handing
// a bank to a sound device and playing from it come with the device.
//
// Sections: bank ids and files, the manager, the process's manager.

#include <cstdint>

#include "game/data/archive/linkdata_container.h"

// ------------------------------------------------------ bank ids and files ---
inline constexpr int32_t kSeBankRows = 7;
inline constexpr int32_t kSeBankColumns = 15;
inline constexpr int32_t kSeBankIdLast = 204;
// Bank 204 stands for the newest additional-content bank that is present.
inline constexpr int32_t kSeBankNewestDlc = 204;

// The archive file of bank `bank`: 0..9 from 30,416, 10 at 30,427, 11..110
// from 30,428, 111..163 from 30,511; 164..203 from 73,590 when their
// additional-content item (bank + 6,485) is registered; 204 the highest of
// 39,311 down to 39,292 that exists, else 30,426. -1 for any other bank
// and for an unregistered one.
int32_t GetSoundBankFileId(int32_t bank);

// ------------------------------------------------------------- the manager ---
class CSEManager {
 public:
  // Every position empty.
  CSEManager();
  // Frees the banks it holds.
  ~CSEManager();
  CSEManager(const CSEManager&) = delete;
  CSEManager& operator=(const CSEManager&) = delete;

  // Reads bank `bank`'s file into position (row, column); a bank already
  // there succeeds at once. False for a position or bank outside the
  // table, a bank without a file, or a file that cannot be read or lacks
  // the header or data sub-file; the bank that held the position is let
  // go first, so after a failure the position is empty.
  bool LoadBank(int32_t row, int32_t column, int32_t bank);
  // Empties the position; false when it held no bank.
  bool UnloadBank(int32_t row, int32_t column);

  // The bank at the position; -1 when empty or outside the table.
  int32_t GetBankId(int32_t row, int32_t column) const;
  // The bank's file at the position; null when empty or outside.
  const LinkDataContainer* GetBankFile(int32_t row, int32_t column) const;

 private:
  int32_t bankIds_[kSeBankRows][kSeBankColumns];
  LinkDataContainer banks_[kSeBankRows][kSeBankColumns];
};

// -------------------------------------------------- the process's manager ---
// Builds the manager on the program heap once; false when the heap has no
// room (the game then runs without sound effects).
bool CreateSeManager();
void DestroySeManager();
CSEManager* GetSeManager();

// Makes bank `bank` the bank of position (slot, index) of `manager`
// (slot 0..6, index 0..14, bank 0..204); false when it cannot, or without
// a manager.
bool SelectSoundBank(CSEManager* manager, int32_t slot, int32_t index, int32_t bank);
