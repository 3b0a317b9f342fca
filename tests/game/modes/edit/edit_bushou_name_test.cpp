// The officer editor's name page: names cut to whole characters within the
// record's field, the default name for an empty entry, the dictionary that
// only fills the keyboard, cancel back to the committed copy, and the
// dictionary window's year rows.

#include "game/modes/edit/edit_bushou_name.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/scene_menu_model.h"
#include "game/data/state/edit_officer_record.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/modes/gallery/keyboard_text.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_services.h"
#include "tools/data_writers/dictionary_data_writer.h"

namespace edit_bushou_name_test {

// Big5 characters (two bytes each).
const std::string kA = "\xA4\x40";
const std::string kB = "\xA4\x41";
const std::string kC = "\xA5\x42";
// Repeats a whole character, so a count of n is 2n bytes for the Big5 constants. A count of zero
// gives the empty string.
std::string Times(const std::string& c, int32_t n) {
  std::string out;
  for (int32_t i = 0; i < n; ++i) out += c;
  return out;
}

// The size passed to CopyNameTextWhole includes the terminator, so 13 leaves twelve bytes for
// text. In the straddling case the text is 1 + 12 = 13 bytes: "x" and five pairs take eleven, and
// the sixth pair would need bytes twelve and thirteen, so it is dropped whole and one byte stays
// unused.
TEST(EditBushouNames, TextsAreCutToWholeCharactersWithinTheirBuffer) {
  const struct {
    const char* what;
    std::string text;
    size_t size;
    std::string kept;
  } kCases[] = {
      {"fits", kA + kB, 13, kA + kB},
      {"six characters fill twelve bytes", Times(kA, 6), 13, Times(kA, 6)},
      {"the seventh is left out", Times(kA, 7), 13, Times(kA, 6)},
      {"a character that would straddle the end goes", "x" + Times(kB, 6), 13, "x" + Times(kB, 5)},
      {"single bytes count one", std::string(20, 'a'), 13, std::string(12, 'a')},
      {"a lead byte without its trail stays single", "ab\xA4", 13, "ab\xA4"},
      {"room for the terminator only", kA, 1, ""},
      {"room for half a character", kA, 2, ""},
  };
  for (const auto& c : kCases) {
    char out[64];
    // Non-zero filler means the string comparison can only hold if the call itself wrote the
    // terminator after the kept text.
    std::memset(out, 'Z', sizeof out);
    // The result is the number of bytes kept, without the terminator, so it must equal the length
    // of the kept text even when characters were dropped.
    const int32_t n = CopyNameTextWhole(c.text.c_str(), out, c.size);
    EXPECT_EQ(std::string(out), c.kept) << c.what;
    EXPECT_EQ(n, static_cast<int32_t>(c.kept.size())) << c.what;
  }
  char out[4] = "abc";
  // A null source still writes to the destination and leaves an empty string behind. With no
  // destination or a size of zero there is nowhere to put even a terminator, and the result is
  // simply 0.
  EXPECT_EQ(CopyNameTextWhole(nullptr, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(CopyNameTextWhole("abc", nullptr, 4), 0);
  EXPECT_EQ(CopyNameTextWhole("abc", out, 0), 0);
}

// A caller may hand the record's own field back (the file screens re-store
// a name they read from it).
TEST(EditBushouNames, StoringARecordsOwnNameKeepsIt) {
  EditOfficerRecord record{};
  // Only the four name bytes are copied. The terminator comes from the record having been
  // zero-initialised above.
  std::memcpy(record.data.name, (kA + kB).c_str(), 4);
  // Source and destination are the same memory here. A store that cleared the field before reading
  // the source would lose the name and return 0 instead of 4.
  EXPECT_EQ(StoreEditOfficerName(&record, record.data.name), 4);
  EXPECT_EQ(std::string(record.data.name), kA + kB);
}

// A year of zero selects a different text row: 320 when both years are given, 322 when the first
// is zero, 323 when the second is zero and 321 when both are.
TEST(EditBushouNames, DictionaryYearRows) {
  const struct {
    int32_t first, second, row;
  } kCases[] = {{155, 220, 320}, {0, 220, 322}, {155, 0, 323}, {0, 0, 321}};
  for (const auto& c : kCases) EXPECT_EQ(GetDictYearsRow(c.first, c.second), c.row) << c.first << " " << c.second;
}

// Stands in for the page's parent and counts how often the page reports its end. End is static
// because the window callback is a plain function with an untyped owner pointer, which it casts
// back.
struct PageOwner {
  int32_t ended = 0;
  static void End(void* owner) { ++static_cast<PageOwner*>(owner)->ended; }
};

class EditBushouNameTest : public EditWorkFixture {
 protected:
  static constexpr int32_t kSlot = 4;
  // The default name: eight characters, longer than the field takes.
  static std::string DefaultName() { return Times(kC, 8); }

  // The order matters: the record is initialised and named before it is committed and backed up,
  // so the committed copy that cancel returns to already holds kA + kB. The page is set up last,
  // when texts, keyboard services, pads and the selected record are all in place.
  void SetUp() override {
    EditWorkFixture::SetUp();
    LoadEditTexts({{kEditDefaultNameRow, DefaultName()}});
    FillKeyboardServices(&services_->keyboard);
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetSelectedEditOfficer(kSlot);
    SetEditCurrent(EDIT_CURRENT_OFFICER, kSlot);
    EditOfficer::InitWithParts(Record());
    // A reference of -1 links the record to no character, so the page shows the record's own name
    // and not a linked person's.
    Record()->data.reference = -1;
    ASSERT_TRUE(StoreEditText(Record()->data.name, kEditNameBytes, (kA + kB).c_str()));
    *GetModelViewerContext() = ModelViewerContext{};
    CommitEditRecord();
    BackupEditRecord();
    SetWindowCallback(&page_, &owner_, &PageOwner::End);
    page_.SetUp();
  }
  // Runs after every test, including those that loaded no dictionary. The base fixture goes last,
  // mirroring SetUp, where it came first.
  void TearDown() override {
    ReleaseDictionaryData();
    *GetModelViewerContext() = ModelViewerContext{};
    DestroyPadStateBlock();
    EditWorkFixture::TearDown();
  }

  static EditOfficerRecord* Record() { return GetEditTableOfficer(kSlot); }
  std::string Keyboard() const {
    // Zeroed so that a read that writes nothing comes back as an empty string.
    char text[kEditNameTextBytes] = {};
    (void)page_.standard.ReadKeyboard(text);
    return text;
  }
  void Type(const std::string& text) {
    // Clearing first makes Type("") leave an empty keyboard. The result of setting the text is
    // ignored because one case deliberately types nine characters, of which the keyboard keeps
    // six.
    ClearKeyboardText(&page_.standard.keyboard.keyboard);
    (void)SetKeyboardText(&page_.standard.keyboard.keyboard, text.c_str());
  }
  // Ends the keyboard directly with a result, so the tests exercise what the page does with
  // confirm and cancel without steering a key cursor.
  void Confirm() { page_.standard.keyboard.keyboard.Finish(kKeyboardConfirmed); }
  void Cancel() { page_.standard.keyboard.keyboard.Finish(kKeyboardCancelled); }

  PadStateBlock* pads_ = nullptr;
  // Declared before page_, so it is constructed before the page and destroyed after it.
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  CEditBushouNameCtrl page_;
  PageOwner owner_;
};

TEST_F(EditBushouNameTest, OpeningShowsTheOfficersNameOnTheNameKeyboard) {
  page_.Open(1, 0, 0);
  EXPECT_EQ(page_.standard.keyboard.keyboard.kind, kEditNameKeyboardKind);
  EXPECT_TRUE(page_.standard.keyboard.keyboard.IsShown());
  EXPECT_EQ(Keyboard(), kA + kB);
  // Input is routed down a chain: the page hands it to the standard controller, which hands it to
  // the keyboard. Opening has to link both steps or the keyboard gets no keys.
  EXPECT_EQ(page_.inputChild, &page_.standard);
  EXPECT_EQ(page_.standard.inputChild, &page_.standard.keyboard);
  EXPECT_EQ(GetModelViewerContext()->cameraPreset, 1);

  // The standard controller alone (the file screens' naming) starts on the
  // default name, cut to the keyboard's six characters.
  page_.standard.Open(1, 0, 0);
  EXPECT_EQ(Keyboard(), Times(kC, 6));
}

// The page's framing reaches the model display itself, not only the
// viewer's record: mode 1 with both visibility bytes off, on opening, when
// the dictionary opens and again when it is cancelled.
TEST_F(EditBushouNameTest, OpeningFramesTheModelDisplayFromTheFront) {
  // A destructor does the release, so the display manager is freed even when an ASSERT leaves the
  // test early.
  struct DisplayRelease {
    ~DisplayRelease() { ReleaseModelDispMgr(); }
  } release;
  CModelDispMgr* display = CreateModelDispMgr();
  ASSERT_NE(display, nullptr);
  const auto expectFramed = [display](const char* what) {
    EXPECT_EQ(display->cameraMode, 1) << what;
    EXPECT_EQ(display->instant, 0) << what;
    EXPECT_EQ(display->refresh, 0) << what;
  };
  // The view is changed before each of the three steps, so a check cannot pass on the framing left
  // by the step before it.
  SetModelDisplayView(display, 8, 1);
  page_.Open(1, 0, 0);
  expectFramed("opened");
  SetModelDisplayView(display, 8, 1);
  page_.standard.OpenDictionary();
  expectFramed("dictionary opened");
  SetModelDisplayView(display, 8, 1);
  // Event 2 is the dictionary's cancel; event 1, used further down, takes the entry under the
  // cursor.
  page_.standard.OnDictionaryEvent(2);
  ASSERT_EQ(page_.standard.dictionaryOpen, 0);
  expectFramed("dictionary cancelled");
}

TEST_F(EditBushouNameTest, ConfirmStoresTheTypedNameOrTheDefaultWithinTheField) {
  const struct {
    const char* what;
    std::string typed;
    std::string stored;
  } kCases[] = {
      {"typed", kB + kC + kA, kB + kC + kA},
      {"six characters", Times(kB, 6), Times(kB, 6)},
      {"typed past the keyboard's limit", Times(kA, 9), Times(kA, 6)},
      {"empty gives the default name, cut to the field", "", Times(kC, 6)},
  };
  for (const auto& c : kCases) {
    // The filler covers the whole field, terminator included. Any byte the confirm fails to
    // overwrite or clear shows up as a 'Q' in the checks below.
    std::memset(Record()->data.name, 'Q', sizeof Record()->data.name);
    page_.Open(1, 0, 0);
    Type(c.typed);
    // The counter runs on through all cases, so each one compares with the count just before its
    // own confirm.
    const int32_t ended = owner_.ended;
    Confirm();
    EXPECT_EQ(owner_.ended, ended + 1) << c.what;
    EXPECT_EQ(std::string(Record()->data.name), c.stored) << c.what;
    EXPECT_EQ(Record()->data.name[kEditNameBytes - 1], 0) << c.what;
    // The rest of the field is cleared, not left from before.
    for (size_t i = c.stored.size(); i < sizeof Record()->data.name; ++i) EXPECT_EQ(Record()->data.name[i], 0) << c.what;
    EXPECT_EQ(std::string(GetEditWorkOfficer(1)->data.name), c.stored) << c.what << ": committed";
  }
}

TEST_F(EditBushouNameTest, CancelRestoresTheCommittedRecordAndShowsItsName) {
  page_.Open(1, 0, 0);
  Type(Times(kC, 3));
  // Whatever changed since the last commit goes back too.
  const uint8_t committedClass = Record()->data.officerClass;
  // The class is changed in the record without a commit and has nothing to do with the name. Its
  // return shows that cancel restores the whole committed record, not the name field alone.
  Record()->data.officerClass = static_cast<uint8_t>(committedClass + 1);
  Cancel();
  EXPECT_EQ(owner_.ended, 1);
  EXPECT_EQ(std::string(Record()->data.name), kA + kB);
  EXPECT_EQ(Record()->data.officerClass, committedClass);
  EXPECT_EQ(Keyboard(), kA + kB) << "the typed text gives way to the officer's name";
  EXPECT_TRUE(page_.standard.keyboard.keyboard.showPart.kind >= kTransitionFirstClosing);
}

TEST_F(EditBushouNameTest, TheShownNameIsTheLinkedPersonsOrTheRecordsOwn) {
  // Without text tables every person name is empty: a linked row's person
  // is read, the record's own name is not.
  const struct {
    int32_t reference, person;
    bool own;
  } kCases[] = {{-1, 0, true}, {2360, 0, true}, {100, 2270, true}, {100, 5, false}};
  for (const auto& c : kCases) {
    Record()->data.reference = static_cast<int16_t>(c.reference);
    // The test writes the person only for references 0 to 2359, since -1 and 2360 are no rows of
    // the character table. Reference 100 with person 2270 shows the second fallback: the row
    // exists, but its person is out of range, so the record's own name is used.
    if (c.reference >= 0 && c.reference < 2360) {
      GetCharacterRecord(GetCharacterTable(), c.reference)->person = static_cast<int16_t>(c.person);
    }
    EXPECT_EQ(std::string(GetEditOfficerShownName(Record())), c.own ? kA + kB : "") << c.reference << " " << c.person;
  }
  EXPECT_STREQ(GetEditOfficerShownName(nullptr), "");
  // A damaged record without a terminator reads only its field.
  std::memset(Record()->data.name, 'N', sizeof Record()->data.name);
  Record()->data.reference = -1;
  EXPECT_EQ(std::string(GetEditOfficerShownName(Record())), std::string(12, 'N'));
}

TEST_F(EditBushouNameTest, ADictionaryNameOnlyFillsTheKeyboard) {
  datawriters::DictionaryDataWriter writer;
  // Seven characters are one more than the keyboard takes, so taking this entry also exercises the
  // cut to six.
  writer.Entry(DICT_SECTION_CHARA, 0).name = Times(kB, 7);
  std::vector<uint8_t> image = writer.Build();
  // Loading comes first because the parser fills the record that GetDictionaryData returns.
  ASSERT_NE(LoadDictionaryData(), nullptr);
  ASSERT_TRUE(ParseDictionaryImage(GetDictionaryData(), image.data(),
                                   static_cast<uint32_t>(image.size())));
  page_.Open(1, 0, 0);

  // The dictionary key opens the list over the keyboard.
  pads_->pads[0].pressed = kEditNameDictionaryKey;
  EXPECT_TRUE(page_.standard.OnInput());
  pads_->pads[0].pressed = 0;
  ASSERT_EQ(page_.standard.dictionaryOpen, 1);
  EXPECT_EQ(page_.standard.inputChild, &page_.standard.dictionaryList);
  EXPECT_TRUE(page_.standard.infoWin.IsShown());
  ASSERT_GT(page_.standard.dictionaryList.Data()->count, 0);
  ASSERT_EQ(page_.standard.dictionaryList.GetCurrentItem(), 0);
  EXPECT_EQ(page_.standard.infoWin.shownEntry, 0);
  EXPECT_FALSE(page_.standard.OnInput()) << "the key does nothing while the dictionary is open";

  // Taking the entry closes the dictionary, hands input back to the keyboard and replaces its
  // text. The record changes only at the later Confirm, so the player can still edit or cancel the
  // name.
  page_.standard.OnDictionaryEvent(1);
  EXPECT_EQ(page_.standard.dictionaryOpen, 0);
  EXPECT_EQ(page_.standard.inputChild, &page_.standard.keyboard);
  EXPECT_EQ(Keyboard(), Times(kB, 6)) << "cut to the keyboard's six characters";
  EXPECT_EQ(std::string(Record()->data.name), kA + kB) << "nothing stored before the keyboard is confirmed";
  EXPECT_EQ(owner_.ended, 0);

  Confirm();
  EXPECT_EQ(std::string(Record()->data.name), Times(kB, 6));

  // Cancel in the dictionary keeps the keyboard's text.
  page_.Open(1, 0, 0);
  page_.standard.OpenDictionary();
  page_.standard.OnDictionaryEvent(2);
  EXPECT_EQ(Keyboard(), Times(kB, 6));
  EXPECT_EQ(page_.standard.dictionaryOpen, 0);
}

}  // namespace edit_bushou_name_test
