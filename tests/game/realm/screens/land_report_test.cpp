// The land report: one waiting message per listed land, the weak or the
// strong text by the land's value against parameter row 153, each
// confirmation showing the next land until an entry is not a land; the
// map's highlight and the land panel follow the land shown.

#include "game/realm/screens/land_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/data/state/land_record.h"
#include "game/realm/battle/damage_prediction_window.h"
#include "game/realm/strategy/land_info_a_window.h"
#include "game/realm/strategy/land_map.h"
#include "tests/game/realm/screens/residence_panel_world.h"

namespace land_report_test {

// Builds a small archive with text tables and a threshold, then steps a land report through its
// messages. Each test calls StartReport first, since it loads the archive, creates the game state
// and the frame, and empties the report's entries. List then writes pairs of land and value,
// BeginLandReport shows the first one, and Confirm runs the callback stored in the message, which
// moves on to the next entry. Outcomes are read from the message text, the window's focus fields,
// the attached panels and the end callback.
constexpr int32_t kLandNameRow = 22686;
constexpr int32_t kThreshold = 40;

// The nine numbered tables, with the report's two rows written as the
// game's texts are: the land's name once, or twice.
Bytes ReportLanguageEntry() {
  const std::map<int32_t, std::string> system = {{kLandReportWeakText, "weak:%s"},
                                                 {kLandReportStrongText, "strong:%s/%s"}};
  // Table 5 is this long because the land names start at row 22686; land 23, the last on the map,
  // uses row 22709.
  const int32_t rows[kTextTableCount] = {4, 4, 4, 4, kSystemTextRows, 22800, 4, 4, 4};
  datawriters::LinkDataContainerWriter entry(0);
  entry.SetAlignment(16);
  for (uint32_t i = 0; i < kTextTableCount; ++i) {
    datawriters::XLTableWriter table({XL_KIND_TEXT});
    for (int32_t r = 0; r < rows[i]; ++r) {
      const auto own = system.find(r);
      // Only table 4 takes the report's own texts. Any other row is its table's prefix and its row
      // number, so a displayed text reveals its source: land 7 is row 22693 and reads "M22693".
      table.AddRow({i == 4 && own != system.end() ? own->second : kTextTablePrefixes[i] + std::to_string(r)});
    }
    entry.Add(table.Build());
  }
  return entry.Build();
}

class LandReport : public residence_panels::ResidencePanelWorld {
 protected:
  void StartReport() {
    datawriters::MasterArchiveWriter master;
    // The row holds thousandths: 40 is stored as 40000, while the listed values are compared with
    // 40.
    master.SetParameter(kParameterFileAId, kLandReportThresholdRow, kThreshold * 1000);
    master.SetParameter(kParameterFileBId, 0, 0);
    master.AddFile(kTextTableFileId, LanguageContainer(ReportLanguageEntry()));
    // The order matters: the archive has to be written before the file system opens it, and the
    // tables are loaded from it after that.
    ASSERT_TRUE(WriteArchive(master.Build()));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadTextTables());
    ASSERT_TRUE(LoadFixedTables47And49());
    ASSERT_TRUE(InitGameState());
    world_ = std::make_unique<FrameWorld>(FrameWorld::Heap::kCallers);
    ASSERT_TRUE(CreateTextArena());
    GetGameSystem()->currentFrame.store(&screen_);
    for (int32_t i = 0; i < kLandReportEntries; ++i) {
      // -1 is not a land and ends a report, so a list shorter than the array stops by itself.
      window_.report.entries.lands[i] = -1;
      window_.report.entries.levels[i] = 0;
    }
  }

  void List(std::initializer_list<std::pair<int32_t, int32_t>> entries) {
    int32_t i = 0;
    // Writes from slot 0 on and leaves the later slots as they were.
    for (const auto& [land, value] : entries) {
      window_.report.entries.lands[i] = land;
      window_.report.entries.levels[i] = value;
      ++i;
    }
  }

  std::string Shown() const {
    const CFreeWin& message = screen_.CurrentMessageWindow();
    // A message window without text reads as "", so tests can compare for no message at all.
    return message.text != nullptr ? message.text : "";
  }

  // The confirmation of the message on the screen, as the frame runs it.
  void Confirm() {
    const CFreeWin& message = screen_.CurrentMessageWindow();
    // Checked before the call, because a window without a waiting message has a null callback.
    ASSERT_EQ(message.callback, &ShowNextLandReport);
    ASSERT_EQ(message.callbackObject, &window_);
    message.callback(message.callbackObject);
  }

  static std::string Name(int32_t land) { return "M" + std::to_string(kLandNameRow + land); }

  LandReportWindow window_;
};

