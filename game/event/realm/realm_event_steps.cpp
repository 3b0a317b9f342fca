/*
 * Plays a scene's steps frame by frame: the talks, moves and camera moves sharing a step key, then
 * the link to the next key or a choice. PlayRealmEventStep updates the cast, reads the decide
 * button, advances the talk and closes the step through EndEventStep, which starts the next one or
 * opens a choice. The answer comes back through AnswerEventChoice, which resumes the stepping.
 * Progress is kept in the record's playState, stepKey and talk control, while stepWait and
 * holdTimer sit on the DemoRequest; StartEventStep reaches stepWait through gDemoRequest, not
 * through a parameter.
 */
#include "game/event/realm/realm_event_steps.h"

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/event/realm/realm_event_camera.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_record.h"
#include "game/event/realm/realm_event_services.h"
#include "game/render/view/view_module_talk_event.h"
#include "game/ui/message_window.h"
#include "game/ui/ui_services.h"

namespace {

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

float FrameTicks() { return static_cast<float>(GetCurrentTicksPerFrame()); }

// A running timer loses the frame's ticks; reaching 0 or less stores 0.
// True while it still runs.
bool CountDown(float* timer) {
  if (*timer > 0.0f) {
    *timer -= FrameTicks();
    // A frame longer than the rest is clamped: 1 tick left and a 2-tick frame gives 0, not -1, and
    // the call answers false in that same frame.
    if (*timer <= 0.0f) *timer = 0.0f;
  }
  return *timer > 0.0f;
}

bool DecideHeld() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr && (pads->pads[0].held & GetButtonMaskA(pads)) != 0;
}

bool DecidePressed() {
  const PadStateBlock* pads = GetPadStateBlock();
  return pads != nullptr && (pads->pads[0].pressed & GetButtonMaskA(pads)) != 0;
}

// Counts the window from its opening on, so OpenEventTalk and CloseEventTalk also act on one that
// is not fully open yet.
bool IsWindowOpen(const CMessageWindow* window) {
  return window != nullptr && InRange(window->msgState, kMsgOpening, kMsgOpen);
}

const EventTalkEntry* TalkAt(const RealmEventRecord* record, int32_t talk) {
  return InRange(talk, 0, kEventTalkCount - 1) ? &record->tables.talks[talk] : nullptr;
}

const EventStepLink* LinkAt(const RealmEventRecord* record, int32_t key) {
  return InRange(key, 0, kEventStepCount - 1) ? &record->tables.stepLinks[key] : nullptr;
}

// The speaker's officer row for the message window; -1 when the speaker
// is not in the cast or the record holds no event.
int32_t SpeakerRow(RealmEventRecord* record, const EventTalkEntry& talk) {
  const EventCastEntry* speaker = FindCastEntryById(record, talk.speaker);
  if (speaker == nullptr || !InRange(record->slot, 0, kRealmEventSlotCount - 1)) return -1;
  return speaker->head.characterRow;
}

// Shows a talk whose delay ran out (or was cut short).
void ShowDelayedTalk(RealmEventRecord* record) {
  const EventTalkEntry& talk = *record->talk.pending;
  // Delayed talks use their own text base, not the one OpenEventTalk uses for immediate talks.
  // talk.shown is not set here; FlushEventTalk and TickPendingEventTalk set it afterwards.
  GetRealmEventServices().prepareTalkMessage(SpeakerRow(record, talk), talk.text + kEventDelayedTalkTextBase, 1);
  if (EventCastEntry* speaker = FindCastEntryById(record, talk.speaker)) speaker->talkState = 2;
  record->talk.pending = nullptr;
  record->talk.pendingDelay = 0.0f;
}

// A talking speaker can be turned twice in one FaceTalkers pass, to the look target and then to
// the listener, and so goes from -1 straight to 2 in a single frame.
void AdvanceTurn(EventCastEntry* member) { member->turnCounter = member->turnCounter == -1 ? 1 : 2; }

