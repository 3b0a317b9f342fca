/*
 * Fills, edits and queries one fixed-size record of a battle between two sides, and keeps a
 * separate flag byte that is not part of that record. Set-up runs in layers: the reset zeroes the
 * record and gives the headers and parameters their defaults, then the slots of each side get
 * theirs by a separate call. Getters and setters reach the record through shared range-checked
 * lookups, so a bad index gives a default on reading and no change on writing. The searches,
 * battle-type tests, odds and share are computed from the current fields on every call, with
 * nothing cached.
 */
#include "game/data/state/battle_setup.h"

// Sections: helpers, the singleton and its initial state, side header,
// slots, side extras, parameter record, searches and slot tests, battle
// types, derived values.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "game/data/state/bounded_field.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"

namespace {

// Lies outside the real types 0..12 and is odd, so the type tests need an upper bound to turn it
// away.
constexpr uint8_t kNoBattleType = 255;

// The flag byte the set-up's creator and reset clear with the block.
uint8_t g_battleSetupFlag = 0;

// ----------------------------------------------------------------- helpers
bool InRange(int32_t i, int32_t count) { return i >= 0 && i < count; }

// The one bounds check behind the side-header accessors: a null block or a side other than 0 and 1
// gives null, which getters turn into their default and setters into no change.
BattleSideHeader* Header(BattleSetup* block, int32_t side) {
  return block != nullptr && InRange(side, kBattleSides) ? &block->sides[side].header : nullptr;
}
const BattleSideHeader* Header(const BattleSetup* block, int32_t side) {
  return block != nullptr && InRange(side, kBattleSides) ? &block->sides[side].header : nullptr;
}

// The zeroing has to come first, because the -1 values are written over it. The side value, small
// byte, flag and spare bytes keep the 0.
void InitSideHeader(BattleSideHeader* header) {
  std::memset(header, 0, sizeof *header);
  header->firstId = -1;
  header->sideOfficer = -1;
  header->nameId = -1;
  header->colours[0] = -1;
  header->colours[1] = -1;
  for (auto& pair : header->idPairs) std::fill(std::begin(pair), std::end(pair), int16_t{-1});
}

// Starts from zero and then marks the "none" fields with -1. The three pairs, the twenty bytes,
// the three bytes and byte C are not touched again and so start at 0.
void InitSetupParams(BattleSetupParams* params) {
  std::memset(params, 0, sizeof *params);
  for (auto& group : params->groups) {
    std::fill(std::begin(group), std::end(group), -1);
    // Must follow the fill, which has just put -1 in this element too.
    group[7] = 0;
  }
  params->firstWord = -1;
  params->secondWord = -1;
  params->thirdWord = -1;
  std::fill(std::begin(params->words), std::end(params->words), int16_t{-1});
  std::fill(std::begin(params->twoBytes), std::end(params->twoBytes), int8_t{-1});
  // With this value every battle-type test below answers false.
  params->battleType = kNoBattleType;
  params->byteA = -1;
  params->byteB = -1;
}

// Marks a slot as empty. Flags and condition stay 0 from the zeroing, so a fresh slot is no
// commander and counts as plain.
void InitSlot(BattleSlot* slot) {
  std::memset(slot, 0, sizeof *slot);
  slot->officer = -1;
  slot->firstValue = -1;
  slot->secondValue = -1;
  std::fill(std::begin(slot->bytes), std::end(slot->bytes), int8_t{-1});
  slot->idA = -1;
  // Four bytes of 0xFF read together as a signed 32-bit value give -1, in line with the other
  // unset fields.
  std::fill(std::begin(slot->valueBytes), std::end(slot->valueBytes), uint8_t{0xFF});
  slot->idB = -1;
  // The key is unsigned and cannot hold -1, so an ordinary byte value serves as the unused mark.
  // FindSetupOfficer compares it like any other key.
  slot->positionKey = 250;
  slot->kind = -1;
  std::fill(std::begin(slot->pairBytes), std::end(slot->pairBytes), int8_t{-1});
}

}  // namespace

