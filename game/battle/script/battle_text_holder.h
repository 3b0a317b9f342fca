#pragma once
// BattleTextHolder: the battle's two message tables, one process-wide
// record. Table A is the common battle texts (announcements), table B the
// battle's own messages (the message commands). Each message row has four
// columns: 0 a log flag, 1 a sound selector, 2 a window selector, 3 the
// text; rows are looked up only below row 130.
//
// The holder's file buffer belongs to it when `owned` is set (freed through
// its allocator, else the program heap); the battle tables' load points the
// two views at the battle data block's work buffers, which the battle's
// set-up owns, so the holder then owns nothing.

#include <cstdint>

#include "game/data/tables/xls_binary.h"

namespace hxgl {
class IMemoryAllocator;
}

inline constexpr uint32_t kBattleMessageColumnLog = 0;
inline constexpr uint32_t kBattleMessageColumnSound = 1;
inline constexpr uint32_t kBattleMessageColumnWindow = 2;
inline constexpr uint32_t kBattleMessageColumnText = 3;
inline constexpr uint32_t kBattleMessageRows = 130;

struct BattleTextHolder {
  void* buffer = nullptr;
  hxgl::IMemoryAllocator* allocator = nullptr;  // null: the program heap
  bool owned = false;
  int32_t fileId = -1;
  CXLSBinary tableA;  // common battle texts
  CXLSBinary tableB;  // the battle's own messages
};

// The process's holder.
BattleTextHolder& GetBattleTextHolder();

// No buffer, no file, both views detached.
void InitBattleTextHolder(BattleTextHolder* holder);
// Frees an owned buffer and detaches both views; the holder is then as
// InitBattleTextHolder leaves it.
void ReleaseBattleTextHolder(BattleTextHolder* holder);

// The text of message `row` of a table; the empty text for a row of 130 or
// more or outside the table.
const char* GetBattleMessageText(const CXLSBinary& table, uint32_t row);
