// The officer files: preparing, copying and deleting slots, and the
// officer file written to and read back from a sandboxed save folder,
// with every way a file can be refused.

#include "game/modes/edit/edit_officer_files.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_selection.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/save_file.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_apply.h"
#include "game/data/save/save_types.h"
#include "game/data/state/character_record.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/tables/builtin_text_images.h"
#include "game/data/tables/builtin_text_tables.h"
#include "game/modes/edit/edit_officer_look.h"
#include "game/modes/edit/edit_work_blocks.h"
#include "game/modes/edit/model_viewer_context.h"
#include "pf/os/file.h"
#include "pf/os/path.h"
#include "platform/testkit/sandbox.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/modes/edit/edit_officer_maker.h"

namespace {

// Offset of the officer data inside a payload. Tests add it before a field's own offset, so the
// name starts at 4 + offsetof(EditOfficerData, name).
constexpr uint32_t kStampBytes = 4;

// Googletest builds a new fixture object for each test, so sandbox_ and buffer_ are constructed
// before SetUp runs and are never shared between two tests.
class EditOfficerFilesTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    RegisterBuiltinTextImages();
    // Validation comes after the images are registered. A failure here is fatal: googletest then
    // skips the test body but still runs TearDown.
    ASSERT_TRUE(ValidateBuiltinTextTables());
  }
  void TearDown() override {
    // The officer the files put on show is not left on the shared viewer.
    *GetModelViewerContext() = ModelViewerContext{};
    // Undone in the reverse order of SetUp: the text tables go first, the base fixture last.
    ReleaseBuiltinTextTables();
    EditWorkFixture::TearDown();
  }

  // A used officer with a name and values of its own in slot n.
  static EditOfficerRecord* MakeOfficer(int32_t n, const char* name) { return MakeUsedEditOfficer(n, name); }

  // Builds the officer payload of a slot in a buffer of exactly the save type's size. Building
  // answers the bytes written, or 0 when it refuses, so any other count marks a failure. EXPECT is
  // used because ASSERT cannot stand in a function that returns a value; the buffer is returned
  // either way.
  static std::vector<uint8_t> Payload(int32_t slot) {
    std::vector<uint8_t> payload(GetSaveSize(kOfficerFileSaveType));
    EXPECT_EQ(BuildOfficerFilePayload(slot, payload.data(), static_cast<uint32_t>(payload.size())), payload.size());
    return payload;
  }

  std::string FilePath() const {
    char path[pf::os::kMaxPath];
    EXPECT_TRUE(GetSaveFileName(kOfficerFileSaveType, kOfficerFileSlot, path, sizeof(path)));
    return path;
  }

  // Wraps the payload as a save file under the caption "EditOfficer", which the save list is later
  // expected to show. buffer_ is the working space lent to the save code, for reading as well as
  // writing.
  int32_t WriteFile(const std::vector<uint8_t>& payload) {
    return WriteSaveFile(kOfficerFileSaveType, kOfficerFileSlot, buffer_.data(), payload.data(),
                         static_cast<uint32_t>(payload.size()), "EditOfficer");
  }

  // The read as the save manager runs it: the file as a payload of type
  // 3, the payload applied to the game state, then the record taken into
  // the target slot. The first failing stage answers.
  enum Stage { kFileFailed, kPayloadRefused, kRecordRead };
  // Sets *result only when the answer is kRecordRead; after an earlier failure the caller's value
  // is left as it was. kRecordRead does not mean acceptance: it says that FinishFileRead was
  // reached, and *result then holds its verdict, which may be a refusal.
  Stage ReadFile(int32_t target, OFFICER_FILE_READ_ID* result) {
    std::vector<uint8_t> payload(GetSaveSize(kOfficerFileSaveType));
    bool present = false;
    // Two outcomes count as a failed file: a status other than kSaveFileOk, and a good status with
    // present still false.
    if (ReadSaveFile(kOfficerFileSaveType, kOfficerFileSlot, buffer_.data(), payload.data(),
                     static_cast<uint32_t>(payload.size()), &present) != kSaveFileOk ||
        !present) {
      return kFileFailed;
    }
    // Has to come before FinishFileRead, which is handed only the target slot and so finds the
    // record in the game state, not in this payload.
    if (!SaveData::ApplyLoaded(kOfficerFileSaveType, payload.data(), static_cast<uint32_t>(payload.size()))) {
      return kPayloadRefused;
    }
    *result = FinishFileRead(target);
    return kRecordRead;
  }

  // Returns void because the ASSERT macros leave the function with a plain return. Such a failure
  // ends this helper only; the calling test goes on.
  static void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = pf::os::FOpen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector may have a null data pointer, so nothing is written for it. Opening with
    // "wb" has already cut the file to zero bytes, which is what the "empty" case needs.
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
  }
  // A file that cannot be opened gives an empty vector, the same as an empty file, so the caller
  // checks the size before using the bytes.
  static std::vector<uint8_t> ReadRaw(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* file = pf::os::FOpen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    // An int, not a byte: EOF has to stay distinct from a real 0xFF in the file.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
  }

  pf::testkit::Sandbox sandbox_;
  // Written with parentheses on purpose: braces around the number would make a vector of one
  // element instead of kSaveFileBufferBytes zeroed bytes.
  std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kSaveFileBufferBytes);
};

