/*
 * Moves the stratagem board into and out of a fixed-size region of a battle save. A single walk
 * over the fields serves writer and reader, with the present byte ahead of it. Reading fills a
 * copy and checks its records first, so the live board is assigned only once the whole region has
 * passed.
 */
#include "game/battle/stratagem/stratagem_board_save.h"

#include <cmath>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/save_entry_io.h"
#include "game/battle/stratagem/stratagem_board.h"

namespace {

constexpr uint8_t kBoardPresent = 1;

// One mover for both directions, so a field is written and read in the
// same place and width.
template <typename Io, typename R>
void MoveRecord(Io& io, R& r) {
  io.I16(r.state);
  io.F32(r.point.x);
  io.F32(r.point.y);
  io.F32(r.point.z);
  io.F32(r.point.w);
  io.I8(r.itemSlot);
  io.I16(r.stratagem);
  io.I32(r.unit);
  io.U8(r.caster);
  io.U8(r.targetArmy);
  io.U8(r.base);
  io.U8(r.thirdArmy);
  io.I16(r.battleObject);
  io.U8(r.side);
  io.I32(r.timer);
  io.I32(r.counterWord);
  io.U32(r.startFrame);
  for (auto& v : r.chosen) io.U8(v);
  io.U8(r.fireApplied);
  io.U8(r.objectCounterChoice);
  io.U8(r.spareByte);
  io.U8(r.failed);
  io.U8(r.spareByte2);
  io.I32(r.lastWord);
}

template <typename Io, typename B>
void MoveBoard(Io& io, B& board) {
  // A record moves 56 bytes, so the region is 1 present byte, 1 notice byte, 20 records (1,120
  // bytes) and two 4-byte seconds: 1,130 in all. A changed field width must change
  // kStratagemBoardSaveBytes too.
  io.U8(board.noticePosted);
  for (auto& record : board.records) MoveRecord(io, record);
  io.I32(board.remainingSeconds[0]);
  io.I32(board.remainingSeconds[1]);
}

bool ValidRecord(const ActiveStratagem& r) {
  // The bytes are unsigned, so only the upper limit needs a test; kBattleNoArmy itself passes as
  // none.
  for (const uint8_t army : r.chosen) {
    if (army > kBattleNoArmy) return false;
  }
  return r.state >= kStratagemEmpty && std::isfinite(r.point.x) && std::isfinite(r.point.y) &&
         std::isfinite(r.point.z) && std::isfinite(r.point.w) && InRange(r.itemSlot, -1, kSideSetupItemSlots - 1) &&
         r.stratagem >= -1 && InRange(r.caster, 0, kBattleNoArmy) && InRange(r.targetArmy, 0, kBattleNoArmy) &&
         InRange(r.base, 0, kBattleNoBase) && InRange(r.thirdArmy, 0, kBattleNoArmy) &&
         r.battleObject >= kNoBattleObject && InRange(r.side, 0, kBattleNoSide);
}

}  // namespace

bool WriteStratagemBoardRegion(uint8_t* region, uint32_t bytes, const StratagemBoard& board) {
  if (region == nullptr || bytes < kStratagemBoardSaveBytes) return false;
  SaveEntryWriter io(region, kStratagemBoardSaveBytes);
  io.U8(kBoardPresent);
  MoveBoard(io, board);
  // Fails when the fields no longer add up to the declared size.
  return io.Clean() && io.Used() == kStratagemBoardSaveBytes;
}

bool ReadStratagemBoardRegion(const uint8_t* region, uint32_t bytes, StratagemBoard* board) {
  if (region == nullptr || board == nullptr || bytes < kStratagemBoardSaveBytes) return false;
  // Starting from the live board keeps its fireIds, which MoveBoard does not touch, through the
  // assignment at the end.
  StratagemBoard copy = *board;
  SaveEntryReader io(region, kStratagemBoardSaveBytes);
  uint8_t present = 0;
  io.U8(present);
  // A battle saved without a board leaves the region cleared: the board
  // stays as it is (a cleared record would read as a new stratagem).
  if (present == 0) return true;
  if (present != kBoardPresent) return false;
  MoveBoard(io, copy);
  if (io.Overrun()) return false;
  for (const ActiveStratagem& r : copy.records) {
    if (!ValidRecord(r)) return false;
  }
  *board = copy;
  return true;
}
