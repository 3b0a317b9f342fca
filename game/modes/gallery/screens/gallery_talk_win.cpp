/*
 * Plays one message in a box: StartGalleryTalk resolves the message, ShowTalkMessage lays it out,
 * requests the portrait and holds the voice, and Update then advances it step by step. Two state
 * machines run side by side, boxState for the slide and dimming of the box and message.state for
 * portrait, text and voice. They share the sprites in prims, which StepMessage changes and Draw
 * queues. The text is made invisible at the start and appears only when StepMessage reaches
 * ApplyGlyphAlphas.
 */
#include "game/modes/gallery/screens/gallery_talk_win.h"

#include "game/app/frame.h"
#include "game/data/state/character_record.h"
#include "game/data/tables/message_text_store.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/sprite_sheet.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_state.h"
#include "sound/managers/voice_manager.h"

namespace {

constexpr int32_t kDrawListFull = 1023;
constexpr int32_t kOpenLimit = 11;   // states 1 and 5 end after 12 ticks
constexpr int32_t kCloseLimit = 7;   // states 2, 6 and 9 after 8
constexpr int32_t kFadeTicks = 8;
constexpr float kDimFade = 0.5f;
constexpr int32_t kSpeakerLimit = 2360;
constexpr int32_t kPersonLimit = 2270;
constexpr Point2D kOrigin{kTalkBoxX, kTalkBoxY};

// The voice is heard: the stream plays and the channel has not run past
// its play limit.
bool IsTalkVoiceHeard() {
  if (!IsVoicePlaying(0)) return false;
  const CVoiceManager* manager = GetVoiceManager();
  // Without a manager there is no limit to test, so a playing stream alone counts as heard.
  return manager == nullptr || !CVoiceManager::IsChannelPastLimit(manager->channels[0]);
}

void RequestPicture(int32_t id) {
  // The slot is set only when it holds another picture, so calling this on each step does not
  // repeat the request.
  if (!IsResourceSlotHolding(kTalkPortraitSlot, id)) SetResourceSlot(kTalkPortraitSlot, id);
}

}  // namespace

CGalleryTalkWin::CGalleryTalkWin() {
  boxTransform.Reset();
  textTransform.Reset();
  HideSprites(prims.body, kTalkBodyGlyphs);
}

void CGalleryTalkWin::Open(int32_t show, int32_t immediate, int32_t withOwner) {
  if (show != 0) {
    boxState = immediate != 0 ? kTalkBoxOpen : kTalkBoxOpening;
    if (withOwner != 0) SetCurFrameMessageOwner(kTalkMessageOwner, false);
  } else {
    if (immediate != 0) {
      boxState = kTalkBoxClosed;
    } else {
      // Only a fully open box takes the ordinary closing state; a box caught while opening or
      // dimmed takes the early one. Both run the same 8 ticks and stop the voice.
      boxState = boxState == kTalkBoxOpen ? kTalkBoxClosing : kTalkBoxClosingEarly;
    }
    if (withOwner != 0) (void)ReleaseCurFrameMessage(false);
  }
  // The timer is shared by all timed states, so each call restarts it; a leftover count of 12 from
  // the opening would end a closing on its first step.
  timer = 0;
}

bool CGalleryTalkWin::IsInTransition() {
  switch (boxState) {
    case kTalkBoxOpening:
    case kTalkBoxClosing:
    case kTalkBoxDimming:
    case kTalkBoxUndimming:
    case 8:
    case kTalkBoxClosingEarly:
      return true;
    default:
      // A box at rest still counts as busy while the start of its voice is pending.
      return (GetVoiceChannelState(0) & kVoiceStartRequested) != 0;
  }
}

void CGalleryTalkWin::Update() {
  const int32_t ticks = GetStepTicks();
  // Only the timed states count: an open box can stay up for hours.
  if (boxState != kTalkBoxClosed && boxState != kTalkBoxOpen && boxState != kTalkBoxDimmed) timer += ticks;
  switch (boxState) {
    case kTalkBoxOpening:
      // With steps of 2 ticks the timer reads 2, 4 and so on to 12, the first value above 11. The
      // test is for greater, not equal, because a step may jump over the limit.
      if (timer > kOpenLimit) boxState = kTalkBoxOpen;
      break;
    case kTalkBoxDimming:
      if (timer > kOpenLimit) boxState = kTalkBoxDimmed;
      break;
    case kTalkBoxUndimming:
      if (timer > kCloseLimit) boxState = kTalkBoxOpen;
      break;
    case kTalkBoxClosing:
    case kTalkBoxClosingEarly:
      // A hidden box takes its voice with it.
      if (IsTalkVoiceHeard()) StopVoice(0, 0);
      if (timer > kCloseLimit) boxState = kTalkBoxClosed;
      break;
    default:
      break;
  }
  StepMessage(ticks);
}

