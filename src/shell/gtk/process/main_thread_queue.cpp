#include "shell/gtk/process/main_thread_queue.h"

#include <future>
#include <memory>

namespace vellumo::shell::gtk {
namespace {

// Queued for the main thread; dropping it unrun (the queue has closed) tells a waiter so.
struct QueuedTask {
  MainThreadQueue* queue = nullptr;
  GSource* source = nullptr;
  std::function<void()> task;
};

// The outcome of a task another thread waits for: ran, or dropped unrun.
class Completion {
 public:
  std::future<bool> outcome() { return promise_.get_future(); }
  void ran() {
    settled_ = true;
    promise_.set_value(true);
  }
  ~Completion() {
    if (!settled_)
      promise_.set_value(false);
  }

 private:
  std::promise<bool> promise_;
  bool settled_ = false;
};

Error ended() {
  return Error{"application has ended"};
}

}  // namespace

MainThreadQueue::MainThreadQueue() : main_thread_(std::this_thread::get_id()) {}

MainThreadQueue::~MainThreadQueue() {
  close();
}

bool MainThreadQueue::is_main_thread() const {
  return std::this_thread::get_id() == main_thread_;
}

gboolean MainThreadQueue::run_queued(gpointer data) {
  auto* queued = static_cast<QueuedTask*>(data);
  {
    std::lock_guard<std::mutex> lock(queued->queue->mutex_);
    if (queued->queue->queued_.erase(queued->source) > 0)
      g_source_unref(queued->source);
  }
  queued->task();
  return G_SOURCE_REMOVE;
}

Result<void> MainThreadQueue::post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (closed_)
    return fail(ended());
  auto* queued = new QueuedTask{this, g_idle_source_new(), std::move(task)};
  // Default priority, not idle priority: a task is due at once, before redrawing and the like.
  g_source_set_priority(queued->source, G_PRIORITY_DEFAULT);
  g_source_set_callback(queued->source, &MainThreadQueue::run_queued, queued,
                        [](gpointer p) { delete static_cast<QueuedTask*>(p); });
  // The creation reference stays in queued_ until the task runs or the queue is closed.
  queued_.insert(queued->source);
  g_source_attach(queued->source, nullptr);
  return Ok{};
}

void MainThreadQueue::close() {
  std::set<GSource*> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    dropped.swap(queued_);
  }
  // Destroying a source frees its task, and with it a waiter's completion: the waiter returns.
  for (GSource* source : dropped) {
    g_source_destroy(source);
    g_source_unref(source);
  }
}

Result<void> MainThreadQueue::run_and_wait(std::function<void()> task) {
  if (is_main_thread()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (closed_)
        return fail(ended());
    }
    task();
    return Ok{};
  }
  auto completion = std::make_shared<Completion>();
  std::future<bool> outcome = completion->outcome();
  Result<void> posted = post([task = std::move(task), completion] {
    task();
    completion->ran();
  });
  if (!posted)
    return posted;
  // The task's captures, the completion among them, are released on the main thread either way.
  completion.reset();
  if (!outcome.get())
    return fail(ended());
  return Ok{};
}

}  // namespace vellumo::shell::gtk
