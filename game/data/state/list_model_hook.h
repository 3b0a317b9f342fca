#pragma once
// The list's sort of officer ids. The two officer orders sit above this
// library (the realm's `SortOfficerIdsInListOrder`, installed by the shell
// as the StateServices member `officerIdSort`, state_services.h). Without
// it nothing can be put in the list's order: the sort reports false and
// callers that depend on the order give no answer.

#include <cstdint>

enum OFFICER_ORDER_ID : uint8_t {
  OFFICER_ORDER_CLASS,    // by the officers' class bytes
  OFFICER_ORDER_COUNTER,  // by the officers' counter A + counter B
};

// Sorts `count` ids in place, not descending, in the given order; false
// when it cannot.
using OfficerIdSort = bool (*)(int32_t* ids, int32_t count, OFFICER_ORDER_ID order);

// The sort's answer; false, ids untouched, without a sort, for a
// null array or a negative count. A list of 0 or 1 ids is in order already.
bool SortOfficerIds(int32_t* ids, int32_t count, OFFICER_ORDER_ID order);
