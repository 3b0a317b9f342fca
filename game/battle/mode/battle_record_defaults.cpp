#include "game/battle/mode/battle_record_defaults.h"

#include <algorithm>
#include <iterator>

namespace {

void WriteArmyDefaults(BattleArmyRecord* army) {
  *army = BattleArmyRecord{};
  army->index = kBattleNoArmy;
  army->side = kBattleNoSide;
  army->targetArmy = kBattleNoArmy;
  army->targetBase = kBattleNoBase;
  army->targetNode = kBattleNoRouteNode;
  army->masterRow = -1;
  army->officer = -1;
  army->position[3] = 1.0f;
  army->group = kBattleNoGroup;
  for (int32_t& group : army->groupList) group = kBattleNoGroup;
  army->secondGroup = kBattleNoGroup;
  army->shownPosition[3] = 1.0f;
  for (BattleArmyTimer& timer : army->timers) timer = {-1, 0};
  army->eventKind = -1;
  army->levelWords[0] = army->levelWords[1] = 0;
  army->formation = 0;
  army->strengthWords[0] = army->strengthWords[1] = 0;
  army->mapSlot = kBattleMapSlots;
  army->defeatingArmy = kBattleNoArmy;
  army->currentBase = kBattleNoBase;
  army->recruitGroups[0] = army->recruitGroups[1] = kBattleNoGroup;
  army->firstHitFrame = -1;
  army->reservedItem = -1;
  army->lineWords[0] = army->lineWords[1] = kArmyNoLineVoice;
  army->modeWord = 0;
  army->basePerson = -1;
}

}  // namespace

void ResetSideRecord(BattleSideRecord* side, int32_t id) {
  const int32_t kept = side->sideIndex;
  *side = BattleSideRecord{};
  side->sideIndex = id == kKeepSideId ? kept : id;
  side->commanderArmy = -1;
  for (int32_t& army : side->keyArmies) army = kBattleNoArmy;
  side->homeBase = kBattleNoBase;
  side->speedFactor = 1.0f;
  side->secondSpeedFactor = 1.0f;
  side->effectEnds[0] = side->effectEnds[1] = -1;
  side->incomePaidFrame = kSideNotPaidFrame;
  // The set-up's three id pairs: none until the battle set-up copies its
  // side header's.
  for (int16_t& id : side->setupValues) id = -1;
  for (int32_t i = 0; i < kBattleDataUnitWords; ++i) {
    side->soldiers[i] = -1;
    side->horses[i] = -1;
  }
}

void ConstructSideRecord(BattleSideRecord* side) {
  *side = BattleSideRecord{};
  ResetSideRecord(side, kKeepSideId);
  side->sideIndex = kBattleNoSide;
}

void ResetArmyRecord(BattleArmyRecord* army, int32_t officerId) {
  const int32_t officer = army->officer;
  WriteArmyDefaults(army);
  army->officer = officerId == kKeepArmyOfficer ? officer : officerId;
}

void ConstructArmyRecord(BattleArmyRecord* army) {
  *army = BattleArmyRecord{};
  ResetArmyRecord(army, kKeepArmyOfficer);
  army->officer = -1;
}

void EmptyGroupPool(BattleGroupRecord* group) {
  for (int32_t i = 0; i < kGroupPoolEntries; ++i) {
    group->entries[i] = BattleGroupPoolEntry{};
    group->indexEntries[i] = 0;
    group->next[i] = i + 1 < kGroupPoolEntries ? i + 1 : -1;
  }
  group->freeHead = 0;
  group->entryCount = 0;
  group->indexCount = 0;
}

