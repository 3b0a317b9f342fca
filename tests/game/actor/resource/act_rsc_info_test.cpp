// Sections: part rows, costumes and soldiers, edit variations and voices,
// matching, animal users, reset and arrays.

#include "game/actor/resource/act_rsc_info.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/actor/core/actor_services.h"
#include "game/actor/resource/act_edit_rsc_readers.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"

namespace {

// Collects the rows of an info in the order GetPartRows writes them, so the tests can compare
// order and count at once. Only the first count entries are copied, because the rest of the buffer
// is uninitialised.
std::vector<int32_t> RscInfoPartRows(const CActRscInfoBase& info) {
  int32_t rows[kActRscPartRowMax];
  const int32_t count = info.GetPartRows(rows);
  return std::vector<int32_t>(rows, rows + count);
}

using RscInfoRows = std::vector<int32_t>;

// ------------------------------------------------------------ part rows

TEST_F(RscInfoTest, PartRowsComeFromThePartBytesOutsideTheReducedScenes) {
  CharacterRecord* row = Row(100);
  // Byte 4 leads the result: its 0 gives 318. Byte 0 follows with 143 + 3 = 146, then byte 1 gives
  // 223, and bytes 2 and 3 give 268 and 293. The 90 adds no row.
  const int8_t bytes[6] = {3, 0, 0, 0, 0, 90};  // byte 5 out of range
  for (int32_t i = 0; i < 6; ++i) row->lookBytes[i] = bytes[i];
  CActCommonRscInfo info;
  info.charaId = 100;
  EXPECT_EQ(RscInfoPartRows(info), (RscInfoRows{318, 146, 223, 268, 293}));
  row->lookBytes[1] = -2;  // negative bytes give nothing
  EXPECT_EQ(RscInfoPartRows(info), (RscInfoRows{318, 146, 268, 293}));
  SetActorMode(0x8);
  EXPECT_TRUE(RscInfoPartRows(info).empty());
}

TEST_F(RscInfoTest, EditCharactersTakeTheirPartRowsFromTheEditDataAndItsCellChecks) {
  EditRow(900, 50);
  EditOfficerRecord& officer = edit_->officers[50];
  // The index is the part type and the value is the part number within it; -1 means no part. Type
  // 0 starts at row 1049, so part 2 gives 1051, and type 13 starts at 2650, so part 3 gives 2653.
  // Of the 14 types, type 1 has no part and type 11 fails its cell check, which leaves 12 rows.
  const int16_t parts[14] = {2, -1, 5, 0, 7, 10, 0, 0, 0, 0, 0, 0, 0, 3};
  for (int32_t p = 0; p < 14; ++p) officer.data.appearanceWords[p] = parts[p];
  // The colour cell (part 5 = colour 10) allows type 4 (variant 1), types
  // 12/13 (byte 6 bit 5) and the accessory bit 5 for types 10/11.
  SetCellWord(kEditPartCellColour, 0, 10, 1, 1);
  SetCellByte(kEditPartCellColour, 0, 10, 6, 0x20);
  SetCellWord(10, 0, 0, 2, 5);  // type 10 part 0 names bit 5: passes
  SetCellWord(11, 0, 0, 2, 0);  // type 11 names no bit: fails
  SetActorMode(0x8);            // edit parts are given in the reduced scenes too
  CActVordaRscInfo info;
  info.charaId = 900;
  EXPECT_EQ(RscInfoPartRows(info),
            (RscInfoRows{1051, 1156, 1243, 1342, 1470, 1660, 1860, 2060, 2260, 2460, 2600, 2653}));
  EXPECT_EQ(GetEditPartRow(13, 50, false), 2653);
  // Each check is now broken by itself. Without bit 5 in byte 6 the type 13 part is refused, and
  // with word 1 set to 2 instead of 1 the type 4 part is refused, although the part numbers are
  // unchanged.
  SetCellByte(kEditPartCellColour, 0, 10, 6, 0x00);
  EXPECT_EQ(GetEditPartRow(13, 50, false), -1);
  SetCellWord(kEditPartCellColour, 0, 10, 1, 2);
  EXPECT_EQ(GetEditPartRow(4, 50, false), -1);
  // There is no officer 1200 to read, so the answer is -1 rather than a row.
  EXPECT_EQ(GetEditPartRow(0, 1200, false), -1);
  // With the last argument true the parts come from the preview and the officer index may be -1.
  // Part 9 of type 0 gives 1049 + 9 = 1058.
  edit_->preview.data.appearanceWords[0] = 9;
  EXPECT_EQ(GetEditPartRow(0, -1, true), 1058);
  // A number past its type's cells would reach the next type's rows.
  edit_->preview.data.appearanceWords[0] = static_cast<int16_t>(GetEditPartCellCount(0));
  EXPECT_EQ(GetEditPartRow(0, -1, true), -1);
  edit_->preview.data.appearanceWords[0] = 9;
  // The same part number that gave 1058 gives nothing once the preview is switched off.
  edit_->describePreview = false;
  EXPECT_EQ(GetEditPartRow(0, -1, true), -1);
  // Without current edit data even officer 50, whose type 0 part gave row 1051 above, has no row.
  current_ = nullptr;
  EXPECT_EQ(GetEditPartRow(0, 50, false), -1);
}

TEST_F(RscInfoTest, GuardGivesEditStylePartsOnlyUnderFlagBitZero) {
  CharacterRecord* row = Row(2300);
  // Byte 4 gives 318 + 1 = 319 and byte 0 gives 143 + 2 = 145, in that order. The same bytes yield
  // nothing until the state bit is set.
  row->lookBytes[4] = 1;
  row->lookBytes[0] = 2;
  CActGuardRscInfo guard;
  guard.charaId = 2300;
  EXPECT_TRUE(RscInfoPartRows(guard).empty());
  guard.SetState(CActRscInfoBase::kEditStyleParts);
  EXPECT_EQ(RscInfoPartRows(guard), (RscInfoRows{319, 145}));
}

TEST_F(RscInfoTest, RandomPartsFollowTheCharactersClassColumn) {
  CharacterRecord* row = Row(400);
  row->flags = 0x20;  // class 2
  row->lookBytes[4] = 5;  // ignored: random soldiers take the table's parts
  const ActorRscTableLayout& layout = GetActorRscTableLayout(RandomPartsTable);
  auto put = [&](int32_t variant, int32_t charaClass, uint16_t first, uint16_t second) {
    // The table holds six classes per variant and two 16-bit parts per class, so a cell is 4
    // bytes. Variant 1 of class 2 lies 4 * (1 * 6 + 2) = 32 bytes past the table's offset. The
    // memcpy calls write through the byte pointer without relying on its alignment.
    uint8_t* cell = GetActorRscSet()->tables.bytes + layout.offset + 4 * (variant * 6 + charaClass);
    std::memcpy(cell, &first, 2);
    std::memcpy(cell + 2, &second, 2);
  };
  put(0, 2, 4, 7);
  put(1, 2, 80, 0);   // first out of range
  put(3, 2, 79, 79);
  put(0, 1, 1, 1);    // another class
  CActRandomRscInfo info;
  info.charaId = 400;
  // Within a variant the second part comes before the first: 318 + 7 = 325, then 143 + 4 = 147.
  // Variant 1 keeps only its second part, 318 + 0. Variant 3 shows that 79 is still in range, with
  // 397 and 222.
  EXPECT_EQ(RscInfoPartRows(info), (RscInfoRows{325, 147, 318, 397, 222}));
  // A designed soldier takes no parts from the random table.
  info.editSoldier = 5;
  EXPECT_TRUE(RscInfoPartRows(info).empty());
}

// ------------------------------------------------ costumes and soldiers

TEST_F(RscInfoTest, CostumesFollowEachClassesRule) {
  CharacterRecord* row = Row(200);
  row->officer = 10;
  row->costume = 5;
  CActVordaRscInfo vorda;
  vorda.charaId = 200;
  vorda.costume = 12;
  EXPECT_EQ(vorda.GetCostume(), 12);
  // 64 is not accepted as a costume, so the answer falls back to the 5 in the character's row.
  vorda.costume = 64;
  EXPECT_EQ(vorda.GetCostume(), 5);
  CActGuardRscInfo guard;
  guard.charaId = 200;
  guard.costume = 30;
  EXPECT_EQ(guard.GetCostume(), 5);  // linked to officer 10: the row's
  // The info is unchanged; only the row's officer moves from 10 to 300, and that alone makes the
  // guard use its own costume.
  row->officer = 300;
  EXPECT_EQ(guard.GetCostume(), 30);
  CActArmsRscInfo arms;
  CActAnimalRscInfo animal;
  EXPECT_EQ(arms.GetCostume(), 0);
  EXPECT_EQ(animal.GetCostume(), 0);
}

TEST_F(RscInfoTest, DesignedSoldiersTakeCostumeAndAppearanceFromTheEditData) {
  CharacterRecord* row = Row(2065);
  row->kind = 40;
  row->lookBytes[4] = 3;
  row->typeCode = 7;
  // The value passes through two lookups: byte 5 holds 65, 65 mod 60 is 5, and entry 5 of
  // soldierRows holds the appearance row 777.
  edit_->soldiers[5].bytes[5] = 65;  // part value: entry 65 mod 60
  edit_->soldiers[5].bytes[6] = 9;   // costume
  edit_->soldierRows[5] = 777;
  CActZakoRscInfo zako;
  CActRandomRscInfo random;
  // The cast gives both list elements the same pointer type, which the braced list needs. Both
  // classes must answer alike, first from the character row and then, once editSoldier is set,
  // from the edit data. The motion type stays with the row's typeCode in either case.
  for (CActZakoRscInfo* info : {&zako, static_cast<CActZakoRscInfo*>(&random)}) {
    info->charaId = 2065;
    info->costume = 2;
    EXPECT_EQ(info->GetAppearanceRow(), 40);
    EXPECT_EQ(info->GetCostume(), 2);
    info->editSoldier = 5;
    EXPECT_EQ(info->GetAppearanceRow(), 777);
    EXPECT_EQ(info->GetCostume(), 9);
    EXPECT_TRUE(RscInfoPartRows(*info).empty());
    EXPECT_EQ(info->GetMotionType(), 7);
    EXPECT_EQ(info->GetEditSoldierIndex(), 5);
  }
}

// ------------------------------------ edit variations, voices and scale

TEST_F(RscInfoTest, EditVariationsKeepBytesBelowEightForTypesFiveToNine) {
  EditRow(901, 51);
  // These land on types 5 to 9. Values 3, 7 and 0 are kept, while 8 and 255 are too large and read
  // as 0, so the five entries become 3, 0, 7, 0, 0.
  const uint8_t bytes[5] = {3, 8, 7, 255, 0};
  for (int32_t i = 0; i < 5; ++i) edit_->officers[51].data.appearanceBytes[5 + i] = bytes[i];
  edit_->officers[51].data.appearanceBytes[2] = 4;  // other types read 0
  CActPlayerRscInfo info;
  info.charaId = 901;
  int32_t out[kActRscPartTypeCount];
  ASSERT_EQ(info.GetEditVariations(out), 14);
  EXPECT_EQ(std::vector<int32_t>(out, out + 14), (RscInfoRows{0, 0, 0, 0, 0, 3, 0, 7, 0, 0, 0, 0, 0, 0}));
  // A character without edit data reports a count of 0, so callers must go by the count and not by
  // what the buffer holds.
  Row(902);
  info.charaId = 902;
  EXPECT_EQ(info.GetEditVariations(out), 0);
}

TEST_F(RscInfoTest, EditOfficerVoicesPickTheirColumnByBodyRow) {
  EditRow(903, 52);
  EditOfficerRecord& officer = edit_->officers[52];
  officer.appearance.model = 30;
  officer.data.option103 = 66;
  edit_->voiceIds[0] = 12;           // column 0, body row 0
  // Each column has two entries, one per body row, so the index is column * 2 + body row, here
  // 133. Flag bit 0x2 of the officer selects body row 1.
  edit_->voiceIds[66 * 2 + 1] = 20;  // column 66, body row 1
  CActVordaRscInfo info;
  info.charaId = 903;
  EXPECT_EQ(info.GetVoiceId(), 12);  // 66 is not for body row 0
  officer.data.flags |= 0x2;
  EXPECT_EQ(info.GetVoiceId(), 20);
  edit_->voiceIds[66 * 2 + 1] = 239;  // no such voice: the record's own
  EXPECT_EQ(info.GetVoiceId(), 30);
  // Column 66 still holds the unusable 239, so the lookup again ends at the record's own model,
  // now 190. With the last argument true that value goes through voiceRemap, where entry 1 turns
  // it into 154; with false it stays 190.
  officer.appearance.model = 190;
  edit_->voiceRemap[1] = 5;
  EXPECT_EQ(GetEditOfficerVoiceId(902, false, true), 154);
  EXPECT_EQ(GetEditOfficerVoiceId(902, false, false), 190);
  EXPECT_EQ(GetEditOfficerVoiceId(2050, true, false), -1);
  CActCommonRscInfo common;
  common.charaId = 903;
  GetCharacterRecord(GetCharacterTable(), 903)->model = 44;
  EXPECT_EQ(common.GetVoiceId(), 44);  // the row's voice, never the edit data's
}

TEST_F(RscInfoTest, ScaleFactorsAreReciprocalPercentages) {
  // The factor is 100 / percent, so 50 gives 2.0 and 200 gives 0.5. Zero and negative percentages
  // give 1.0, which also avoids a division by zero.
  const int16_t percents[4] = {50, 0, -5, 200};
  std::memcpy(edit_->scales, percents, sizeof(percents));
  EXPECT_FLOAT_EQ(GetEditScaleFactor(0), 2.0f);
  EXPECT_FLOAT_EQ(GetEditScaleFactor(1), 1.0f);
  EXPECT_FLOAT_EQ(GetEditScaleFactor(2), 1.0f);
  EXPECT_FLOAT_EQ(GetEditScaleFactor(3), 0.5f);
  EXPECT_FLOAT_EQ(GetEditScaleFactor(4), 1.0f);
  // The actor queries' part scale: extra part 1..4 of a character's row.
  ActorServices services;
  InstallActorResourceServices(&services);
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), 903);
  // Each word is an index into the scale table. Part 1 names entry 3 (200 percent, 0.5) and part 2
  // names entry 0 (50 percent, 2.0). Indexes 468 and -1, parts 0 and 5, and characters without a
  // row all give 1.0.
  const int16_t parts[4] = {3, 0, 468, -1};
  std::memcpy(row->lookWords, parts, sizeof(parts));
  struct Case {
    int32_t character, part;
    float scale;
  } const cases[] = {{903, 1, 0.5f}, {903, 2, 2.0f}, {903, 3, 1.0f}, {903, 4, 1.0f},
                     {903, 0, 1.0f}, {903, 5, 1.0f}, {-1, 1, 1.0f},   {99999, 1, 1.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(services.extraPartScale(c.character, c.part), c.scale) << c.character << " " << c.part;
  }
  // The body heights read the stored percentages of the same table, and
  // the character's row word by word (its extra parts are words 8..11).
  int16_t percent = -1;
  ASSERT_TRUE(services.bodyScalePercent(3, &percent));
  EXPECT_EQ(percent, 200);
  EXPECT_FALSE(services.bodyScalePercent(-1, &percent));
  EXPECT_FALSE(services.bodyScalePercent(468, &percent));
  int16_t words[36] = {};
  ASSERT_TRUE(services.officerMasterWords(903, words));
  EXPECT_EQ(words[8], 3);
  EXPECT_EQ(words[10], 468);
  EXPECT_FALSE(services.officerMasterWords(2360, words));
}

