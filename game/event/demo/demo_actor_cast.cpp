// Resolution of demo actor codes, costumes, the actor filters and the
// resource numbers of officer slots.
//
// Sections: game-state look-ups, actor codes, costumes, the filters,
// resource numbers.

#include "game/event/demo/demo_actor_cast.h"

#include <cstddef>
#include <cstdint>

#include "game/actor/resource/actor_rsc_tables.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/event/demo/demo_event_table.h"
#include "game/event/demo/demo_resource_registry.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_track_records.h"
#include "game/realm/event_actor_slots.h"

namespace {

// ------------------------------------------------- game-state look-ups ---

static_assert(offsetof(OfficerRecord, master) + offsetof(OfficerMasterPart, byteD) == 19);
// Comments below name record fields by byte offset, and these checks stop the build when a layout
// change moves one of them.
static_assert(offsetof(OfficerRecord, master) + offsetof(OfficerMasterPart, byteF) == 21);
static_assert(offsetof(InfluenceRecord, colour) == 20);
static_assert(offsetof(BattleSideRecord, homeArea) == 36);
static_assert(offsetof(EditOfficerRecord, data) + offsetof(EditOfficerData, appearanceWords) == 18);

constexpr int32_t kLastCharacterRow = kDemoCharacterRowCount - 1;

bool IsCharacterRow(int32_t row) { return row >= 0 && row <= kLastCharacterRow; }

const CharacterRecord* CharacterRow(int32_t row) { return GetCharacterRecord(GetCharacterTable(), row); }

const OfficerRecord* RealmOfficer(int32_t officer) { return GetOfficerRecord(GetOfficerTable(), officer); }

// The officer of cast slot s; -1 outside the slots.
int32_t CastOfficer(const DemoCastContext& cast, int32_t slot) {
  return slot >= 0 && slot < kDemoCastSlots ? cast.officers[slot] : -1;
}

// The character row of a cast slot's officer, -1 when either is out of
// range.
int32_t SlotCharacter(const DemoCastContext& cast, int32_t slot) {
  // Two look-ups in a row: slot to officer, then officer to character row. Each result is checked
  // before it is used, so callers only have to test for a negative row.
  const int32_t officer = CastOfficer(cast, slot);
  if (!IsOfficer(officer)) return -1;
  const int32_t row = GetRootOfficerCharacter(officer);
  return IsCharacterRow(row) ? row : -1;
}

int32_t ModelIndex(int32_t characterRow) { return ResolveDlcModelIndex(CharacterRow(characterRow)); }

int32_t SideHomeArea(int32_t side) {
  const BattleDataBlock* block = GetBattleDataBlock();
  // The side is used as an index without a check, so callers must pass a valid one; the costume
  // rules pass 0 or 1.
  return block != nullptr ? block->sides[side].homeArea : 0;
}

// --------------------------------------------------------- actor codes ---

constexpr int32_t kSlotVariantCodesEnd = 44;
constexpr int32_t kFirstOwnBodyCode = 45;   // byte 19 of the officer 0
constexpr int32_t kFirstOtherBodyCode = 54;  // byte 19 of the officer 1
constexpr int32_t kFirstPairCode = 66;
constexpr int32_t kSecondPairCode = 71;
constexpr int32_t kLastPairCode = 75;
constexpr int32_t kPairCharacter = 2134;

// Codes 45..62: the slot officer's own character, by the officer's byte 19.
bool ResolveBodyCode(int32_t slot, int8_t body, const DemoCastContext& cast, DemoActorResolution* out) {
  // The slot comes from the code's distance to the start of its group: code 47 is slot 2 and needs
  // byte 0, code 56 is also slot 2 but needs byte 1. The output is written only once every test
  // has passed, and the variant keeps its default.
  const int32_t officer = CastOfficer(cast, slot);
  const OfficerRecord* record = RealmOfficer(officer);
  if (record == nullptr || record->master.byteD != body) return false;
  const int32_t row = GetRootOfficerCharacter(officer);
  // Only a negative row is refused here; ResolveDemoActorTrack checks the upper limit afterwards.
  if (row < 0) return false;
  out->characterRow = row;
  out->slot = slot;
  return true;
}

}  // namespace

