// The input core through its device objects: event encoding, device
// states, the buffer, acquisition and the window, unplugged pads,
// enumeration and descriptions, and the checks of every argument.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pf/input.h"
#include "pf/os/time.h"
#include "pf/input/backend.h"
#include "platform/testkit/clock.h"
#include "tests/platform/input/input_world.h"

namespace pf::input::test {
namespace {

using testkit::InputScript;

// Plays scripted pad, keyboard and window input into device objects and compares the results,
// buffered events and state records with exact values. Each case builds its own World, attaches
// pads, obtains devices and schedules input before the poll that is to deliver it. Script events
// are keyed by poll number and window changes by pump number, so the order and count of calls
// decide what a read sees. A pad moves on with an explicit Poll, while reading the keyboard's data
// polls it. Buffered events and device state are separate: an event can be missing from the buffer
// and still show in the state.
std::vector<std::pair<uint32_t, uint32_t>> OffsetsAndData(const std::vector<InputEvent>& events) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (const InputEvent& e : events) out.emplace_back(e.offset, e.data);
  return out;
}

// One row of the encoding table. The script runs on a fresh World before the first poll, and
// expected lists the offset and data pairs that must come out, in order. An empty list means the
// input has to vanish without an event.
struct EncodingCase {
  const char* name;
  bool keyboard;
  void (*script)(InputScript&);  // events of poll 1; the pad has 12 buttons, 1 POV, 6 axes
  std::vector<std::pair<uint32_t, uint32_t>> expected;
};

// An offset is the place of the object in the state record. Axis i sits at 4 * i, the POV at 32
// and button n at 48 + n, so button 3 gives 51 and button 11 gives 59. For keys the offset is the
// key code itself. Buttons and keys carry 0x80 for down and 0 for up. Input that changes nothing,
// or names a button or angle that does not exist, yields no event.
const EncodingCase kEncodingCases[] = {
    {"button 3 down, up", false,
     [](InputScript& s) { s.Button(1, 0, 3, true).Button(1, 0, 3, false); },
     {{51, 0x80}, {51, 0x00}}},
    {"last button", false, [](InputScript& s) { s.Button(1, 0, 11, true); }, {{59, 0x80}}},
    {"a button the pad lacks", false, [](InputScript& s) { s.Button(1, 0, 12, true); }, {}},
    {"POV right, centred", false,
     [](InputScript& s) { s.Pov(1, 0, 9000).Pov(1, 0, kPovCentred); },
     {{32, 9000}, {32, 0xFFFF}}},
    {"POV angle out of range", false, [](InputScript& s) { s.Pov(1, 0, 36000); }, {}},
    {"key Return down, up", true,
     [](InputScript& s) { s.Key(1, kDikReturn, true).Key(1, kDikReturn, false); },
     {{0x1C, 0x80}, {0x1C, 0x00}}},
    {"a key reported down twice", true,
     [](InputScript& s) { s.Key(1, kDikA, true).Key(1, kDikA, true); }, {{0x1E, 0x80}}},
    {"axes at their ends and between", false,
     [](InputScript& s) {
       // Axis 5 comes out at offset 4 * 5 = 20, and its 16384 scales to 128 in the range
       // -255..255. Event data is unsigned, so the low end is expected as -255 cast to uint32_t.
       // In the clamping row below, 40000 already gives 255, so the kAxisMax that follows is no
       // change and adds no second event.
       s.Axis(1, 0, 0, kAxisMax).Axis(1, 0, 1, kAxisMin).Axis(1, 0, 5, 16384);
     },
     {{0, 255}, {4, static_cast<uint32_t>(-255)}, {20, 128}}},
    {"an axis past its end is clamped", false,
     [](InputScript& s) { s.Axis(1, 0, 2, 40000).Axis(1, 0, 2, kAxisMax); }, {{8, 255}}},
};

// The device is created before the script is applied, which works because getting it from the
// World uses up no poll: the scripted poll 1 is still to come.
TEST(InputEncodingTest, EventsCarryTheirOffsetAndData) {
  for (const EncodingCase& c : kEncodingCases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_EQ(w.script.AttachPad(MakePad("Pad")), 0);
    CInputDevice8* device = c.keyboard ? w.Keyboard() : w.Pad(0);
    ASSERT_TRUE(device);
    c.script(w.script);
    // Only the pad needs this call. The keyboard is polled by the read itself, so an extra poll
    // here would be out of step with the script.
    if (!c.keyboard) {
      ASSERT_EQ(device->Poll(), S_OK);
    }
    const ReadResult r = ReadEvents(device);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(OffsetsAndData(r.events), c.expected);
  }
}

// Five events are expected: button down, A down and B down in the first frame, then button up and
// A up in the second. They must be numbered 1 to 5 across both devices, not per device.
TEST(InputEncodingTest, SequenceNumbersGrowOverAllDevicesAndTimestampsFollowTheClock) {
  World w;
  ASSERT_EQ(w.script.AttachPad(MakePad("Pad")), 0);
  CInputDevice8* pad = w.Pad(0);
  CInputDevice8* keyboard = w.Keyboard();
  w.script.Button(1, 0, 0, true).Key(1, kDikA, true).Key(1, kDikB, true);
  w.script.Button(2, 0, 0, false).Key(2, kDikA, false);
  std::vector<InputEvent> all;
  std::vector<uint32_t> ticks;
  for (int frame = 0; frame < 2; ++frame) {
    // The clock moves before the poll, so what arrives in a frame is stamped with that frame's
    // time. It stays put until the next turn, which lets the tick count taken after the read be
    // compared for equality.
    testkit::Clock::AdvanceMs(17);
    ASSERT_EQ(pad->Poll(), S_OK);
    ReadResult p = ReadEvents(pad);
    ReadResult k = ReadEvents(keyboard);
    ASSERT_EQ(p.hr, S_OK);
    ASSERT_EQ(k.hr, S_OK);
    // The pad comes first because it was polled before the keyboard was read. Swapping the two
    // would put the events out of sequence order in the list.
    for (const auto* r : {&p, &k}) {
      for (const InputEvent& e : r->events) {
        all.push_back(e);
        ticks.push_back(os::TickCount());
      }
    }
  }
  ASSERT_EQ(all.size(), 5u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].sequence, i + 1) << i;  // read in the order they arrived
    EXPECT_EQ(all[i].timestamp, ticks[i]) << i;
  }
  // The first event is from frame one and the last from frame two, one step of 17 ms apart.
  // Comparing the difference keeps the check free of the clock's starting value.
  EXPECT_EQ(all[0].timestamp + 17, all[4].timestamp);
}

