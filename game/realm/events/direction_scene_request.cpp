/*
 * Empties a scene request in place, so that fields a rule leaves unset do not repeat an earlier
 * scene.
 */
#include "game/realm/events/direction_scene_request.h"

void ResetDirectionSceneRequest(DirectionSceneRequest* request) {
  if (request == nullptr) return;
  request->firstOfficer = -1;
  request->secondOfficer = -1;
  request->weapon = -1;
  request->equipItem = -1;
  request->stratagem = -1;
  request->firstNumber = 0;
  request->secondNumber = 0;
  request->facilitySlot = -1;
}