// The variant belongs to the model, not to the row: the row gives a model index, and the event
// table gives that model's variant.
int32_t DemoCharacterVariant(int32_t characterRow, const DemoCastContext& cast) {
  if (!IsCharacterRow(characterRow)) return -1;
  return GetDemoModelVariant(cast.eventTable, ModelIndex(characterRow));
}

// Matches a code against the present cast, so the same code can resolve in one cast and fail in
// another. The result is reset first and each failing path returns before writing to it, so a
// false answer leaves the defaults.
bool ResolveDemoActorCode(int32_t code, const DemoCastContext& cast, DemoActorResolution* out) {
  *out = DemoActorResolution{};
  if (code >= 0 && code <= kSlotVariantCodesEnd) {
    // Codes 0..44 pack five variants for each of nine slots. Code 17 is slot 3 with variant 2, and
    // it resolves only when the character in slot 3 has variant 2; a variant of 5 or more can
    // match no code.
    const int32_t slot = code / 5;
    const int32_t row = SlotCharacter(cast, slot);
    const int32_t variant = DemoCharacterVariant(row, cast);
    if (row < 0 || variant < 0 || variant + 5 * slot != code) return false;
    out->characterRow = row;
    out->slot = slot;
    out->variant = variant;
  } else if (code >= kFirstOwnBodyCode && code < kFirstOtherBodyCode) {
    if (!ResolveBodyCode(code - kFirstOwnBodyCode, 0, cast, out)) return false;
  } else if (code >= kFirstOtherBodyCode && code <= kLastDemoSlotCode) {
    if (!ResolveBodyCode(code - kFirstOtherBodyCode, 1, cast, out)) return false;
  } else if (code >= kFirstPairCode && code <= kLastPairCode) {
    // The partner only decides whether the code applies; the actor itself is the fixed pair
    // character. Code 73 needs variant 2 in slot 2, code 68 needs variant 2 in slot 1. Slot and
    // variant keep their defaults, since the row is not the partner's.
    const bool second = code >= kSecondPairCode;
    const int32_t partner = SlotCharacter(cast, second ? 2 : 1);
    const int32_t variant = DemoCharacterVariant(partner, cast);
    if (partner < 0 || variant != code - (second ? kSecondPairCode : kFirstPairCode)) return false;
    out->characterRow = kPairCharacter;
    out->pairFlag = second ? 1 : 0;
  } else {
    switch (code) {
      case 63: out->characterRow = 2068; break;
      case 64: out->characterRow = 2134; break;
      case 65: out->characterRow = 2136; break;
      case 76: out->characterRow = 2079; break;
      case 78: out->characterRow = 2226; break;
      case 79: out->characterRow = 2224; break;
      default: return false;
    }
  }
  out->slotActor = code >= 0 && code <= kLastDemoSlotCode;
  return true;
}

// ------------------------------------------------------------ costumes ---

int32_t ComputeDemoActorCostume(int32_t characterRow, const DemoCastContext& cast) {
  // The tests run from the most specific to the least: two fixed rows, then officers 0..99, both
  // costume 0 even in a gallery replay. Other officers take a value of their own, and only a
  // character without a valid officer reaches the choice by demo id.
  if (characterRow == 2308 || characterRow == 2309) return 0;
  const CharacterRecord* character = CharacterRow(characterRow);
  const int32_t b = character != nullptr ? character->officer : -1;
  if (b >= 0 && b <= 99) return 0;
  const bool officer = IsOfficer(b);
  // A replay takes the costume from the officer's master part and returns before the side value
  // and the battle sides are consulted.
  if (cast.galleryReplay) {
    const OfficerRecord* record = officer ? RealmOfficer(b) : nullptr;
    return record != nullptr ? record->master.byteF : 0;
  }
  if (officer) return GetOfficerSideValue(b);
  switch (cast.demoId) {
    case 19: {
      // Demo 19 dresses such actors in the colour of the influence that the officer in cast slot 1
      // belongs to; a missing officer or influence gives 0.
      const OfficerRecord* lead = RealmOfficer(CastOfficer(cast, 1));
      const int32_t influence = lead != nullptr ? lead->live.influence : -1;
      const InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
      return record != nullptr ? record->colour : 0;
    }
    case 20:
    case 21: return SideHomeArea(1);
    case 22: return SideHomeArea(characterRow == 2079 ? 0 : 1);
    case 23: return SideHomeArea(0);
    default: return 0;
  }
}