// Does nothing until the slot is ready, so callers may repeat it on each step; portraitShown is
// set only once the portrait has really been handed to the sprites.
void CGalleryTalkWin::ShowPortraitWhenReady() {
  if (!IsResourceSlotReady(kTalkPortraitSlot)) return;
  SpriteSheetRecord sheet{};
  SetTalkPortraits(GetTextureSlotSheet(&sheet, kTalkPortraitSlot), nullptr, kOrigin, &prims, nullptr);
  message.portraitShown = 1;
}

void CGalleryTalkWin::StepMessage(int32_t ticks) {
  TalkMessageBlock& m = message;
  if (m.state == kTalkMessageNone) return;
  if (m.advanceEnabled != 0 && m.state != kTalkMessageWaitingPortrait) {
    m.advanceCounter += ticks;
    // The counter runs on without a reset; the division gives the frame number and the remainder
    // wraps it round to the first frame.
    SetTalkAdvanceIcon(kOrigin, &prims, (m.advanceCounter / kTalkAdvanceFrameTicks) % kTalkAdvanceFrames);
  }
  switch (m.state) {
    case kTalkMessageWaitingPortrait:
      if (IsResourceSlotReady(kTalkPortraitSlot)) {
        ShowPortraitWhenReady();
        m.state = kTalkMessageRevealing;
      }
      break;
    case kTalkMessageRevealing:
      if (m.portraitShown == 0) {
        // The default picture is requested on one step and shown on a later one, once the slot
        // holds it and is ready.
        if (!IsResourceSlotHolding(kTalkPortraitSlot, kTalkDefaultPortrait)) {
          SetResourceSlot(kTalkPortraitSlot, kTalkDefaultPortrait);
        } else {
          ShowPortraitWhenReady();
        }
      }
      m.revealTimer += ticks;
      // Glyph i starts at tick 3 x i and needs 6 ticks, so the last of n glyphs is opaque at 3 x
      // (n - 1) + 6 = 3 x n + 3. For 10 glyphs the last starts at 27 and is done at 33.
      if (m.revealTimer >= 3 * m.glyphCount + 3) {
        m.state = kTalkMessageShown;
        m.revealTimer = 0;
      }
      break;
    case kTalkMessageShown:
      if (m.portraitShown == 0) {
        RequestPicture(kTalkDefaultPortrait);
        ShowPortraitWhenReady();
      }
      break;
    case kTalkMessageFading:
      m.revealTimer += ticks;
      if (m.revealTimer > kFadeTicks) m.state = kTalkMessageNone;
      break;
    default:
      break;
  }
  if (m.state != kTalkMessageFading && m.voiceWait != 0) {
    // The voice stays held until the portrait is up, so that face and voice start together. Fully
    // shown text no longer waits for the portrait.
    if (m.portraitShown == 0 && m.state != kTalkMessageShown) return;
    // Called again on each step until the voice is heard or the wait runs out. These steps all
    // return before ApplyGlyphAlphas, which keeps the text at the alpha of 0 it was given by
    // ShowTalkMessage.
    StartHeldVoice(1.0f, 0.0f, 0.0f);
    if (IsTalkVoiceHeard()) {
      m.voiceWait = 0;
      m.waitCounter = 0;
      return;
    }
    m.waitCounter += ticks;
    // Gives up on a voice that is never heard, as the text would otherwise stay hidden for good.
    // The count starts only once the line above no longer holds the voice back.
    if (m.waitCounter > kTalkVoiceWaitTicks) {
      m.voiceWait = 0;
      m.waitCounter = 0;
    }
    return;
  }
  ApplyGlyphAlphas();
}

void CGalleryTalkWin::ApplyGlyphAlphas() {
  const TalkMessageBlock& m = message;
  // The layout's count is clamped to the sprite array, as it indexes prims.body below.
  const int32_t count = m.glyphCount < 0 ? 0 : (m.glyphCount > kTalkBodyGlyphs ? kTalkBodyGlyphs : m.glyphCount);
  for (int32_t i = 0; i < count; ++i) {
    int32_t alpha = 255;
    if (m.state == kTalkMessageFading) {
      const int32_t t = m.revealTimer > kFadeTicks ? kFadeTicks : m.revealTimer;
      alpha = 255 * t / kFadeTicks;
    } else if (m.state == kTalkMessageWaitingPortrait) {
      alpha = 0;
    } else if (m.state == kTalkMessageRevealing) {
      // Each glyph fades in over 6 ticks, 3 ticks after the one before, so two overlap. At timer
      // 12 glyph 2 has t = 6 and alpha 255, glyph 3 has t = 3 and alpha 127, and glyph 4 is still
      // at 0.
      const int32_t t = m.revealTimer - 3 * i;
      alpha = t <= 0 ? 0 : (t >= 6 ? 255 : 255 * t / 6);
    }
    SetSpriteAlpha(&prims.body[i], 1, static_cast<uint8_t>(alpha));
  }
}