void ResetGroupRecord(BattleGroupRecord* group, int32_t index) {
  group->position[0] = group->position[1] = group->position[2] = 0.0f;
  group->position[3] = 1.0f;
  group->wordA = 0;
  group->wordB = 0;
  if (index != kBattleNoGroup) group->index = index;
  group->value = 0.0f;
  group->words1[0] = 1;
  group->words1[1] = 0;
  group->words1[2] = 2;
  group->words1[3] = -1;
  group->unit = kBattleNoUnit;
  group->words2[0] = 0;
  group->words2[1] = 0;
  group->words2[2] = 1;
  group->army = kBattleNoArmy;
  group->node = kBattleNoRouteNode;
  group->wordC = 0;
  group->half = 0;
  group->flags = 0;
  group->strength = 0;
  group->strengthMax = 0;
  group->masterRow = -1;
  EmptyGroupPool(group);
  group->closingWord = 0;
  group->occupiedMask = group->boundMask = 0;
  group->size = group->unitCount = group->reserveCount = 0;
  group->leaderFactor = 0;
  group->weaponClass = 0;
  group->heading = 0.0f;
  group->slot = 0;
  group->cost = 0;
  group->modeWords[0] = group->modeWords[1] = 0;
}

void ConstructGroupRecord(BattleGroupRecord* group) {
  group->index = kBattleNoGroup;
  ResetGroupRecord(group, kBattleNoGroup);
}

void ConstructBaseRecord(BattleBaseRecord* base) {
  *base = BattleBaseRecord{};
  base->position[0] = kBattleRecordWorldExtent;
  base->position[2] = kBattleRecordWorldExtent;
  base->owner = kBattleNoSide;
  // No state of 0..4 and no kind: a base the battle's files do not give
  // takes part in no base choice, and owns no area.
  base->state = kBaseNoState;
  base->kind = -1;
  base->area = kBattleAreas;
  for (uint8_t& node : base->routeNodes) node = kBattleNoRouteNode;
  base->routeNode = kBattleNoRouteNode;
  base->guardArmy = kBattleNoArmy;
  for (uint8_t& neighbour : base->neighbours) neighbour = kBattleNoBase;
  base->rowValue = 255;
  ResetBattleBasePath(&base->path);
  for (int32_t& entrance : base->entrances) entrance = kBaseNoEntrance;
  base->dispatchTimer = -1;
  base->fireEffect = -1;
  base->boundStratagem = -1;
  base->boundCaster = kBattleNoArmy;
  base->startSide = -1;
  base->defenceCount = 0;
  base->holderArmy = kBattleNoArmy;
  base->holderTick = -1;
}

void ConstructRouteNode(BattleRouteNodeRecord* node) {
  *node = BattleRouteNodeRecord{};
  node->base = kBattleNoBase;
  // No side holds a node until the battle's start gives it its base's
  // owner: side 0 here would make every base node no step reaches read as
  // side 0's ground, blocking side 1's routes through it.
  node->owner = kBattleNoSide;
  for (auto& row : node->rows) {
    for (int16_t& entry : row) entry = -1;
  }
  // The route preparation's fields: no links, no area.
  for (auto& row : node->backupRows) {
    for (int16_t& entry : row) entry = -1;
  }
  for (auto& link : node->links) link[0] = kBattleNoRouteNode;
  // No hostile ground for either side until the battle's attrition zones
  // give the node a level: state 0 would wear down everything on it.
  node->attrition[0] = node->attrition[1] = kRouteNodeNoAttrition;
  node->area = kBattleAreas;
  for (uint8_t& base : node->linkedBases) base = kBattleNoBase;
  node->depthMarks[0] = node->depthMarks[1] = kRouteNodeNoDepth;
  node->position[3] = 1.0f;
  node->mapByte = 255;
}

void ResetSetupEntry(SideSetupEntry* entry) {
  *entry = SideSetupEntry{};
  entry->army = kBattleNoArmy;
  entry->deadline = -1;
  entry->target = kBattleNoBase;
  entry->homeBase = kBattleNoBase;
  for (uint8_t& base : entry->baseSlots) base = kBattleNoBase;
  entry->heldBase = kBattleNoBase;
  for (int16_t& slot : entry->itemSlots) slot = -1;
  for (SideSetupEntry::ItemSlotState& item : entry->itemStates) {
    item.readyFrame = 0;
    item.boundBase = kBattleNoBase;
  }
}

void ConstructSetupEntry(SideSetupEntry* entry) { ResetSetupEntry(entry); }

