#pragma once
// The command words of one stratagem message event (name tags, officer
// blocks, text blocks, map cells), gathered and then posted at once. Shared
// by the stratagem notices of the activation and of the effect handlers.

#include <cstdint>
#include <initializer_list>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/battle_notices.h"

class StratagemMessageWords : public NoticeCommands {
 public:
  // The army's name tag: its ping record (army, force 0), framed as the
  // event decoder reads it (three words).
  void NameTag(int32_t index) { Add({index < kFirstHighArmy ? kTagCodeLowArmy : kTagCodeOtherArmy, index, 0}); }
  // The officer block: line `kind` of the officer's voice set, in the
  // camp's colour (five words).
  void OfficerBlock(int32_t kind, int32_t camp, int32_t masterRow) { Add({kOfficerBlock, kind, camp, masterRow, 0}); }
  void Text(int32_t text, int32_t kind1, int32_t value1, int32_t kind2, int32_t value2, int32_t colour1,
            int32_t colour2) {
    Add({kNoticeCommandMessage, text, kind1, kind2, kNoticeTagNone, value1, value2, 0, ColourOf(colour1),
         ColourOf(colour2), kNoticeNeutralColour});
  }
  void Cell(const float position[3]) { Add({kNoticeCommandCell, CellOf(position[0]), CellOf(position[2])}); }
  void Post(int32_t eventId) const {
    if (Commands() > 0) NoticeCommands::Post(GetBattleEventSystem(), eventId);
  }

 private:
  static constexpr int32_t kTagCodeLowArmy = 60;
  static constexpr int32_t kTagCodeOtherArmy = 50008;
  static constexpr int32_t kFirstHighArmy = 120;
  static constexpr int32_t kOfficerBlock = 50007;
  static int32_t ColourOf(int32_t side) { return side == 0 || side == 1 ? side : kNoticeNeutralColour; }
  static int32_t CellOf(float v) { return v >= 0.0f && v < 128000.0f ? static_cast<int32_t>(v / 1000.0f) : 0; }
};
