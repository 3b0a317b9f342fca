// The button-assignment window: its leave step and its preparation for a
// pad, browsing (clearing and resetting the pad's map), the capture of keys
// and game-pad controls with its refusals, the texts of binding sources,
// and the screen guide shown only while a screen runs.

#include "game/app/win_ui_button_setting.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/ui/shared_ui_records.h"
#include "tests/game/app/input_world.h"
#include "tests/game/data/tables/text_table_fixture.h"
#include "tests/support/scoped_program_heap.h"

namespace {

namespace in = pf::input;

// Drives the button-assignment window by hand and reads the results from its fields and the shared
// input maps. The simple fixture writes pressed bits straight into the pad block, while the
// capture fixture adds a scripted input world in which a frame is one poll followed by one
// HandleInput call. A capture starts with a decide on a row, needs a frame with nothing held, and
// then ends in a binding, a clear or a plain leave, or goes on after a refusal. The text tests
// format sources against numbered rows, and the empty screen class merely has to exist as the
// current frame.
class GuideScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

class ButtonSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
  }
  void TearDown() override { DestroyPadStateBlock(); }
  // The bits last for a single HandleInput call and are cleared afterwards, so the next call does
  // not see the same press again.
  int32_t Press(int32_t pad, uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = bits;
    const int32_t result = window_.HandleInput();
    pads->pads[pad].pressed = 0;
    return result;
  }

  // Declared before the window, so the heap is built first and destroyed last.
  ScopedProgramHeap heap_{1u << 20};
  CWINUIButtonSetting window_;
};

TEST_F(ButtonSettingTest, CancelFromItsOwnPadFinishesOnceOpen) {
  // The mode and row are made stale first, so the checks below prove that the preparation resets
  // them.
  window_.mode = kButtonSettingCapture;
  window_.captureRow = 3;
  InitButtonSettingWindow(&window_, 1);
  EXPECT_EQ(window_.pad, 1);
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
  EXPECT_EQ(window_.captureRow, kButtonSettingRestRow);
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  window_.Open(1, 0, 1);
  EXPECT_EQ(Press(1, cancel), 0);  // still opening
  // Twelve updates complete the opening; until then a cancel is ignored.
  for (int32_t i = 0; i < 12; ++i) window_.Update();
  // The window belongs to pad 1, so a cancel from pad 0 does nothing, and neither does the decide
  // button from pad 1.
  EXPECT_EQ(Press(0, cancel), 0);
  EXPECT_EQ(Press(1, GetButtonMaskA(GetPadStateBlock())), 0);
  EXPECT_EQ(Press(1, cancel), 1);
}

TEST_F(ButtonSettingTest, InitRefusesAnotherPad) {
  // Pads are 0 and 1; a refused number leaves the window's pad as it was.
  InitButtonSettingWindow(&window_, 2);
  EXPECT_EQ(window_.pad, 0);
  InitButtonSettingWindow(nullptr, 0);
}

// --------------------------------------------------- browsing and capture ---

InputSource KeySource(int32_t code) {
  InputSource s{};
  s.device = 8;
  s.number = code;
  return s;
}

InputSource ButtonSource(int32_t device, int32_t button) {
  InputSource s{};
  s.device = device;
  s.number = button;
  return s;
}

// An empty source needs number -1 as well as device 10, since 0 is a valid button number.
InputSource NoSource() {
  InputSource s{};
  s.device = 10;
  s.number = -1;
  return s;
}

// Button 2 and axis 2 of one pad share device and number, so the axis, pov and mode fields must
// match too.
bool SameSource(const InputSource& x, const InputSource& y) {
  return x.device == y.device && x.axis == y.axis && x.pov == y.pov && x.axisMode == y.axisMode &&
         x.number == y.number;
}