// ------------------------------------------ the singleton and its initial state

BattleSetup* GetBattleSetup() {
  // The cast relies on the table entry for this id holding a BattleSetup; the singleton table
  // itself only deals in untyped pointers.
  return static_cast<BattleSetup*>(GetGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
}

// Does not touch the slots. In a zeroed block they hold officer 0, which is a valid id, so
// InitFreeBattleSetup has to run for a side before its slots read as empty.
void InitBattleSidePair(BattleSetup* block) {
  if (block == nullptr) return;
  for (BattleSide& side : block->sides) InitSideHeader(&side.header);
  block->extraMark0 = 255;
  block->extraMark1 = 255;
  InitSetupParams(&block->params);
}

// Takes an untyped pointer to suit the singleton table. It does not zero the block itself, so
// slots and side extras keep what the memory held.
void InitBattleSetupBlock(void* block) {
  InitBattleSidePair(static_cast<BattleSetup*>(block));
  g_battleSetupFlag = 0;
}

// The zeroing must precede the defaults or it would wipe them. The flag is one global byte, so
// resetting any block clears it, not just the singleton's.
void ResetBattleSetup(BattleSetup* block) {
  if (block == nullptr) return;
  std::memset(block, 0, sizeof *block);
  InitBattleSidePair(block);
  g_battleSetupFlag = 0;
}

// The test for the same block must come before the reset, which would otherwise erase the source.
// The copy then overwrites every byte, so the lasting effect of the reset is the cleared flag.
void RestoreBattleSetup(BattleSetup* block, const BattleSetup* source) {
  if (block == nullptr || source == nullptr || block == source) return;
  ResetBattleSetup(block);
  CopyBattleSetup(block, source);
}

// The record holds no pointers, so a byte copy is complete. The global flag is not part of it and
// keeps its value. Copying a block onto itself is skipped because memcpy does not allow
// overlapping ranges.
void CopyBattleSetup(BattleSetup* destination, const BattleSetup* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  std::memcpy(destination, source, sizeof *destination);
}

// Handles one side per call, so a full set-up needs it for side 0 and side 1. The header of the
// side is left alone.
void InitFreeBattleSetup(int32_t side, BattleSetup* block) {
  if (block == nullptr || !InRange(side, kBattleSides)) return;
  for (BattleSlot& slot : block->sides[side].slots) InitSlot(&slot);
}

uint8_t GetBattleSetupFlag() { return g_battleSetupFlag; }
void SetBattleSetupFlag(uint8_t value) { g_battleSetupFlag = value; }

// ------------------------------------------------------------- side header

int32_t GetSideValue(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->sideValue : 0;
}

void SetSideValue(BattleSetup* block, int32_t side, int32_t value) {
  if (BattleSideHeader* h = Header(block, side)) h->sideValue = value;
}

int32_t GetSideFirstId(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->firstId : -1;
}

// Stored without a range check; the 16-bit parameter means a wider value is already narrowed at
// the call.
void SetSideFirstId(BattleSetup* block, int32_t side, int16_t value) {
  if (BattleSideHeader* h = Header(block, side)) h->firstId = value;
}

int32_t GetSideOfficer(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->sideOfficer : -1;
}

void SetSideOfficer(BattleSetup* block, int32_t side, int32_t officer) {
  BattleSideHeader* h = Header(block, side);
  // The range is tested on the full 32-bit value before the cast. Otherwise 65536 would shrink to
  // 0 and pass for officer 0. A refused value leaves the old one in place.
  if (h != nullptr && IsIdOrNone(officer, 0, kLastOfficer)) h->sideOfficer = static_cast<int16_t>(officer);
}

int32_t GetSideNameId(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->nameId : -1;
}

void SetSideNameId(BattleSetup* block, int32_t side, int32_t nameId) {
  BattleSideHeader* h = Header(block, side);
  if (h != nullptr && IsIdOrNone(nameId, 0, 57)) h->nameId = static_cast<int8_t>(nameId);
}

int32_t GetSideColour(const BattleSetup* block, int32_t side, int32_t j) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr && InRange(j, 2) ? h->colours[j] : -1;
}