int32_t DemoActorCostume(int32_t code, int32_t fileCostume, int32_t characterRow, const DemoCastContext& cast) {
  // A slot actor with a row up to 849 ignores the file's costume. With code 3 and file costume 7,
  // row 500 gets the computed costume, while row 900 gets 7.
  const bool fixedSlotCharacter = code >= 0 && code <= kLastDemoSlotCode && characterRow <= 849;
  if (fixedSlotCharacter) return ComputeDemoActorCostume(characterRow, cast);
  if (fileCostume >= 0 && fileCostume <= 12) return fileCostume;
  // The model kinds (the row's 16-bit word at byte 14) that have no
  // costumes.
  const CharacterRecord* character = CharacterRow(characterRow);
  const int32_t kind = character != nullptr ? character->typeCode : -1;
  // This test comes after the file's costume, so a costume of 0..12 in the file still applies to
  // these kinds.
  if (kind == 192 || (kind >= 198 && kind <= 204) || (kind >= 208 && kind <= 217)) return 0;
  return ComputeDemoActorCostume(characterRow, cast);
}

// --------------------------------------------------------- the filters ---

bool AreDemoActorsRead(const DemoEventTable* table, int32_t demoId) {
  if (demoId < 0 || demoId >= kDemoSceneCount) return false;
  const DemoEventRow* row = GetDemoEventRow(table, demoId);
  return row != nullptr && row->values[2] != 0;
}

bool IsDemoSlotActorHidden(int32_t demoId, int32_t code) {
  // In slot terms, demo 0 hides slots 1..8, demo 4 all nine, demo 12 slot 0 and demo 19 slot 1.
  // Only the variant codes are covered, so an actor cast through codes 45..62 stays shown.
  switch (demoId) {
    case 0: return code >= 5 && code <= 44;
    case 4: return code >= 0 && code <= 44;
    case 12: return code >= 0 && code <= 4;
    case 19: return code >= 5 && code <= 9;
    default: return false;
  }
}

// Fills the track from its code. The fields are written even when the code does not resolve, so
// nothing from an earlier cast remains; a costume of -1 then goes with the false result.
bool ResolveDemoActorTrack(DemoActorTrack* track, int32_t fileCostume, const DemoCastContext& cast) {
  DemoActorResolution who;
  const bool resolved = ResolveDemoActorCode(track->actorCode, cast, &who);
  track->head.secondId = -1;
  track->head.characterRow = who.characterRow;
  track->head.slotActor = who.slotActor ? 1 : 0;
  track->head.shown = 0;
  track->slot = who.slot;
  track->variant = who.variant;
  track->pairFlag = who.pairFlag;
  if (!resolved || !IsCharacterRow(who.characterRow)) {
    track->head.costume = -1;
    return false;
  }
  track->head.costume = DemoActorCostume(track->actorCode, fileCostume, who.characterRow, cast);
  // Only slot actors are marked shown here; pair and fixed characters keep the 0 set above.
  if (who.slotActor) track->head.shown = IsDemoSlotActorHidden(cast.demoId, track->actorCode) ? 0 : 1;
  return true;
}

// ---------------------------------------------------- resource numbers ---

int32_t DemoActorResourceBase(int32_t slot, const DemoCastContext& cast) {
  // Unsigned: a slot word outside 0..8 still names its group.
  const int32_t base = static_cast<int32_t>(static_cast<uint32_t>(kDemoGroupIdSpan) * static_cast<uint32_t>(slot));
  const int32_t row = SlotCharacter(cast, slot);
  if (row < 0) return base;
  const int32_t m = ModelIndex(row);
  // Models map to numbers within the slot's group: 0..82 stay as they are and 100..107 close up
  // behind them as 83..90. A slot without a character, or a model outside the known ranges, gets
  // the bare base.
  if (m >= 0 && m <= 82) return base + m;
  if (m >= 100 && m <= 107) return base + m - 17;
  if (m < 149 || m > 228) return base;
  // Created bodies: numbered by the costume of the slot's created officer.
  const int32_t officer = CastOfficer(cast, slot);
  const EditOfficerRecord* edit =
      officer >= kFirstCreatedOfficer ? GetEditOfficerRecord(GetEditDataBlock(), officer - kFirstCreatedOfficer) : nullptr;
  const int32_t v = edit != nullptr ? edit->data.appearanceWords[0] : -1;
  // Each costume takes a block of 40 numbers, as many as there are models in 149..188. With
  // costume 0, model 149 gives 91 and model 188 gives 130; with costume 1, model 149 gives 131.
  if (m <= 188) return base + m + 40 * v - 58;
  // Models 189..228 use the same blocks from 91 on, with the table's value as the place inside the
  // block.
  return base + GetKeyCodeTable(m) + 40 * v + 91;
}