// Both maps with every source empty, one pad attached, and the window open
// on pad 0 with the wait for release already passed.
class ButtonCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ClearSystemMessageAnswer();
    world_.script.AttachPad(inputtest::MakePad("pad"));
    world_.Start();
    for (int32_t m = 0; m < 2; ++m) {
      ResetInputMap(m);
      // The reset fills in default bindings; blanking them keeps a default from clashing with the
      // key or button a test captures.
      for (InputBinding& b : GetInputMap(m)->entries) b.a = b.b = NoSource();
    }
    // The order matters: OpenButtonSettings locks the list and asks for a release, Open with 1 as
    // its second argument skips the opening and unlocks the list, and the idle frame then finds
    // nothing held and ends the wait.
    window_.OpenButtonSettings(0);
    window_.Open(1, 1, 0);
    Idle();
    ASSERT_EQ(window_.waitRelease, 0);
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ClearSystemMessageAnswer();
  }

  InputBinding& Entry(int32_t map, int32_t entry) { return GetInputMap(map)->entries[entry]; }
  int32_t Idle() {
    world_.Poll();
    return window_.HandleInput();
  }
  int32_t PressPad(uint32_t bits) {
    world_.Poll();
    // The bits are written after the poll, so they are what HandleInput finds in the pad block.
    GetPadStateBlock()->pads[0].pressed = bits;
    GetPadStateBlock()->pads[0].repeat = bits;
    const int32_t result = window_.HandleInput();
    GetPadStateBlock()->pads[0].pressed = 0;
    GetPadStateBlock()->pads[0].repeat = 0;
    return result;
  }
  // A key that went down this frame (written after the poll, which would
  // otherwise filter the lock keys out).
  int32_t PressKey(int32_t code) {
    world_.Poll();
    GetInputState()->keyPressed[code] = 1;
    const int32_t result = window_.HandleInput();
    GetInputState()->keyPressed[code] = 0;
    return result;
  }
  // Decide on list row `row`, then the frame that waits for release.
  void Capture(int32_t row) {
    window_.list.cursor = row;
    PressPad(GetButtonMaskA(GetPadStateBlock()));
    ASSERT_EQ(window_.mode, kButtonSettingCapture);
    // Without this frame the wait for release would still be on, and the next key or button would
    // not be taken.
    Idle();
  }

  ScopedProgramHeap heap_{1u << 20};
  inputtest::InputWorld world_;
  CWINUIButtonSetting window_;
};

TEST_F(ButtonCaptureTest, OpeningLocksTheListAndPutsThePadOnTheKeyboard) {
  CWINUIButtonSetting fresh;
  fresh.OpenButtonSettings(1);
  EXPECT_EQ(fresh.listLocked, 1);
  EXPECT_EQ(fresh.waitRelease, 1);
  EXPECT_EQ(fresh.list.owner, &fresh);
  // Mode 0 puts a pad on the keyboard. The window's own pad gets it and the other pad reads 1.
  EXPECT_EQ(GetPadMode(1), 0);
  EXPECT_EQ(GetPadMode(0), 1);
  fresh.Open(1, 0, 0);
  // Eleven updates leave the list locked and the twelfth unlocks it.
  for (int32_t i = 0; i < 11; ++i) fresh.Update();
  EXPECT_EQ(fresh.listLocked, 1);
  fresh.Update();
  EXPECT_EQ(fresh.listLocked, 0);
  // Pad 2 is out of range, so the window stays with pad 1.
  fresh.OpenButtonSettings(2);
  EXPECT_EQ(fresh.pad, 1);
  // Opened at once, the window never passes the opening that unlocks it.
  fresh.OpenButtonSettings(0);
  fresh.Open(1, 1, 0);
  EXPECT_EQ(fresh.listLocked, 0);
}

TEST_F(ButtonCaptureTest, AHeldButtonHoldsBrowsingUntilReleased) {
  window_.waitRelease = 1;
  // The script is timed by poll count: one more than the polls so far is the poll that the next
  // PressPad call makes.
  world_.script.Button(world_.script.PadPolls(0) + 1, 0, 4, true);
  const uint32_t cancel = GetButtonMaskB(GetPadStateBlock());
  EXPECT_EQ(PressPad(cancel), 0);
  EXPECT_EQ(window_.waitRelease, 1);
  world_.script.Button(world_.script.PadPolls(0) + 1, 0, 4, false);
  // The release and the cancel arrive in the same frame, and the cancel already counts: the wait
  // ends and browsing goes on within one call.
  EXPECT_EQ(PressPad(cancel), 1);
}