// The pad has 16 buttons, 2 POVs and 3 axes, fewer than the record has room for, so the test also
// fixes what the fields without an object hold: 0 for axes and centred for POVs.
TEST(InputStateTest, PadStateHoldsScaledAxesPovsAndButtons) {
  World w;
  ASSERT_EQ(w.script.AttachPad(MakePad("Pad", 16, 2, 3)), 0);
  CInputDevice8* pad = w.Create(w.script.Pad(0));
  // A device from Create has no data format yet, and Acquire is refused until one is set. The
  // ranges are also set before Acquire.
  ASSERT_EQ(pad->SetDataFormat(CInputDevice8::kJoystick2), S_OK);
  // X and Y get the program's range; Z keeps the default 0..65535.
  ASSERT_EQ(pad->SetAxisRange(kObjAbsAxis | ObjInstance(0), -255, 255), S_OK);
  ASSERT_EQ(pad->SetAxisRange(kObjAbsAxis | ObjInstance(1), -255, 255), S_OK);
  ASSERT_EQ(pad->Acquire(), S_OK);
  // With kNow the input is not tied to a poll number, so this test needs no count of polls.
  w.script.Axis(InputScript::kNow, 0, 0, kAxisMax)
      .Axis(InputScript::kNow, 0, 1, kAxisMin)
      .Pov(InputScript::kNow, 0, 27000)
      .Button(InputScript::kNow, 0, 15, true);
  HResult hr = E_FAIL;
  const Joystick2State s = PadState(pad, &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(s.x, 255);
  EXPECT_EQ(s.y, -255);
  // The middle of 0..65535 is 32767.5, and the untouched axis must read as the upper neighbour.
  EXPECT_EQ(s.z, 32768);  // the centre in the default range
  EXPECT_EQ(s.rx, 0);     // axes the pad lacks
  EXPECT_EQ(s.slider[1], 0);
  EXPECT_EQ(s.pov[0], 27000u);
  // POV 1 exists but was never moved, and 2 and 3 are lacking. All of them must read as centred,
  // because 0 is a real direction.
  for (int i = 1; i < 4; ++i) EXPECT_EQ(s.pov[i], kPovCentred) << i;
  EXPECT_EQ(s.buttons[15], 0x80);
  // The record has 128 button slots: one is down, so exactly 127 are zero. This catches a stray
  // press at any other index. The keyboard check below does the same with 256 keys.
  EXPECT_EQ(std::count(std::begin(s.buttons), std::end(s.buttons), 0), 127);

  CInputDevice8* keyboard = w.Keyboard();
  w.script.Key(InputScript::kNow, kDikEscape, true);
  KeyboardState keys{};
  ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), &keys), S_OK);
  EXPECT_EQ(keys.keys[kDikEscape], 0x80);
  EXPECT_EQ(std::count(std::begin(keys.keys), std::end(keys.keys), 0), 255);
}