void SetSideColour(BattleSetup* block, int32_t side, int32_t j, int32_t colour) {
  BattleSideHeader* h = Header(block, side);
  if (h != nullptr && InRange(j, 2) && IsIdOrNone(colour, 0, 12)) {
    h->colours[j] = static_cast<int8_t>(colour);
  }
}

int32_t GetSideSmallByte(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->smallByte : 0;
}

void SetSideSmallByte(BattleSetup* block, int32_t side, int32_t value) {
  BattleSideHeader* h = Header(block, side);
  // Accepts -128..126: 127 is refused although the field could hold it. The cast cannot lose
  // anything within that range.
  if (h != nullptr && value >= INT8_MIN && value < 127) h->smallByte = static_cast<int8_t>(value);
}

int32_t GetSideFlag(const BattleSetup* block, int32_t side) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr ? h->flag : 0;
}

void SetSideFlag(BattleSetup* block, int32_t side) {
  // There is no way to clear the flag through this setter; it goes back to 0 when the header is
  // initialised or the block is reset.
  if (BattleSideHeader* h = Header(block, side)) h->flag = 1;
}

int32_t GetSideIdPair(const BattleSetup* block, int32_t side, int32_t pair, bool second) {
  const BattleSideHeader* h = Header(block, side);
  return h != nullptr && InRange(pair, 3) ? h->idPairs[pair][second ? 1 : 0] : -1;
}

void SetSideIdPair(BattleSetup* block, int32_t side, int32_t pair, bool second, int16_t value) {
  BattleSideHeader* h = Header(block, side);
  if (h != nullptr && InRange(pair, 3)) h->idPairs[pair][second ? 1 : 0] = value;
}

// ------------------------------------------------------------------- slots

BattleSlot* GetBattleSlot(BattleSetup* block, int32_t side, int32_t slot) {
  // The single bounds check for slot access. The slot accessors below go through it, so a change
  // here changes what all of them accept.
  if (block == nullptr || !InRange(side, kBattleSides) || !InRange(slot, kBattleSideSlots)) {
    return nullptr;
  }
  return &block->sides[side].slots[slot];
}

const BattleSlot* GetBattleSlot(const BattleSetup* block, int32_t side, int32_t slot) {
  // Borrows the check of the other overload. Casting const away is harmless here because that
  // overload only forms an address, and the result is const again on return.
  return GetBattleSlot(const_cast<BattleSetup*>(block), side, slot);
}

int32_t GetSlotOfficer(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->officer : -1;
}

void SetSlotOfficer(BattleSetup* block, int32_t side, int32_t slot, int16_t officer) {
  // Any 16-bit value is stored, so readers that need a real officer must test the id, as
  // HasSlotOfficer does.
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->officer = officer;
}

bool HasSlotOfficer(const BattleSetup* block, int32_t side, int32_t slot) {
  return IsOfficer(GetSlotOfficer(block, side, slot));
}

int32_t GetSlotFirstValue(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->firstValue : -1;
}

void SetSlotFirstValue(BattleSetup* block, int32_t side, int32_t slot, int16_t value) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->firstValue = value;
}

int32_t GetSlotSecondValue(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->secondValue : -1;
}

void SetSlotSecondValue(BattleSetup* block, int32_t side, int32_t slot, int16_t value) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->secondValue = value;
}

int32_t GetSlotValue(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->slotValue : 0;
}

void SetSlotValue(BattleSetup* block, int32_t side, int32_t slot, uint16_t value) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->slotValue = value;
}

