/*
 * Gives access to a scene request's words by field number. Get and Set both resolve the number
 * through one table of addresses, and Set also refuses the fields that may not be written alone.
 */
#include "game/realm/direction/direction_scene_request.h"

namespace {

// The words in field order; the struct is the twelve words back to back.
int32_t* Field(DirectionSceneRequest* request, int32_t field) {
  // The order must match DirectionSceneField: field 8, for example, has to land on `land`.
  int32_t* const words[kSceneFieldCount] = {
      &request->firstOfficer, &request->secondOfficer, &request->weapon,         &request->equipItem,
      &request->stratagem,    &request->firstNumber,   &request->secondNumber,   &request->position,
      &request->land,         &request->firstEventText, &request->secondEventText, &request->facilitySlot};
  return field >= 0 && field < kSceneFieldCount ? words[field] : nullptr;
}

bool IsSingleSettable(int32_t field) {
  return field != kSceneFirstNumber && field != kSceneSecondNumber && field != kSceneSecondEventText;
}

}  // namespace

int32_t DirectionSceneRequest::Get(int32_t field) const {
  // The cast only lets Get share the lookup; nothing is written through it.
  const int32_t* word = Field(const_cast<DirectionSceneRequest*>(this), field);
  return word != nullptr ? *word : 0;
}

bool DirectionSceneRequest::Set(int32_t field, int32_t value) {
  int32_t* word = Field(this, field);
  if (word == nullptr || !IsSingleSettable(field)) return false;
  *word = value;
  return true;
}

void DirectionSceneRequest::Reset() {
  // Ids reset to -1 because 0 is a valid id.
  firstOfficer = -1;
  secondOfficer = -1;
  weapon = -1;
  equipItem = -1;
  stratagem = -1;
  firstNumber = 0;
  secondNumber = 0;
  facilitySlot = -1;
}
