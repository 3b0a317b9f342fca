/*
 * Runs the graphics settings window and the detail window nested in it, one step at a time. Reset
 * copies the stored settings into the window twice, as working values and as the opening set that
 * cancelling goes back to. HandleInput turns pad presses into calls that change a setting at once,
 * and returns 1 when the window is finished. Update moves the state word on by elapsed ticks,
 * which carries the way into the detail window, the way back and the resolution countdown. The two
 * meet in windowState: HandleInput ignores the pad during transitions and while the resolution
 * question is open, so the states Update leaves decide when input counts again.
 */
#include "game/app/win_ui_graphic_setting.h"

#include <cstdio>

#include "engine/core/pad_state_block.h"
#include "engine/core/system_message_answer.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/display_modes.h"
#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/pad_event.h"
#include "game/ui/ui_state.h"

namespace {

// Types run from 0 to 10; kResolutionNone is 11, one past the end, so "no resolution" fails the
// range check in IsResolutionAvailable.
constexpr int32_t kLastResolutionType = 10;
constexpr int32_t kQuestionRow = 318;
constexpr int32_t kQuestionSecondsRow = 319;
constexpr int32_t kDetailOpenTicks = 12;
constexpr int32_t kDetailLeaveTicks = 8;

struct GraphicPadWords {
  uint32_t pressed = 0;
  uint32_t repeat = 0;
  bool decided = false;
  bool cancelled = false;
};

// With no pad block, or a pad other than 0 or 1, the zeroed words come back, which callers read as
// nothing pressed.
GraphicPadWords ReadGraphicPad(int32_t pad) {
  GraphicPadWords words;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr || pad < 0 || pad > 1) return words;
  words.pressed = GetPressed(pads, pad);
  words.repeat = GetRepeat(pads, pad);
  const uint32_t decide = GetButtonMaskA(pads);
  const uint32_t cancel = GetButtonMaskB(pads);
  words.decided = decide != 0 && (words.pressed & decide) != 0;
  words.cancelled = cancel != 0 && (words.pressed & cancel) != 0;
  return words;
}

// Left (-1), right (+1) or neither (0) from the pressed bits.
int32_t GraphicSideStep(const GraphicPadWords& words) {
  if ((words.pressed & kPadLeft) != 0) return -1;
  if ((words.pressed & kPadRight) != 0) return 1;
  return 0;
}

// The second "+ 3" is needed because % keeps the sign in C++: stepping 0 by -1 gives -1 % 3 = -1,
// then 2, so the value wraps to the top.
int32_t Wrap3(int32_t value, int32_t step) { return ((value + step) % 3 + 3) % 3; }

int32_t ClampGraphicValue(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

int32_t LoadSettingWord(const std::atomic<int32_t>& word) { return word.load(std::memory_order_relaxed); }

bool IsResolutionAvailable(int32_t type) {
  // The range test comes first so that the size lookups are not asked about a type outside the
  // table.
  return type >= 0 && type <= kLastResolutionType &&
         IsDisplayModeAvailable(GetDeviceContext(), GetScreenHeightForType(type), GetScreenWidthForType(type));
}

}  // namespace

// ---------------------------------------------------------- the detail window ---

void CWINUIDetailSetting::Reset() {
  const GameSettings& s = GetGameSettings();
  values = DetailChoice{LoadSettingWord(s.setting), LoadSettingWord(s.character), LoadSettingWord(s.fog),
                        LoadSettingWord(s.lod),     LoadSettingWord(s.texture),   LoadSettingWord(s.shadow),
                        LoadSettingWord(s.shader),  LoadSettingWord(s.postEffect)};
  opening = values;
  cursor = 0;
  timer = 0;
  cycle = 0;
}

void CWINUIDetailSetting::Update() {
  StepUiOpenClose(&windowState, &timer, GetStepTicks());
  cycle = StepPhase(cycle, 60);
}

void CWINUIDetailSetting::OnMessageState(int32_t show, int32_t immediate) {
  if (show == 0) {
    ReleaseCurFrameMessage(immediate != 0);
    return;
  }
  ClaimSettingMessage(cursor < kDetailDefaultsRow ? kSettingValueMessage : kSettingButtonMessage, immediate != 0);
}