int32_t GetSlotByte(const BattleSetup* block, int32_t side, int32_t slot, int32_t j) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  // An index outside 0..3 reads -1, the same as a byte that was never set, so the caller cannot
  // tell the two apart.
  return s != nullptr && InRange(j, 4) ? s->bytes[j] : -1;
}

void SetSlotByte(BattleSetup* block, int32_t side, int32_t slot, int32_t j, int8_t value) {
  BattleSlot* s = GetBattleSlot(block, side, slot);
  if (s != nullptr && InRange(j, 4)) s->bytes[j] = value;
}

int32_t GetSlotPositionKey(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  // A slot that does not exist reads 0, not the unused mark 250, so 250 is only returned for a
  // real slot.
  return s != nullptr ? s->positionKey : 0;
}

void SetSlotPositionKey(BattleSetup* block, int32_t side, int32_t slot, uint8_t key) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->positionKey = key;
}

int32_t GetSlotFlags(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->flags : 0;
}

void SetSlotFlags(BattleSetup* block, int32_t side, int32_t slot, uint8_t flags) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->flags = flags;
}

bool TestSlotFlag(const BattleSetup* block, int32_t side, int32_t slot, int32_t bit) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  // The bit range is tested before the shift, and bits count from the lowest: bit 1 tests mask
  // 0x2.
  return s != nullptr && InRange(bit, 8) && ((s->flags >> bit) & 1u) != 0;
}

void SetSlotConditionBit(BattleSetup* block, int32_t side, int32_t slot, int32_t bit) {
  BattleSlot* s = GetBattleSlot(block, side, slot);
  // The shift binds tighter than the OR, so this adds one bit and keeps the rest: condition 0x01
  // with bit 3 becomes 0x09.
  if (s != nullptr && InRange(bit, 8)) s->condition = static_cast<uint8_t>(s->condition | 1u << bit);
}

bool TestSlotConditionBit(const BattleSetup* block, int32_t side, int32_t slot, int32_t bit) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr && InRange(bit, 8) && ((s->condition >> bit) & 1u) != 0;
}

void ClearSlotConditionBit0(BattleSetup* block, int32_t side, int32_t slot) {
  // Clears the lowest bit alone: 0x07 becomes 0x06, and such a slot is still not plain, since
  // IsSlotPlain needs bits 1 and 2 clear as well.
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->condition = static_cast<uint8_t>(s->condition & ~1u);
}

int32_t GetSlotKind(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->kind : -1;
}

void SetSlotKind(BattleSetup* block, int32_t side, int32_t slot, int8_t kind) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->kind = kind;
}

int32_t GetSlotPairByte(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->pairBytes[1] : -1;
}

void SetSlotPairByte(BattleSetup* block, int32_t side, int32_t slot, int8_t value) {
  if (BattleSlot* s = GetBattleSlot(block, side, slot)) s->pairBytes[1] = value;
}

int32_t GetSlotLastByte(const BattleSetup* block, int32_t side, int32_t slot) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  return s != nullptr ? s->lastByte : 0;
}

// ------------------------------------------------------------- side extras

int32_t GetSideExtraByte(const BattleSetup* block, int32_t i) {
  return block != nullptr && InRange(i, 100) ? block->extraBytes[i] : 0;
}

void SetSideExtraByte(BattleSetup* block, int32_t i, uint8_t value) {
  // The limit matters for the neighbour: index 100 would overwrite the first side-extra mark,
  // which directly follows this array.
  if (block != nullptr && InRange(i, 100)) block->extraBytes[i] = value;
}

// -------------------------------------------------------- parameter record

int32_t* GetSetupParamGroup(BattleSetup* block, int32_t g) {
  // Hands out a pointer into the block itself, valid for nine values and only as long as the block
  // lives. Writes through it change the set-up directly.
  return block != nullptr && InRange(g, 4) ? block->params.groups[g] : nullptr;
}

