// The worker thread of the gap-closing search.
#include "closing/search_worker.h"

#include <utility>

namespace zefkon::closing {

// Joined appends the next line's text to the line at index and removes that next line; an index
// with no following line, or a Completed index past the end, changes nothing.
void ApplySearchEvent(std::vector<ResultLine>& lines, const SearchEvent& event) {
  switch (event.kind) {
    case SearchEvent::Kind::Added: lines.push_back(event.line); break;
    case SearchEvent::Kind::Joined:
      if (event.index + 1 < lines.size()) {
        lines[event.index].line += lines[event.index + 1].line;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(event.index) + 1);
      }
      break;
    case SearchEvent::Kind::Completed:
      if (event.index < lines.size()) {
        lines[event.index].complete = true;
        lines[event.index].reach = event.line.reach;
      }
      break;
    case SearchEvent::Kind::Finished: break;
  }
}

// Its callbacks run on the search thread and only queue events through Push, under the mutex.
class SearchWorker::Listener : public SearchListener {
 public:
  explicit Listener(SearchWorker& w) : w_(w) {}
  void Added(const ResultLine& line) override { w_.Push({SearchEvent::Kind::Added, line, 0}); }
  void Joined(std::size_t index) override { w_.Push({SearchEvent::Kind::Joined, {}, index}); }
  void Completed(std::size_t index, const ResultLine& line) override {
    w_.Push({SearchEvent::Kind::Completed, line, index});
  }

 private:
  SearchWorker& w_;
};

SearchWorker::~SearchWorker() {
  Stop();
  Join();
}

void SearchWorker::Start(SearchInput input, EnumerateFunction enumerate) {
  // The old thread must have ended before the queue is cleared and stop_ reset, or its late events
  // would mix with the new search's and its stop request would be undone.
  Stop();
  Join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  stop_.store(false);
  busy_ = true;
  thread_ = std::thread([this, in = std::move(input), enumerate]() {
    Listener listener(*this);
    SearchOutput out = StartSearch(in, &listener, &stop_, enumerate);
    // result_ and the Finished event are set under one lock, so a TakeEvents that sees Finished
    // also finds result_ written.
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(out);
    events_.push_back({SearchEvent::Kind::Finished, {}, 0});
  });
}

void SearchWorker::Push(SearchEvent e) {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(std::move(e));
}

std::vector<SearchEvent> SearchWorker::TakeEvents() {
  std::vector<SearchEvent> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(events_);
    if (!taken.empty() && taken.back().kind == SearchEvent::Kind::Finished) output_ = std::move(result_);
  }
  // Finished is pushed last, so it ends the batch it is in; the thread then only returns, and Join
  // waits briefly.
  if (!taken.empty() && taken.back().kind == SearchEvent::Kind::Finished) {
    Join();
    busy_ = false;
  }
  return taken;
}

void SearchWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace zefkon::closing