// Changes the value under the cursor, stopping silently at either end of its range. Row 0 is the
// preset; rows 1 to 7 are the single levels, which can only be changed while the preset is custom.
void CWINUIDetailSetting::StepValue(int32_t step) {
  if (cursor == 0) {
    const int32_t preset = ClampGraphicValue(values.setting + step, 0, kQualityPresetCustom);
    if (preset == values.setting) return;
    PlayUiSe(kUiSeCursor);
    // The call writes values.setting itself, along with the levels that belong to the preset, so
    // nothing is assigned here.
    ApplyQualityPresetFromWindow(&values, preset);
    return;
  }
  if (values.setting != kQualityPresetCustom) return;
  struct Row {
    int32_t* value;
    int32_t high;
    void (*store)(int32_t);
  };
  const Row rows[] = {
      {&values.character, 2, SetCharacterSetting}, {&values.fog, 2, SetFogSetting},
      {&values.lod, 2, SetLodSetting},             {&values.texture, 2, SetTextureSetting},
      {&values.shadow, 1, SetShadowSetting},       {&values.shader, 2, SetShaderSetting},
      {&values.postEffect, 2, nullptr},
  };
  // Needs a cursor from 1 to 7, which HandleInput ensures by calling only for rows above
  // kDetailDefaultsRow. Cursor 5 picks rows[4], the shadow level, whose highest value is 1 instead
  // of 2.
  const Row& row = rows[cursor - 1];
  const int32_t next = ClampGraphicValue(*row.value + step, 0, row.high);
  if (next == *row.value) return;
  PlayUiSe(kUiSeCursor);
  // The post effect has no plain store function. SetPostEffectLevel compares the new level with
  // the one still in values to see whether the device needs a reset, so the value must not be
  // written before the call.
  if (row.store == nullptr) {
    SetPostEffectLevel(&values, next);
    return;
  }
  *row.value = next;
  row.store(next);
}

int32_t CWINUIDetailSetting::HandleInput() {
  if (IsInTransition() || windowState == kGraphicConfirming) return 0;
  SetFocusWindow(true);
  const GraphicPadWords words = ReadGraphicPad(pad);
  if (words.decided) {
    if (cursor == kDetailDefaultsRow) {
      PlayUiSe(kUiSeDecide);
      ApplyQualityPresetFromWindow(&values, kDefaultQualityPreset);
    } else if (cursor == kDetailCloseRow) {
      PlayUiSe(kUiSeDecide);
      SaveRegistrySettings();
      return 1;
    }
    return 0;
  }
  // Cancelling takes two presses: the first only moves the cursor to the close row, the second
  // restores the opening levels and leaves without writing the registry.
  if (words.cancelled) {
    if (cursor == kDetailCloseRow) {
      PlayUiSe(kUiSeCancel);
      ApplyDetailSettings(&values, opening.setting, opening.character, opening.fog, opening.lod, opening.texture,
                          opening.shadow, opening.shader, opening.postEffect);
      return 1;
    }
    PlayUiSe(kUiSeCursor);
    cursor = kDetailCloseRow;
    return 0;
  }
  const int32_t step = GraphicSideStep(words);
  if (step != 0 && cursor < kDetailDefaultsRow) {
    StepValue(step);
    return 0;
  }
  StepSettingRows(&cursor, kDetailRows, words.pressed, words.repeat);
  return 0;
}

// -------------------------------------------------------- the graphics window ---

void CWINUIGraphicSetting::Reset() {
  const GameSettings& s = GetGameSettings();
  windowMode = LoadSettingWord(s.windowMode);
  resolution.current = LoadSettingWord(s.resolution);
  // No change is waiting to be undone yet; StepResolutionConfirm goes back only when this is below
  // kResolutionNone.
  resolution.previous = kResolutionNone;
  filter = LoadSettingWord(s.filter);
  vsync = LoadSettingWord(s.vsync);
  movieMode = LoadSettingWord(s.movieMode);
  opening = GraphicValues{windowMode, resolution.current, filter, vsync, movieMode};
  cursor = 0;
  countdown = 0;
  timer = 0;
  cycle = 0;
}

// Restarting the timer with the state lets the timed states in Update count their ticks from 0.
void CWINUIGraphicSetting::SetState(int32_t state) {
  windowState = state;
  timer = 0;
}

