/*
 * Collects notice commands in a fixed word buffer and posts them as one event. Cell, PlayerTag and
 * Message all append through Raw, which keeps the word and command counts in step.
 */
#include "game/battle/scene/notice_words.h"

namespace {
constexpr int32_t kCommandPlayerTag = 50002;
constexpr int32_t kNoColour = 3;
int32_t ColourOf(int32_t side) { return side == 0 || side == 1 ? side : kNoColour; }
}  // namespace

// A record goes in whole or not at all. Smaller records may still fit after a dropped one, but the
// overflow mark stays and Post refuses the notice.
void NoticeWords::Raw(std::initializer_list<int32_t> record) {
  if (count_ + static_cast<int32_t>(record.size()) > kNoticeMostWords) {
    overflow_ = true;
    return;
  }
  for (const int32_t word : record) words_[count_++] = word;
  ++commands_;
}

void NoticeWords::PlayerTag(int32_t player) { Raw({kCommandPlayerTag, player, 0, 0}); }

void NoticeWords::Message(int32_t text, NoticeTag a, NoticeTag b, NoticeTag c, int32_t colourA, int32_t colourB) {
  Raw({kNoticeCommandMessage, text, a.kind, b.kind, c.kind, a.value, b.value, c.value, ColourOf(colourA),
       ColourOf(colourB), kNoColour});
}

bool NoticeWords::Post(BattleEventSystem* system, int32_t eventId) const {
  if (overflow_) return false;
  return PostNoticeEvent(system, eventId, words_, count_, commands_);
}