bool SetBattleParamGroup(int32_t g, BattleSetup* block, const int32_t* source) {
  // The group is checked here: past group 3 the copy would land in the
  // pairs and words that follow, or past the block.
  return CopySlotSetting(source, GetSetupParamGroup(block, g));
}

namespace {

// The member pointer picks which of the three pairs to use, so all of them share one check. The 0
// for a bad index equals a pair's initial value.
int32_t GetPair(const BattleSetup* block, const int32_t (BattleSetupParams::*pair)[2], int32_t i) {
  return block != nullptr && InRange(i, 2) ? (block->params.*pair)[i] : 0;
}

void SetPair(BattleSetup* block, int32_t (BattleSetupParams::*pair)[2], int32_t i, int32_t value) {
  if (block != nullptr && InRange(i, 2)) (block->params.*pair)[i] = value;
}

}  // namespace

int32_t GetSetupParamPairA(const BattleSetup* block, int32_t i) { return GetPair(block, &BattleSetupParams::pairA, i); }
void SetSetupParamPairA(BattleSetup* block, int32_t i, int32_t value) { SetPair(block, &BattleSetupParams::pairA, i, value); }
int32_t GetSetupParamPairB(const BattleSetup* block, int32_t i) { return GetPair(block, &BattleSetupParams::pairB, i); }
void SetSetupParamPairB(BattleSetup* block, int32_t i, int32_t value) { SetPair(block, &BattleSetupParams::pairB, i, value); }
int32_t GetSetupParamPairC(const BattleSetup* block, int32_t i) { return GetPair(block, &BattleSetupParams::pairC, i); }
void SetSetupParamPairC(BattleSetup* block, int32_t i, int32_t value) { SetPair(block, &BattleSetupParams::pairC, i, value); }

int32_t GetSetupParamFirstWord(const BattleSetup* block) {
  return block != nullptr ? block->params.firstWord : -1;
}

void SetSetupParamFirstWord(BattleSetup* block, int32_t value) {
  // Only the upper limit is narrower than the field: 256 is refused, while -1 for "none" and other
  // negative values pass. The test runs before the cast, so nothing wraps.
  if (block != nullptr && value >= INT16_MIN && value < 256) block->params.firstWord = static_cast<int16_t>(value);
}

int32_t GetSetupParamSecondWord(const BattleSetup* block) {
  return block != nullptr ? block->params.secondWord : -1;
}

void SetSetupParamSecondWord(BattleSetup* block, int32_t value) {
  if (block != nullptr && value >= INT16_MIN && value < 180) block->params.secondWord = static_cast<int16_t>(value);
}

int32_t GetSetupParamThirdWord(const BattleSetup* block) {
  return block != nullptr ? block->params.thirdWord : -1;
}

void SetSetupParamThirdWord(BattleSetup* block, int16_t value) {
  if (block != nullptr) block->params.thirdWord = value;
}

int32_t GetSetupParamWord(const BattleSetup* block, int32_t i) {
  return block != nullptr && InRange(i, 20) ? block->params.words[i] : -1;
}

void SetSetupParamWord(BattleSetup* block, int32_t i, int16_t value) {
  if (block != nullptr && InRange(i, 20)) block->params.words[i] = value;
}

int32_t GetSetupParamByte(const BattleSetup* block, int32_t i) {
  // Element 1 is the byte GetBattleSetupLand reads as unsigned, where the initial -1 shows up as
  // 255.
  return block != nullptr && InRange(i, 2) ? block->params.twoBytes[i] : -1;
}

void SetSetupParamByte(BattleSetup* block, int32_t i, int8_t value) {
  if (block != nullptr && InRange(i, 2)) block->params.twoBytes[i] = value;
}

int32_t GetBattleType(const BattleSetup* block) {
  // Without a block this gives 255, the same as an unset type, whereas GetBattleSetupKind answers
  // -1 when there is no set-up.
  return block != nullptr ? block->params.battleType : kNoBattleType;
}

