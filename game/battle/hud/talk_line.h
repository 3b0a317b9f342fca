#pragma once
// The battle's talk lines: a talk-line record per talk side drives one
// spoken line (voice, then its subtitle window), a unit-voice record drives
// the short voice-only calls of units. The voice channel, the talk queue
// and the records of speakers and units are reached through HudTalkOps
// (hud_services.h).

#include <cstdint>

inline constexpr int32_t kTalkSides = 2;
inline constexpr int32_t kTalkNoArmy = 250;
inline constexpr int32_t kTalkNoUnit = 150;
inline constexpr int32_t kTalkTextBytes = 130;
// A voice that never starts is given up after this many ticks; a timed
// line then shows for kTalkTimedShowTicks more.
inline constexpr int32_t kTalkVoiceWaitTicks = 600;
inline constexpr int32_t kTalkTimedShowTicks = 180;
// A unit calls again no sooner than two minutes after its last call.
inline constexpr uint32_t kUnitVoiceRest = 7200;
// Game-mode flag (first word): subtitles only, no unit voices.
inline constexpr uint32_t kHudModeSubtitleOnly = 0x400000u;
// Person ids of edit officers, whose voices are set per officer.
inline constexpr int32_t kTalkEditPersonFirst = 850;
inline constexpr int32_t kTalkEditPersonLast = 2049;

enum TALK_LINE_STATE_ID : int32_t {
  TALK_LINE_IDLE = 0,
  TALK_LINE_START = 1,
  TALK_LINE_WAITING = 2,
  TALK_LINE_SHOWING = 3,
};

struct TalkLineRecord {
  int32_t state = TALK_LINE_IDLE;
  int32_t counter = 0;
  int32_t speakerRow = -1;
  int32_t textId = -1;
  int32_t style = 0;
  int32_t voiceId = -1;
  uint8_t timed = 0;
  char text[kTalkTextBytes] = {};
  int16_t army = kTalkNoArmy;
};

struct UnitVoiceRecord {
  int32_t state = TALK_LINE_IDLE;
  int32_t counter = 0;
  int32_t unit = kTalkNoUnit;
  int32_t actorId = -1;
  int32_t voice = -1;
  uint32_t nextAllowed = 0;
};

struct TalkSystem {
  TalkLineRecord lines[kTalkSides];
  UnitVoiceRecord unitVoice;
  int32_t currentSide = 0;
  uint8_t skip = 0;
  uint8_t paused = 0;
  // The side's line came from the event script's talk entry, which waits
  // for it to end.
  uint8_t fromQueue[kTalkSides] = {};
};

// The process-wide talk system (reset with ResetTalkSystem; the HUD's
// battle resets do it).
TalkSystem& GetTalkSystem();
void ResetTalkSystem(TalkSystem* talk);
// Queues a line on side `side` (0 or 1): false while that side's line is
// still running. `textId` picks the subtitle's cell entry; the text is
// cut to fit.
bool StartTalkLine(TalkSystem* talk, int32_t side, int32_t speakerRow, int32_t textId, int32_t style,
                   int32_t voiceId, const char* text, int32_t army);

// Once a frame: the current side's line, then (without the subtitle-only
// flag) the unit voice.
void StepTalkSystem(TalkSystem* talk);
void StepTalkLine(TalkSystem* talk, TalkLineRecord* line);
void StepUnitVoice(TalkSystem* talk, UnitVoiceRecord* rec);
// The current side's line is showing (its subtitle window stays up).
bool IsTalkLineShowing(const TalkSystem& talk);
