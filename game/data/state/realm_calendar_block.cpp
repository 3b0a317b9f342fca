/*
 * Finds, initialises and streams the realm's calendar, which lives in a game singleton and not in
 * this code. The lookup yields a usable pointer or null, the block initialiser relies on the slot
 * initialiser for its request slots, and the serialiser moves the fields in layout order through a
 * copy.
 */
#include "game/data/state/realm_calendar_block.h"

#include <algorithm>
#include <iterator>

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

RealmCalendarBlock* GetRealmCalendarBlock() {
  // The size is compared before the cast, so a singleton smaller than the 4,500-byte record is
  // treated like one that does not exist.
  if (GetGameSingletonSize(GAME_SINGLETON_REALM_CALENDAR) < sizeof(RealmCalendarBlock)) {
    return nullptr;
  }
  return static_cast<RealmCalendarBlock*>(GetGameSingleton(GAME_SINGLETON_REALM_CALENDAR));
}

void InitRealmCalendarSlot(RealmCalendarSlot* slot) {
  if (slot == nullptr) return;
  constexpr uint16_t kNoneWord = 0xFFFF;
  // For the kind and status bytes 255 means none; a status of 0 would read as a slot holding
  // definition row 0.
  constexpr uint8_t kNoneByte = 255;
  *slot = RealmCalendarSlot{{kNoneWord, 0, kNoneWord, 0, kNoneWord, kNoneWord, kNoneWord}, {0, 0, kNoneByte, kNoneByte, 0, 0}};
}

void InitRealmCalendarBlock(RealmCalendarBlock* block) {
  if (block == nullptr) return;
  *block = RealmCalendarBlock{};
  // The zeroed block is not yet a free one, so all 24 x 8 = 192 slots are set one by one.
  for (auto& land : block->slots) {
    for (RealmCalendarSlot& slot : land) InitRealmCalendarSlot(&slot);
  }
  block->word3868 = 0xFFFF;
  block->setting = 255;
  std::fill(std::begin(block->weaponSlots), std::end(block->weaponSlots), uint8_t{255});
}

bool SerializeRealmCalendarBlock(CArchive* archive, RealmCalendarBlock* block) {
  if (archive == nullptr) return false;
  // The steps touch only `moved`; the slots take 3,840 bytes and the rest 660, which makes 4,500.
  return SerializeThroughCopy(*archive, block, [&](RealmCalendarBlock& moved) {
    for (auto& land : moved.slots) {
      for (RealmCalendarSlot& slot : land) {
        archive->SerializeArray(slot.words);
        archive->SerializeArray(slot.bytes);
      }
    }
    archive->SerializeArray(moved.usedSet);
    archive->SerializeArray(moved.usedBytes);
    archive->SerializeU16(&moved.baseYear);
    archive->SerializeU16(&moved.monthCount);
    archive->SerializeU16(&moved.word3868);
    archive->SerializeByte(&moved.setting);
    archive->SerializeArray(moved.weaponSlots);
    archive->SerializeArray(moved.bytes3874);
    archive->SerializeArray(moved.happenedSet);
    archive->SerializeDword(&moved.flagWord);
    archive->SerializeArray(moved.progressWords);
    archive->SerializeArray(moved.tail);
  });
}