TEST_F(ButtonCaptureTest, BrowseKeysClearOrResetThePadsWholeMap) {
  for (int32_t e = 0; e < kPadMapEntries; ++e) {
    Entry(0, e).a = KeySource(30 + e);
    Entry(0, e).b = ButtonSource(0, e);
  }
  // A binding in the other pad's map shows that the clearing keys stay within map 0.
  Entry(1, 0).a = KeySource(2);
  PressKey(kKeyTab);
  for (int32_t e = 0; e < kPadMapEntries; ++e) {
    EXPECT_TRUE(SameSource(Entry(0, e).a, NoSource())) << e;
    EXPECT_EQ(Entry(0, e).b.number, e);
  }
  PressKey(kKeyF12);
  for (int32_t e = 0; e < kPadMapEntries; ++e) EXPECT_TRUE(SameSource(Entry(0, e).b, NoSource())) << e;
  EXPECT_EQ(Entry(1, 0).a.number, 2);

  PressPad(0x01);
  // The window's result is copied first, because the direct reset below overwrites the same map
  // with the expected contents.
  InputMap reset = *GetInputMap(0);
  ResetInputMap(0);
  EXPECT_EQ(std::memcmp(&reset, GetInputMap(0), sizeof reset), 0);
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
}

TEST_F(ButtonCaptureTest, AFreeKeyBindsTheRowAndGivesTheKeyboardBack) {
  Capture(8);
  EXPECT_EQ(window_.captureRow, 8);
  EXPECT_EQ(window_.list.lines[8].highlighted, 1);
  // During a capture neither pad is on the keyboard; pad 0 returns to mode 0 once the key is
  // bound.
  EXPECT_EQ(GetPadMode(0), 1);
  EXPECT_EQ(GetPadMode(1), 1);
  PressKey(in::kDikA);
  EXPECT_TRUE(SameSource(Entry(0, ButtonRowEntry(8)).a, KeySource(in::kDikA)));
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
  EXPECT_EQ(window_.captureRow, kButtonSettingRestRow);
  EXPECT_EQ(window_.list.lines[8].highlighted, 0);
  EXPECT_STREQ(window_.list.lines[8].sourceA, "30");  // no key names loaded
  EXPECT_EQ(GetPadMode(0), 0);
  EXPECT_EQ(GetPadMode(1), 1);
}

TEST_F(ButtonCaptureTest, KeysThatLeaveClearOrAreRefused) {
  struct Case {
    int32_t code;
    bool leaves;
    bool clearsA;
    bool clearsB;
  };
  // Escape leaves without a change, Tab empties source a and F12 empties source b. The six other
  // codes are refused: both sources stay and the capture goes on.
  const Case cases[] = {
      {kKeyEscape, true, false, false}, {kKeyTab, true, true, false}, {kKeyF12, true, false, true},
      {58, false, false, false},        {197, false, false, false},   {115, false, false, false},
      {183, false, false, false},       {219, false, false, false},   {255, false, false, false},
  };
  const int32_t entry = ButtonRowEntry(4);
  for (const Case& c : cases) {
    InputSource b = ButtonSource(0, 7);
    // The axis fields are set so that a partial overwrite of source b would show, not just a
    // changed number.
    b.axis = 1;
    b.axisMode = 1;
    Entry(0, entry).a = KeySource(in::kDikQ);
    Entry(0, entry).b = b;
    Capture(4);
    PressKey(c.code);
    EXPECT_EQ(window_.mode == kButtonSettingBrowse, c.leaves) << c.code;
    EXPECT_TRUE(SameSource(Entry(0, entry).a, c.clearsA ? NoSource() : KeySource(in::kDikQ))) << c.code;
    EXPECT_TRUE(SameSource(Entry(0, entry).b, c.clearsB ? NoSource() : b)) << c.code;
    // A refused key leaves the window capturing, so the capture is ended by hand before the next
    // case decides on a row.
    if (!c.leaves) window_.LeaveCaptureMode(-1);
  }
}

