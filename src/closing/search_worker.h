// Runs the gap-closing search on a worker thread and hands its changes to the window one at a time.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "closing/gap_search.h"

namespace zefkon::closing {

// One change of the result list, in the order the search made it.
struct SearchEvent {
  enum class Kind { Added, Joined, Completed, Finished };
  Kind kind = Kind::Added;
  ResultLine line;        // Added; Completed: the line as it now stands
  std::size_t index = 0;  // Joined, Completed
};

// Applies one change to a copy of the result list.
void ApplySearchEvent(std::vector<ResultLine>& lines, const SearchEvent& event);

class SearchWorker {
 public:
  SearchWorker() = default;
  ~SearchWorker();
  SearchWorker(const SearchWorker&) = delete;
  SearchWorker& operator=(const SearchWorker&) = delete;

  // Starts a search; a search still running is stopped and waited for first.
  void Start(SearchInput input, EnumerateFunction enumerate = EnumeratePruned);
  // Asks the search to stop; it ends within a few milliseconds, keeping what it found.
  void Stop() { stop_.store(true, std::memory_order_relaxed); }
  // The changes made since the last call; the last one of a search is Finished.
  std::vector<SearchEvent> TakeEvents();
  // True from Start until the Finished event has been taken.
  bool Busy() const { return busy_; }
  // Waits for the thread (after Finished, at once).
  void Join();
  // The whole output of the last finished search.
  const SearchOutput& Output() const { return output_; }

 private:
  class Listener;
  void Push(SearchEvent e);

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<SearchEvent> events_;
  SearchOutput result_;  // written by the thread before Finished
  SearchOutput output_;  // taken over with Finished
  bool busy_ = false;
};

}  // namespace zefkon::closing
