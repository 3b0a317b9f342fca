#include "game/data/state/realm_calendar_block.h"

#include "game/data/state/game_singletons.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

RealmCalendarBlock* GetRealmCalendarBlock() {
  if (GetGameSingletonSize(GAME_SINGLETON_REALM_CALENDAR) < sizeof(RealmCalendarBlock)) {
    return nullptr;
  }
  return static_cast<RealmCalendarBlock*>(GetGameSingleton(GAME_SINGLETON_REALM_CALENDAR));
}

void InitRealmCalendarBlock(RealmCalendarBlock* block) {
  if (block == nullptr) return;
  *block = RealmCalendarBlock{};
}

bool SerializeRealmCalendarBlock(CArchive* archive, RealmCalendarBlock* block) {
  if (archive == nullptr) return false;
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