// ==================================================================== slots

TEST_F(EditOfficerFilesTest, PreparingAnEmptySlotMakesANewOfficerThatADiscardTakesBack) {
  LoadEditTexts({{kNewOfficerNameRow, "NEW"}});
  PrepareEditSlot(4);
  EXPECT_EQ(GetSelectedEditOfficer(), 4);
  const EditOfficerRecord* record = GetEditTableOfficer(4);
  EXPECT_TRUE(IsEditOfficerInUse(&record->data));
  EXPECT_STREQ(record->data.name, "NEW");
  EXPECT_EQ(GetEditOfficerBitsA(&record->data), 0u);
  EXPECT_EQ(GetEditOfficerRow(4)->weapon, 6) << "the new-officer body defaults";
  EXPECT_EQ(GetEditOfficerRow(4)->model, 149);
  EXPECT_FALSE(IsEditOfficerInUse(&GetEditWorkOfficer(0)->data)) << "the saved copy is the empty slot";
  EXPECT_EQ(std::memcmp(GetEditWorkOfficer(1), record, sizeof *record), 0) << "the committed copy is the new officer";

  // Takes no slot: it works on the selected one, here 4, and puts work copy 0 back. That copy was
  // taken while the slot was empty, so the slot ends up empty again.
  RevertEditRecordToSaved();
  EXPECT_FALSE(IsEditOfficerInUse(&GetEditTableOfficer(4)->data));
}

TEST_F(EditOfficerFilesTest, PreparingAUsedSlotKeepsItsOfficerAndMinusOneDoesNothing) {
  LoadEditTexts({{kNewOfficerNameRow, "NEW"}});
  MakeOfficer(9, "Kept");
  SetEditCurrent(EDIT_CURRENT_OFFICER, 9);
  PrepareEditSlot(9);
  EXPECT_STREQ(GetEditTableOfficer(9)->data.name, "Kept");
  EXPECT_STREQ(GetEditWorkOfficer(0)->data.name, "Kept");

  // File slots run from 0 to 849, so -1 and 850 are the nearest numbers outside on either side.
  PrepareEditSlot(-1);
  EXPECT_EQ(GetSelectedEditOfficer(), 9);
  PrepareEditSlot(850);  // no file: the selected slot stays
  EXPECT_EQ(GetSelectedEditOfficer(), 9);
  // The table goes on past the file slots, so entry 850 can be looked at; it must not have become
  // an officer.
  EXPECT_FALSE(IsEditOfficerInUse(&GetEditTableOfficer(850)->data));
}

