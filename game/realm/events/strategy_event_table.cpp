/*
 * Holds the realm's single event context and chooses the event for a turn. Creating the context
 * copies the table pointers, builds the first-node index and fills one handler slot per registered
 * id. Each turn SelectStrategyEvent resets the event state and tries the phase types in ascending
 * order; DispatchStrategyEvents runs the handlers of one type's id range, and these leave their
 * offer in the shared state's pendingEvent. The first phase type that ends with a pending event
 * wins, so offers compete only within one type.
 */
#include "game/realm/events/strategy_event_table.h"

#include "engine/core/memory/program_heap.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/companion_events.h"
#include "game/realm/events/gift_events.h"
#include "game/realm/events/influence_contact_events.h"
#include "game/realm/events/joining_events.h"
#include "game/realm/events/officer_discontent_events.h"
#include "game/realm/events/personal_gain_events.h"
#include "game/realm/events/plot_events.h"
#include "game/realm/events/political_target_events.h"
#include "game/realm/events/proposal_events.h"
#include "game/realm/events/service_offer_events.h"
#include "game/realm/events/story_events.h"
#include "game/realm/events/war_events.h"
#include "game/realm/events/world_events.h"
#include "game/realm/realm_accessors.h"

namespace {

// Owned here: set by CreateStrategyEventContext and given back by ReleaseStrategyEventContext.
// Null in between, which SelectStrategyEvent answers with false.
StrategyEventContext* g_context = nullptr;

// The events whose slot is taken although they are never offered through
// the dispatcher: they are played only when something else starts them.
void EmptyHandler(StrategyEventContext*) {}

// Pairs an event id with its handler, so the list below can be grouped by theme instead of
// following id order.
struct HandlerEntry {
  int32_t id;
  StrategyEventHandler handler;
};

// Ids index the handler array directly and unchecked, so each must stay below kStrategyEventIds.
// An id missing here keeps a null slot and is skipped by the dispatcher; if an id were listed
// twice, the later entry would win.
constexpr HandlerEntry kRegisteredHandlers[] = {
    {2, EmptyHandler},  {44, EmptyHandler}, {45, EmptyHandler}, {48, EmptyHandler},
    {51, EmptyHandler}, {76, EmptyHandler}, {80, EmptyHandler}, {86, EmptyHandler},
    // The companion events.
    {21, HandleStrategyEvent21}, {22, HandleStrategyEvent22}, {23, HandleStrategyEvent23},
    {24, HandleStrategyEvent24}, {25, HandleStrategyEvent25}, {26, HandleStrategyEvent26},
    {27, HandleStrategyEvent27}, {28, HandleStrategyEvent28}, {29, HandleStrategyEvent29},
    {30, HandleStrategyEvent30}, {31, HandleStrategyEvent31}, {34, HandleStrategyEvent34},
    // The personal gain events.
    {33, HandleStrategyEvent33}, {36, HandleStrategyEvent36}, {37, HandleStrategyEvent37},
    {46, HandleStrategyEvent46}, {56, HandleStrategyEvent56},
    // The influence contact and scenario events.
    {0, HandleStrategyEvent0}, {96, HandleStrategyEvent96}, {101, HandleStrategyEvent101},
    {204, HandleStrategyEvent204}, {205, HandleStrategyEvent205},
    // The political target events.
    {257, HandleStrategyEvent257}, {261, HandleStrategyEvent261}, {264, HandleStrategyEvent264},
    {275, HandleStrategyEvent275}, {276, HandleStrategyEvent276}, {277, HandleStrategyEvent277},
    {278, HandleStrategyEvent278},
    // The officer discontent events.
    {267, HandleStrategyEvent267}, {268, HandleStrategyEvent268}, {269, HandleStrategyEvent269},
    {270, HandleStrategyEvent270}, {271, HandleStrategyEvent271}, {272, HandleStrategyEvent272},
    {273, HandleStrategyEvent273},
    // The joining and appointment approaches.
    {11, HandleStrategyEvent11}, {12, HandleStrategyEvent12}, {13, HandleStrategyEvent13},
    {14, HandleStrategyEvent14}, {15, HandleStrategyEvent15}, {16, HandleStrategyEvent16},
    // The proposal, partnership and matchmaking events.
    {17, HandleStrategyEvent17}, {19, HandleStrategyEvent19}, {20, HandleStrategyEvent20},
    // The world events, the land yield, vagabond band and campaign invitation.
    {32, HandleLandYieldEvent},
    {53, HandleVagabondBandEvent},
    {87, HandleCampaignInvitationEvent},
    {322, HandleVirtuousRulerEvent},
    {324, HandleHarshRulerEvent},
    {326, HandleHighPostBreakEvent},
    {327, HandleLandCommanderBreakEvent},
    {328, HandleUnaffiliatedRisingEvent},
    {329, HandleVagabondMoveEvent},
    {330, HandleInfluenceWarEvent},
    // The scenario story events.
    {200, HandleStrategyEvent200}, {201, HandleStrategyEvent201}, {202, HandleStrategyEvent202},
    {203, HandleStrategyEvent203}, {206, HandleStrategyEvent206}, {207, HandleStrategyEvent207},
    {208, HandleStrategyEvent208}, {209, HandleStrategyEvent209}, {210, HandleStrategyEvent210},
    {211, HandleStrategyEvent211}, {212, HandleStrategyEvent212}, {213, HandleStrategyEvent213},
    {214, HandleStrategyEvent214}, {215, HandleStrategyEvent215}, {216, HandleStrategyEvent216},
    {217, HandleStrategyEvent217},
    // The offers of service to the player.
    {3, HandleStrategyEvent3}, {4, HandleStrategyEvent4}, {5, HandleStrategyEvent5}, {6, HandleStrategyEvent6},
    {7, HandleStrategyEvent7}, {8, HandleStrategyEvent8}, {9, HandleStrategyEvent9}, {10, HandleStrategyEvent10},
    // The gift and teaching events.
    {38, HandleStrategyEvent38}, {39, HandleStrategyEvent39}, {40, HandleStrategyEvent40},
    {41, HandleStrategyEvent41}, {42, HandleStrategyEvent42}, {43, HandleStrategyEvent43},
    {47, HandleStrategyEvent47}, {49, HandleStrategyEvent49}, {50, HandleStrategyEvent50},
    {52, HandleStrategyEvent52},
    // The plots and defection events.
    {75, HandleStrategyEvent75}, {77, HandleStrategyEvent77}, {105, HandleStrategyEvent105},
    {106, HandleStrategyEvent106},
    // The war and frontier events.
    {114, HandleLastCampaignEvent}, {262, HandleAttackNeighbourLandEvent}, {320, HandlePlayerLandCovetedEvent},
    {321, HandleThirdLandCovetedEvent}, {331, HandleNeighbourWarEvent},
};

// Also the test for a pending event: kNoPendingEvent is 577, outside 0..575, and so counts as
// none.
bool IsEventId(int32_t id) { return id >= 0 && id < kStrategyEventIds; }

// Both ends are inclusive; the dispatcher loops up to and including last.
struct PhaseRange {
  int32_t first;
  int32_t last;
};
// Indexed by phase type. The ranges do not overlap, so an id is dispatched in one phase type at
// most.
constexpr PhaseRange kPhaseRanges[kStrategyEventPhaseTypes] = {{0, 255}, {256, 319}, {320, 383}, {384, 447}};
constexpr int32_t kPlayerPhaseType = 1;
constexpr int32_t kLastPhaseType = 3;
// Positions 0 to 6 count as posted in SelectStrategyEvent; a negative position or 7 and above does
// not.
constexpr int32_t kLastPostedPosition = 6;

}  // namespace