void CGalleryTalkWin::Draw() {
  drawn = boxState != kTalkBoxClosed ? 1 : 0;
  switch (boxState) {
    case kTalkBoxClosed:
      return;
    case kTalkBoxOpening:
      boxTransform.EaseOut(0.0f, 0.0f, timer, kWindowOpenTicks, 0.0f, 1.0f, 1.0f);
      break;
    case kTalkBoxClosing:
    case kTalkBoxClosingEarly:
      boxTransform.EaseIn(0.0f, 0.0f, timer, kWindowCloseTicks, 0.0f, 1.0f, 1.0f);
      break;
    case kTalkBoxOpen:
      boxTransform.Reset();
      boxTransform.enable = 1;
      break;
    case kTalkBoxDimming:
      boxTransform.EaseIn(0.0f, 0.0f, timer, kWindowOpenTicks, kDimFade, 1.0f, 1.0f);
      break;
    case kTalkBoxUndimming:
      boxTransform.EaseOut(0.0f, 0.0f, timer, kWindowCloseTicks, kDimFade, 1.0f, 1.0f);
      break;
    case kTalkBoxDimmed:
      boxTransform.Reset();
      boxTransform.enable = 1;
      boxTransform.fade = kDimFade;
      break;
    default:
      // A state with no motion of its own, 8 among them, is turned into closed here rather than
      // drawn with a stale transform.
      boxState = kTalkBoxClosed;
      drawn = 0;
      return;
  }
  // The order matters: the box transform must precede the primitives it moves, and the disabled
  // text transform must follow them to end its effect.
  if (Get2DDrawListCount() < kDrawListFull) PushDrawEntry(&boxTransform, &boxTransform + 1, kDrawLayerAll);
  if (Get2DDrawListCount() < kDrawListFull) PushDrawEntry(&prims.bodyFrame, &prims + 1, kDrawLayerAll);
  if (Get2DDrawListCount() < kDrawListFull) PushDrawEntry(&textTransform, &textTransform + 1, kDrawLayerAll);
}

void ShowTalkMessage(CGalleryTalkWin* box, int32_t speaker, int32_t person, const char* text, int32_t voiceId) {
  if (box == nullptr) return;
  box->Open(1, 0, 0);
  TalkMessageBlock& m = box->message;
  m.voiceId = voiceId;
  // Every field of the previous message is overwritten, so a new line may start while an old one
  // is still being shown.
  m.state = kTalkMessageWaitingPortrait;
  m.portraitShown = 0;
  m.advanceEnabled = 1;
  m.advanceCounter = 0;
  m.voiceWait = 0;
  m.waitCounter = 0;
  m.glyphCount = LayOutTalkBox(kOrigin, &box->prims, person, -1, -1, -1, text, true);
  m.revealTimer = 0;
  const int32_t variant = voiceId != -1 ? GetMessageKind(voiceId) : -1;
  const int32_t picture = GetCharacterImageResourceId(speaker, variant);
  if (picture == -1) {
    // An edited character: its picture is drawn into the slot.
    if (!IsCharacterSlotHolding(speaker)) SetResourceSlotCharacter(kTalkPortraitSlot, speaker);
  } else {
    RequestPicture(picture);
  }
  // Only a voice that was accepted makes the text wait. With no voice, or a refused one, the
  // reveal shows as soon as the portrait is up.
  if (voiceId != -1 && PlayVoiceHeld(voiceId, 0)) {
    m.voiceWait = 1;
    m.waitCounter = 0;
  }
  SetSpriteAlpha(box->prims.body, kTalkBodyGlyphs, 0);
}

void StartGalleryTalk(CGalleryTalkWin* box, int32_t messageId) {
  if (box == nullptr) return;
  const int32_t voiceId = GetMessageVoiceId(messageId);
  const int32_t speaker = voiceId != -1 ? GetTextId(voiceId) : -1;
  int32_t person = -1;
  // The speaker comes from message data, so it is range checked before the record lookup, and the
  // person after it. A failed check leaves person at -1 and the message is still shown.
  if (speaker >= 0 && speaker < kSpeakerLimit) {
    const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), speaker);
    if (record != nullptr && record->person >= 0 && record->person < kPersonLimit) person = record->person;
  }
  ShowTalkMessage(box, speaker, person, GetMessageText(messageId), voiceId);
}
