#pragma once
// CDictMap: the dictionary map's table (archive file 25880), an XL table
// read in place over its own buffer. One instance, on the program heap,
// made by the dictionary data's load and kept until its release.
//
// Threads: as the dictionary data.

#include <cstdint>

#include "game/data/tables/xls_binary.h"

inline constexpr int32_t kDictMapFile = 25880;

class CDictMap {
 public:
  CDictMap() = default;
  // Detaches the table and frees the buffer.
  virtual ~CDictMap();
  CDictMap(const CDictMap&) = delete;
  CDictMap& operator=(const CDictMap&) = delete;

  // The file read and the table attached; false (no table) when the file
  // is missing or not a sound XL table.
  bool Load();

  uint8_t* buffer = nullptr;
  CXLSBinary table;
};

// An existing map is kept; otherwise a new one, loaded. False when the heap
// is short or the file is refused (no map then).
bool LoadDictMap();
void ReleaseDictMap();
CDictMap* GetDictMap();