TEST_F(ButtonCaptureTest, AKeyBoundElsewhereIsRefusedAndCaptureGoesOn) {
  struct Case {
    int32_t map;
    int32_t entry;
  };
  // The key is held in turn by another row of the same map, by entry 19 of that map and by the
  // other pad's map; a clash in either map refuses it.
  const Case cases[] = {{0, ButtonRowEntry(0)}, {0, 19}, {1, 5}};
  const int32_t entry = ButtonRowEntry(8);
  for (const Case& c : cases) {
    Entry(c.map, c.entry).a = KeySource(in::kDikA);
    Capture(8);
    PressKey(in::kDikA);
    EXPECT_TRUE(SameSource(Entry(0, entry).a, NoSource())) << c.map << " " << c.entry;
    EXPECT_EQ(window_.mode, kButtonSettingCapture);
    EXPECT_EQ(window_.conflictShown, 1);
    // The message was answered at once; the answering key is not taken.
    Idle();
    EXPECT_EQ(window_.conflictShown, 0);
    EXPECT_EQ(window_.waitRelease, 0);
    EXPECT_EQ(GetPadMode(0), 1);
    // The clashing entry is emptied again, so each case meets a single conflict.
    Entry(c.map, c.entry).a = NoSource();
    window_.LeaveCaptureMode(-1);
  }
  // The row's own key is simply written again.
  Entry(0, entry).a = KeySource(in::kDikA);
  Capture(8);
  PressKey(in::kDikA);
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
  EXPECT_TRUE(SameSource(Entry(0, entry).a, KeySource(in::kDikA)));
}

TEST_F(ButtonCaptureTest, APadButtonBindsSourceBUnlessAnotherRowHasIt) {
  const int32_t entry = ButtonRowEntry(9);
  // Row 3 holds button 5 first, so pressing it for row 9 is refused. Once row 3 is emptied, the
  // same button is accepted.
  Entry(0, ButtonRowEntry(3)).b = ButtonSource(0, 5);
  Capture(9);
  world_.script.Button(world_.script.PadPolls(0) + 1, 0, 5, true);
  Idle();
  EXPECT_EQ(window_.mode, kButtonSettingCapture);
  EXPECT_TRUE(SameSource(Entry(0, entry).b, NoSource()));
  // The button has to come up before it is pressed again, since the refusal started a new wait for
  // release.
  world_.script.Button(world_.script.PadPolls(0) + 1, 0, 5, false);
  Idle();  // the answer's wait for release
  Entry(0, ButtonRowEntry(3)).b = NoSource();
  world_.script.Button(world_.script.PadPolls(0) + 1, 0, 5, true);
  Idle();
  EXPECT_EQ(window_.mode, kButtonSettingBrowse);
  EXPECT_TRUE(SameSource(Entry(0, entry).b, ButtonSource(0, 5)));
}