TEST_F(EditOfficerFilesTest, ThePreviewShowsUsedSlotsOrForcedOnes) {
  MakeOfficer(2, "Seen");
  ModelViewerContext* viewer = GetModelViewerContext();
  ClearViewerContent(viewer);
  // Neither a slot nor -1, so the value 2 below can only have been written by the call.
  int32_t shown = -7;
  ShowEditOfficerPreview(&shown, 2, false);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(viewer->officerId, kCreatedCharacterFirst + 2);
  EXPECT_EQ(viewer->visible, 1);

  ShowEditOfficerPreview(&shown, 3, false);  // unused: the model stays, not on show
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(viewer->officerId, kCreatedCharacterFirst + 2);
  EXPECT_EQ(viewer->visible, 0);

  // Forcing puts the unused slot's model into the viewer, where the unforced call before it left
  // slot 2's model in place.
  ShowEditOfficerPreview(&shown, 3, true);
  EXPECT_EQ(viewer->officerId, kCreatedCharacterFirst + 3);
  EXPECT_EQ(viewer->visible, 0) << "on show only for a used slot";

  // No slot: person 849 is a realm officer and never an edit slot's.
  ShowEditOfficerPreview(nullptr, -1, true);
  // The output pointer may be null, and forcing does not turn -1 into a slot: the viewer keeps the
  // officer of the call before.
  EXPECT_EQ(viewer->officerId, kCreatedCharacterFirst + 3);
  EXPECT_EQ(viewer->visible, 0);
  ClearViewerContent(viewer);
}

TEST_F(EditOfficerFilesTest, ACopyIsUnlinkedUnmarkedAndPlaysWithItsLook) {
  EditOfficerRecord* source = MakeOfficer(3, "Src");
  source->data.flags |= 0x4;  // marked
  // Any value but 0 would do; it lets the copy's 0 below show that the bits were cleared and not
  // merely empty from the start.
  SetEditOfficerBitsA(&source->data, 0x1234);
  // Differs from 149, the model a new officer starts with, so finding 171 in slot 20's character
  // row shows that the row was filled from the copied look.
  source->appearance.model = 171;

  ASSERT_TRUE(CopyEditOfficerFile(3, 20));
  const EditOfficerRecord* copy = GetEditTableOfficer(20);
  EXPECT_STREQ(copy->data.name, "Src");
  EXPECT_EQ(copy->data.officerClass, 9);
  EXPECT_EQ(copy->data.reference, -1);
  EXPECT_EQ(copy->data.flags & 0x4, 0);
  EXPECT_EQ(GetEditOfficerBitsA(&copy->data), 0u);
  EXPECT_EQ(GetEditOfficerRow(20)->model, 171);
  // This test never sets the link itself: 12 comes from MakeOfficer. Only the copy gets -1, and
  // the mark likewise stays on the source.
  EXPECT_EQ(source->data.reference, 12) << "the source keeps its link";
  EXPECT_NE(source->data.flags & 0x4, 0);

  struct Case {
    int32_t first;
    int32_t second;
  };
  const Case refused[] = {{3, 3}, {21, 22}, {3, 850}, {-1, 5}};  // same slot, unused source, no file
  for (const Case& c : refused) {
    SCOPED_TRACE(c.first);
    EXPECT_FALSE(CopyEditOfficerFile(c.first, c.second));
  }
  EXPECT_FALSE(IsEditOfficerInUse(&GetEditTableOfficer(22)->data));
}

