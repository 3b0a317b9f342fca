/*
 * Keeps a table of what the store reports as achieved and sends unlocks to the store. Init or
 * RequestStats sends a request, and the answer arrives in OnUserStatsReceived, which refreshes the
 * table and opens the gate that SetStoreAchievement checks. An unlock does not touch the table
 * itself: its stored callback asks for the statistics again, and that answer brings the table up
 * to date and may unlock record 0.
 */
#include "game/app/steam_achievements.h"

namespace store = pf::store;

// ------------------------------------------------------------------ the table ---

namespace {

// GetAchievementRecord looks records up by position, so a row's index must equal its id, and row 0
// must stay the one that the others unlock.
AchievementRecord g_achievements[kAchievementCount] = {
    {0, "COMPLETE", 0},           {1, "SHURASEIHA", 0},          {2, "AMATANOJINSEIWOHETE", 0},
    {3, "JINSEINOSENPAI", 0},     {4, "BUKIHOUKO", 0},           {5, "JYUNBIBANTAN", 0},
    {6, "VORDANOSAKIHE", 0},      {7, "CHIBOUBANMETSU", 0},      {8, "GUNRYAKUMOURA", 0},
    {9, "KODAKUSAN", 0},          {10, "VORDADAIKOKKA", 0},      {11, "TAKINIWATARUJINSEI", 0},
    {12, "CYAKUSHITANJYOU", 0},   {13, "ARATANARUEIYUU", 0},     {14, "IROKOIZATA", 0},
    {15, "TOUENNOCHIKAI", 0},     {16, "HIYOKURENRI", 0},        {17, "KEISYOUSYA", 0},
    {18, "KANKOKUNOKI", 0},       {19, "DAIBATTEKI", 0},         {20, "MUHONNIN", 0},
    {21, "YABOUNOHAJIMARI", 0},   {22, "MIUCHIKOKKA", 0},        {23, "HANKOTSUNOSOU", 0},
    {24, "KENCHIKUKA", 0},        {25, "HIKEISOSHI", 0},         {26, "SHIKITANNOU", 0},
    {27, "MENJYUUHUKUHAI", 0},    {28, "MOKUHYOUTASSEISYA", 0},  {29, "GAISHUUISSYOKU", 0},
    {30, "HAJIMETENOIRAI", 0},    {31, "DAITANHUTEKI", 0},       {32, "TENKOUHENKA", 0},
    {33, "JISAKUSYUUKETSU", 0},   {34, "SAKURYAKUKA", 0},        {35, "GUNSHISYUUNIN", 0},
    {36, "DAISYOUGUNSYUUNIN", 0}, {37, "SYOURINOKAZEGAHUKU", 0}, {38, "KAKEDASHISEIRYAKUKA", 0},
    {39, "DAIKOKKA", 0},          {40, "KYOTENSEIATSU", 0},      {41, "ONKOUTOKUJITSU", 0},
    {42, "GANCYUUMUJIN", 0},      {43, "SHINRAIWOKIZUKU", 0},    {44, "ZESSEINOBIBOU", 0},
    {45, "KENCHIKUJYUKURENSYA", 0}, {46, "TAISETSUNAOKURIMONO", 0}, {47, "SYOUSUUSEIEI", 0},
};

// A user-statistics interface with a logged-on user, or null.
store::IUserStats* LoggedOnStats() {
  store::IUserStats* stats = store::UserStats();
  store::IUser* user = store::User();
  return stats != nullptr && user != nullptr && user->BLoggedOn() ? stats : nullptr;
}

}  // namespace

AchievementRecord* GetAchievementRecord(int32_t id) {
  return id >= 0 && id < kAchievementCount ? &g_achievements[id] : nullptr;
}

// ----------------------------------------------------------------- the client ---

CSteamAchievements::CSteamAchievements()
    : statsReceived_(this, &CSteamAchievements::OnUserStatsReceived),
      statsStored_(this, &CSteamAchievements::OnUserStatsStored),
      achievementStored_(this, &CSteamAchievements::OnUserAchievementStored) {}

CSteamAchievements::~CSteamAchievements() {
  achievementStored_.Unregister();
  statsStored_.Unregister();
  statsReceived_.Unregister();
}

bool CSteamAchievements::Init() {
  store::IUtils* utils = store::Utils();
  // Set before the request goes out, because OnUserStatsReceived takes statistics only from a
  // message that carries this id.
  gameId = utils != nullptr ? utils->GetAppID() : 0;
  return RequestStats();
}

bool CSteamAchievements::RequestStats() {
  store::IUserStats* stats = LoggedOnStats();
  if (stats == nullptr) return false;
  requestInFlight = 1;
  return stats->RequestCurrentStats();
}

bool CSteamAchievements::SetStoreAchievement(const char* apiName) {
  if (statsReceived == 0) return false;
  store::IUserStats* stats = store::UserStats();
  if (stats == nullptr) return false;
  storeInFlight = 1;
  stats->SetAchievement(apiName);
  // SetAchievement changes the store client's local state; StoreStats is what sends it off.
  return stats->StoreStats();
}

bool CSteamAchievements::SetStoreAchievementById(int32_t id) {
  AchievementRecord* record = GetAchievementRecord(id);
  if (record == nullptr) return false;
  // The table is filled from the store's own answers, so a set flag means there is nothing left to
  // send.
  if (record->achieved != 0) return true;
  return SetStoreAchievement(record->apiName);
}

bool CSteamAchievements::IsStatsRequestSettled() {
  if (requestInFlight == 0) return true;
  // Counting from 0, unanswered calls 1 to 3,599 return false and call 3,600 returns true. The
  // request stays marked as in flight, so the following call begins a new wait.
  if (++requestFrames < kStatsRequestFrames) return false;
  requestFrames = 0;
  return true;
}

void CSteamAchievements::OnUserStatsReceived(store::UserStatsReceived_t* message) {
  if (message->gameId == gameId && message->result == 1) {
    // Set before the table is examined, since the SetStoreAchievement call further down would
    // otherwise be refused.
    statsReceived = 1;
    store::IUserStats* stats = store::UserStats();
    for (AchievementRecord& record : g_achievements) {
      bool achieved = record.achieved != 0;
      // A record whose query fails keeps the value it had.
      if (stats != nullptr && stats->GetAchievement(record.apiName, &achieved)) {
        record.achieved = achieved ? 1 : 0;
      }
    }
    if (g_achievements[0].achieved != 0) {
      completeAchieved = 1;
    } else {
      bool all = true;
      // Starts at 1 because record 0 is the reward for the rest: with 46 of the 47 achieved,
      // nothing is sent.
      for (int32_t id = 1; id < kAchievementCount; ++id) all = all && g_achievements[id].achieved != 0;
      if (all) SetStoreAchievement(g_achievements[0].apiName);
    }
  }
  // Cleared after a failed result too, so a waiting screen can go on even though statsReceived may
  // still be 0.
  requestInFlight = 0;
}

void CSteamAchievements::OnUserStatsStored(store::UserStatsStored_t*) { storeInFlight = 0; }

void CSteamAchievements::OnUserAchievementStored(store::UserAchievementStored_t* message) {
  if (message->gameId != gameId) return;
  storeInFlight = 0;
  // Until record 0 is known to be achieved, a stored unlock fetches fresh statistics, so that
  // OnUserStatsReceived can test again whether the set is full.
  if (completeAchieved == 0) RequestStats();
}

// --------------------------------------------------------- the process's client ---

namespace {
// Built by the static initialisers, before WinMain.
CSteamAchievements g_client;
}  // namespace

CSteamAchievements& GetSteamAchievements() { return g_client; }