// Every member with the speaker's id turns to the look target, every other
// talking member to the listener; a talking speaker ends up facing the
// listener.
void FaceTalkers(RealmEventRecord* record) {
  const EventTalkEntry* talk = TalkAt(record, record->talk.current);
  if (talk == nullptr || record->cast == nullptr) return;
  const EventCastEntry* look = FindCastEntryById(record, talk->look);
  const EventCastEntry* listener = FindCastEntryById(record, talk->listener);
  for (int32_t i = 0; i < record->castCount; ++i) {
    EventCastEntry& member = record->cast[i];
    if (look != nullptr && HasCastId(member, talk->speaker)) {
      FaceTowards(look->head.position, &member);
      AdvanceTurn(&member);
    }
    // The listener is excluded by address, not by id, so it is not turned towards its own
    // position.
    if (member.talkState == 2 && &member != listener && listener != nullptr) {
      FaceTowards(listener->head.position, &member);
      AdvanceTurn(&member);
    }
  }
}

void ResetCastTalkState(RealmEventRecord* record) {
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    record->cast[i].talkState = 0;
    record->cast[i].motion = record->cast[i].source.motion;
  }
}

// The choice window calls back with the answer alone, so the request is looked up in gDemoRequest
// at the moment the player picks.
void AnswerCurrentChoice(int32_t answer) { AnswerEventChoice(gDemoRequest, answer); }

}  // namespace

// ------------------------------------------------------- the per-frame step

bool PlayRealmEventStep(DemoRequest* request) {
  if (request == nullptr) return true;
  UpdateRealmEventFaces(gRealmEventFaceHolder, FrameTicks() / 2.0f);
  RealmEventRecord* record = request->current;
  if (record == nullptr) return true;
  // The cast runs before any step can end below, so the delays of a step started in this call
  // begin to count on the next frame.
  UpdateEventCast(record);

  const bool waiting = CountDown(&request->stepWait);
  // Only a plain step turns into time-over; a choice, an ended event or a finished talk keeps its
  // own state.
  if (!waiting && record->playState == kEventPlayStep) record->playState = kEventPlayStepTimeOver;

  bool fastForward = false;
  if (record->playState != kEventPlayEnded) {
    if (DecideHeld()) {
      // CountDown answers false once the hold has run out. The timer is then refilled, so keeping
      // the button down fast-forwards again after each further kEventHoldTicks.
      if (record->playState != kEventPlayChoosing && !CountDown(&request->holdTimer)) {
        record->playState = kEventPlayFastForward;
        request->holdTimer = kEventHoldTicks;
        fastForward = true;
      }
    } else if (request->holdTimer != kEventHoldTicks) {
      // Let go before the hold ran out: the step goes on as it was.
      request->holdTimer = kEventHoldTicks;
      // This also takes back a time-over mark. stepWait is still 0 in that case, so the test above
      // sets the mark again on the next frame if the step has not changed.
      if (record->playState != kEventPlayChoosing) record->playState = kEventPlayStep;
    }
  }

  if (UpdateEventTalk(record)) {
    EndEventStep(record);
  } else {
    // Read only after UpdateEventTalk, which may just have changed playState to
    // kEventPlayTalkChainEnded.
    const int32_t state = record->playState;
    const bool timeOver = state == kEventPlayTalkChainEnded || state == kEventPlayStepTimeOver;
    bool end = fastForward;
    // While a talk shows, the decide button belongs to the message window, and neither a press nor
    // the timer ends the step. Without one, a press ends it at once; otherwise the time must be
    // over and the talk, camera, moves and walks all at rest.
    if (!end && record->talk.shown == 0) {
      end = (DecidePressed() && (state == kEventPlayStep || timeOver)) ||
            (timeOver && request->stepWait <= 0.0f && IsEventCastIdle(record));
    }
    if (end) EndEventStep(record);
  }

  // A scene request that arrives while a choice is open is kept in requestedScene and taken on a
  // later call, once the answer has moved playState on.
  if (record->playState == kEventPlayChoosing) {
    request->state = kRealmEventChoosing;
  } else if (InRange(request->requestedScene, 0, kRealmEventSceneCount - 1)) {
    SwitchRealmEventScene(request, request->requestedScene);
    request->requestedScene = -1;
  }
  return true;
}

// ------------------------------------------------------------------- steps

