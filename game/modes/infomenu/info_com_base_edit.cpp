#include "game/modes/infomenu/info_com_base_edit.h"

void CInfoComBaseEdit::Open(int32_t open, int32_t immediate, int32_t) { OpenOrClose(open, immediate); }

void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad) {
  if (command == nullptr) return;
  command->padWords[0] = pad;
  command->padWords[1] = pad;
}