void SetBattleType(BattleSetup* block, uint8_t type) {
  if (block != nullptr) block->params.battleType = type;
}

int32_t GetSetupParamByteA(const BattleSetup* block) { return block != nullptr ? block->params.byteA : -1; }

void SetSetupParamByteA(BattleSetup* block, int8_t value) {
  if (block != nullptr) block->params.byteA = value;
}

int32_t GetSetupParamThreeByte(const BattleSetup* block, int32_t i) {
  return block != nullptr && InRange(i, 3) ? block->params.threeBytes[i] : 0;
}

void SetSetupParamThreeByte(BattleSetup* block, int32_t i, uint8_t value) {
  if (block != nullptr && InRange(i, 3)) block->params.threeBytes[i] = value;
}

int32_t GetSetupParamByteB(const BattleSetup* block) { return block != nullptr ? block->params.byteB : -1; }

void SetSetupParamByteB(BattleSetup* block, int8_t value) {
  if (block != nullptr) block->params.byteB = value;
}

int32_t GetSetupParamByteC(const BattleSetup* block) { return block != nullptr ? block->params.byteC : 0; }

void SetSetupParamByteC(BattleSetup* block, int32_t value) {
  // The wide parameter lets 256 be refused; a byte parameter would have turned it into 0 before
  // any test.
  if (block != nullptr && value >= 0 && value <= 255) block->params.byteC = static_cast<uint8_t>(value);
}

// -------------------------------------------------- searches and slot tests

bool BattleSetup::FindOfficerSlot(int32_t officer, const BattleSetup* block, int32_t* side,
                                  int32_t* slot) {
  // Ids that are no officer are refused up front, since -1 would match the first empty slot.
  if (block == nullptr || !IsOfficer(officer)) return false;
  bool found = false;
  // Side 1 is searched last so that its match is the one reported.
  for (int32_t s = 0; s < kBattleSides; ++s) {
    for (int32_t i = 0; i < kBattleSideSlots; ++i) {
      if (block->sides[s].slots[i].officer != officer) continue;
      if (side != nullptr) *side = s;
      if (slot != nullptr) *slot = i;
      found = true;
      // Leaves only the inner loop, so each side reports its first match and the search goes on
      // with the next side. An officer in side 0 slot 3 and side 1 slot 5 is reported as side 1,
      // slot 5.
      break;
    }
  }
  return found;
}

// The return value says that the key was found, whatever the kind or officer of the slot. When
// nothing matches, isKind3 is not written, so the caller must not read it after false.
bool FindSetupOfficer(int32_t key, const BattleSetup* block, bool* isKind3) {
  if (block == nullptr) return false;
  for (const BattleSide& side : block->sides) {
    for (const BattleSlot& slot : side.slots) {
      if (slot.positionKey != key) continue;
      if (isKind3 != nullptr) *isKind3 = slot.kind == 3;
      return true;
    }
  }
  return false;
}

int32_t GetSideCommander(int32_t side, const BattleSetup* block) {
  if (block == nullptr || !InRange(side, kBattleSides)) return -1;
  for (const BattleSlot& slot : block->sides[side].slots) {
    // The officer is returned as stored, so -1 can mean either no commander slot or a commander
    // slot without an officer.
    if ((slot.flags & 0x2u) != 0) return slot.officer;
  }
  return -1;
}

// The answer comes from the slot's kind, not from the side it is stored under: a slot in side 0
// with kind 2 gives 1. A slot out of range reads kind -1 and ends in the default.
int32_t GetSlotSide(int32_t side, int32_t slot, const BattleSetup* block) {
  switch (GetSlotKind(block, side, slot)) {
    case 1: return 0;
    case 2: return 1;
    default: return -1;
  }
}

bool IsSlotKindOneOrTwo(int32_t side, int32_t slot, const BattleSetup* block) {
  return GetSlotSide(side, slot, block) >= 0;
}

