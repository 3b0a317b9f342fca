/*
 * Runs one spoken line per side and one unit voice as small state machines: start, waiting for the
 * voice channel, showing, idle. StartTalkLine fills an idle side's record, and StepTalkSystem then
 * advances the line of the current side and, unless the mode flags rule it out, the unit voice.
 * Both machines watch the same voice channel through the HUD service hooks. Each hook may be null,
 * and the code then picks an answer that lets the machine go on or end.
 */
#include "game/battle/hud/talk_line.h"

// Sections: the system, the spoken line, the unit voice.

#include <cstring>

#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/battle/mode/battle_values.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/ui/ui_state.h"

namespace {

const HudTalkOps& Ops() { return GetHudServices().talk; }

// Without the hook the channel counts as free, so a waiting record moves on at its next step.
bool ChannelBusy() { return Ops().voiceChannelBusy != nullptr && Ops().voiceChannelBusy(); }
// Without a voice manager nothing plays, so nothing is left to wait for.
bool VoiceFinished() { return Ops().voiceFinished == nullptr || Ops().voiceFinished(); }
void MarkStop() {
  if (Ops().markVoiceStop != nullptr) Ops().markVoiceStop();
}

// Told by address: a record other than the system's second one counts as side 0.
int32_t SideOf(const TalkSystem& talk, const TalkLineRecord* line) {
  return line == &talk.lines[1] ? 1 : 0;
}

void EndLine(TalkSystem& talk, TalkLineRecord* line) {
  // Idle is set before the hook is called, so a new line started from inside it for this side is
  // not refused.
  line->state = TALK_LINE_IDLE;
  if (Ops().lineEnded != nullptr) Ops().lineEnded(SideOf(talk, line));
}

void SpeakerVoice(int32_t row, float* pitch, int32_t* bank) {
  *pitch = 0.0f;
  *bank = 0;
  const int32_t person = Ops().rowPerson != nullptr ? Ops().rowPerson(row) : -1;
  // Only speakers in the edit range have a pitch and bank of their own; others keep 0 and 0.
  if (person < kTalkEditPersonFirst || person > kTalkEditPersonLast || Ops().personVoice == nullptr) return;
  // A failed call may have written one of the two, so both are put back.
  if (!Ops().personVoice(row, pitch, bank)) {
    *pitch = 0.0f;
    *bank = 0;
  }
}

}  // namespace

// ------------------------------------------------------------------ the system ---

TalkSystem& GetTalkSystem() {
  static TalkSystem talk;
  return talk;
}

void ResetTalkSystem(TalkSystem* talk) {
  if (talk != nullptr) *talk = TalkSystem{};
}

bool StartTalkLine(TalkSystem* talk, int32_t side, int32_t speakerRow, int32_t textId, int32_t style,
                   int32_t voiceId, const char* text, int32_t army) {
  if (talk == nullptr || side < 0 || side >= kTalkSides) return false;
  TalkLineRecord& line = talk->lines[side];
  // A line in progress is never replaced; the caller gets false and has to try again.
  if (line.state != TALK_LINE_IDLE) return false;
  line = TalkLineRecord{};
  line.state = TALK_LINE_START;
  line.speakerRow = speakerRow;
  line.textId = textId;
  line.style = style;
  line.voiceId = voiceId;
  // An army outside the range becomes kTalkNoArmy, which skips the out-of-play test when the line
  // starts.
  line.army = static_cast<int16_t>(army >= 0 && army < kTalkNoArmy ? army : kTalkNoArmy);
  if (text != nullptr) {
    std::strncpy(line.text, text, kTalkTextBytes - 1);
    // strncpy adds no terminator when the text fills its limit, so longer text is cut and closed
    // here.
    line.text[kTalkTextBytes - 1] = '\0';
  }
  return true;
}

void StepTalkSystem(TalkSystem* talk) {
  if (talk == nullptr) return;
  // The mask keeps the index at 0 or 1. The other side's line stays frozen in its state until it
  // becomes the current one.
  StepTalkLine(talk, &talk->lines[talk->currentSide & 1]);
  if (!TestGameModeFlags(kHudModeSubtitleOnly, 0)) StepUnitVoice(talk, &talk->unitVoice);
}

bool IsTalkLineShowing(const TalkSystem& talk) {
  return talk.lines[talk.currentSide & 1].state == TALK_LINE_SHOWING;
}

// ------------------------------------------------------------- the spoken line ---