TEST_F(EditOfficerFilesTest, MarksAndArmiesKeepASlotFromBeingDeleted) {
  MakeOfficer(1, "Free");
  MakeOfficer(2, "Marked");
  MakeOfficer(3, "Soldier");
  EditArmyRecord* army = GetEditTableArmy(0);
  // 0 is a valid officer slot, so places without an officer are filled with -1; a zeroed army
  // would name slot 0 throughout.
  for (int16_t& o : army->officers) o = -1;
  army->officers[4] = 3;
  army->armyWord = 1;
  // The army record was filled by hand, so the lists are rebuilt afterwards. Slot 3 is expected to
  // be held back as an army member below.
  RebuildArmyReferenceLists();

  EXPECT_FALSE(ToggleEditOfficerMark(7)) << "no officer to mark";
  ASSERT_TRUE(ToggleEditOfficerMark(2));
  EXPECT_NE(GetEditTableOfficer(2)->data.flags & 0x4, 0);
  struct Case {
    int32_t slot;
    EDIT_OFFICER_DELETE_ID result;
  };
  // Each refusal has a slot to itself: 2 is marked, 3 sits in the army, 7 is empty. Numbers
  // outside the file slots answer the same as an empty slot.
  const Case cases[] = {{1, EDIT_OFFICER_DELETABLE}, {2, EDIT_OFFICER_MARKED}, {3, EDIT_OFFICER_IN_ARMY},
                        {7, EDIT_OFFICER_NOT_USED},  {850, EDIT_OFFICER_NOT_USED}, {-1, EDIT_OFFICER_NOT_USED}};
  for (const Case& c : cases) EXPECT_EQ(CheckEditOfficerDelete(c.slot), c.result) << c.slot;

  // Toggling answers true when it takes a mark off as well as when it sets one; false means there
  // was no officer to mark.
  ASSERT_TRUE(ToggleEditOfficerMark(2));
  EXPECT_EQ(GetEditTableOfficer(2)->data.flags & 0x4, 0) << "a second press takes the mark off";
  EXPECT_EQ(CheckEditOfficerDelete(2), EDIT_OFFICER_DELETABLE);
}

TEST_F(EditOfficerFilesTest, DeletingEmptiesTheSlot) {
  EditOfficerRecord* record = MakeOfficer(6, "Gone");
  ASSERT_TRUE(DeleteEditOfficer(record, 6));
  EXPECT_FALSE(IsEditOfficerInUse(&record->data));
  EXPECT_EQ(record->data.name[0], '\0');
  EXPECT_FALSE(DeleteEditOfficer(nullptr, 6));
  // The record pointer is good here, so the refusal comes from the slot number alone.
  EXPECT_FALSE(DeleteEditOfficer(GetEditTableOfficer(850), 850));
}

// ========================================================== the officer file

TEST_F(EditOfficerFilesTest, AnOfficerWrittenToTheFileReadsBackIntoAnotherSlot) {
  EditOfficerRecord* source = MakeOfficer(5, "Zhao");
  source->appearance.model = 171;
  const EditOfficerData written = source->data;
  ASSERT_EQ(WriteFile(Payload(5)), kSaveFileOk);

  // The save list shows the file under its caption.
  SaveSlotTable slots{};
  ScanSaveSlots(kOfficerFileSaveType, &slots);
  EXPECT_EQ(slots.slots[kOfficerFileSlot].present, 1);
  EXPECT_STREQ(slots.names[kOfficerFileSlot], "EditOfficer");

  // Starts as a refusal, so the OK below has to come from the read. Tests that expect a refusal
  // start from OK for the same reason.
  OFFICER_FILE_READ_ID result = OFFICER_FILE_NO_RECORD;
  ASSERT_EQ(ReadFile(11, &result), kRecordRead);
  EXPECT_EQ(result, OFFICER_FILE_READ_OK);
  // The link is the one difference allowed: slot 5 holds 12, slot 11 must hold -1, and the other
  // bytes of the data part have to match. The look is not in this comparison; the model check
  // below covers it.
  EditOfficerData expected = written;
  expected.reference = -1;
  EXPECT_EQ(std::memcmp(&GetEditTableOfficer(11)->data, &expected, sizeof expected), 0);
  EXPECT_EQ(GetEditOfficerRow(11)->model, 171) << "the slot's character row plays the read look";
  EXPECT_FALSE(IsEditOfficerInUse(&GetFileOfficerRecord()->data)) << "the file-officer record is reset";
}