// ------------------------------------------------------------------ its life

bool CreateStrategyEventContext(const StrategyEventTables& tables) {
  // The old context goes first, so a failed allocation leaves the realm with none, and pointers
  // taken from GetStrategyEventContext earlier are no longer valid.
  ReleaseStrategyEventContext();
  StrategyEventContext* context = NewOnProgramHeap<StrategyEventContext>();
  if (context == nullptr) return false;
  g_context = BuildStrategyEventTable(context, tables);
  return true;
}

StrategyEventContext* GetStrategyEventContext() { return g_context; }

void ReleaseStrategyEventContext() {
  StrategyEventContext* context = g_context;
  // The reference is cleared before the memory is returned, so the getter cannot hand out a
  // context that is being deleted.
  g_context = nullptr;
  DeleteOnProgramHeap(context);
}

StrategyEventContext* BuildStrategyEventTable(StrategyEventContext* context, const StrategyEventTables& tables) {
  if (context == nullptr) return nullptr;
  // Copies only the two pointers; the definitions and the script must outlive the context or be
  // replaced by another build.
  context->tables = tables;
  context->runnerState = -1;
  context->presentationRequest = 0;
  // The flag has to be cleared first, or BuildEventFirstStepIndex would return at once and keep
  // whatever index the state already held. InitStrategyEventState may follow because it leaves
  // index and flag alone.
  context->state.indexBuilt = 0;
  BuildEventFirstStepIndex(&context->state, tables.script);
  InitStrategyEventState(&context->state);
  context->targetInfluence = -1;
  for (ActionParamSlot& slot : context->paramSlots) {
    for (int32_t& word : slot.words) word = -1;
  }
  context->genericMode = 0;
  // Every slot is nulled before the registered ones are filled, since the dispatcher takes any
  // non-null slot as callable.
  for (StrategyEventHandler& handler : context->handlers) handler = nullptr;
  for (const HandlerEntry& entry : kRegisteredHandlers) context->handlers[entry.id] = entry.handler;
  return context;
}

