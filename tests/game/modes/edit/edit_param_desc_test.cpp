// The designers' descriptors: soldier, banner and horse rows by mark kind,
// the slider rows and officer ability sliders, the officer part choice
// lists, the kinds' defaults, and the texts read at every call.

#include "game/modes/edit/edit_param_desc.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_text_block.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

class EditParamDescTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    // The expectations below name a text by its row in the table, so R72 is row 72.
    LoadEditTexts();
  }
  void TearDown() override {
    // This runs after every test, also those that never created the block, so that names set by
    // the horse test don't reach the next one.
    ReleaseDlcTextBlock();
    EditWorkFixture::TearDown();
  }
  static EditSoldierRecord* Soldier() { return GetEditTableSoldier(4); }
  static EditFlagRecord* Flag() { return GetEditTableFlag(4); }
  // Record byte k.
  static uint8_t& SoldierByte(int32_t k) { return reinterpret_cast<uint8_t*>(Soldier())[k]; }
  // The reference lets a test write a byte by its offset. The bytes are unsigned here, so a
  // negative value is written as 0xFF or 0xFE and the builder's own reading decides the sign.
  static uint8_t& FlagByte(int32_t k) { return reinterpret_cast<uint8_t*>(Flag())[k]; }
  static uint8_t& HorseByte(int32_t k) { return reinterpret_cast<uint8_t*>(GetEditTableHorse(4))[k]; }
};

std::vector<int32_t> OfferedOf(const uint8_t* offered) {
  std::vector<int32_t> values;
  for (int32_t v = 0; v < kEditParamChoiceLimit; ++v) {
    // Indexes come out in ascending order, which the comparisons with Values and Join rely on.
    if (offered[v] != 0) values.push_back(v);
  }
  return values;
}

std::vector<int32_t> Values(int32_t first, int32_t last) {
  std::vector<int32_t> values;
  // Both ends are included: Values(120, 159) gives 40 numbers.
  for (int32_t v = first; v <= last; ++v) values.push_back(v);
  return values;
}

// ------------------------------------------------------ soldier mark rows

struct MarkCase {
  const char* name;
  int32_t kind;
  int32_t count;
  std::vector<int32_t> offered;
  const char* valueText;
};

// The count bounds the indexes and doesn't say how many are offered: SecondBand has count 160 but
// offers only the 40 parts from 120 to 159. Kinds 0 and 3 offer the whole array although their
// counts are 0 and 20.
const MarkCase kMarkCases[] = {
    {"TextMark", 0, 0, Values(0, kEditParamChoiceLimit - 1), "\xA4\x40"},
    {"FirstBand", 1, 160, Values(0, 119), "R305"},
    {"SecondBand", 2, 160, Values(120, 159), "R305"},
    {"SmallSet", 3, 20, Values(0, kEditParamChoiceLimit - 1), "R305"},
};

