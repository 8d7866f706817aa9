#include "store/WorkPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>

namespace linkshelf {

struct WorkPool::Job {
  const std::function<void(std::size_t, std::string&)>* work = nullptr;
  std::size_t count = 0;
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
};

namespace {
// The processors this process may run on, not those of the machine: a
// process confined to two of them gains nothing from a third thread.
std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}
}  // namespace

WorkPool& WorkPool::Shared() {
  static WorkPool pool(std::min<std::size_t>(UsableProcessors(), 4) - 1);
  return pool;
}

WorkPool::WorkPool(std::size_t helpers) : buffers_(helpers) {
  for (std::size_t slot = 0; slot < helpers; ++slot) {
    try {
      helpers_.emplace_back([this, slot] { Serve(slot); });
    } catch (const std::system_error&) {
      break;  // the caller and the helpers started so far do the work
    }
  }
}

WorkPool::~WorkPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  helpers_.clear();  // joins them
}

void WorkPool::Take(Job& job, std::string& buffer) {
  for (std::size_t i; (i = job.next.fetch_add(1, std::memory_order_relaxed)) < job.count;) {
    try {
      (*job.work)(i, buffer);
    } catch (...) {
      const std::lock_guard lock(job.failureMutex);
      if (!job.failure) job.failure = std::current_exception();
      job.next.store(job.count, std::memory_order_relaxed);  // the rest is left
    }
  }
}

void WorkPool::Serve(std::size_t slot) {
  std::size_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    Job* job = job_;
    if (!job) continue;  // it ended before this thread woke
    busy_.fetch_add(1, std::memory_order_relaxed);
    lock.unlock();
    Take(*job, buffers_[slot]);
    busy_.fetch_sub(1, std::memory_order_release);
    lock.lock();
  }
}

void WorkPool::ForEach(std::size_t count, const std::function<void(std::size_t, std::string&)>& work) {
  Job job;
  job.work = &work;
  job.count = count;
  bool shared = false;
  bool helped = false;
  if (count > 0) {
    const std::lock_guard lock(mutex_);
    if (!inUse_) {
      inUse_ = true;
      shared = true;
      helped = count > 1 && !helpers_.empty();
      if (helped) {
        job_ = &job;
        ++generation_;
      }
    }
  }
  if (!shared) {
    std::string buffer;
    Take(job, buffer);
  } else {
    if (helped) wake_.notify_all();
    Take(job, ownBuffer_);
    {
      // No helper joins from here on; those inside are finishing the last
      // pieces, which takes less than putting this thread to sleep and
      // waking it again would.
      const std::lock_guard lock(mutex_);
      job_ = nullptr;
    }
    for (unsigned spins = 0; busy_.load(std::memory_order_acquire) != 0; ++spins) {
      if (spins > 64) std::this_thread::yield();
    }
    const std::lock_guard lock(mutex_);
    inUse_ = false;
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace linkshelf
