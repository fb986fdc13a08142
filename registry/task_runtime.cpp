// The worker pools of the back end, over standalone Asio thread pools.
#include "registry/task_runtime.h"

#include <asio/post.hpp>
#include <algorithm>
#include <thread>

namespace tavlen::registry {

namespace {

// Each pool's threads when not asked otherwise: at least 4, so that slow work never queues
// behind one task, and at most 4, since a thread per core on a large machine gave the process
// dozens of threads, each with its stack and its allocator arena reserved, for work that is
// seldom more than a few tasks at once.
constexpr std::size_t kFewestThreads = 4;
constexpr std::size_t kMostThreads = 4;

// The network pool's threads: each waits on a server, mostly idle, for up to a request's
// deadline, so there are more of them than of the working pools; the window asks for no more than
// a few pictures of one paste at once, and further requests wait their turn here rather than on
// the task threads.
constexpr std::size_t kNetworkThreads = 8;

std::size_t pool_size(std::size_t asked) {
  if (asked > 0) return asked;
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), kFewestThreads, kMostThreads);
}

}  // namespace

TaskRuntime::TaskRuntime(std::size_t task_threads, std::size_t blocking_threads)
    : tasks_(pool_size(task_threads)), blocking_(pool_size(blocking_threads)) {}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::post_task(std::function<void()> work) { asio::post(tasks_, std::move(work)); }

void TaskRuntime::post_blocking(std::function<void()> work) {
  asio::post(blocking_, std::move(work));
}

void TaskRuntime::post_network(std::function<void()> work) {
  std::lock_guard lock(network_mutex_);
  if (!network_) network_ = std::make_unique<asio::thread_pool>(kNetworkThreads);
  asio::post(*network_, std::move(work));
}

std::uint64_t TaskRuntime::post_in_order(std::function<void()> work) {
  // Numbered and handed over under one lock, so the numbers follow the lane's order.
  std::lock_guard lock(order_mutex_);
  const std::uint64_t place = ++order_posted_;
  asio::post(in_order_, [this, work = std::move(work)] {
    // A piece that throws still counts as finished: nobody waits for it for ever.
    struct Finished {
      TaskRuntime* runtime;
      ~Finished() {
        {
          std::lock_guard lock(runtime->order_mutex_);
          ++runtime->order_finished_;
        }
        runtime->order_done_.notify_all();
      }
    } finished{this};
    work();
  });
  return place;
}

std::uint64_t TaskRuntime::posted_in_order() const {
  std::lock_guard lock(order_mutex_);
  return order_posted_;
}

void TaskRuntime::wait_in_order(std::uint64_t count) {
  std::unique_lock lock(order_mutex_);
  order_done_.wait(lock, [&] { return order_finished_ >= count; });
}

void TaskRuntime::join() {
  // The ordered lane's work waits for nothing else, and a task may hand work to the blocking
  // pool, so the lane and the task pool are drained first.
  std::call_once(joined_, [this] {
    in_order_.join();
    tasks_.join();
    asio::thread_pool* network = nullptr;
    {
      std::lock_guard lock(network_mutex_);
      network = network_.get();
    }
    if (network) network->join();
    blocking_.join();
  });
}

}  // namespace tavlen::registry