void ResetRequestSetupRecords(BattleRequestSetupRecords* records) {
  *records = BattleRequestSetupRecords{};
  for (int32_t& choice : records->slotChoices) choice = -1;
  for (EntryPlacement& placement : records->placement) {
    for (uint8_t& code : placement.areaCodes) code = 0xFF;
  }
  records->picture = kNoMapPicture;
  records->mode = 7;
  records->armyWords[0] = records->armyWords[1] = kBattleNoArmy;
  records->ids[0] = records->ids[1] = -1;
  for (int32_t i = 0; i < 3; ++i) records->orderWords[i] = i;
  records->scale = 1280;
  for (uint16_t& id : records->ids16) id = 0xFFFF;
  records->idsB[0] = records->idsB[1] = -1;
  for (BattlePurposeSlot& purpose : records->purposes) {
    purpose = BattlePurposeSlot{};
    purpose.number = -1;
    purpose.count = 0;
  }
  records->colour = 0x80808000u;
  for (auto& pair : records->colourPairs) {
    pair[0] = 0x8000;
    pair[1] = 0x8080;
  }
  records->placed = 0;
  for (BattleRequestSetupRecords::MarkRecord& mark : records->marks) mark = {-1, -1, 0};
  records->firstEntries[0] = records->firstEntries[1] = kBattleNoArmy;
  for (BattleBaseRole& role : records->baseRoles) role = {kBattleNoSide, 0};
  for (int32_t& band : records->levelBands) band = 0;
  for (BattleSideShare& share : records->shares) share = {0, 0};
  // No layout read: no level entry fits a key and no slot an area code.
  for (LayoutLevelEntry& entry : records->levelTable) entry = {0xFF, 0xFF, 2};
  for (LayoutMapSlot& slot : records->layoutSlots) {
    slot = LayoutMapSlot{};
    slot.areaCode = 0xFF;
    for (uint8_t& n : slot.neighbours) n = kLayoutNoSlot;
  }
}

void ResetMapRecord(BattleDataBlock* block) {
  SetupBattleMapRecord(&block->map);
  // What the stage layout gives the set-up (its map slots, its group level
  // table and the bases' roles) is the stage's, not the map record's: a
  // battle set up again on the same stage keeps it.
  BattleRequestSetupRecords& setup = block->requestSetup;
  LayoutMapSlot slots[kLayoutMapSlots];
  LayoutLevelEntry levels[kLayoutLevelEntries];
  BattleBaseRole roles[kBattleBases];
  std::copy(std::begin(setup.layoutSlots), std::end(setup.layoutSlots), slots);
  std::copy(std::begin(setup.levelTable), std::end(setup.levelTable), levels);
  std::copy(std::begin(setup.baseRoles), std::end(setup.baseRoles), roles);
  // The sides' first order entries come from the order entries, which a
  // reset keeps: the sides set up again lead with the same armies.
  const int32_t firstEntries[2] = {setup.firstEntries[0], setup.firstEntries[1]};
  ResetRequestSetupRecords(&setup);
  std::copy(std::begin(slots), std::end(slots), setup.layoutSlots);
  std::copy(std::begin(levels), std::end(levels), setup.levelTable);
  std::copy(std::begin(roles), std::end(roles), setup.baseRoles);
  std::copy(std::begin(firstEntries), std::end(firstEntries), setup.firstEntries);
  // The first set is filled by the set-up from the scene request once the
  // officer master rows are known.
  for (auto& set : block->officerBits) {
    for (uint32_t& word : set) word = 0;
  }
}

void ConstructMapRecord(BattleDataBlock* block) {
  block->map = BattleMapRecord{};
  ResetRequestSetupRecords(&block->requestSetup);
  ResetMapRecord(block);
}

void ConstructEntryBlock(BattleUnitIndexQueues* queues, int32_t unitLimit) {
  if (queues == nullptr) return;
  *queues = BattleUnitIndexQueues{};
  if (unitLimit <= 0 || unitLimit > kBattleUnits) unitLimit = kBattleUnits;
  BattleUnitIndexQueues::Ring& ring = queues->rings[kUnitQueueRing];
  for (int32_t i = 0; i < unitLimit; ++i) ring.entries[i] = static_cast<uint8_t>(i);
  ring.head = 0;
  ring.count = unitLimit;
  ring.capacity = unitLimit;
}