// The three rows cover two overflows and the exact fit. With 10 / 12 the first ten events stay,
// the last two are lost and the read returns S_FALSE; with 10 / 10 the buffer is full but nothing
// is lost, so it returns S_OK.
TEST(InputBufferTest, EventsPastTheBufferAreDroppedAndReportedOnce) {
  struct Case {
    uint32_t bufferSize;
    uint32_t queued;
  };
  for (const Case c : {Case{10, 12}, Case{4, 6}, Case{10, 10}}) {
    SCOPED_TRACE(testing::Message() << c.bufferSize << " / " << c.queued);
    World w;
    CInputDevice8* keyboard = w.Keyboard(c.bufferSize);
    // All the keys go down in poll 1, so they reach the buffer together and the program has no
    // chance to empty it in between.
    for (uint32_t i = 0; i < c.queued; ++i) w.script.Key(1, static_cast<uint8_t>(0x10 + i), true);
    // Room for 16 is more than any row queues, so a short result can only come from the device's
    // buffer and not from the reader's limit.
    ReadResult r = ReadEvents(keyboard, 16);
    const uint32_t kept = std::min(c.bufferSize, c.queued);
    EXPECT_EQ(r.hr, c.queued > c.bufferSize ? S_FALSE : S_OK);
    ASSERT_EQ(r.events.size(), kept);
    // The oldest events survive and the newest are dropped. In the 4 / 6 row, keys 0x10 to 0x13
    // are kept while 0x14 and 0x15 are lost.
    for (uint32_t i = 0; i < kept; ++i) EXPECT_EQ(r.events[i].offset, 0x10 + i);
    r = ReadEvents(keyboard, 16);  // the dropped ones never come
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_TRUE(r.events.empty());
    KeyboardState keys{};  // but the device saw them
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), &keys), S_OK);
    // This is the last key queued, 0x1B in the 10 / 12 row, which had no event in the buffer but
    // must still read as down.
    EXPECT_EQ(keys.keys[0x10 + c.queued - 1], 0x80);
  }
}

