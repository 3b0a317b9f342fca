/*
 * Counts passes and hands over the queued answers whose pass has come.
 */
#include "platform/store/answer_queue.h"

#include <algorithm>
#include <utility>

namespace pf::store {

void CAnswerQueue::Poll(std::vector<Delivery>* due) {
  // Counted first: an answer queued in pass 4 with latency 1 is due in pass 5, the next Poll.
  ++passes_;
  auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                     [this](const Owed& p) { return p.duePass <= passes_; });
  for (auto it = pending_.begin(); it != split; ++it) due->push_back(std::move(it->delivery));
  pending_.erase(pending_.begin(), split);
}

}  // namespace pf::store
