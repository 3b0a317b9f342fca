#pragma once
// A stock officer made able to take part in a free battle, over the game
// state a state-rules test builds.

#include <cstdint>

#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"

inline void MakeUsable(int32_t person) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), person);
  record->index = person;
  record->live.state = 1;
  record->live.officerClass = 0;
  SetRootOfficerPerson(person, person);
  SetRootOfficerCharacter(person, person);
  CharacterRecord* character = GetCharacterRecord(GetCharacterTable(), person);
  SetCharacterIndex(character, person);
  SetCharacterField(character, CHARACTER_RANK, 0);
}
