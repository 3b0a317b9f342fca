#pragma once
// The campaign phase of the residence's computer phase: the turn's army
// and invasion members answered by the realm's campaign rules
// (realm_campaigns.h). The armies' ageing clears every active campaign
// (ClearCampaigns), the strength step revalidates one influence's army,
// the invasion step starts one due campaign per frame until none is left,
// the invasion test plans the month's new campaigns, and a month in which
// any was planned shows the campaign notice.
//
// Threads: the main thread installs; the rest runs on the thread that
// steps the residence.

class CDominyStrategyEventInvadeWin;
struct ResidenceTurnRules;

// The windows of the notice placed (the land map at (364, 100), the damage
// prediction at (97, 380), the land information at (97, 136), on the
// first land of the player's influence that a campaign aims at, else on
// the target of the campaign started last while it still runs, else on
// none), and the residence frame's waiting message with system text row
// 2204 opened. Its close starts the land report over the notice's land
// map, damage prediction and land information (land_report.h: one waiting
// message per land of the player's that a front aims at); the report's
// end, however it ends, confirms the notice. Nothing for a null notice;
// the windows only without a frame.
void ShowCampaignNotice(CDominyStrategyEventInvadeWin* notice);

// The campaign members put into `rules` (the others kept); nothing for
// null.
void InstallCampaignPhase(ResidenceTurnRules* rules);