bool IsSlotCommander(int32_t side, int32_t slot, const BattleSetup* block) {
  // Bit 1 is the 0x2 mask GetSideCommander looks for. With several flagged slots this is true for
  // each of them, while GetSideCommander takes the first.
  return TestSlotFlag(block, side, slot, 1);
}

bool IsSlotPlain(int32_t side, int32_t slot, const BattleSetup* block) {
  const BattleSlot* s = GetBattleSlot(block, side, slot);
  // Only bits 0 to 2 count, so condition 0x08 is still plain. A slot out of range is not plain.
  return s != nullptr && (s->condition & 0x7u) == 0;
}

namespace {

// Side 0's first slot of kind 1 (selector 0) or kind 2 (selector 1).
const BattleSlot* FindKindSlot(int32_t selector, const BattleSetup* block) {
  // The selector check also keeps selector 2 from searching for kind 3.
  if (block == nullptr || !InRange(selector, 2)) return nullptr;
  const int8_t kind = static_cast<int8_t>(selector + 1);
  for (const BattleSlot& slot : block->sides[0].slots) {
    if (slot.kind == kind) return &slot;
  }
  return nullptr;
}

}  // namespace

bool IsCommanderInKindSlot(int32_t selector, const BattleSetup* block) {
  const BattleSlot* slot = FindKindSlot(selector, block);
  // The officer test is needed because an empty slot and a side without a commander both give -1,
  // and those would compare equal.
  return slot != nullptr && IsOfficer(slot->officer) && slot->officer == GetSideCommander(0, block);
}

bool IsPlayerInKindSlot(int32_t selector, const BattleSetup* block) {
  const BattleSlot* slot = FindKindSlot(selector, block);
  // The player's index is narrowed to the slot's 16 bits so that both sides of the comparison have
  // the same width.
  return slot != nullptr && slot->officer == static_cast<int16_t>(GetPlayerOfficerIndex());
}

int32_t GetSlotCharacter(int32_t side, int32_t slot, const BattleSetup* block) {
  const int32_t officer = GetSlotOfficer(block, side, slot);
  // The root answers -1 for an officer outside 0..2102 without reading the
  // map, and for a mapped value that is no character.
  return IsOfficer(officer) ? GetRootOfficerCharacter(officer) : -1;
}

int32_t CountUnitOfficers(int32_t unit, const BattleSlot* units, int32_t unitCount) {
  // unitCount counts units, not slots, so the caller must supply unitCount times 8 slots. Unit 2
  // covers slots 16..23; a side's 20 slots hold two whole units.
  if (units == nullptr || !InRange(unit, unitCount)) return 0;
  const BattleSlot* first = units + unit * kUnitSlots;
  return static_cast<int32_t>(std::count_if(first, first + kUnitSlots, [](const BattleSlot& s) {
    return IsOfficer(s.officer);
  }));
}

// ------------------------------------------------------------ battle types

namespace {

// Tests for a single type pass the same number twice.
bool TypeIs(const BattleSetup* block, uint8_t a, uint8_t b) {
  const int32_t type = GetBattleType(block);
  return block != nullptr && (type == a || type == b);
}

}  // namespace

bool IsBattleTypePair0(const BattleSetup* block) { return TypeIs(block, 2, 3); }
bool IsBattleTypePair1(const BattleSetup* block) { return TypeIs(block, 4, 5); }
bool IsBattleTypePair2(const BattleSetup* block) { return TypeIs(block, 6, 7); }
bool IsBattleTypePair3(const BattleSetup* block) { return TypeIs(block, 8, 9); }
bool IsBattleType10(const BattleSetup* block) { return TypeIs(block, 10, 10); }
bool IsBattleType11(const BattleSetup* block) { return TypeIs(block, 11, 11); }
bool IsBattleType12(const BattleSetup* block) { return TypeIs(block, 12, 12); }