// Five keys are queued and three are asked for. The call returns 0x10 to 0x12 with S_OK, since
// events left waiting are not an overflow, and the next read gets 0x13 and 0x14.
TEST(InputBufferTest, AShortReadLeavesTheRestAndNeverWritesPastTheSpan) {
  World w;
  CInputDevice8* keyboard = w.Keyboard();
  for (uint8_t key = 0x10; key < 0x15; ++key) w.script.Key(1, key, true);
  InputEvent events[8];
  // The fill pattern marks elements nobody wrote. The span covers only the first three of eight,
  // so the other five must still hold it afterwards.
  std::memset(events, 0xAB, sizeof(events));
  uint32_t count = 3;
  ASSERT_EQ(keyboard->GetDeviceData(std::span<InputEvent>(events, 3), &count), S_OK);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(events[2].offset, 0x12u);
  for (int i = 3; i < 8; ++i) EXPECT_EQ(events[i].offset, 0xABABABABu) << i;
  const ReadResult rest = ReadEvents(keyboard);
  EXPECT_EQ(rest.hr, S_OK);
  ASSERT_EQ(rest.events.size(), 2u);
  EXPECT_EQ(rest.events[0].offset, 0x13u);
}

// Two objects share one keyboard and differ in how they react to the window. The foreground one
// loses its acquisition and has to be acquired again by the program; the background one reads on
// without a break.
TEST(InputAcquisitionTest, AnInactiveWindowTakesTheDevicesUntilReacquiredWhileActive) {
  World w;
  CInputDevice8* keyboard = w.Keyboard();
  // A background object of the same keyboard keeps reading.
  CInputDevice8* background = w.Create(kSysKeyboard);
  ASSERT_EQ(background->SetDataFormat(CInputDevice8::kKeyboard), S_OK);
  ASSERT_EQ(background->SetCooperativeLevel(w.window, kCoopNonExclusive | kCoopBackground), S_OK);
  ASSERT_EQ(background->SetBufferSize(10), S_OK);
  ASSERT_EQ(background->Acquire(), S_OK);
  // Window events follow the pump clock, the key the keyboard's poll clock.
  w.windows.Deactivate(2).Activate(3);
  w.script.Key(2, kDikA, true);

  w.Pump();  // pump 1: the creation's activation
  EXPECT_EQ(ReadEvents(keyboard).hr, S_OK);  // poll 1
  w.Pump();  // pump 2: inactive
  // The loss is reported as kErrInputLost just once, by the first read after the window went
  // inactive. From then on the object is simply not acquired, so a program has to react to both
  // codes.
  EXPECT_EQ(ReadEvents(keyboard).hr, kErrInputLost);    // poll 2: the key comes, unbuffered
  EXPECT_EQ(ReadEvents(keyboard).hr, kErrNotAcquired);  // poll 3
  KeyboardState keys{};
  EXPECT_EQ(keyboard->GetDeviceState(sizeof(keys), &keys), kErrNotAcquired);
  // Reacquiring is refused as long as the window is inactive, so a program has to retry after the
  // activation has been pumped.
  EXPECT_EQ(keyboard->Acquire(), kErrOtherAppHasPrio);
  // The key came in with poll 2, which the other object's read had caused. It still reached this
  // buffer, so a poll feeds every acquired object of the keyboard, whoever makes it.
  const ReadResult seen = ReadEvents(background);  // poll 4
  EXPECT_EQ(seen.hr, S_OK);
  EXPECT_EQ(OffsetsAndData(seen.events), (std::vector<std::pair<uint32_t, uint32_t>>{{0x1E, 0x80}}));

  w.Pump();  // pump 3: active again
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  const ReadResult after = ReadEvents(keyboard);
  EXPECT_EQ(after.hr, S_OK);
  EXPECT_TRUE(after.events.empty());  // what came while inactive is gone
  ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), &keys), S_OK);
  EXPECT_EQ(keys.keys[kDikA], 0x80);  // but the state is the device's
}