// ------------------------------------------------------------- matching

// A character row with the values the rules compare.
CharacterRecord* RscInfoMatchRow(int32_t id, int16_t officer, int16_t weaponType, int8_t costume) {
  // All rows share the same kind, typeCode, weapon and empty look, so officer, weapon type and
  // costume are the only values that can tell them apart. The returned pointer is the table's own
  // row, so writing through it changes the table.
  CharacterRecord* row = GetCharacterRecord(GetCharacterTable(), id);
  ClearCharacterRecord(row);
  for (int8_t& b : row->lookBytes) b = -1;
  row->officer = officer;
  row->kind = 500;
  row->typeCode = 3;
  row->weaponType = weaponType;
  row->weapon = 100;
  row->costume = costume;
  return row;
}

TEST_F(RscInfoTest, MatchingRulesPerClass) {
  RscInfoMatchRow(300, 40, 4, 2);   // linked to officer 40
  RscInfoMatchRow(301, 200, 4, 2);  // playable officer
  RscInfoMatchRow(302, 41, 4, 2);
  RscInfoMatchRow(303, 201, 4, 2);
  RscInfoMatchRow(304, 1000, 5, 2);  // another weapon type
  CActGuardRscInfo guard;
  // An officer-linked row and a playable officer do not match in either direction. Between two
  // linked rows the requested costume 9 is ignored, but between two playable officers it has to
  // equal the guard's own costume.
  guard.charaId = 300;
  EXPECT_FALSE(guard.Matches(301, 2));
  EXPECT_TRUE(guard.Matches(302, 9));  // row's costume, b unused
  guard.charaId = 301;
  guard.costume = 2;
  EXPECT_FALSE(guard.Matches(300, 2));
  EXPECT_TRUE(guard.Matches(303, 2));
  EXPECT_FALSE(guard.Matches(303, 3));

  CActZakoRscInfo zako;
  zako.charaId = 301;
  zako.costume = 2;
  EXPECT_TRUE(zako.Matches(304, 2));  // weapon type is not compared
  CActCommonRscInfo common;
  common.charaId = 301;
  common.costume = 2;
  EXPECT_FALSE(common.Matches(304, 2));
  EXPECT_TRUE(common.Matches(303, 2));

  CActArmsRscInfo arms;
  // Costume 7 and the other weapon type do not matter here; both rows carry weapon 100.
  arms.charaId = 301;
  EXPECT_TRUE(arms.Matches(304, 7));
  CActAnimalRscInfo animal;
  animal.charaId = 301;
  // The animal compares its own fields with the row's kind (500) and typeCode (3), so changing
  // motionType alone breaks the match.
  animal.appearanceRow = 500;
  animal.motionType = 3;
  EXPECT_TRUE(animal.Matches(304, 7));
  animal.motionType = 4;
  EXPECT_FALSE(animal.Matches(304, 7));

  CActTrainingRscInfo training;
  training.charaId = 301;
  EXPECT_TRUE(training.Matches(301, 0));
  EXPECT_FALSE(training.Matches(303, 0));

  // These four classes refuse every match tried here, even the player asked about its own
  // character id and costume.
  CActPlayerRscInfo player;
  player.charaId = 301;
  CActItemRscInfo item;
  item.itemId = 3;
  CActTalkRscInfo talk;
  CActDropWeaponRscInfo drop;
  drop.weaponId = 100;
  for (const CActRscInfoBase* info : {static_cast<const CActRscInfoBase*>(&player),
                                      static_cast<const CActRscInfoBase*>(&item),
                                      static_cast<const CActRscInfoBase*>(&talk),
                                      static_cast<const CActRscInfoBase*>(&drop)}) {
    EXPECT_FALSE(info->Matches(301, 2));
  }
  EXPECT_FALSE(common.Matches(2360, 2));  // no row
}