// ---------------------------------------- objects attached to actors ---

namespace {

constexpr int32_t kAttachPlaces = kDemoActorMotionSlots;
constexpr int32_t kFirstUnusedPart = 3600;

// Where model `model` sits in weapon-part row `row`; -1 when absent. The
// row comes from the scene file: one outside the table holds nothing (its
// index must not wrap onto a real row).
int32_t ModelPlace(const ActorRscTables* tables, int32_t row, int32_t model) {
  if (row < 0 || row >= kWeaponIdCount) return -1;
  for (int32_t j = 0; j < kAttachPlaces; ++j) {
    const int32_t id = ReadActorRscTableValue(tables, WeaponRscRowTable, row * kAttachPlaces + j);
    // An unused cell is skipped rather than ending the search, because the model may sit in a
    // later column.
    if (id < 0 || id >= kFirstUnusedPart) continue;
    if (id == model) return j;
  }
  return -1;
}

// The bodies some attached models give a created or unnamed character.
void ChooseAttachedBody(DemoActorTrack* actor, int32_t model) {
  if (model != 3586 && model != 3587 && model != 3589 && model != 3593) return;
  const CharacterRecord* character = CharacterRow(actor->head.characterRow);
  if (character == nullptr) return;
  const int32_t b = character->officer;
  // Created or unnamed means officer 838..2052 or no valid officer; other characters keep their
  // body.
  const bool unnamed = (b >= 838 && b <= 2052) || !IsOfficer(b);
  const bool ownWeapon = (character->flags & 0x80000000u) != 0;  // bit 7 of byte 63
  if (!unnamed || ownWeapon) return;
  // The body follows the model in place 0, which need not be the one just attached. Model 3587
  // passes the first test but has no case, so with it in place 0 the row stays. Only the row
  // changes; the costume is not computed again.
  switch (actor->head.motionIds[0]) {
    case 3586: actor->head.characterRow = 2069; break;
    case 3589: actor->head.characterRow = 2073; break;
    case 3593: actor->head.characterRow = 2077; break;
    default: break;
  }
}

}  // namespace

// Records an attached object in the motion slots of the actors that share its key. The weapon-part
// row decides the place, and the four parallel arrays must be written at the same index.
void AttachDemoObject(DemoSceneEntry* entry, uint32_t objectIndex, const ActorRscTables* tables) {
  if (entry == nullptr || tables == nullptr || entry->objects == nullptr || objectIndex >= entry->objectCount) return;
  const DemoObjectTrack& object = entry->objects[objectIndex];
  if (object.attached == 0) return;
  const int32_t m = object.modelId;
  const int32_t r = object.modelRow;
  const int32_t p = object.attachPoint;
  for (uint32_t a = 0; a < entry->actorCount; ++a) {
    DemoActorTrack* actor = &entry->actors[a];
    if (actor->actorKey != object.actorKey) continue;
    const int32_t j = ModelPlace(tables, r, m);
    for (int32_t place = 0; place < kAttachPlaces; ++place) {
      // An attach point already in use ends the whole call, not just this actor. That also keeps a
      // repeated call from attaching the same object twice.
      if (actor->head.motionParams[place] == p) return;
    }
    // A second copy of a model goes one place further: with the model already in place 0, the new
    // one takes place 1. Past the last place, or with the model absent from the row (-1), nothing
    // is recorded, yet the body choice below still runs.
    const int32_t place = j >= 0 && actor->head.motionIds[j] == m ? j + 1 : j;
    if (place >= 0 && place < kAttachPlaces) {
      actor->head.motionIds[place] = m;
      actor->head.motionLinks[place] = r;
      actor->head.motionParams[place] = p;
      actor->head.reserved[place] = static_cast<int32_t>(objectIndex);
      ++actor->head.motionCount;
    }
    ChooseAttachedBody(actor, m);
  }
}
