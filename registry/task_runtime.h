// The worker pools of the back end: one runs task commands, one takes blocking background work.
#pragma once

#include <asio/thread_pool.hpp>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

namespace tavlen::registry {

// Task commands run on `tasks`; work that a command starts and does not wait for (backups, the
// covers of recent books, font preparation) goes to `blocking`, so a long import never holds up
// a task command that was called after it. Commands that wait on a server chosen from outside
// (web pictures, web page snapshots) run on `network`, so that a silent server holds none of the
// task threads that the preview, the export and the service answer on. Work that must keep its
// order (the saves of a book's documents) goes to a lane of one thread of its own, one piece
// after the other.
class TaskRuntime {
 public:
  // Zero threads means "as many as the machine has cores, at least four".
  explicit TaskRuntime(std::size_t task_threads = 0, std::size_t blocking_threads = 0);
  // Waits for all work already handed over, then stops the threads.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void post_task(std::function<void()> work);
  void post_blocking(std::function<void()> work);
  void post_network(std::function<void()> work);

  // Hands `work` to the ordered lane: it runs after everything posted there before it, never
  // beside it. Answers its place in the lane (1 for the first piece ever posted).
  std::uint64_t post_in_order(std::function<void()> work);
  // How many pieces of work have been posted to the ordered lane so far.
  std::uint64_t posted_in_order() const;
  // Waits until the first `count` pieces of the ordered lane have finished.
  void wait_in_order(std::uint64_t count);

  // Runs `work` on the blocking pool and answers what it answered (or throws what it threw), for
  // a task command whose work may run for minutes, as a long import does.
  template <class Work>
  auto run_blocking(Work work) -> decltype(work()) {
    using Answer = decltype(work());
    std::promise<Answer> done;
    std::future<Answer> outcome = done.get_future();
    post_blocking([&done, &work] {
      try {
        done.set_value(work());
      } catch (...) {
        done.set_exception(std::current_exception());
      }
    });
    return outcome.get();
  }

  // Waits until every piece of work handed over so far has finished; no new work may be posted
  // meanwhile or afterwards.
  void join();

 private:
  asio::thread_pool tasks_;
  asio::thread_pool blocking_;
  // Made at the first network command, so that a process that never fetches (a tool mode, an
  // export) carries none of its threads and their reserved stacks.
  std::unique_ptr<asio::thread_pool> network_;
  std::mutex network_mutex_;
  asio::thread_pool in_order_{1};
  mutable std::mutex order_mutex_;
  std::condition_variable order_done_;
  std::uint64_t order_posted_ = 0;
  std::uint64_t order_finished_ = 0;
  std::once_flag joined_;
};

}  // namespace tavlen::registry