void StartEventStep(RealmEventRecord* record, int32_t key) {
  if (record == nullptr) return;
  record->stepKey = key;
  bool found = false;
  if (InRange(key, 0, kEventStepCount - 1)) {
    // Several entries may share one key and together form the step, so the scan goes through the
    // whole table instead of stopping at the first match.
    for (const EventStepEntry& step : record->tables.steps) {
      if (step.key != key) continue;
      found = true;
      // playState still holds the previous step's value here and is replaced only after the loop.
      // A step reached by fast-forward therefore starts its talk, moves and camera without their
      // delays.
      const bool flush = record->playState == kEventPlayFastForward;
      if (const EventTalkEntry* talk = step.talk != -1 ? TalkAt(record, step.talk) : nullptr) {
        // A talk whose speaker is not in the cast is skipped, but the entry's move and camera
        // still run and the step still counts as found.
        if (EventCastEntry* speaker = FindCastEntryById(record, talk->speaker)) {
          OpenEventTalk(record, step.talk);
          speaker->talkState = 2;
          if (flush) FlushEventTalk(record);
        }
      }
      if (step.move != -1) {
        QueueEventMove(record, step.move);
        if (flush) FlushEventMoves(record);
      }
      if (step.camera != -1) {
        StartEventCamera(record, step.camera);
        if (flush) FlushEventCamera(record);
      }
    }
  }
  // An unknown key, -1 included, is how an event finishes: playState becomes kEventPlayEnded and
  // the timer is cleared.
  if (!found) {
    record->playState = kEventPlayEnded;
    if (gDemoRequest != nullptr) gDemoRequest->stepWait = 0.0f;
    return;
  }
  record->playState = kEventPlayStep;
  // The link cannot be null here, because found is set only for a key inside the range LinkAt
  // accepts.
  const EventStepLink* link = LinkAt(record, key);
  if (gDemoRequest != nullptr) {
    gDemoRequest->stepWait = link->duration == -1 ? kEventStepDefaultTicks : static_cast<float>(link->duration);
  }
}

bool EndEventStep(RealmEventRecord* record) {
  if (record == nullptr) return false;
  // The three results are stored before they are tested, so that each flush runs; joining the
  // calls with || would stop at the first one that had something waiting.
  const bool talk = FlushEventTalk(record);
  const bool moves = FlushEventMoves(record);
  const bool camera = FlushEventCamera(record);
  // Example: a press while a talk still waits for its delay shows that talk and returns false. The
  // step key stays the same, and a later request with nothing waiting moves on.
  if (talk || moves || camera) {
    // What was still waiting happens now; the step itself ends on the next
    // request.
    if (record->playState == kEventPlayFastForward) record->playState = kEventPlayStep;
    return false;
  }
  // Reached only with nothing left waiting: walking members are settled at their targets before
  // the next step can queue new moves.
  SnapCastToTarget(record);
  EndTalkEvent();
  const EventStepLink* link = LinkAt(record, record->stepKey);
  if (link == nullptr) {
    // A talk chain that ended after the event did: nothing follows.
    StartEventStep(record, -1);
    return true;
  }
  // A branch in range takes precedence over next. The step key is left alone, since
  // FollowEventAnswer reads the same link again for the answer's target.
  if (InRange(link->branch, 0, kEventLastChoice)) {
    OpenEventChoice(gDemoRequest, link->branch);
    record->playState = kEventPlayChoosing;
    return true;
  }
  StartEventStep(record, link->next);
  return true;
}

// ------------------------------------------------------------------- talks

bool UpdateEventTalk(RealmEventRecord* record) {
  if (record == nullptr || record->talk.shown == 0) return false;
  // Facing comes first because AdvanceTalk may move talk.current on to the next talk, and this
  // frame's turns belong to the one on screen.
  FaceTalkers(record);
  const int32_t result = AdvanceTalk(record);
  if (result == kTalkNextStarted || result == kTalkChainEnded) {
    for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
      record->cast[i].moved = 0;
      record->cast[i].turnCounter = -1;
    }
  }
  // The next talk is not opened here. With shown at 0 and this state, PlayRealmEventStep handles
  // the step as time-over and ends it on a press or when the timer and the cast are done.
  if (result == kTalkNextStarted) {
    record->playState = kEventPlayTalkChainEnded;
  } else if (result == kTalkChainEnded) {
    ResetCastTalkState(record);
    // True makes the caller end the step at once, without waiting for stepWait.
    return true;
  } else if (record->playState == kEventPlayFastForward) {
    CloseEventTalk(record);
    ResetCastTalkState(record);
  }
  return false;
}

