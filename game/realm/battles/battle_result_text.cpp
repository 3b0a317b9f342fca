/*
 * Turns the outcome held in the realm battle context into what the result display shows: a mode, a
 * still scene, texts and lit lands. ComposeBattleResultTexts branches on the battle type and on
 * who took the land. Outcomes with a scene put their words in the second and third texts, the
 * others use the first. Names, positions, holdings and purses are read from the realm at the time
 * of the call, so its state then decides the wording. Composing does not clear the record, and
 * fields a branch leaves alone keep their earlier values.
 */
#include "game/realm/battles/battle_result_text.h"

#include <cstdio>

#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kSceneRise = 490;
constexpr int32_t kSceneFounded = 460;
constexpr int32_t kSceneFailed = 387;

constexpr int32_t kRowRebellionWon = 2262;
constexpr int32_t kRowRebellionPurse = 2265;
constexpr int32_t kRowRebellionLostBand = 2263;
constexpr int32_t kRowRebellionLostFree = 2264;
constexpr int32_t kRowBandRose = 2266;
// Not shown as a text of its own: it is inserted as the second argument of kRowBandRose.
constexpr int32_t kRowBandRoseTitle = 2744;
constexpr int32_t kRowBandFailed = 2267;
constexpr int32_t kRowRiseFailedBand = 2306;
constexpr int32_t kRowRiseFailedFree = 2305;
constexpr int32_t kRowUsurped = 3216;
constexpr int32_t kRowUsurpFailed = 3225;
constexpr int32_t kRowJoined = 2308;
constexpr int32_t kRowJoinFailed = 2307;

// An index outside the officers, such as -1, gives an empty name, so a row can still be formatted.
const char* NameOf(int32_t officer) { return IsOfficer(officer) ? GetOfficerNameAlt(officer) : ""; }
// A null text becomes an empty string, because a null pointer is what Number puts in its
// arguments.
FormatTextArg Text(const char* text) { return FormatTextArg{text != nullptr ? text : "", 0}; }
FormatTextArg Number(int32_t value) { return FormatTextArg{nullptr, value}; }

// Sets up the scene only; the caller writes the texts that go with it. Both scene ids are reset so
// that none remain from an earlier use of the record.
void ShowScene(BattleResultText* text, int32_t scene, int32_t officer, int32_t secondTextFlag) {
  text->displayMode = kResultDisplayStillScene;
  text->stillScene = scene;
  text->sceneOfficer = officer;
  text->sceneIds[0] = -1;
  text->sceneIds[1] = -1;
  text->secondTextFlag = secondTextFlag;
}

// Row `band` for a player left leading a band, `free` for one without a
// post, else the empty text.
void WriteByPlayerPosition(BattleResultText* text, int32_t t, int32_t band, int32_t free) {
  // The position is the current one, so any change the battle brings to the player's post has to
  // be made before this runs.
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  if (position == kOfficerPositionBandLeader) {
    WriteResultText(text, t, band, nullptr, 0);
  } else if (position == kOfficerPositionFree) {
    WriteResultText(text, t, free, nullptr, 0);
  } else {
    // Emptied so that no earlier text stays in this place.
    text->texts[t][0] = '\0';
  }
}

}  // namespace

void ClearBattleResultText(BattleResultText* text) {
  if (text == nullptr) return;
  *text = BattleResultText{};
  // Zero is a valid officer index, so these fields need -1 after the zero fill to mean none.
  text->stillScene = -1;
  text->sceneOfficer = -1;
  text->sceneIds[0] = -1;
  text->sceneIds[1] = -1;
}

void WriteResultText(BattleResultText* text, int32_t t, int32_t row, const FormatTextArg* args, int32_t count) {
  if (text == nullptr || t < 0 || t >= kBattleResultTexts) return;
  (void)FormatTextWithArgs(text->texts[t], kBattleResultTextBytes, GetSystemText(row), args, count);
}

// Rewrites column t for each land, so lands missing from the mask are switched off. With lands = 5
// (bits 0 and 2), lands 0 and 2 get 1 and the rest 0. The mask has 32 bits, so land numbers must
// stay below 32.
void LightResultLands(BattleResultText* text, int32_t t, uint32_t lands) {
  if (text == nullptr || t < 0 || t >= kBattleResultTexts) return;
  for (int32_t land = 0; land < kBattleResultLands; ++land) {
    text->highlights[land][t] = (lands & (1u << land)) != 0 ? 1 : 0;
  }
}

// The index counts from 0, and 0 is also the answer without a calendar; the composer adds 1 before
// printing.
int32_t GetCalendarMonth() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  return calendar != nullptr ? GetRealmMonthIndex(calendar->monthCount) : 0;
}