// Walks one keyboard object through its states. A format must come before Acquire, buffer size,
// format and level can change only while it is not acquired, and a repeated Acquire or Unacquire
// returns kNoEffect rather than an error.
TEST(InputAcquisitionTest, AcquireAndConfigurationFollowTheirRules) {
  World w;
  CInputDevice8* keyboard = w.Create(kSysKeyboard);
  EXPECT_EQ(keyboard->Acquire(), kErrNotInitialized);
  ASSERT_EQ(keyboard->SetDataFormat(CInputDevice8::kKeyboard), S_OK);
  // Until a level is set: non-exclusive background, so no window is needed.
  ASSERT_EQ(keyboard->Acquire(), S_OK);
  EXPECT_EQ(keyboard->Acquire(), kNoEffect);
  // The object is acquired here but has no buffer, so buffered reading fails for that reason.
  // After Unacquire and SetBufferSize the same read fails with kErrNotAcquired instead.
  EXPECT_EQ(ReadEvents(keyboard).hr, kErrNotBuffered);
  EXPECT_EQ(keyboard->SetBufferSize(10), kErrAcquired);
  EXPECT_EQ(keyboard->SetDataFormat(CInputDevice8::kKeyboard), kErrAcquired);
  EXPECT_EQ(keyboard->SetCooperativeLevel(w.window, kCoopExclusive | kCoopForeground),
            kErrAcquired);
  EXPECT_EQ(keyboard->Unacquire(), S_OK);
  EXPECT_EQ(keyboard->Unacquire(), kNoEffect);
  ASSERT_EQ(keyboard->SetBufferSize(10), S_OK);
  EXPECT_EQ(ReadEvents(keyboard).hr, kErrNotAcquired);
  // A foreground object needs its own window in front.
  ASSERT_EQ(keyboard->SetCooperativeLevel(wnd::HWnd{0x77}, kCoopExclusive | kCoopForeground), S_OK);
  EXPECT_EQ(keyboard->Acquire(), kErrOtherAppHasPrio);
}

// Unplugging takes effect at a set poll, the third, so the two rounds before it must still
// succeed. After that, calls with valid arguments fail with kErrUnplugged, including Unacquire and
// those on an effect created earlier.
TEST(InputUnplugTest, AnUnpluggedPadFailsEveryCallAndLeavesTheList) {
  World w;
  ASSERT_EQ(w.script.AttachPad(MakePad("First", 12, 1, 6, 2)), 0);
  ASSERT_EQ(w.script.AttachPad(MakePad("Second")), 1);
  CInputDevice8* pad = w.Pad(0);
  CInputEffect8* effect = nullptr;
  ASSERT_EQ(pad->CreateEffect(kConstantForce, nullptr, &effect), S_OK);
  w.script.Button(2, 0, 1, true).Unplug(3, 0);
  for (uint64_t poll = 1; poll <= 2; ++poll) {
    EXPECT_EQ(pad->Poll(), S_OK) << poll;
    EXPECT_EQ(ReadEvents(pad).hr, S_OK) << poll;
  }
  EXPECT_EQ(pad->Poll(), kErrUnplugged);  // poll 3
  // The poll that finds the pad gone counts as well. Exactly three also shows that reading a pad's
  // events, done twice above, does not poll it.
  EXPECT_EQ(w.script.PadPolls(0), 3u);
  EXPECT_EQ(ReadEvents(pad).hr, kErrUnplugged);
  // Set to success first, so the check passes only if the failure is really handed back.
  HResult hr = S_OK;
  PadState(pad, &hr);
  EXPECT_EQ(hr, kErrUnplugged);
  DeviceCaps caps;
  DeviceInstance info;
  EXPECT_EQ(pad->GetCapabilities(&caps), kErrUnplugged);
  EXPECT_EQ(pad->GetDeviceInfo(&info), kErrUnplugged);
  EXPECT_EQ(pad->Unacquire(), kErrUnplugged);
  EXPECT_EQ(pad->Acquire(), kErrUnplugged);
  EXPECT_EQ(pad->SetAxisRange(kObjAbsAxis | ObjInstance(0), -1, 1), kErrUnplugged);
  EXPECT_EQ(effect->Stop(), kErrUnplugged);
  effect->Release();

  std::vector<std::string> names;
  auto collect = [](const DeviceInstance& d, void* out) {
    static_cast<std::vector<std::string>*>(out)->push_back(d.productName);
    return true;
  };
  // The first argument limits the list to attached pads. With false, as below, the unplugged pad
  // is listed again in its old place.
  ASSERT_EQ(w.input->EnumGamepads(true, false, collect, &names), S_OK);
  EXPECT_EQ(names, std::vector<std::string>{"Second"});
  names.clear();
  ASSERT_EQ(w.input->EnumGamepads(false, false, collect, &names), S_OK);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  CInputDevice8* again = nullptr;
  // The id of an unplugged pad is still known, so the error is kErrUnplugged, and the out pointer
  // must be left null.
  EXPECT_EQ(w.input->CreateDevice(w.script.Pad(0), &again), kErrUnplugged);
  EXPECT_EQ(again, nullptr);
}