TEST_F(ButtonCaptureTest, ADirectionBindsItsBit) {
  const int32_t entry = ButtonRowEntry(19);
  Capture(19);
  // A pov angle is in hundredths of a degree, so 27'000 is 270 degrees, which is left.
  world_.script.Pov(world_.script.PadPolls(0) + 1, 0, 27'000);
  Idle();
  ASSERT_EQ(window_.mode, kButtonSettingBrowse);
  const InputSource& b = Entry(0, entry).b;
  EXPECT_EQ(b.device, 0);
  EXPECT_EQ(b.pov, 1);
  EXPECT_EQ(b.number, FirstPadDirection(0));
}

TEST_F(ButtonCaptureTest, AnAxisBindsItsHalf) {
  const int32_t entry = ButtonRowEntry(12);
  Capture(12);
  // Pushing axis 2 to its minimum stores the axis index as the number and 1 as the mode, the code
  // for that half.
  world_.script.Axis(world_.script.PadPolls(0) + 1, 0, 2, in::kAxisMin);
  Idle();
  ASSERT_EQ(window_.mode, kButtonSettingBrowse);
  const InputSource& b = Entry(0, entry).b;
  EXPECT_EQ(b.device, 0);
  EXPECT_EQ(b.axis, 1);
  EXPECT_EQ(b.number, 2);
  EXPECT_EQ(b.axisMode, 1);
}

// ------------------------------------------------------------------- texts ---

class BindingTextTest : public TextTableFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // The large last table gives the key, pad and direction texts distinct rows to read; its rows
    // run from 0 to 399.
    const int32_t rows[kTextTableCount] = {1, 1, 1, 1, 1, 1, 3, 3, 400};
    LoadNumberedTextTables(rows);
  }
};

TEST_F(BindingTextTest, EachKindOfSourceReadsItsRows) {
  InputSource axis = ButtonSource(1, 3);
  axis.axis = 1;
  InputSource pov = ButtonSource(0, 2);
  pov.pov = 1;
  struct Case {
    InputSource source;
    int32_t axisMode;
    const char* text;
  };
  // Key 30 reads row 33, three above its code, so 397 would need row 400, the first one missing,
  // and falls back to the number itself. Button 2 of device 1 reads row 6 for the device (5 + 1)
  // and then prints both numbers counted from one, as 2 and 3. A button or device number out of
  // range prints a question mark.
  const Case cases[] = {
      {KeySource(30), 0, "T33"},
      {KeySource(397), 0, "T259T268397"},
      {KeySource(-1), 0, "T259T268-1"},
      {NoSource(), 0, "T262"},
      {ButtonSource(9, 0), 0, ""},
      {ButtonSource(1, 2), 0, "T6T2632T268T2643"},
      {ButtonSource(0, 99), 0, "T5T2631T268T264?"},
      {ButtonSource(99, 0), 0, "T104T263?T268T2641"},
      {axis, 0, "T6T2632T268T260 T266"},
      {axis, 1, "T6T2632T268T260 T265"},
      {axis, 2, "T6T2632T268T260 T268T267"},
      {pov, 0, "T5T2631T268T261T271"},
  };
  for (const Case& c : cases) {
    InputSource source = c.source;
    // The mode comes from the case, so one axis source serves all three axis texts.
    source.axisMode = c.axisMode;
    char text[128];
    EXPECT_EQ(FormatBindingSource(source, text, sizeof text), std::strlen(c.text));
    EXPECT_STREQ(text, c.text) << c.text;
  }
}

TEST_F(BindingTextTest, ATextIsCutToItsBuffer) {
  // The filler characters would expose a missing terminator. The full text T262 needs five bytes,
  // so four hold T26 and the null, and the result counts the three characters written, not the
  // full length.
  char text[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(FormatBindingSource(NoSource(), text, sizeof text), 3u);
  EXPECT_STREQ(text, "T26");
  EXPECT_EQ(FormatBindingSource(NoSource(), nullptr, 0), 0u);
}

TEST(SetScreenGuide, ShowsTheEntryOnlyWhileAScreenRuns) {
  ScopedProgramHeap heap(1u << 20);
  ASSERT_TRUE(heap.ok());
  ASSERT_TRUE(CreateScreenGuide());
  SetScreenGuide(211, 0, 1);
  // With no current frame the call leaves the entry at -1.
  EXPECT_EQ(GetScreenGuide()->entry, -1);
  GuideScreen screen;
  GetGameSystem()->currentFrame.store(&screen);
  SetScreenGuide(211, 0, 1);
  EXPECT_EQ(GetCurFrameGuideEntry(), 211);
  EXPECT_EQ(GetScreenGuide()->storedValue, 1);
  // The screen is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  GetGameSystem()->currentFrame.store(nullptr);
  DestroyScreenGuide();
}

}  // namespace