TEST_F(EditOfficerFilesTest, DamagedFilesAreRefusedAndTheSlotKeepsItsOfficer) {
  MakeOfficer(5, "Zhao");
  MakeOfficer(11, "Kept");
  const EditOfficerRecord before = *GetEditTableOfficer(11);

  ASSERT_EQ(WriteFile(Payload(5)), kSaveFileOk);
  const std::vector<uint8_t> good = ReadRaw(FilePath());
  // The file is the header followed by the payload. The cases below rely on this when they cut the
  // file at the header's end or index past it.
  ASSERT_EQ(good.size(), GetSaveSize(kOfficerFileSaveType) + kSaveFileHeaderBytes);

  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + kSaveFileHeaderBytes)});
  std::vector<uint8_t> grown = good;
  grown.push_back(0);
  cases.push_back({"oversize", grown});
  std::vector<uint8_t> flipped = good;
  // Byte 40 of the payload changes while the size stays right, so only a check of the contents can
  // refuse this file.
  flipped[kSaveFileHeaderBytes + 40] ^= 0x10;
  cases.push_back({"checksum", flipped});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(FilePath(), c.file);
    OFFICER_FILE_READ_ID result = OFFICER_FILE_READ_OK;
    EXPECT_EQ(ReadFile(11, &result), kFileFailed);
    EXPECT_EQ(std::memcmp(GetEditTableOfficer(11), &before, sizeof before), 0);
  }

  // A file of the right size with a foreign stamp fails as a payload.
  std::vector<uint8_t> payload = Payload(5);
  // Changes the stamp before WriteFile instead of patching the finished file. The file stage
  // therefore passes, unlike in the "checksum" case, and the refusal comes from ApplyLoaded.
  payload[0] ^= 0x01;
  ASSERT_EQ(WriteFile(payload), kSaveFileOk);
  OFFICER_FILE_READ_ID result = OFFICER_FILE_READ_OK;
  EXPECT_EQ(ReadFile(11, &result), kPayloadRefused);
  EXPECT_EQ(std::memcmp(GetEditTableOfficer(11), &before, sizeof before), 0);
}

TEST_F(EditOfficerFilesTest, FilesWhoseRecordIsNoOfficerAreRefused) {
  MakeOfficer(5, "Zhao");
  MakeOfficer(11, "Kept");
  const EditOfficerRecord before = *GetEditTableOfficer(11);
  const std::vector<uint8_t> good = Payload(5);
  // The data part follows the stamp byte for byte.
  ASSERT_EQ(std::memcmp(good.data() + kStampBytes + offsetof(EditOfficerData, name), "Zhao", 5), 0);

  struct Case {
    const char* name;
    uint32_t at;  // offset in the data part
    uint8_t value;
    uint32_t count;
    OFFICER_FILE_READ_ID result;
  };
  // Each row spoils one field of a good record. 0x04 sets the mark bit but leaves the in-use bit
  // clear. The open name fills the whole field with 'A', leaving no terminator. Counts serve as
  // the first value past the end, as numbering starts at 0. The pitch is signed and runs from -10
  // to 10, so 11 and -11 are just outside; -11 is stored as the byte 245.
  const Case cases[] = {
      {"unused", offsetof(EditOfficerData, flags), 0x04, 1, OFFICER_FILE_UNUSED},
      {"open name", offsetof(EditOfficerData, name), 'A', kEditNameBytes, OFFICER_FILE_NAME_OPEN},
      {"body shape", offsetof(EditOfficerData, selector), kEditSelectorSizeCount, 1, OFFICER_FILE_VALUE_OUT_OF_RANGE},
      {"ability type", offsetof(EditOfficerData, officerClass), kEditOfficerClassCount, 1,
       OFFICER_FILE_VALUE_OUT_OF_RANGE},
      {"voice pitch", offsetof(EditOfficerData, option103), 11, 1, OFFICER_FILE_VALUE_OUT_OF_RANGE},
      {"low voice pitch", offsetof(EditOfficerData, option103), static_cast<uint8_t>(-11), 1,
       OFFICER_FILE_VALUE_OUT_OF_RANGE},
      {"face slider", offsetof(EditOfficerData, bodySteps) + 5, 7, 1, OFFICER_FILE_VALUE_OUT_OF_RANGE},
      {"body slider", offsetof(EditOfficerData, colourStyle) + 1, 21, 1, OFFICER_FILE_VALUE_OUT_OF_RANGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> payload = good;
    std::memset(payload.data() + kStampBytes + c.at, c.value, c.count);
    ASSERT_EQ(WriteFile(payload), kSaveFileOk);
    OFFICER_FILE_READ_ID result = OFFICER_FILE_READ_OK;
    // The spoiled payload is wrapped in a proper file with its stamp intact, so it passes the
    // first two stages and only the record check can refuse it.
    ASSERT_EQ(ReadFile(11, &result), kRecordRead);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(std::memcmp(GetEditTableOfficer(11), &before, sizeof before), 0);
    EXPECT_FALSE(IsEditOfficerInUse(&GetFileOfficerRecord()->data)) << "a refused officer does not linger";
  }

  // The ends of each range are the designer's own values.
  struct Edge {
    const char* name;
    uint32_t at;
    uint8_t value;
  };
  // The slider caps are asked from the designer's own functions, so these rows follow a change of
  // its limits. The lowest pitch, -10, is stored as the byte 246.
  const Edge edges[] = {
      {"face slider cap", offsetof(EditOfficerData, bodySteps) + 5, static_cast<uint8_t>(GetEditBodyStepMax(5))},
      {"body slider cap", offsetof(EditOfficerData, colourStyle) + 1, static_cast<uint8_t>(GetEditColourStyleMax(1))},
      {"last body shape", offsetof(EditOfficerData, selector), kEditSelectorSizeCount - 1},
      {"last ability type", offsetof(EditOfficerData, officerClass), kEditOfficerClassCount - 1},
      {"highest pitch", offsetof(EditOfficerData, option103), 10},
      {"lowest pitch", offsetof(EditOfficerData, option103), static_cast<uint8_t>(-10)},
  };
  // Each accepted read replaces the officer in slot 11, and the next pass simply writes over it,
  // so nothing is restored in between.
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    std::vector<uint8_t> payload = good;
    payload[kStampBytes + e.at] = e.value;
    ASSERT_EQ(WriteFile(payload), kSaveFileOk);
    OFFICER_FILE_READ_ID result = OFFICER_FILE_NO_RECORD;
    ASSERT_EQ(ReadFile(11, &result), kRecordRead);
    EXPECT_EQ(result, OFFICER_FILE_READ_OK);
  }
}