TEST_F(LandReport, TheValueAgainstTheThresholdChoosesTheText) {
  StartReport();
  struct Case {
    int32_t value;
    bool strong;
  };
  // Compared unsigned: a negative value is a very large one.
  const Case cases[] = {{0, false}, {kThreshold - 1, false}, {kThreshold, true}, {kThreshold + 50, true},
                        {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char text[256];
    FormatLandReportText(7, c.value, kThreshold, text, sizeof(text));
    // The strong text has two places for the name, and both must be filled: "strong:M22693/M22693"
    // for land 7, against "weak:M22693".
    EXPECT_EQ(std::string(text), c.strong ? "strong:" + Name(7) + "/" + Name(7) : "weak:" + Name(7));
  }
  // Without a buffer the result is an empty string, not null.
  EXPECT_STREQ(FormatLandReportText(7, 0, kThreshold, nullptr, 0), "");
}

TEST_F(LandReport, EachConfirmationShowsTheNextLandUntilAnEntryIsNoLand) {
  StartReport();
  GetLandRecord(3)->bytes[0] = 12;
  GetLandRecord(9)->bytes[0] = 30;
  // 24 is the first number past the map's lands 0 to 23, so it ends the report although its value
  // is high and land 5 follows.
  List({{3, kThreshold}, {9, kThreshold - 1}, {24, 90}, {5, 10}});
  ASSERT_TRUE(BeginLandReport(&window_));
  EXPECT_EQ(window_.running, 1);
  EXPECT_EQ(Shown(), "strong:" + Name(3) + "/" + Name(3));
  EXPECT_EQ(window_.report.current, 0);
  // Becomes 1 with the first message; a report that finds no land leaves it at 0.
  EXPECT_EQ(window_.report.shown, 1);
  EXPECT_EQ(window_.report.highlightMask, 1u << 3);
  EXPECT_EQ(window_.focusedLand, 3);
  EXPECT_EQ(window_.focusedDevelopment, 12);
  EXPECT_EQ(window_.focusedValue, kThreshold);
  FrameRect place;
  PlaceCaption(&screen_, Shown().c_str(), &place);
  EXPECT_FLOAT_EQ(screen_.CurrentMessageWindow().frame.y, place.y) << "placed as a caption";

  Confirm();
  EXPECT_EQ(Shown(), "weak:" + Name(9));
  EXPECT_EQ(window_.report.current, 1);
  EXPECT_EQ(window_.report.highlightMask, 1u << 9) << "only the land shown is highlighted";
  EXPECT_EQ(window_.focusedLand, 9);
  EXPECT_EQ(window_.focusedDevelopment, 30);

  // Entry 2 is no land: the report ends there, the later land unseen.
  Confirm();
  EXPECT_EQ(window_.running, 0);
  // The index rests on the entry that ended the report, while the focus stays on the last land
  // shown.
  EXPECT_EQ(window_.report.current, 2);
  EXPECT_EQ(window_.focusedLand, 9);
  ShowNextLandReport(&window_);
  EXPECT_EQ(window_.running, 0) << "a late confirmation does not revive the report";
}

TEST_F(LandReport, AFullListEndsAfterItsLastEntry) {
  StartReport();
  // With a land in every slot there is no -1 to stop at, so only the length of the array can end
  // the report.
  for (int32_t i = 0; i < kLandReportEntries; ++i) {
    window_.report.entries.lands[i] = i;
    window_.report.entries.levels[i] = 0;
  }
  ASSERT_TRUE(BeginLandReport(&window_));
  // Starts at 1 because BeginLandReport has already shown entry 0.
  for (int32_t i = 1; i < kLandReportEntries; ++i) {
    Confirm();
    ASSERT_EQ(window_.focusedLand, i);
  }
  ShowNextLandReport(&window_);
  EXPECT_EQ(window_.running, 0);
  EXPECT_EQ(window_.report.current, kLandReportEntries);
  ShowNextLandReport(&window_);
  EXPECT_EQ(window_.report.current, kLandReportEntries) << "never past the list";
}

TEST_F(LandReport, AReportWithoutALandShowsNothing) {
  StartReport();
  struct Case {
    const char* name;
    int32_t firstLand;
  };
  const Case cases[] = {{"an empty list", -1}, {"a land past the map", 24}, {"a negative land", -7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.report.entries.lands[0] = c.firstLand;
    // A valid land behind the bad one: the report must end at the first entry, not skip ahead to
    // land 4.
    window_.report.entries.lands[1] = 4;
    EXPECT_FALSE(BeginLandReport(&window_));
    EXPECT_EQ(window_.running, 0);
    EXPECT_EQ(window_.report.shown, 0);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(screen_.CurrentMessageWindow().callback, nullptr);
  }
  EXPECT_FALSE(BeginLandReport(nullptr));
}

// The owner that waits for the report is told once, at its end, however
// it ends; without a frame to show it on the report ends at once rather
// than wait for a confirmation that cannot come.
TEST_F(LandReport, TheOwnerIsToldOnceWhenTheReportEnds) {
  StartReport();
  // A counter instead of a flag, since a second call of the end callback has to be noticed.
  int32_t ends = 0;
  window_.endTarget = &ends;
  window_.onEnd = [](void* count) { ++*static_cast<int32_t*>(count); };
  List({{3, 10}, {5, 10}});
  ASSERT_TRUE(BeginLandReport(&window_));
  Confirm();
  EXPECT_EQ(ends, 0) << "still running";
  // The first confirmation showed land 5; this one reaches slot 2, which still holds -1.
  Confirm();
  EXPECT_EQ(ends, 1);
  // A stray confirmation after the end tells the owner nothing more.
  ShowNextLandReport(&window_);
  EXPECT_EQ(ends, 1) << "told once";

  ends = 0;
  List({{-1, 0}});
  // The owner is told before BeginLandReport returns, so a caller that sees false has already had
  // the end callback.
  EXPECT_FALSE(BeginLandReport(&window_));
  EXPECT_EQ(ends, 1) << "a list without a land";
  ends = 0;
  StartLandReport(&window_);
  EXPECT_EQ(ends, 1) << "a failed preparation";

  ends = 0;
  GetGameSystem()->currentFrame.store(nullptr);
  // Both lands are valid, which leaves the absent frame as the only reason to end.
  List({{3, 10}, {5, 10}});
  EXPECT_FALSE(BeginLandReport(&window_));
  EXPECT_EQ(window_.running, 0);
  EXPECT_EQ(ends, 1) << "no frame";
  GetGameSystem()->currentFrame.store(&screen_);
}

TEST_F(LandReport, AFailedPreparationEndsTheReportBeforeAnyMessage) {
  StartReport();
  // No player officer: the preparation lists nothing.
  List({{3, 10}});
  // StartLandReport prepares the entries itself and overwrites what List wrote, so tests with
  // their own entries call BeginLandReport.
  StartLandReport(&window_);
  EXPECT_EQ(window_.running, 0);
  EXPECT_EQ(window_.report.entries.lands[0], -1) << "the lists were reset by the preparation";
  EXPECT_EQ(Shown(), "");
  StartLandReport(nullptr);
}

TEST_F(LandReport, TheFocusTakesOnlyALandAndTurnsThePanels) {
  StartReport();
  GetLandRecord(0)->bytes[0] = 5;
  // 24 and -1 lie just outside the valid range on either side, and neither may change the focus.
  FocusReportLand(&window_, 24, 9);
  FocusReportLand(&window_, -1, 9);
  EXPECT_EQ(window_.focusedLand, -1);
  // Land 0 is valid, so the lower bound has to include it. No panel is attached yet, so the focus
  // must also work without them.
  FocusReportLand(&window_, 0, 9);
  EXPECT_EQ(window_.focusedLand, 0);
  EXPECT_EQ(window_.focusedDevelopment, 5);
  EXPECT_EQ(window_.focusedValue, 9);
  FocusReportLand(nullptr, 0, 9);

  CDominyDamagePredictionWindow prediction;
  CDominyLandInfoAWindow landInfo;
  CLandMap landMap;
  // The window keeps plain pointers to these locals, so they must live through every later call on
  // it.
  window_.prediction = &prediction;
  window_.landInfo = &landInfo;
  window_.landMap = &landMap;
  GetLandRecord(6)->bytes[0] = 21;
  GetLandRecord(2)->bytes[0] = 8;
  List({{6, 70}, {2, 3}});
  ASSERT_TRUE(BeginLandReport(&window_));
  // The first value is the land's own byte 0, the second the value listed for it.
  EXPECT_EQ(prediction.values[0], 21);
  EXPECT_EQ(prediction.values[1], 70);
  EXPECT_EQ(landInfo.land, 6);
  EXPECT_EQ(landMap.view.glowLands, 1u << 6);
  Confirm();
  EXPECT_EQ(prediction.values[0], 8);
  EXPECT_EQ(prediction.values[1], 3);
  EXPECT_EQ(landInfo.land, 2);
  // The mask is replaced, not added to: 4 for land 2, without the 64 of land 6.
  EXPECT_EQ(landMap.view.glowLands, 1u << 2);
  FocusReportLand(&window_, 30, 1);
  EXPECT_EQ(landInfo.land, 2) << "no land, no turn";
}

}  // namespace land_report_test
