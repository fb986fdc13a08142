// The worker pools of the back end, over standalone Asio thread pools.
#include "registry/task_runtime.h"

#include <asio/post.hpp>
#include <thread>

namespace tavlen::registry {

namespace {

std::size_t pool_size(std::size_t asked) {
  if (asked > 0) return asked;
  std::size_t cores = std::thread::hardware_concurrency();
  return cores < 4 ? 4 : cores;
}

}  // namespace

TaskRuntime::TaskRuntime(std::size_t task_threads, std::size_t blocking_threads)
    : tasks_(pool_size(task_threads)), blocking_(pool_size(blocking_threads)) {}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::post_task(std::function<void()> work) { asio::post(tasks_, std::move(work)); }

void TaskRuntime::post_blocking(std::function<void()> work) {
  asio::post(blocking_, std::move(work));
}

void TaskRuntime::join() {
  // A task may hand work to the blocking pool, so the task pool is drained first.
  std::call_once(joined_, [this] {
    tasks_.join();
    blocking_.join();
  });
}

}  // namespace tavlen::registry