TEST_F(EditOfficerFilesTest, OnlyUsedFileSlotsAreWrittenAndReadInto) {
  MakeOfficer(5, "Zhao");
  std::vector<uint8_t> payload(GetSaveSize(kOfficerFileSaveType));
  const uint32_t capacity = static_cast<uint32_t>(payload.size());
  EXPECT_EQ(BuildOfficerFilePayload(6, payload.data(), capacity), 0u) << "unused";
  EXPECT_EQ(BuildOfficerFilePayload(850, payload.data(), capacity), 0u) << "no file";
  // One byte short gives 0, not a partial payload.
  EXPECT_EQ(BuildOfficerFilePayload(5, payload.data(), capacity - 1), 0u) << "no room";
  EXPECT_FALSE(StageOfficerFileWrite(-1));

  ASSERT_TRUE(StageOfficerFileWrite(5));
  // An officer was staged just before, so the refusal is about the target and not about a missing
  // record.
  EXPECT_EQ(FinishFileRead(850), OFFICER_FILE_BAD_TARGET);
  EXPECT_EQ(CheckOfficerFileRecord(nullptr), OFFICER_FILE_NO_RECORD);
  EditOfficerRecord blank;
  EditOfficer::InitWithParts(&blank);
  // Without this the blank record would be refused as unused before its default values could be
  // judged.
  SetEditOfficerInUse(&blank.data, true);
  EXPECT_EQ(CheckOfficerFileRecord(&blank), OFFICER_FILE_READ_OK) << "a new officer's defaults are in range";
}

