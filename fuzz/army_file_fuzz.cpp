// An army fetched from another player as the army files' download takes
// it: the board entry's details and the downloaded file in the kind's
// transfer buffer, checked against the details and as an army (its record,
// its officer slots and design numbers, each member it names) and read
// into the army exchange work copy when it passes; the record read alone
// is also put through the army record check, then stands as an army of
// the edit table while the reference lists are rebuilt and the army
// editor's panel reads it.
//
// Input: the 200 bytes of the entry's details, then the file as the store
// delivers it (the download refuses any other size than the kind's).

#include <cstdint>
#include <cstring>

#include "fuzz/support/fuzz_world.h"
#include "game/app/edit_table.h"
#include "game/app/ranking_manager.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/game_state_root.h"
#include "game/app/edit_table_access.h"
#include "game/modes/edit/edit_army_files.h"
#include "game/modes/edit/edit_army_menu.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/edit_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();
  // The lists get their node pools on the first rebuild and keep them:
  // made before the heap is watched.
  static const bool state = [] {
    if (!InitGameState() || !CreateEditTable()) return false;
    RebuildArmyReferenceLists();
    return true;
  }();
  constexpr size_t kDetailBytes = kRankingDetails * 4;
  if (!state || size != kDetailBytes + kArmyExchangeFileBytes) return 0;
  fuzz::HeapCheck heap;
  int32_t details[kRankingDetails];
  std::memcpy(details, data, kDetailBytes);
  fuzz::Bytes buffer(kArmyExchangeBufferBytes, 0);
  std::memcpy(buffer.data(), data + kDetailBytes, kArmyExchangeFileBytes);
  const uint32_t bytes = static_cast<uint32_t>(buffer.size());
  EditArmyPackage* target = GetEditArmyPackage(GetEditDataBlock());
  if (target != nullptr) (void)ReceiveArmyFile(buffer.data(), bytes, details, target);
  EditArmyRecord army;
  std::memcpy(&army, buffer.data() + 4, sizeof(army));
  (void)CheckArmyFileRecord(&army);
  EditArmyRecord* slot = GetEditTableArmy(0);
  if (slot != nullptr) {
    const EditArmyRecord kept = *slot;
    *slot = army;
    RebuildArmyReferenceLists();
    ArmyInfoPanelTexts texts;
    (void)GetArmyInfoPanelTexts(slot, &texts);
    (void)GetArmyLeader(0);
    *slot = kept;
    RebuildArmyReferenceLists();
  }
  return 0;
}