bool IsBattleTypeOdd(const BattleSetup* block) {
  const int32_t type = GetBattleType(block);
  // The limit of 9 keeps out 11 and the "none" value 255, both of which are odd.
  return block != nullptr && type <= 9 && type % 2 == 1;
}

bool IsBattleTypeEven(const BattleSetup* block) {
  const int32_t type = GetBattleType(block);
  // Type 11 is grouped with the even ones by name, and the limit keeps out 12. No type from 0 to
  // 11 satisfies both this and IsBattleTypeOdd.
  return block != nullptr && (type <= 11 && (type % 2 == 0 || type == 11));
}

bool IsBattleTypeBelow12(const BattleSetup* block) {
  return block != nullptr && GetBattleType(block) <= 11;
}

// ---------------------------------------------------------- derived values

namespace {

// Unsigned, so that the products in GetBattleOdds stay in wrapping arithmetic.
uint32_t CountSideOfficers(const BattleSide& side) {
  return static_cast<uint32_t>(std::count_if(std::begin(side.slots), std::end(side.slots),
                                             [](const BattleSlot& s) { return IsOfficer(s.officer); }));
}

}  // namespace

// Each officer weighs as much as 2,000 of side value. With 10,000 and 5 officers on side 0 against
// 30,000 and 10 on side 1, the divisor is 40,000 and the dividend 250,000; 250,000 / 40,000
// truncates to 6, and halved that is 3. Equal sides with some weight and no wrapping give 5 / 2 =
// 2, halved to 1.
int32_t GetBattleOdds(const BattleSetup* block) {
  if (block == nullptr) return 0;
  // 32-bit wrapping arithmetic throughout, as the weights were always
  // formed; only the divisor is guarded.
  const uint32_t a = static_cast<uint32_t>(block->sides[0].header.sideValue);
  const uint32_t b = static_cast<uint32_t>(block->sides[1].header.sideValue);
  const uint32_t c = CountSideOfficers(block->sides[0]);
  const uint32_t d = CountSideOfficers(block->sides[1]);
  // A side 0 without value or officers divides by 1, so a single officer on side 1 already gives
  // 10,000 / 1 / 2 = 5,000, which is cut to 30.
  uint32_t e = a + 2000u * c == 0 ? 1u : 2u * a + 4000u * c;
  // A side value of 2^31 doubles to 0 while a + 2,000c does not: no
  // weight, the same as an empty side.
  if (e == 0) e = 1;
  const uint32_t f = 5u * b + 10000u * d;
  const uint32_t r = f / e / 2;  // q x 0.5 truncated
  // The limit is applied while the value is still unsigned, so a large quotient cannot turn
  // negative in the cast.
  return static_cast<int32_t>(std::min<uint32_t>(r, kBattleOddsMax));
}

int32_t GetSideShare(int32_t side, const BattleSetup* block) {
  if (block == nullptr || !InRange(side, kBattleSides)) return 0;
  int32_t a = 0;
  int32_t b = 0;
  // Sums all 20 slots, whether or not they hold an officer. The totals of 16-bit values stay small
  // enough that the later multiplication by 100 fits in 32 bits.
  for (const BattleSlot& slot : block->sides[side].slots) {
    a += slot.firstValue;
    b += slot.secondValue;
  }
  // Guards the division below.
  if (a == 0) return 0;
  // Multiplying before dividing keeps the fraction: sums of 800 and 200 give 600 * 100 / 800 = 75.
  // The clamp covers a second sum above the first, which would go below 0, and negative second
  // values, which could pass 100.
  return std::clamp((a - b) * 100 / a, 0, 100);
}

// Looks only at the commander bit of the chosen slot. IsCommanderInKindSlot picks the same slot
// but compares officer ids instead, so the two can differ.
bool FindSideSlot(int32_t a, const BattleSetup* block) {
  const BattleSlot* slot = FindKindSlot(a, block);
  return slot != nullptr && (slot->flags & 0x2u) != 0;
}