void CWINUIGraphicSetting::Update() {
  const int32_t ticks = GetStepTicks();
  cycle = StepPhase(cycle, 60);
  switch (windowState) {
    case kGraphicReturning:
      timer += ticks;
      if (timer >= kDetailOpenTicks) SetState(kUiShown);
      break;
    case kGraphicLeaving:
      timer += ticks;
      if (timer >= kDetailLeaveTicks) {
        SetState(kGraphicDetailShown);
        // The detail window has its own pad number and values, so it is given the pad and reset
        // from the current settings before it opens.
        detail.pad = pad;
        detail.Reset();
        detail.Open(1, 0, 0);
      }
      break;
    case kGraphicDetailShown:
      detail.Update();
      break;
    case kGraphicConfirming:
      // Stops at 0, the value StepResolutionConfirm takes as time run out. It is lowered before
      // that call so that the text shows the new time.
      countdown = countdown > ticks ? countdown - ticks : 0;
      StepResolutionConfirm();
      break;
    default:
      StepUiOpenClose(&windowState, &timer, ticks);
      break;
  }
}

void CWINUIGraphicSetting::OnMessageState(int32_t show, int32_t immediate) {
  if (show == 0) {
    ReleaseCurFrameMessage(immediate != 0);
    return;
  }
  ClaimSettingMessage(cursor < kGraphicDetailRow ? kSettingValueMessage : kSettingButtonMessage, immediate != 0);
  SetScreenGuide(kGraphicGuide, 0, pad);
}

void CWINUIGraphicSetting::RestoreGraphicSettings(const GraphicValues& target) {
  GameSettings& s = GetGameSettings();
  if (target.windowMode != windowMode) {
    windowMode = target.windowMode;
    // SetWindowModeSetting flips the mode whatever value it is given, so it may only be called
    // when the stored setting really differs.
    if (windowMode != LoadSettingWord(s.windowMode)) SetWindowModeSetting(windowMode);
  }
  // An unavailable target is skipped and the current resolution stays. The change made here does
  // not open the confirmation question.
  if (target.resolution != resolution.current && IsResolutionAvailable(target.resolution)) {
    ChangeResolution(target.resolution, &resolution);
  }
  if (target.filter != filter) {
    filter = target.filter;
    SetFilterSetting(filter);
  }
  if (target.vsync != vsync) {
    vsync = target.vsync;
    if (vsync != LoadSettingWord(s.vsync)) SetVsyncSetting(vsync);
  }
  if (target.movieMode != movieMode) {
    movieMode = target.movieMode;
    SetMovieModeSetting(movieMode);
  }
}

void CWINUIGraphicSetting::StepResolution(int32_t step) {
  // Walks away from the current type past unavailable ones and does not wrap. From 4 with step -1,
  // if 3 is unavailable and 2 is available, it takes 2; running off either end changes nothing and
  // makes no sound.
  for (int32_t type = resolution.current + step; type >= 0 && type <= kLastResolutionType; type += step) {
    if (!IsResolutionAvailable(type)) continue;
    PlayUiSe(kUiSeCursor);
    // Must come before the question opens, because this call records the old type in
    // resolution.previous, which a refusal goes back to.
    ChangeResolution(type, &resolution);
    StartResolutionConfirm();
    return;
  }
}

void CWINUIGraphicSetting::StepResolutionDown() { StepResolution(-1); }
void CWINUIGraphicSetting::StepResolutionUp() { StepResolution(1); }

void CWINUIGraphicSetting::LayOutQuestion() {
  // The rows are data: each is copied, never used as a format, and only the
  // seconds row's first "%2d" takes the number.
  char seconds[256] = {};
  const char* row = GetSettingsText(kQuestionSecondsRow);
  uint32_t n = 0;
  bool placed = false;
  // The "n + 1" bound, here and in the digit loop, keeps one byte free for the terminator.
  for (const char* p = row; *p != '\0' && n + 1 < sizeof seconds; ++p) {
    if (!placed && p[0] == '%' && p[1] == '2' && p[2] == 'd') {
      char digits[8];
      // Whole seconds at 60 ticks each: 960 gives "16", 959 gives "15" and 540 gives " 9" with a
      // leading space.
      std::snprintf(digits, sizeof digits, "%2d", ClampGraphicValue(countdown / 60, 0, 99));
      for (const char* d = digits; *d != '\0' && n + 1 < sizeof seconds; ++d) seconds[n++] = *d;
      placed = true;
      // Together with the loop's own ++p this passes the three characters of "%2d".
      p += 2;
      continue;
    }
    seconds[n++] = *p;
  }
  seconds[n] = '\0';
  std::snprintf(question, sizeof question, "%s\n%s", GetSettingsText(kQuestionRow), seconds);
}