TEST_F(RscInfoTest, OfficersOfTheEditDataMatchOnlyTheirOwnId) {
  EditRow(905, 55);
  EditRow(906, 56);
  RscInfoMatchRow(307, 10, 4, 2);
  CActVordaRscInfo vorda;
  vorda.charaId = 905;
  EXPECT_TRUE(vorda.Matches(905, 0));
  EXPECT_FALSE(vorda.Matches(906, 0));  // same (empty) look, other officer
  vorda.charaId = 307;
  EXPECT_FALSE(vorda.Matches(905, 0));
}

// --------------------------------------------------------- animal users

TEST_F(RscInfoTest, AnimalUsersAreKeptOnceAndNeverPastSixteen) {
  CActAnimalRscInfo animal;
  EXPECT_FALSE(animal.HasUsers());
  EXPECT_TRUE(animal.AddUser(160));
  // Adding a user again succeeds without taking a second slot, which is why users[1] is still -1.
  EXPECT_TRUE(animal.AddUser(160));
  EXPECT_EQ(animal.users[0], 160);
  EXPECT_EQ(animal.users[1], -1);
  // Fills the remaining slots with 161 to 175. User 200 is then refused and must not overwrite
  // anyone.
  for (int32_t i = 1; i < kActRscAnimalUserCount; ++i) EXPECT_TRUE(animal.AddUser(160 + i));
  EXPECT_FALSE(animal.AddUser(200));
  for (int32_t user : animal.users) EXPECT_NE(user, 200);
  // User 165 sits in slot 5. Removal leaves a hole there instead of moving later users down, and
  // the next new user fills it.
  animal.RemoveUser(165);
  EXPECT_EQ(animal.users[5], -1);
  EXPECT_TRUE(animal.AddUser(200));
  EXPECT_EQ(animal.users[5], 200);
  EXPECT_TRUE(animal.HasUsers());
}

