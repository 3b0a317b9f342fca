// The evaluation of the bindings into the raw pad record: game-pad sticks
// and their combination with the keyboard's, the keyboard bits by pad mode,
// the wait for released keys after a mode change, and the shell's pad
// devices as the engine's pad-state building reads them.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/engine_core_services.h"
#include "engine/core/pad_state_block.h"
#include "game/app/input_devices.h"
#include "game/app/input_maps.h"
#include "game/app/pad_devices.h"
#include "tests/game/app/input_world.h"
#include "tests/support/scoped_services.h"

namespace in = pf::input;
using inputtest::InputWorld;
using inputtest::MakePad;

namespace {

// Writes the key state directly, so a test can press or release a key between two records without
// a poll.
void Hold(int32_t key, bool down) { GetInputState()->keys[key] = down ? in::kDown : 0; }

RawPadRecord Record(int32_t pad) {
  RawPadRecord record{};
  BuildPadRecord(pad, &record);
  return record;
}

// Both pads' mode bytes, with the changed flags the change set cleared by
// a frame without keys.
void SetModes(uint8_t pad0, uint8_t pad1) {
  SetPadMode(0, pad0 != 0);
  SetPadMode(1, pad1 != 0);
  // After a mode change the keyboard reads as idle until a record is built with no key down. These
  // two calls end that wait, so the caller must have released its keys first.
  Record(0);
  Record(1);
}

TEST(InputEvaluation, StickAxesCombineGamePadAndKeyboard) {
  // Deflections count from the centre, 128. On the same side the farther one wins, so 200 and 150
  // give 200. On opposite sides they add up: 64 and 255 give 128 - 64 + 127 = 191, and 100 and 140
  // give 128 - 28 + 12 = 112.
  const struct {
    int32_t g, k, combined;
  } cases[] = {{64, 0, 0}, {64, 255, 191}, {128, 128, 128}, {200, 150, 200}, {100, 140, 112}, {100, 50, 50}};
  for (const auto& c : cases) EXPECT_EQ(CombineStickAxis(c.g, c.k), c.combined) << c.g << "," << c.k;
}

// The left stick bound to buttons 0..3 (up, down, left, right).
TEST(InputEvaluation, GamePadSticksCentreOnTheSideAtRest) {
  // Both axes read 128 while nothing is held. Once a button is down, an axis without deflection
  // reads 127 instead, and so do both axes when up and down cancel out.
  const struct {
    bool up, down, left, right;
    int32_t x, y;
  } cases[] = {
      {false, false, false, false, 128, 128}, {false, true, false, false, 127, 255},
      {true, false, false, false, 127, 0},    {false, false, true, false, 0, 127},
      {false, false, false, true, 255, 127},  {true, true, false, false, 127, 127},
  };
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  world.Poll();
  world.Poll();
  // The order is device, axis flag, hat flag, two padding bytes, axis mode, number. With both
  // flags 0 the number names a button.
  for (int32_t e = 0; e < 4; ++e) GetInputMap(0)->entries[e].b = InputSource{0, 0, 0, {0, 0}, 0, e};
  InputDevice* d = GetPadInputDevice(0);
  ASSERT_EQ(d->acquired, 1);
  for (const auto& c : cases) {
    const bool held[4] = {c.up, c.down, c.left, c.right};
    for (int32_t b = 0; b < 4; ++b) d->buttons[b] = held[b] ? 1.0f : 0.0f;
    const StickValue stick = ReadPadLeftStick(0);
    EXPECT_EQ(stick.x, c.x);
    EXPECT_EQ(stick.y, c.y);
  }
  // The down button is pressed as well, yet y stays at 128 instead of going to 255: a pad that is
  // not acquired reads as at rest whatever its buttons hold.
  d->acquired = 0;
  d->buttons[1] = 1.0f;
  EXPECT_EQ(ReadPadLeftStick(0).y, 128);
}

TEST(InputEvaluation, SourcesOutsideTheirRangeReadAsNoValue) {
  InputWorld world;
  world.script.AttachPad(MakePad("pad"));
  world.Start();
  world.Poll();
  InputDevice* d = GetPadInputDevice(0);
  d->axes[0] = 1.0f;
  // With all eight hat bits set, hat number 4 reads 0 because it is out of range, not because its
  // bit is clear.
  d->pov[0] = 0xFF;
  d->buttons[2] = 1.0f;
  const struct {
    InputSource source;
    int32_t value;
  } cases[] = {
      {{0, 1, 0, {0, 0}, 0, 0}, 127}, {{0, 1, 0, {0, 0}, 0, 8}, 0},  {{0, 1, 0, {0, 0}, 0, 1 << 20}, 0},
      {{0, 0, 1, {0, 0}, 0, 3}, 127}, {{0, 0, 1, {0, 0}, 0, 4}, 0},  {{0, 0, 0, {0, 0}, 0, 2}, 127},
      {{9, 0, 0, {0, 0}, 0, 2}, 0},   {{10, 0, 0, {0, 0}, 0, 2}, 0}, {{0, 0, 0, {0, 0}, 0, -1}, 0},
      // Whatever device a source names, the pad reads its own.
      {{5, 0, 0, {0, 0}, 0, 2}, 127},
  };
  for (const auto& c : cases) {
    GetInputMap(0)->entries[4].b = c.source;
    EXPECT_EQ(ReadBindingValue(0, 4), c.value) << c.source.device << " " << c.source.number;
  }
}

// Mode 0 is the keyboard, 1 the game pad. F11 is the odd key: with both pads in keyboard mode it
// reaches both, as 0x02 on the first and 0x08 on the second.
TEST(InputEvaluation, KeysDriveThePadsByTheirModes) {
  const struct {
    uint8_t mode0, mode1;
    int32_t key;
    int32_t pad;
    uint16_t wordA, wordB;
    // Up sets the direction bit 0x10 and also pushes leftY to 0, while W in game-pad mode moves
    // the stick alone.
    uint16_t leftX, leftY;
  } cases[] = {
      // Keyboard mode: the keyboard map drives the first pad only.
      {0, 0, in::kDikSpace, 0, 0x08, 0, 128, 128},
      {0, 0, in::kDikSpace, 1, 0, 0, 128, 128},
      {0, 0, in::kDikRShift, 0, 0, 0x80, 128, 128},
      {0, 0, in::kDikUp, 0, 0x10, 0, 128, 0},
      {0, 0, in::kDikF11, 0, 0x02, 0, 128, 128},
      {0, 0, in::kDikF11, 1, 0x08, 0, 128, 128},
      // Both in game-pad mode: each pad map's own keys.
      {1, 1, in::kDikRShift, 0, 0, 0, 128, 128},
      {1, 1, in::kDikF1, 0, 0x08, 0, 128, 128},
      {1, 1, in::kDikF9, 1, 0x08, 0, 128, 128},
      {1, 1, in::kDikW, 0, 0, 0, 128, 0},
      {1, 1, in::kDikF11, 1, 0, 0, 128, 128},
      {1, 1, in::kDikSpace, 0, 0, 0, 128, 128},
      // One pad in keyboard mode: the pad maps' keys are off.
      {0, 1, in::kDikF1, 0, 0, 0, 128, 128},
      {0, 1, in::kDikF9, 1, 0, 0, 128, 128},
      {1, 0, in::kDikSpace, 1, 0x08, 0, 128, 128},
      {1, 0, in::kDikF1, 0, 0, 0, 128, 128},
      {1, 0, in::kDikLeft, 1, 0x80, 0, 0, 128},
  };
  InputWorld world;
  world.Start();
  world.Poll();
  for (const auto& c : cases) {
    SetModes(c.mode0, c.mode1);
    Hold(c.key, true);
    const RawPadRecord record = Record(c.pad);
    // The key goes up before the next case, whose SetModes needs records without keys.
    Hold(c.key, false);
    EXPECT_EQ(record.state, kRawPadAnswered);
    EXPECT_EQ(record.buttonsA, c.wordA) << int{c.mode0} << int{c.mode1} << " key " << c.key << " pad " << c.pad;
    EXPECT_EQ(record.buttonsB, c.wordB) << int{c.mode0} << int{c.mode1} << " key " << c.key << " pad " << c.pad;
    EXPECT_EQ(record.leftX, c.leftX) << c.key;
    EXPECT_EQ(record.leftY, c.leftY) << c.key;
    EXPECT_EQ(record.rightX, 128);
  }
}

TEST(InputEvaluation, AfterAModeChangeTheKeyboardWaitsForEveryKeyUp) {
  InputWorld world;
  world.Start();
  world.Poll();
  SetModes(1, 1);
  Hold(in::kDikSpace, true);
  SetKeyboardPad(0, true);
  EXPECT_EQ(GetPadMode(0), 0);
  EXPECT_EQ(GetPadMode(1), 1);
  // Two empty records in a row show that the wait lasts as long as the key is held, not for one
  // frame.
  EXPECT_EQ(Record(0).buttonsA, 0);
  EXPECT_EQ(Record(0).buttonsA, 0);
  Hold(in::kDikSpace, false);
  // This record sees no key down and ends the wait; without it the next press would still be
  // ignored.
  Record(0);
  Hold(in::kDikSpace, true);
  EXPECT_EQ(Record(0).buttonsA, 0x08);

  SetPendingKeyboardPad(1);
  // The applied change starts the wait anew, so the Space still held from above gives the second
  // pad nothing.
  ApplyPendingKeyboardPad();
  EXPECT_EQ(GetPadMode(0), 1);
  EXPECT_EQ(GetPadMode(1), 0);
  EXPECT_EQ(Record(1).buttonsA, 0);
  // Nothing pending: the first pad takes the keyboard.
  ApplyPendingKeyboardPad();
  EXPECT_EQ(GetPadMode(0), 0);
}

TEST(InputEvaluation, APadWithoutInputRests) {
  InputWorld world;
  world.Start();
  RawPadRecord record{};
  // The leftover value shows that the record is reset even without input. No poll has run, so its
  // state is 0 and not kRawPadAnswered.
  record.buttonsA = 5;
  BuildPadRecord(0, &record);
  EXPECT_EQ(record.state, 0);
  EXPECT_EQ(record.buttonsA, 0);
  EXPECT_EQ(record.leftX, 128);
  EXPECT_EQ(record.rightY, 128);
}

using ScopedCore = ScopedServices<&GetEngineCoreServices, &InstallEngineCoreServices>;

TEST(ShellPadDevices, TheEnginesFrameReadsKeysAndVibratesThePad) {
  InputWorld world;
  // The two actuators make the first pad vibration capable. No second pad is attached, so the
  // second one reports 0.
  world.script.AttachPad(MakePad("pad", 12, 2));
  world.Start();
  ScopedCore core;
  core->pads = GetShellPadDevices();
  PadStateBlock block;
  InitPadStateBlock(&block);

  world.script.Key(2, in::kDikSpace, true);
  UpdateInput(&block);
  UpdateInput(&block);
  EXPECT_EQ(block.pads[0].connected, 1);
  EXPECT_EQ(block.pads[0].held & 0x08u, 0x08u);
  EXPECT_EQ(block.pads[0].vibrationCapable, 1);
  EXPECT_EQ(block.pads[1].vibrationCapable, 0);

  SetMotor(&block, 0, 0, 1, 10);
  UpdateInput(&block);
  const auto calls = world.script.Vibrations();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().call.kind, in::EffectCall::Kind::kSetParameters);
  EXPECT_EQ(calls.back().call.params.direction[0], 10'000);

  ReleaseInputState();
  PadQueryRecord query{};
  EXPECT_NE(GetShellPadDevices()->QueryPadDevices(&query), 0);
}

}  // namespace