int32_t GetCalendarYear() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr) return 0;
  return GetRealmYearOfMonth(calendar->baseYear, calendar->monthCount);
}

void ComposeBattleResultTexts(BattleResultText* text) {
  if (text == nullptr) return;
  const RealmBattleContext& c = *GetRealmBattleContext();
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t land = c.battleLand;
  // A land taken while the player did not attack does not count as won.
  const bool won = c.playerAttacked != 0 && c.landTaken != 0;
  switch (c.battleType) {
    case 2:
      if (!won) {
        text->displayMode = kResultDisplayFirstText;
        WriteByPlayerPosition(text, kResultFirstText, kRowRebellionLostBand, kRowRebellionLostFree);
        return;
      } else {
        ShowScene(text, kSceneRise, player, 1);
        // A month index of 0 is printed as 1. The order of the arguments must match the places in
        // the row.
        const FormatTextArg dated[5] = {Number(GetCalendarYear()), Number(GetCalendarMonth() + 1), Text(NameOf(player)),
                                        Text(FormatInfluenceName(c.defenderInfluence)), Text(GetLandName(land))};
        WriteResultText(text, kResultSecondText, kRowRebellionWon, dated, 5);
        LightResultLands(text, kResultSecondText, RealmLandBit(land));
        text->thirdTextFlag = 0;
        const InfluenceRecord* own = GetRealmInfluence(GetPlayerOfficerValue());
        // Without an influence record the purse is all zeros and the text is still written.
        const CounterBlock purse = own != nullptr ? own->resources : CounterBlock{};
        // The counters go in as 0, 2, 1, not in numeric order; sorting them would change which
        // amount appears where.
        const FormatTextArg resources[4] = {Text(FormatInfluenceName(c.defenderInfluence)), Number(purse.counter0),
                                            Number(purse.counter2), Number(purse.counter1)};
        WriteResultText(text, kResultThirdText, kRowRebellionPurse, resources, 4);
      }
      return;
    case 4:
      if (won) {
        ShowScene(text, kSceneRise, player, 1);
        const FormatTextArg args[3] = {Text(NameOf(player)), Text(GetSystemText(kRowBandRoseTitle)),
                                       Text(GetLandName(land))};
        WriteResultText(text, kResultSecondText, kRowBandRose, args, 3);
        LightResultLands(text, kResultSecondText, RealmLandBit(land));
      } else {
        text->displayMode = kResultDisplayFirstTextLands;
        WriteResultText(text, kResultFirstText, kRowBandFailed, nullptr, 0);
        // The land is lit after a failure too, here beside the first text.
        LightResultLands(text, kResultFirstText, RealmLandBit(land));
      }
      return;
    case 6:
      if (won) {
        // Passes the record's own flag back in, so it stays as it was; this branch writes no text
        // either.
        ShowScene(text, kSceneFounded, -1, text->secondTextFlag);
      } else {
        ShowScene(text, kSceneFailed, -1, 0);
        WriteByPlayerPosition(text, kResultSecondText, kRowRiseFailedBand, kRowRiseFailedFree);
      }
      return;
    case 7:
      // Decided by the land alone, not by `won`, so the result is the same whether or not the
      // player attacked.
      if (c.landTaken != 0) {
        ShowScene(text, kSceneFailed, -1, 1);
        const FormatTextArg args[2] = {Text(NameOf(c.attackerRuler)), Text(NameOf(c.attackerRuler))};
        WriteResultText(text, kResultSecondText, kRowUsurped, args, 2);
        // Lights the ruler's whole holdings, not just the battle land, so a land just taken shows
        // only if its transfer is already recorded.
        LightResultLands(text, kResultSecondText, GetLandsHeldBy(c.attackerRuler));
      } else {
        text->displayMode = kResultDisplayFirstText;
        // A failure names the commander of the attack, while a success names the ruler.
        const FormatTextArg args[1] = {Text(NameOf(c.attackerCommander))};
        WriteResultText(text, kResultFirstText, kRowUsurpFailed, args, 1);
      }
      return;
    case 8:
      if (won) {
        text->displayMode = kResultDisplayFirstTextLands;
        const FormatTextArg args[3] = {Text(NameOf(player)), Text(""),
                                       Text(FormatInfluenceName(GetPlayerOfficerValue()))};
        WriteResultText(text, kResultFirstText, kRowJoined, args, 3);
        // The mask comes from the lands the player holds, while the influence name above comes
        // from the player's officer value.
        LightResultLands(text, kResultFirstText, GetLandsHeldBy(player));
      } else {
        ShowScene(text, kSceneFailed, -1, 0);
        WriteResultText(text, kResultSecondText, kRowJoinFailed, nullptr, 0);
      }
      return;
    // Other battle types leave the record untouched.
    default: return;
  }
}