// ------------------------------------------------------ reset and arrays

TEST_F(RscInfoTest, ResetRestoresTheConstructedValues) {
  CActGalleryVordaRscInfo gallery;
  EXPECT_EQ(gallery.listA[0], -1);
  EXPECT_EQ(gallery.listD[13], 0);
  EXPECT_EQ(gallery.storedWeaponId, 0);
  EXPECT_EQ(gallery.storedOfficerMotionValue, 0);
  EXPECT_EQ(gallery.state.score, FLT_MAX);
  gallery.listA[3] = 5;
  gallery.storedCostume = 4;
  gallery.charaId = 7;
  gallery.SetState(0x11);
  gallery.state.level = 3;
  // Used only as a value that is not null, so that clearing it can be seen; it does not point to a
  // real holder.
  gallery.holders[0] = reinterpret_cast<CharaRscHolder*>(&gallery);
  gallery.Reset();
  EXPECT_EQ(gallery.listA[3], -1);
  EXPECT_EQ(gallery.GetCostume(), -1);
  EXPECT_EQ(gallery.charaId, -1);
  EXPECT_EQ(gallery.StateWord(), 0u);
  EXPECT_EQ(gallery.state.level, -1);
  EXPECT_EQ(gallery.holders[0], nullptr);
  EXPECT_FALSE(gallery.IsValid());

  CActTalkRscInfo talk;
  // A talk info is valid straight after Reset although its character id is -1, unlike the gallery
  // info above.
  talk.valid = 0;
  talk.Reset();
  EXPECT_TRUE(talk.IsValid());
  EXPECT_EQ(talk.GetInfoType(), ACT_RSC_INFO_TALK);
  EXPECT_EQ(talk.GetCharaId(), -1);
}

