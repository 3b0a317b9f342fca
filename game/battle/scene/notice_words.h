#pragma once
// The command words of a battle notice built up record by record, then
// posted as one event (PostNoticeEvent): map cells, player tags, messages
// with their three tags and colours, and raw command records.

#include <cstdint>
#include <initializer_list>

#include "game/battle/event/battle_notices.h"


struct NoticeTag {
  int32_t kind = kNoticeTagNone;
  int32_t value = 0;
};

class NoticeWords {
 public:
  // A command record as given; dropped (and the notice refused) when it
  // would pass kNoticeMostWords.
  void Raw(std::initializer_list<int32_t> record);
  // The map cell the notice points at.
  void Cell(int32_t x, int32_t z) { Raw({kNoticeCommandCell, x, z}); }
  // The tag naming player 0 or 1.
  void PlayerTag(int32_t player);
  // A message of text row `text` with three tags and the colours of the
  // two sides it names (3 for none).
  void Message(int32_t text, NoticeTag a, NoticeTag b, NoticeTag c, int32_t colourA, int32_t colourB);

  const int32_t* words() const { return words_; }
  int32_t wordCount() const { return count_; }
  int32_t commandCount() const { return commands_; }
  // Posts the records as event `eventId`; false when anything was dropped
  // or the system refused it.
  bool Post(BattleEventSystem* system, int32_t eventId) const;

 private:
  int32_t words_[kNoticeMostWords] = {};
  int32_t count_ = 0;
  int32_t commands_ = 0;
  bool overflow_ = false;
};