void StepTalkLine(TalkSystem* talk, TalkLineRecord* line) {
  if (talk == nullptr || line == nullptr || line->state == TALK_LINE_IDLE) return;
  // Skipping goes straight to idle, without the lineEnded call. The flag is left set, so the unit
  // voice sees it in the same step.
  if (talk->skip != 0) {
    MarkStop();
    line->state = TALK_LINE_IDLE;
    return;
  }
  float pitch = 0.0f;
  int32_t bank = 0;
  SpeakerVoice(line->speakerRow, &pitch, &bank);
  const int32_t side = talk->currentSide & 1;
  const int32_t ticks = GetStepTicks();
  switch (line->state) {
    case TALK_LINE_START: {
      if (line->army >= 0 && line->army < kTalkNoArmy && Ops().armyFlagsA != nullptr &&
          (Ops().armyFlagsA(line->army) & kArmyOutOfPlay) != 0) {
        EndLine(*talk, line);
        return;
      }
      // The line stays in the start state, and these checks repeat each step, until the speaker's
      // resources are ready and the channel is free.
      if (Ops().speakerResourcesReady != nullptr && !Ops().speakerResourcesReady(line->speakerRow)) return;
      RequestSpeakerPicture(GetTalkLineWindow(side), line->voiceId, line->speakerRow);
      if (ChannelBusy()) return;
      line->state = TALK_LINE_WAITING;
      line->counter = 0;
      line->timed = 0;
      if (Ops().startVoice != nullptr) Ops().startVoice(line->voiceId, bank, pitch);
      return;
    }
    case TALK_LINE_WAITING:
      if (ChannelBusy()) {
        // A pause stops the count, so paused time does not use up the wait.
        const bool paused = talk->paused != 0 || (Ops().talkPaused != nullptr && Ops().talkPaused());
        if (!paused) line->counter += ticks;
        if (line->counter > kTalkVoiceWaitTicks) {
          line->counter = 0;
          // The wait ran out: the line is shown without its voice, and this flag makes it end by
          // time. The counter starts again from 0, as it now measures the showing.
          line->timed = 1;
          line->state = TALK_LINE_SHOWING;
          ShowTalkSubtitle(GetTalkLineWindow(side), line->voiceId, line->speakerRow, line->style, line->text, line->textId);
          MarkStop();
        }
        return;
      }
      line->state = TALK_LINE_SHOWING;
      ShowSubtitle(GetTalkLineWindow(side), line->style, line->text, line->textId);
      return;
    case TALK_LINE_SHOWING:
      if (line->timed != 0) {
        line->counter += ticks;
        if (line->counter > kTalkTimedShowTicks) EndLine(*talk, line);
      } else if (VoiceFinished()) {
        EndLine(*talk, line);
      }
      return;
    default:
      line->state = TALK_LINE_IDLE;
      return;
  }
}

// -------------------------------------------------------------- the unit voice ---

void StepUnitVoice(TalkSystem* talk, UnitVoiceRecord* rec) {
  if (talk == nullptr || rec == nullptr) return;
  const int32_t ticks = GetStepTicks();
  // Tested before the skip flag, so an idle record does not ask for a stop. The counter here
  // measures the time spent idle.
  if (rec->state == TALK_LINE_IDLE) {
    rec->counter += ticks;
    return;
  }
  if (talk->skip != 0) {
    MarkStop();
    rec->state = TALK_LINE_IDLE;
    return;
  }
  switch (rec->state) {
    case TALK_LINE_START:
      rec->counter = 0;
      // Without the unitMayCall hook no unit voice is ever started; the record drops back to idle.
      if (rec->unit >= 0 && rec->unit < kTalkNoUnit && Ops().unitMayCall != nullptr &&
          Ops().unitMayCall(rec->unit, rec->actorId)) {
        if (Ops().requestUnitVoice != nullptr) Ops().requestUnitVoice(rec->unit, rec->voice);
        rec->state = TALK_LINE_WAITING;
      } else {
        rec->state = TALK_LINE_IDLE;
      }
      return;
    case TALK_LINE_WAITING:
      if (ChannelBusy()) {
        rec->counter += ticks;
        // Pauses are not taken into account here, unlike in the spoken line.
        if (rec->counter > kTalkVoiceWaitTicks) {
          rec->state = TALK_LINE_SHOWING;
          MarkStop();
        }
        return;
      }
      rec->state = TALK_LINE_SHOWING;
      return;
    case TALK_LINE_SHOWING:
      if (!VoiceFinished()) return;
      // Cleared so that the idle count starts from the end of the voice.
      rec->counter = 0;
      rec->nextAllowed = GetModeFrameCounter() + kUnitVoiceRest;
      // -1 would read as "never called"; such a time is kept one short.
      if (rec->nextAllowed == 0xFFFFFFFFu) rec->nextAllowed = 0xFFFFFFFEu;
      rec->state = TALK_LINE_IDLE;
      return;
    default:
      rec->state = TALK_LINE_IDLE;
      return;
  }
}