// The three pads have zero, two and one motors, so the force feedback filter must drop the first
// and keep the order of the others.
TEST(InputEnumerationTest, PadsAreListedInAttachOrderAndFilteredByForceFeedback) {
  World w;
  ASSERT_EQ(w.script.AttachPad(MakePad("Plain", 10, 1, 4)), 0);
  ASSERT_EQ(w.script.AttachPad(MakePad("Twin motors", 12, 1, 6, 2)), 1);
  ASSERT_EQ(w.script.AttachPad(MakePad("One motor", 8, 0, 2, 1)), 2);
  struct Listed {
    std::vector<DeviceInstance> devices;
    // Larger than the number of pads, so by default the callback never ends the listing.
    size_t stopAfter = 99;
  };
  auto collect = [](const DeviceInstance& d, void* out) {
    auto* listed = static_cast<Listed*>(out);
    listed->devices.push_back(d);
    // Returning false ends the enumeration after the current device. With stopAfter 2 the first
    // call gives 1 < 2 and goes on, the second gives 2 < 2 and stops. Stopping early still counts
    // as S_OK.
    return listed->devices.size() < listed->stopAfter;
  };
  Listed all;
  ASSERT_EQ(w.input->EnumGamepads(true, false, collect, &all), S_OK);
  ASSERT_EQ(all.devices.size(), 3u);
  const char* names[] = {"Plain", "Twin motors", "One motor"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(all.devices[i].productName, names[i]);
    EXPECT_EQ(all.devices[i].instance, w.script.Pad(i));
    EXPECT_EQ(all.devices[i].type, kDevTypeGamepad);
  }
  Listed two;
  two.stopAfter = 2;
  ASSERT_EQ(w.input->EnumGamepads(true, false, collect, &two), S_OK);
  EXPECT_EQ(two.devices.size(), 2u);
  Listed ff;
  ASSERT_EQ(w.input->EnumGamepads(true, true, collect, &ff), S_OK);
  ASSERT_EQ(ff.devices.size(), 2u);
  EXPECT_EQ(ff.devices[0].instance, w.script.Pad(1));
  EXPECT_EQ(ff.devices[1].instance, w.script.Pad(2));

  CInputDevice8* plain = w.Create(w.script.Pad(0));
  CInputEffect8* effect = nullptr;
  EXPECT_EQ(plain->CreateEffect(kConstantForce, nullptr, &effect), kErrUnsupported);
  EXPECT_EQ(effect, nullptr);

  CInputDevice8* twin = w.Create(w.script.Pad(1));
  DeviceInstance info;
  ASSERT_EQ(twin->GetDeviceInfo(&info), S_OK);
  EXPECT_EQ(info.instance, w.script.Pad(1));
  EXPECT_STREQ(info.productName, "Twin motors");
  DeviceCaps caps;
  ASSERT_EQ(twin->GetCapabilities(&caps), S_OK);
  EXPECT_EQ(caps.flags, kCapsAttached | kCapsForceFeedback);
  EXPECT_EQ(caps.axes, 6u);
  EXPECT_EQ(caps.buttons, 12u);
  EXPECT_EQ(caps.povs, 1u);
  std::vector<DeviceObject> axes;
  ASSERT_EQ(twin->EnumAxes(
                [](const DeviceObject& o, void* out) {
                  static_cast<std::vector<DeviceObject>*>(out)->push_back(o);
                  return true;
                },
                &axes),
            S_OK);
  ASSERT_EQ(axes.size(), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    // The pad has two motors, and its first two axes are the ones marked as actuators, both in the
    // type and in the flags.
    const bool actuator = i < 2;
    EXPECT_EQ(axes[i].type, kObjAbsAxis | ObjInstance(i) | (actuator ? kObjFfActuator : 0)) << i;
    EXPECT_EQ(axes[i].offset, 4 * i);
    EXPECT_EQ(axes[i].flags, actuator ? kObjFlagFfActuator : 0u);
  }
  // The object is named by its low 24 bits; the actuator bit may be left off.
  EXPECT_EQ(twin->SetAxisRange(kObjAbsAxis | ObjInstance(0), -255, 255), S_OK);

  CInputDevice8* keyboard = w.Create(kSysKeyboard);
  ASSERT_EQ(keyboard->GetDeviceInfo(&info), S_OK);
  EXPECT_EQ(info.instance, kSysKeyboard);
  EXPECT_EQ(info.type, kDevTypeKeyboard);
  ASSERT_EQ(keyboard->GetCapabilities(&caps), S_OK);
  // The record still held the pad's 6 axes, so a zero proves that the call filled it in.
  EXPECT_EQ(caps.axes, 0u);
  CInputDevice8* none = nullptr;
  // No device ever had this id, which is a different error from that of a pad that was unplugged.
  EXPECT_EQ(w.input->CreateDevice(InstanceId{0x7FFF'FFFF}, &none), kErrDeviceNotReg);
}

// --- Arguments ---

struct ArgumentCase {
  const char* name;
  // Gets an acquired pad and keyboard and returns the result of the bad call. A row that has more
  // to verify, such as an out value, does so inside its lambda.
  std::function<HResult(World&, CInputDevice8* pad, CInputDevice8* keyboard)> call;
};

// The devices are already acquired, yet the rows for buffer size, format and level expect
// E_INVALIDARG and not kErrAcquired. Arguments are therefore judged before the acquisition state.
const ArgumentCase kArgumentCases[] = {
    {"GetDeviceData without a count",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       InputEvent events[4];
       return pad->GetDeviceData(events, nullptr);
     }},
    {"GetDeviceData count above the span",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       InputEvent events[4];
       uint32_t count = 5;
       const HResult hr = pad->GetDeviceData(events, &count);
       // A refused read must also clear the count, so that a caller who ignores the result does
       // not walk over events that were never written.
       EXPECT_EQ(count, 0u);
       return hr;
     }},
    {"GetDeviceData with no buffer",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       uint32_t count = 1;
       return pad->GetDeviceData({}, &count);
     }},
    {"GetDeviceState without a buffer",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       return pad->GetDeviceState(sizeof(Joystick2State), nullptr);
     }},
    {"GetDeviceState one byte short",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       Joystick2State s;
       return pad->GetDeviceState(sizeof(s) - 1, &s);
     }},
    {"GetDeviceState of the keyboard's size on a pad",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       // The size has to fit the object's own data format. The size of the other device's record
       // is refused, here and on the keyboard below.
       Joystick2State s;
       return pad->GetDeviceState(sizeof(KeyboardState), &s);
     }},
    {"GetDeviceState of the pad's size on the keyboard",
     [](World&, CInputDevice8*, CInputDevice8* keyboard) {
       Joystick2State s;
       return keyboard->GetDeviceState(sizeof(s), &s);
     }},
    {"SetAxisRange of an axis the pad lacks",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       // The pad has 6 axes with instances 0 to 5, so 6 is the first one out of range.
       return pad->SetAxisRange(kObjAbsAxis | ObjInstance(6), -255, 255);
     }},
    {"SetAxisRange of a button type",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetAxisRange(0x0C | ObjInstance(0), -255, 255);
     }},
    {"SetAxisRange empty",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       // Equal ends leave no width to scale an axis into.
       return pad->SetAxisRange(kObjAbsAxis | ObjInstance(0), 5, 5);
     }},
    {"SetAxisRange on the keyboard",
     [](World&, CInputDevice8*, CInputDevice8* keyboard) {
       return keyboard->SetAxisRange(kObjAbsAxis | ObjInstance(0), -255, 255);
     }},
    {"SetBufferSize too large",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetBufferSize(kMaxBufferSize + 1);
     }},
    {"SetDataFormat of the keyboard on a pad",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetDataFormat(CInputDevice8::kKeyboard);
     }},
    {"SetCooperativeLevel exclusive and not",
     [](World& w, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetCooperativeLevel(w.window,
                                       kCoopExclusive | kCoopNonExclusive | kCoopForeground);
     }},
    {"SetCooperativeLevel without foreground or background",
     [](World& w, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetCooperativeLevel(w.window, kCoopExclusive);
     }},
    {"SetCooperativeLevel foreground without a window",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       // Foreground access depends on a window being in front, so a null handle is refused at
       // once.
       return pad->SetCooperativeLevel(wnd::HWnd{}, kCoopExclusive | kCoopForeground);
     }},
    {"SetCooperativeLevel unknown flag",
     [](World& w, CInputDevice8* pad, CInputDevice8*) {
       return pad->SetCooperativeLevel(w.window, kCoopExclusive | kCoopForeground | 0x100);
     }},
    {"CreateEffect without an out",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       return pad->CreateEffect(kConstantForce, nullptr, nullptr);
     }},
    {"CreateEffect of another type",
     [](World&, CInputDevice8* pad, CInputDevice8*) {
       CInputEffect8* effect = nullptr;
       return pad->CreateEffect(static_cast<EffectType>(2), nullptr, &effect);
     }},
    {"GetCapabilities without a record",
     [](World&, CInputDevice8* pad, CInputDevice8*) { return pad->GetCapabilities(nullptr); }},
    {"GetDeviceInfo without a record",
     [](World&, CInputDevice8* pad, CInputDevice8*) { return pad->GetDeviceInfo(nullptr); }},
    {"EnumAxes without a callback",
     [](World&, CInputDevice8* pad, CInputDevice8*) { return pad->EnumAxes(nullptr, nullptr); }},
    {"EnumGamepads without a callback",
     [](World& w, CInputDevice8*, CInputDevice8*) {
       return w.input->EnumGamepads(true, false, nullptr, nullptr);
     }},
    {"CreateDevice without an out",
     [](World& w, CInputDevice8*, CInputDevice8*) {
       return w.input->CreateDevice(kSysKeyboard, nullptr);
     }},
    {"Create without an out",
     [](World&, CInputDevice8*, CInputDevice8*) { return CInput8::Create(nullptr); }},
};

// Each row gets a new World, so no call can affect the next.
TEST(InputArgumentTest, BadArgumentsAreRefusedAndBeginNoRound) {
  for (const ArgumentCase& c : kArgumentCases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_EQ(w.script.AttachPad(MakePad("Pad", 12, 1, 6, 2)), 0);
    CInputDevice8* pad = w.Pad(0);
    CInputDevice8* keyboard = w.Keyboard();
    EXPECT_EQ(c.call(w, pad, keyboard), E_INVALIDARG);
    // Creating the devices does not poll, so zero means the refused call did not either. A call
    // that polled before checking would use up a scripted round and shift all later input.
    EXPECT_EQ(w.script.PadPolls(0), 0u);
    EXPECT_EQ(w.script.KeyboardPolls(), 0u);
  }
}

}  // namespace
}  // namespace pf::input::test