TEST_F(EditOfficerFilesTest, TheWriteCommandStartsTheOfficerFileSave) {
  SaveRequest* request = GetSaveRequest();
  // A kind other than the officer file's, so that a refused start can be seen to leave the request
  // alone.
  request->requestKind = 7;
  request->slot = 0;
  EXPECT_FALSE(StartOfficerFileWrite(6)) << "unused";
  EXPECT_EQ(request->requestKind, 7) << "nothing started";

  MakeOfficer(6, "Out");
  ASSERT_TRUE(StartOfficerFileWrite(6));
  EXPECT_EQ(request->requestKind, kOfficerFileSaveType);
  EXPECT_EQ(request->slot, kOfficerFileSlot);
  EXPECT_STREQ(GetFileOfficerRecord()->data.name, "Out");
  // The request ends for the tests after this one: without a save
  // manager its verdict comes on the first step.
  for (int32_t step = 0; step < 4 && StepSaveRequest(request); ++step) {
  }
}

TEST_F(EditOfficerFilesTest, AnImportFillsTheReceivedEntriesOnly) {
  ASSERT_NE(GetEditOfficerTable(), nullptr);
  // Entry 900 lies among the received ones, while 8 is an ordinary file slot. Both get a name in
  // the source table, and only the first may reach the edit table.
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 900)->name, "Got");
  std::strcpy(GetEditOfficerEntry(GetEditOfficerTable(), 8)->name, "Realm");
  MakeOfficer(8, "Mine");
  ASSERT_TRUE(FinishImport());
  EXPECT_STREQ(GetEditTableOfficer(900)->data.name, "Got");
  EXPECT_STREQ(GetEditTableOfficer(8)->data.name, "Mine");
}

TEST_F(EditOfficerFilesTest, AReceivedOfficerIsTakenIntoTheTargetOnlyWhenItStandsAsOne) {
  MakeOfficer(900, "Got");
  MakeOfficer(3, "Mine");
  struct Case {
    const char* what;
    int32_t entry;
    int32_t target;
    // Damages the received entry before the call; null leaves it whole. The lambdas below capture
    // nothing, which is what lets them convert to this plain function pointer.
    void (*spoil)(EditOfficerRecord*);
    OFFICER_FILE_READ_ID result;
  };
  // "taken" has to stay last: it replaces the officer in slot 3, and the refusal rows expect to
  // find "Mine" there. The numbers 851 and 1158 fall outside the received entries and 850 and -1
  // outside the file slots.
  const Case cases[] = {
      {"below the received", 851, 3, nullptr, OFFICER_FILE_NO_RECORD},
      {"above the received", 1158, 3, nullptr, OFFICER_FILE_NO_RECORD},
      {"no slot", 900, 850, nullptr, OFFICER_FILE_BAD_TARGET},
      {"no slot below", 900, -1, nullptr, OFFICER_FILE_BAD_TARGET},
      {"unused", 900, 3, [](EditOfficerRecord* r) { SetEditOfficerInUse(&r->data, false); }, OFFICER_FILE_UNUSED},
      {"open name", 900, 3, [](EditOfficerRecord* r) { std::memset(r->data.name, 'A', sizeof r->data.name); },
       OFFICER_FILE_NAME_OPEN},
      {"taken", 900, 3, nullptr, OFFICER_FILE_READ_OK},
  };
  // Kept so that each row starts from an undamaged entry, whatever the row before did to it.
  const EditOfficerRecord received = *GetEditTableOfficer(900);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *GetEditTableOfficer(900) = received;
    if (c.spoil != nullptr) c.spoil(GetEditTableOfficer(900));
    EXPECT_EQ(TakeReceivedEditOfficer(c.entry, c.target), c.result);
    const bool taken = c.result == OFFICER_FILE_READ_OK;
    EXPECT_STREQ(GetEditTableOfficer(3)->data.name, taken ? "Got" : "Mine");
    // Both officers come from MakeOfficer with the link 12, so -1 shows that taking cleared it,
    // and 12 that slot 3 was not touched.
    EXPECT_EQ(GetEditTableOfficer(3)->data.reference, taken ? -1 : 12) << "a taken officer is linked to none";
  }
  EXPECT_EQ(GetEditTableOfficer(900)->data.reference, 12) << "the received entry itself is left";
}

}  // namespace