class SoldierMarkTest : public EditParamDescTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SoldierMarkTest, TheMarkKindChoosesTheOfferedParts) {
  const MarkCase& c = GetParam();
  SoldierByte(14) = static_cast<uint8_t>(c.kind);
  SoldierByte(15) = 5;
  // Three bytes take the terminator along with the two text bytes, so kind 0 can show the record's
  // text as a string.
  std::memcpy(Soldier()->text, "\xA4\x40", 3);
  EditParamDesc desc;
  // A new descriptor starts with its choices offered. Clearing them first proves that the builder
  // itself sets the full array for kinds 0 and 3.
  std::fill(std::begin(desc.offered), std::end(desc.offered), uint8_t{0});
  BuildSoldierParamDesc(4, &desc, 63);
  EXPECT_EQ(desc.code, 63);
  EXPECT_STREQ(desc.label, "R72");
  EXPECT_EQ(desc.count, c.count);
  // Kind 0 shows the record's text instead of a part, so byte 15 is ignored and current is 0. The
  // other kinds take the 5 from it and show text 300 + 5.
  EXPECT_EQ(desc.current, c.kind == 0 ? 0 : 5);
  EXPECT_EQ(OfferedOf(desc.offered), c.offered);
  EXPECT_STREQ(desc.valueText, c.valueText);
  EXPECT_EQ(desc.flagC, c.kind == 0 ? 0 : 1);
  EXPECT_EQ(desc.active, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SoldierMarkTest, ::testing::ValuesIn(kMarkCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditParamDescTest, SoldierRowsReadTheirBytes) {
  SoldierByte(7) = 12;
  // Row 60 reads this byte as signed, while row 61 reads byte 10 as unsigned and so gets 200 and
  // not -56.
  SoldierByte(8) = 0xFE;  // signed: -2
  SoldierByte(9) = 6;
  SoldierByte(10) = 200;
  SoldierByte(14) = 9;  // no such kind
  SoldierByte(16) = 33;
  EditParamDesc desc;
  BuildSoldierParamDesc(4, &desc, 59);
  EXPECT_EQ(desc.count, 60);
  EXPECT_EQ(desc.current, 12);
  EXPECT_STREQ(desc.valueText, "R312");
  BuildSoldierParamDesc(4, &desc, 60);
  EXPECT_EQ(desc.range, 9);
  EXPECT_EQ(desc.count, 9);
  EXPECT_EQ(desc.number, -2);
  BuildSoldierParamDesc(4, &desc, 61);
  EXPECT_EQ(desc.number, 200);
  BuildSoldierParamDesc(4, &desc, 62);
  EXPECT_EQ(desc.count, 4);
  // The unknown kind 9 is shown as kind 0, with that kind's text, so current stays within the 4
  // choices.
  EXPECT_EQ(desc.current, 0);
  EXPECT_STREQ(desc.valueText, "R210");
  // Shape 6 is past the six shapes: no text.
  BuildSoldierParamDesc(4, &desc, 65);
  EXPECT_EQ(desc.count, 6);
  // Unlike the kind, a shape out of range is passed on as it is and only its text is left empty.
  EXPECT_EQ(desc.current, 6);
  EXPECT_STREQ(desc.label, "R230");
  EXPECT_STREQ(desc.valueText, "");
  SoldierByte(9) = 5;
  BuildSoldierParamDesc(4, &desc, 65);
  // Shape texts start at row 236, so the last shape, 5, shows 236 + 5 = 241.
  EXPECT_STREQ(desc.valueText, "R241");

  // Kind 9 takes row 64 nowhere but to active.
  EditParamDesc untouched;
  BuildSoldierParamDesc(4, &untouched, 64);
  // A new descriptor has code -1, so this value shows that the builder wrote no code.
  EXPECT_EQ(untouched.code, -1);
  EXPECT_EQ(untouched.active, 1);
}

TEST_F(EditParamDescTest, SoldierRow64IsFixedForThePictureKinds) {
  SoldierByte(16) = 33;
  for (int32_t kind : {0, 1, 2, 3}) {
    SoldierByte(14) = static_cast<uint8_t>(kind);
    EditParamDesc desc;
    BuildSoldierParamDesc(4, &desc, 64);
    // Kinds 2 and 3 get no range to step through and have flagD set, yet the number still shows
    // the stored 33.
    const bool fixed = kind >= 2;
    EXPECT_EQ(desc.count, fixed ? 0 : 256) << kind;
    EXPECT_EQ(desc.range, fixed ? 0 : 256) << kind;
    EXPECT_EQ(desc.flagD, fixed ? 1 : 0) << kind;
    EXPECT_EQ(desc.number, 33) << kind;
    EXPECT_STREQ(desc.label, "R73") << kind;
  }
}

// -------------------------------------------------------------- banner rows

TEST_F(EditParamDescTest, BannerRow71ClearsItsFlagsByKind) {
  struct Case {
    int32_t kind;
    uint8_t flagC, flagD;
    int32_t count;
  };
  // A 9 or -7 here is the value put in before the call, so it marks a field the builder must leave
  // alone. Kind 1 clears flagD but not flagC, and kind 4 touches neither flag nor the count.
  const Case cases[] = {{0, 0, 0, 256}, {1, 9, 0, 256}, {2, 9, 1, 0}, {3, 9, 1, 0}, {4, 9, 9, -7}};
  FlagByte(6) = 70;
  for (const Case& c : cases) {
    FlagByte(9) = static_cast<uint8_t>(c.kind);
    EditParamDesc desc;
    desc.flagC = 9;
    desc.flagD = 9;
    desc.count = -7;
    BuildFlagParamDesc(4, &desc, 71);
    EXPECT_EQ(desc.flagC, c.flagC) << c.kind;
    EXPECT_EQ(desc.flagD, c.flagD) << c.kind;
    EXPECT_EQ(desc.count, c.count) << c.kind;
    // These two are set for every kind tried, even kind 4, which has no case of its own.
    EXPECT_EQ(desc.flagB, 1) << c.kind;
    EXPECT_EQ(desc.active, 1) << c.kind;
  }
}

TEST_F(EditParamDescTest, BannerChoiceRowsWithANegativeCurrentShowNoText) {
  FlagByte(7) = 21;
  FlagByte(8) = 0xFF;
  EditParamDesc desc;
  BuildFlagParamDesc(4, &desc, 67);
  EXPECT_EQ(desc.count, 22);
  EXPECT_STREQ(desc.valueText, "R321");
  BuildFlagParamDesc(4, &desc, 66);
  EXPECT_EQ(desc.count, 7);
  // Byte 8 is signed, so 0xFF is -1, and a negative choice must not be used to look up a text.
  EXPECT_EQ(desc.current, -1);
  EXPECT_STREQ(desc.valueText, "");
  FlagByte(9) = 2;
  FlagByte(10) = 0xFF;
  BuildFlagParamDesc(4, &desc, 70);
  EXPECT_EQ(desc.count, 160);
  // Byte 10 is unsigned, so 0xFF is 255, which lies past the 160 choices and has no text.
  EXPECT_STREQ(desc.valueText, "");
  FlagByte(10) = 159;  // the last logo: a whole byte, not a negative one
  BuildFlagParamDesc(4, &desc, 70);
  EXPECT_EQ(desc.current, 159);
  FlagByte(11) = 9;
  BuildFlagParamDesc(4, &desc, 72);
  EXPECT_EQ(desc.range, 10);
  EXPECT_EQ(desc.number, 9);
  EXPECT_STREQ(desc.label, "R209");
}

// --------------------------------------------------------------- horse rows

TEST_F(EditParamDescTest, HorseRows) {
  ASSERT_TRUE(CreateDlcTextBlock());
  // The model's name comes from this block, under group 15 and the model number, and not from the
  // edit texts. Model 10 therefore shows "Dun".
  GetDlcTextBlock()->Set(15, 10, "Dun");
  HorseByte(15) = 10;
  HorseByte(23) = 140;
  HorseByte(24) = 3;
  EditParamDesc desc;
  BuildHorseParamDesc(4, &desc, 73);
  EXPECT_EQ(desc.count, 58);
  EXPECT_EQ(desc.current, 10);
  EXPECT_STREQ(desc.valueText, "Dun");
  BuildHorseParamDesc(4, &desc, 74);
  EXPECT_EQ(desc.range, 256);
  // 140 would be negative in a signed byte, so this also checks that row 74 reads it unsigned.
  EXPECT_EQ(desc.number, 140);
  EXPECT_STREQ(desc.label, "R66");
  BuildHorseParamDesc(4, &desc, 75);
  EXPECT_EQ(desc.count, 9);
  EXPECT_EQ(desc.current, 3);
  // A model past the 58 leaves the descriptor as it was.
  HorseByte(15) = 58;
  EditParamDesc untouched;
  BuildHorseParamDesc(4, &untouched, 73);
  EXPECT_EQ(untouched.code, -1);
}

// ------------------------------------------------------------------ sliders

TEST_F(EditParamDescTest, SoldierAndHorseSliders) {
  SoldierByte(4) = 0xFF;
  HorseByte(22) = 3;
  EditSliderDesc slider;
  BuildSoldierSliderDesc(4, &slider, 42);
  EXPECT_EQ(slider.code, 42);
  EXPECT_STREQ(slider.label, "R232");
  EXPECT_STREQ(slider.lowCaption, "R129");
  EXPECT_STREQ(slider.highCaption, "R130");
  EXPECT_EQ(slider.minimum, 0);
  EXPECT_EQ(slider.maximum, 20);
  // The stored value is passed on without clamping: 0xFF reads as -1 although the minimum is 0.
  EXPECT_EQ(slider.value, -1);
  BuildHorseSliderDesc(4, &slider, 40);
  EXPECT_STREQ(slider.label, "R222");
  EXPECT_STREQ(slider.lowCaption, "R133");
  EXPECT_STREQ(slider.highCaption, "R134");
  EXPECT_EQ(slider.maximum, 4);
  EXPECT_EQ(slider.value, 3);
  EditSliderDesc untouched;
  // Code 41 belongs to the soldier and 40 to the horse. Each builder ignores the other's code, so
  // the descriptor keeps its initial -1.
  BuildHorseSliderDesc(4, &untouched, 41);
  BuildSoldierSliderDesc(4, &untouched, 40);
  EXPECT_EQ(untouched.code, -1);
}

struct AbilityCase {
  int32_t kind;
  int32_t byte;
  int32_t minimum, maximum;
  const char* label;
  const char* low;
  const char* high;
};

// The byte is 70 + kind in these cases except for kinds 28 and 29, which are swapped: 28 reads
// byte 99 and 29 reads byte 98. The label is 163 + kind for kinds 0, 9 and 12, but 162 + kind from
// 27 on, and kind 26 takes row 162.
const AbilityCase kAbilityCases[] = {
    {0, 70, 0, 10, "R163", "R114", "R115"},  {12, 82, 0, 18, "R175", "R127", "R128"},
    {9, 79, 0, 8, "R172", "R124", "R126"},   {26, 96, 0, 10, "R162", "R129", "R130"},
    {27, 97, 0, 4, "R189", "R124", "R126"},  {28, 99, 0, 20, "R190", "R129", "R130"},
    {29, 98, 0, 20, "R191", "R114", "R115"}, {33, 103, -10, 10, "R195", "R129", "R130"},
};

class AbilitySliderTest : public EditParamDescTest, public ::testing::WithParamInterface<AbilityCase> {};

TEST_P(AbilitySliderTest, KindsReadTheirByteRangeAndTexts) {
  const AbilityCase& c = GetParam();
  uint8_t* record = reinterpret_cast<uint8_t*>(GetEditTableOfficer(6));
  // Each byte holds its own offset, so the slider's value names the byte that was read. Kind 12
  // gives 82, far above its maximum of 18, which also shows that values aren't clamped.
  for (int32_t k = 70; k <= 103; ++k) record[k] = static_cast<uint8_t>(k);
  // Byte 103 is the signed one, with a range of -10 to 10, so it gets a negative value.
  record[103] = 0xF7;  // -9
  EditSliderDesc slider;
  FillAbilitySliderDesc(6, &slider, c.kind);
  EXPECT_EQ(slider.code, c.kind);
  EXPECT_EQ(slider.value, c.byte == 103 ? -9 : c.byte);
  EXPECT_EQ(slider.minimum, c.minimum);
  EXPECT_EQ(slider.maximum, c.maximum);
  EXPECT_STREQ(slider.label, c.label);
  EXPECT_STREQ(slider.lowCaption, c.low);
  EXPECT_STREQ(slider.highCaption, c.high);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AbilitySliderTest, ::testing::ValuesIn(kAbilityCases),
                         [](const auto& info) { return "Kind" + std::to_string(info.param.kind); });

// ------------------------------------------------------ officer choice lists

struct ListCase {
  const char* name;
  bool female;
  int32_t list;
  int32_t count;
  std::vector<int32_t> offered;
};

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  // The first list is a copy, so appending to it is harmless to the caller. The lower band must
  // come first to match the ascending order of OfferedOf.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// As with the marks, count is a bound and not the number offered: the face lists return 257 but
// offer 60 each. The two moves lists split 0 to 290 between them, and neither offers anything from
// 291 to 467.
const ListCase kListCases[] = {
    {"FaceFemale", true, 0, 257, Values(160, 219)},
    {"FaceMale", false, 0, 257, Values(100, 159)},
    {"FiftyNotOffered", false, 9, 51, Values(0, 49)},
    {"MustacheMale", false, 11, 71, Join(Values(0, 44), Values(47, 69))},
    {"MustacheFemale", true, 45, 71, Values(0, 69)},
    {"BeardMale", false, 46, 71, Join(Values(0, 14), Values(27, 69))},
    {"ArmourMale", false, 19, 200, Join(Values(0, 65), Values(68, 199))},
    {"MovesFirstBands", true, 23, 468, Join(Values(0, 101), Values(194, 290))},
    {"MovesSecondBand", false, 24, 468, Values(102, 193)},
    {"Bodies", true, 26, 40, Values(0, 39)},
    {"TwinLists", false, 5, 92, Values(0, 91)},
};

class PartListTest : public EditParamDescTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PartListTest, OffersItsChoicesOnly) {
  const ListCase& c = GetParam();
  // A new descriptor offers everything, so an exact match proves that the call also cleared the
  // choices that don't belong to the list.
  EditParamDesc desc;
  EXPECT_EQ(FillOfficerPartChoices(c.female, c.list, &desc), c.count);
  EXPECT_EQ(OfferedOf(desc.offered), c.offered);
}

INSTANTIATE_TEST_SUITE_P(Lists, PartListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditParamDescTest, ListsWithoutChoicesLeaveTheOfferedArrays) {
  for (int32_t list : {13, 20, 27, 54, 56, -1}) {
    EditParamDesc desc;
    // One cleared entry serves as a marker. If the call refilled or cleared the array, the number
    // offered would no longer be the limit less one.
    desc.offered[300] = 0;
    EXPECT_EQ(FillOfficerPartChoices(false, list, &desc), 0) << list;
    EXPECT_EQ(OfferedOf(desc.offered).size(), static_cast<size_t>(kEditParamChoiceLimit - 1)) << list;
  }
  EditParamDesc desc;
  EXPECT_EQ(FillOfficerSecondChoices(&desc, 31, false), 19);
  EXPECT_EQ(OfferedOf(desc.secondOffered), Values(0, 18));
  EXPECT_EQ(FillOfficerSecondChoices(&desc, 36, true), 30);
  EXPECT_EQ(OfferedOf(desc.secondOffered), Values(0, 29));
  // The descriptor is reused on purpose: a list without second choices returns 0 and leaves the 30
  // choices of the call before.
  EXPECT_EQ(FillOfficerSecondChoices(&desc, 2, true), 0);
  EXPECT_EQ(OfferedOf(desc.secondOffered), Values(0, 29));
}

// ------------------------------------------------------------------ defaults

TEST_F(EditParamDescTest, KindsResolveToTheirDefaults) {
  // Indexed by kind. A default need not be the middle of the range: kind 27 runs from 0 to 4 and
  // starts at 1, while kind 33 runs from -10 to 10 and starts at 0.
  const int32_t expected[34] = {5, 5, 5, 5, 3, 3, 3, 3, 3, 5, 6, 5, 10, 6, 5, 2, 2,
                                5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 1, 10, 10, 1, 4, 2, 0};
  for (int32_t kind = 0; kind < 34; ++kind) {
    EditSliderDesc slider;
    slider.code = kind;
    // 99 is no kind's default, so a value that was not replaced shows up at once.
    slider.value = 99;
    ResolveEditParamValue(&slider);
    EXPECT_EQ(slider.value, expected[kind]) << kind;
  }
  EditSliderDesc other;
  other.code = 34;
  other.value = 99;
  ResolveEditParamValue(&other);
  // Kind 34 is the first past the table and leaves the value alone.
  EXPECT_EQ(other.value, 99);
  EXPECT_EQ(GetEditParamStepB(34), 1);
  EXPECT_EQ(GetEditParamStepB(40), 2);
  EXPECT_EQ(GetEditParamStepB(41), -1);
  // The cycle has the six values 0 to 5 and wraps at both ends.
  EXPECT_EQ(StepCycle6Down(0), 5);
  EXPECT_EQ(StepCycle6Down(3), 2);
  EXPECT_EQ(StepCycle6Up(5), 0);
  EXPECT_EQ(StepCycle6Up(3), 4);
}

// The texts come from the table as it is at the call: a descriptor built
// before the texts are read and again after shows the new ones, and one
// built after the table was replaced never keeps the old package's texts.
TEST_F(EditParamDescTest, TextsAreReadAtEveryCall) {
  // SetUp has already loaded texts, so they must go first to get the state before loading.
  ReleaseEditTexts(&GetEditTable()->texts);
  EditSliderDesc slider;
  BuildSoldierSliderDesc(4, &slider, 41);
  // A missing text gives an empty string and not null, so callers can print it directly.
  EXPECT_STREQ(slider.label, "");
  SoldierByte(9) = 0;
  EditParamDesc desc;
  BuildSoldierParamDesc(4, &desc, 65);
  EXPECT_STREQ(desc.valueText, "");

  LoadEditTexts({{231, "Height"}, {236, "Slim"}});
  BuildSoldierSliderDesc(4, &slider, 41);
  EXPECT_STREQ(slider.label, "Height");
  BuildSoldierParamDesc(4, &desc, 65);
  EXPECT_STREQ(desc.valueText, "Slim");
  // This replaces the table while the slider still holds "Height"; building it again must fetch
  // row 231 anew.
  LoadEditTexts({{231, "Build"}});
  BuildSoldierSliderDesc(4, &slider, 41);
  EXPECT_STREQ(slider.label, "Build");
}

}  // namespace