int32_t AdvanceTalk(RealmEventRecord* record) {
  EventTalkControl& talk = record->talk;
  talk.lastFinished = -1;
  CMessageWindow* window = GetMessageWindow();
  if (window != nullptr) window->Update();
  if (talk.shown == 0) return kTalkNothing;
  if (window != nullptr && window->IsInTransition()) return kTalkInProgress;
  if (window != nullptr && (window->textState == kMsgTextRevealing || window->textState == kMsgTextWaitingSheet)) {
    // The first press only completes the text being revealed; closing the window takes another
    // press on a later call.
    if (window->textState == kMsgTextRevealing && DecidePressed()) window->textState = kMsgTextShown;
    return kTalkInProgress;
  }
  // A talk is finished once its window is no longer open. Without a window this holds at once, so
  // the chain does not stall.
  if (!IsWindowOpen(window)) {
    talk.shown = 0;
    talk.lastFinished = talk.current;
    const EventTalkEntry* entry = TalkAt(record, talk.current);
    if (entry == nullptr || entry->next < 0) return kTalkChainEnded;
    talk.current = entry->next;
    return kTalkNextStarted;
  }
  if (!DecidePressed()) return kTalkNothing;
  GetUiServices().playSystemSe(1, 1.0f);
  // The talk is not finished yet: shown stays set until a later call finds the window closed and
  // picks the next talk or the chain's end.
  window->Open(0, 0, 0);
  return kTalkInProgress;
}

void OpenEventTalk(RealmEventRecord* record, int32_t talk) {
  const EventTalkEntry* entry = record != nullptr ? TalkAt(record, talk) : nullptr;
  if (entry == nullptr) return;
  CMessageWindow* window = GetMessageWindow();
  if (IsWindowOpen(window)) window->Open(0, 1, 0);
  record->talk.current = talk;
  // A delay of -1 means at once. Any other value stores the talk as pending, and shown is not set
  // until the delay runs out or a flush cuts it short.
  if (entry->delay == -1) {
    record->talk.shown = 1;
    GetRealmEventServices().prepareTalkMessage(SpeakerRow(record, *entry), entry->text + kEventTalkTextBase, 1);
    record->talk.pending = nullptr;
    record->talk.pendingDelay = 0.0f;
    return;
  }
  record->talk.pending = entry;
  record->talk.pendingDelay = static_cast<float>(entry->delay);
}

bool CountDownEventTalk(RealmEventRecord* record, float ticks) {
  if (record == nullptr || record->talk.pending == nullptr) return false;
  // A stored delay of 0 or less lies outside the data: the talk shows at
  // once rather than never.
  if (record->talk.pendingDelay > 0.0f) {
    // Example: a delay of 30 with 2 ticks per frame shows the talk on the 15th call, when the rest
    // reaches 0.
    record->talk.pendingDelay -= ticks;
    if (record->talk.pendingDelay > 0.0f) return false;
  }
  ShowDelayedTalk(record);
  return true;
}

bool FlushEventTalk(RealmEventRecord* record) {
  if (record == nullptr || record->talk.pending == nullptr) return false;
  ShowDelayedTalk(record);
  record->talk.shown = 1;
  return true;
}

void CloseEventTalk(RealmEventRecord* record) {
  CMessageWindow* window = GetMessageWindow();
  if (record == nullptr || record->talk.shown == 0 || !IsWindowOpen(window)) return;
  window->Open(0, 1, 0);
  // The window is updated right away because, with shown cleared below, UpdateEventTalk returns
  // early and no longer reaches the update in AdvanceTalk.
  window->Update();
  record->talk.shown = 0;
}

// ----------------------------------------------------------------- choices