TEST_F(RscInfoTest, InfosWithoutARowAnswerNothing) {
  CActCommonRscInfo common;
  common.charaId = 2360;
  int32_t rows[kActRscPartRowMax];
  // Starts at 0 so that the -1 found later proves GetExtraParts writes its output even without a
  // row.
  int32_t extras[kActRscExtraPartCount] = {};
  EXPECT_FALSE(common.IsValid());
  EXPECT_EQ(common.GetAppearanceRow(), -1);
  EXPECT_EQ(common.GetPartRows(rows), 0);
  EXPECT_EQ(common.GetWeaponId(), -1);
  EXPECT_EQ(common.GetVoiceId(), -1);
  common.GetExtraParts(extras);
  EXPECT_EQ(extras[3], -1);
  CActDropWeaponRscInfo drop;
  drop.weaponId = 4944;
  EXPECT_FALSE(drop.IsValid());
  EXPECT_EQ(drop.GetWeaponType(), -1);
}

TEST_F(RscInfoTest, ArraysStoreTheirCountAndGiveTheirBlockBack) {
  // Taken before the allocation, so the comparison after the delete covers the whole block,
  // including whatever space the stored count and the 16-byte alignment need.
  const uint32_t before = GetProgramHeap().heap.GetFreeBytes();
  CActAnimalRscInfo* animals = NewActRscInfoArray<CActAnimalRscInfo>(3);
  ASSERT_NE(animals, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(animals) % 16, 0u);
  EXPECT_EQ(GetActRscInfoArrayCount(animals), 3u);
  EXPECT_EQ(animals[2].users[15], -1);
  EXPECT_EQ(animals[2].GetInfoType(), ACT_RSC_INFO_COMMON);
  DeleteActRscInfoArray(animals);
  EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), before);
  // An empty array is a null pointer, and the count of a null pointer is 0, so callers can ask for
  // the count without a null test.
  EXPECT_EQ(NewActRscInfoArray<CActTalkRscInfo>(0), nullptr);
  EXPECT_EQ(GetActRscInfoArrayCount(nullptr), 0u);
}

}  // namespace