void CWINUIGraphicSetting::StartResolutionConfirm() {
  // Set before LayOutQuestion, which works out the seconds shown from it.
  countdown = kResolutionConfirmFrames;
  LayOutQuestion();
  OpenSystemMessageOnce(question, GetSystemMessageAnswer(), 1);
  SetState(kGraphicConfirming);
  OnMessageState(0, 1);
}

// Runs on each Update while confirming. With the box open and time left it only refreshes the
// text; otherwise it settles the answer and goes back to the shown state.
void CWINUIGraphicSetting::StepResolutionConfirm() {
  SystemMessageAnswer* answer = GetSystemMessageAnswer();
  if (answer->open != 0 && countdown > 0) {
    LayOutQuestion();
    return;
  }
  if (answer->open != 0) {
    // Time ran out: the box goes as if the second choice was taken.
    CloseCurFrameMessage(false);
    OnSystemMessageClosed(2);
  }
  // Once the box is closed its answer decides, even when the player gave it
  // on the frame the time ran out; a timeout closes it with the second choice.
  const bool kept = answer->answeredFirst != 0;
  SetState(kUiShown);
  if (!kept && resolution.previous < kResolutionNone) {
    ChangeResolution(resolution.previous, &resolution);
    // ChangeResolution has just put the refused type into previous. With current 5 and previous 3,
    // it leaves current 3 and previous 5, so previous is cleared to keep 5 from counting as a type
    // to return to.
    resolution.previous = kResolutionNone;
  }
}

int32_t CWINUIGraphicSetting::HandleInput() {
  if (IsInTransition() || windowState == kGraphicConfirming) return 0;
  if (windowState == kGraphicDetailShown) {
    // A 1 means the detail window has finished, either way; it is told to close and this window
    // starts its timed return.
    if (detail.HandleInput() == 1) {
      detail.Open(0, 0, 0);
      SetState(kGraphicReturning);
    }
    return 0;
  }
  if (windowState != kUiShown) return 0;
  SetFocusWindow(true);
  const GraphicPadWords words = ReadGraphicPad(pad);
  if (words.decided) {
    if (cursor == kGraphicDetailRow) {
      PlayUiSe(kUiSeDecide);
      // The focus is given up here; this window takes it again on the first HandleInput after it
      // is back in the shown state.
      SetFocusWindow(false);
      SetState(kGraphicLeaving);
    } else if (cursor == kGraphicDefaultsRow) {
      PlayUiSe(kUiSeDecide);
      RestoreGraphicSettings(GraphicValues{kDefaultWindowMode, kDefaultResolution, kDefaultFilter, kDefaultVsync,
                                           kDefaultMovieMode});
    } else if (cursor == kGraphicCloseRow) {
      PlayUiSe(kUiSeDecide);
      SaveRegistrySettings();
      return 1;
    }
    return 0;
  }
  if (words.cancelled) {
    if (cursor == kGraphicCloseRow) {
      PlayUiSe(kUiSeCancel);
      RestoreGraphicSettings(opening);
      return 1;
    }
    PlayUiSe(kUiSeCursor);
    cursor = kGraphicCloseRow;
    return 0;
  }
  const int32_t step = GraphicSideStep(words);
  if (step != 0 && cursor < kGraphicDetailRow) {
    GameSettings& s = GetGameSettings();
    switch (cursor) {
      case 0:
        windowMode = windowMode == 0 ? 1 : 0;
        PlayUiSe(kUiSeCursor);
        // The same guard as in RestoreGraphicSettings: a call with the mode already stored would
        // flip the window the wrong way.
        if (windowMode != LoadSettingWord(s.windowMode)) SetWindowModeSetting(windowMode);
        break;
      case 1:
        StepResolution(step);
        break;
      case 2:
        filter = Wrap3(filter, step);
        PlayUiSe(kUiSeCursor);
        SetFilterSetting(filter);
        break;
      case 3:
        vsync = Wrap3(vsync, step);
        PlayUiSe(kUiSeCursor);
        // Skipped when the setting already holds this value, which spares a device reset.
        if (vsync != LoadSettingWord(s.vsync)) SetVsyncSetting(vsync);
        break;
      // Only row 4 gets here, since the cursor is below kGraphicDetailRow and rows 0 to 3 have
      // their own cases.
      default:
        movieMode = Wrap3(movieMode, step);
        PlayUiSe(kUiSeCursor);
        SetMovieModeSetting(movieMode);
        break;
    }
    return 0;
  }
  StepSettingRows(&cursor, kGraphicRows, words.pressed, words.repeat);
  return 0;
}