void OpenEventChoice(DemoRequest* request, int32_t choice) {
  if (request == nullptr || !InRange(choice, 0, kEventChoiceCount - 1)) return;
  const EventChoiceEntry* entry = request->choices[choice];
  if (entry == nullptr) return;
  // Texts a kind does not use stay null: kind 0 passes one, kind 1 three and kind 2 all four.
  // Another kind opens nothing.
  const char* texts[4] = {entry->params[0], nullptr, nullptr, nullptr};
  switch (entry->kind) {
    case 0:
      break;
    case 1:
      texts[1] = entry->params[1];
      texts[2] = entry->params[2];
      break;
    case 2:
      for (int32_t i = 1; i < 4; ++i) texts[i] = entry->params[i];
      break;
    default:
      return;
  }
  GetRealmEventServices().openEventChoice(entry->kind, texts, AnswerCurrentChoice);
}

void AnswerEventChoice(DemoRequest* request, int32_t answer) {
  if (request == nullptr) return;
  request->lastAnswer = answer;
  RealmEventRecord* record = request->current;
  if (record == nullptr) return;
  // Starting the next step moves playState off kEventPlayChoosing; otherwise the next
  // PlayRealmEventStep would put the request back into the choosing state.
  FollowEventAnswer(record, answer);
  request->state = kRealmEventPlaying;
}

void FollowEventAnswer(RealmEventRecord* record, int32_t answer) {
  if (record == nullptr) return;
  const EventStepLink* link = LinkAt(record, record->stepKey);
  int32_t next = -1;
  if (link != nullptr) {
    // Answer 0 shares next with steps that have no choice. An answer outside 0..2, or a step
    // without a link, leaves -1, which ends the event in StartEventStep.
    if (answer == 0) next = link->next;
    if (answer == 1) next = link->answer1;
    if (answer == 2) next = link->answer2;
  }
  StartEventStep(record, next);
}

// -------------------------------------------------- the per-frame scene update

void UpdateEventCast(RealmEventRecord* record) {
  if (record == nullptr) return;
  const float ticks = FrameTicks();
  UpdateCastEntries(record);
  UpdateGroupReach(record);
  UpdateCastWalks(record);
  UpdateCastVisibility(record);
  TickPendingEventTalk(record);
  UpdateMoveQueue(record, ticks);
  TickPendingEventCamera(record);
  const PostEffectParamBlock* params = GetRealmEventServices().postEffectParams();
  // With the block enabled, the first refresh sets the override word and this test then stops
  // further ones; while it is disabled, the focus is refreshed on every call.
  if (params != nullptr && params->overrideWord != 1) RefreshEventFocus();
}

void RefreshEventFocus() {
  const RealmEventServices& services = GetRealmEventServices();
  PostEffectParamBlock* params = services.postEffectParams();
  if (params == nullptr) return;
  const bool enabled = params->enabled != 0;
  if (enabled) params->overrideWord = 1;
  params->quality = services.qualityValue(1, 1);
  // A disabled block or a stored focus of 0 or less falls back to 0.1, so usedFocus stays above 0.
  params->usedFocus = enabled && params->storedFocus > 0.0f ? params->storedFocus : 0.1f;
}

bool TickPendingEventTalk(RealmEventRecord* record) {
  if (record == nullptr || record->talk.pending == nullptr) return false;
  if (!CountDownEventTalk(record, FrameTicks())) return false;
  record->talk.shown = 1;
  return true;
}

bool TickPendingEventCamera(RealmEventRecord* record) {
  if (record == nullptr || record->pendingCamera.entry == nullptr) return false;
  return CountDownEventCamera(record, FrameTicks());
}

bool IsEventCastIdle(const RealmEventRecord* record) {
  if (record == nullptr) return true;
  if (record->talk.pending != nullptr || record->pendingCamera.entry != nullptr) return false;
  for (const EventQueuedMove& slot : record->moveQueue) {
    if (slot.move != -1) return false;
  }
  if (!IsTalkEventDone()) return false;
  for (int32_t i = 0; record->cast != nullptr && i < record->castCount; ++i) {
    // State 3, arrived, still counts as busy, so the step waits until the walk state has left
    // 0..3.
    if (InRange(record->cast[i].walk.state, 0, 3)) return false;
  }
  return true;
}
