#include "game/modes/infomenu/info_com_base_edit.h"

void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad) {
  if (command == nullptr) return;
  command->padWords[0] = pad;
  command->padWords[1] = pad;
}