void BuildEventFirstStepIndex(StrategyEventState* state, const StrategyEventScript* script) {
  if (state == nullptr || state->indexBuilt != 0) return;
  for (int16_t& first : state->firstStep) first = -1;
  if (script != nullptr && script->firstNodes != nullptr) {
    // Ids past the script's count keep the -1 written above: with 400 events in the script,
    // 400..575 have no first node. A larger count is cut to the size of firstStep.
    const int32_t count = script->eventCount < kStrategyEventIds ? script->eventCount : kStrategyEventIds;
    for (int32_t id = 0; id < count; ++id) state->firstStep[id] = script->firstNodes[id];
  }
  // Set even when there was no script, so a script that arrives later is indexed only after the
  // flag is cleared again, as BuildStrategyEventTable does.
  state->indexBuilt = 1;
}

const StrategyEventDefinition* GetStrategyEventDefinition(const StrategyEventContext* context, int32_t id) {
  // The table carries no length, so the id check is the only bound and the table must have an
  // entry for every id up to 575.
  if (context == nullptr || context->tables.definitions == nullptr || !IsEventId(id)) return nullptr;
  return &context->tables.definitions[id];
}

int32_t GetStrategyEventPriority(const StrategyEventContext* context, int32_t id) {
  const StrategyEventDefinition* definition = GetStrategyEventDefinition(context, id);
  return definition != nullptr ? definition->priority : kStrategyEventDefaultPriority;
}

bool HasStrategyEventHappened(int32_t id) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar == nullptr || !IsEventId(id)) return false;
  // Each word holds 32 ids: event 106 is bit 10 of word 3, as 106 / 32 is 3 with remainder 10.
  return ((calendar->happenedSet[id / 32] >> (id % 32)) & 1u) != 0;
}

// -------------------------------------------------------------- the dispatcher

bool DispatchStrategyEvents(StrategyEventContext* context, int32_t phaseType) {
  if (context == nullptr) return false;
  // Guards the index into kPhaseRanges as well; an unknown phase type runs no handlers but still
  // reaches the pending check below.
  const bool runs = phaseType >= 0 && phaseType < kStrategyEventPhaseTypes &&
                    (phaseType != kPlayerPhaseType || IsRealmInfluence(GetPlayerOfficerValue()));
  if (runs) {
    const PhaseRange range = kPhaseRanges[phaseType];
    for (int32_t id = range.first; id <= range.last; ++id) {
      // Without a definition table no event counts as one-time: the
      // offers then all come at the default priority as well.
      const StrategyEventDefinition* definition = GetStrategyEventDefinition(context, id);
      // Tested before the handler runs, so handlers need not check for a repeated one-time event
      // themselves.
      if (definition != nullptr && definition->oneTime != 0 && HasStrategyEventHappened(id)) continue;
      // The loop does not stop at the first offer; later ids of the range still get to make
      // theirs.
      if (context->handlers[id] != nullptr) context->handlers[id](context);
    }
  }
  // Looks at the state, not at what this call did: an event that was already pending also answers
  // true and gets this phase type stored.
  if (!IsEventId(context->state.pendingEvent)) return false;
  context->state.pendingPhaseType = phaseType;
  return true;
}

bool SelectStrategyEvent(StrategyEventContext* context) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  // Returns before anything is reset, so in this case the context keeps its earlier runnerState
  // and event state.
  if (context == nullptr || calendar == nullptr || calendar->monthCount <= 1) return false;
  context->runnerState = -1;
  context->presentationRequest = 0;
  // Clears the previous pending event; otherwise the first dispatch would report it as newly
  // found.
  InitStrategyEventState(&context->state);
  GetResidenceRequestBlock();
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  const bool posted = position >= 0 && position <= kLastPostedPosition;
  // A posted player whose count is 0 gets phase type 3 alone. At position 4 with a count of 2 the
  // search runs through 0, 1, 2 and 3; without a player record it also starts at 0.
  const int32_t first = posted && player != nullptr && player->resources.count == 0 ? kLastPhaseType : 0;
  for (int32_t phaseType = first; phaseType <= kLastPhaseType; ++phaseType) {
    if (DispatchStrategyEvents(context, phaseType)) {
      // Set only on success; when every phase type comes up empty, the -1 from above remains and
      // says there is nothing to play.
      context->runnerState = 0;
      return true;
    }
  }
  return false;
}

bool SelectRealmStrategyEvent() { return SelectStrategyEvent(g_context); }

// ---------------------------------------------------- the residence request block

ResidenceRequestBlock* GetResidenceRequestBlock() {
  // Static storage, so every caller shares the same block and the pointer stays valid across
  // contexts being created and released.
  static ResidenceRequestBlock block{};
  return &block;
}
