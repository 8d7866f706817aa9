#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A few threads kept for the life of the program, for work that pays to
// split: a search of a large file costs about a millisecond, and starting
// threads afresh for each one would cost a good part of that again.
namespace linkshelf {

class WorkPool final {
 public:
  // The program's pool: at most four threads in all (the caller's among
  // them), fewer when the process may run on fewer processors. Its threads
  // start on first use.
  static WorkPool& Shared();

  // `helpers`: threads beside the caller's; fewer when no more can be started.
  explicit WorkPool(std::size_t helpers);
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Runs work(i, buffer) for every i below `count`, on the calling thread and
  // the pool's threads at once, and returns when every one has run. Each
  // thread hands its own buffer, kept from one call to the next, so a reader
  // need not allocate one a call. While the pool serves another caller, or
  // for a single piece of work, the calling thread does it all. An exception
  // thrown by the work comes out here, after every piece has run or been
  // left.
  void ForEach(std::size_t count, const std::function<void(std::size_t index, std::string& buffer)>& work);

  // The threads that take part in a ForEach, the caller's included.
  std::size_t Width() const { return helpers_.size() + 1; }

 private:
  struct Job;
  void Serve(std::size_t slot);
  static void Take(Job& job, std::string& buffer);

  std::mutex mutex_;
  std::condition_variable wake_;  // a new job
  Job* job_ = nullptr;
  std::size_t generation_ = 0;
  std::atomic<std::size_t> busy_{0};  // helpers inside the job
  bool stopping_ = false;
  bool inUse_ = false;     // a caller holds the pool
  std::string ownBuffer_;  // the caller's buffer while it holds the pool
  std::vector<std::string> buffers_;
  std::vector<std::jthread> helpers_;
};

}  // namespace linkshelf
