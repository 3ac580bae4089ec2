#pragma once
// Work that only matters in its newest form, such as placing a window below a bar that is being
// dragged: per lane, one job runs at a time, and of the jobs that arrive meanwhile only the
// newest waits; the ones it replaced are answered with its outcome when it ends. A fast drag
// then costs one placement in flight and one waiting, never a backlog.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace lumbrex::runtime {

template <class Outcome>
class LatestLanes {
 public:
  using Job = std::function<Outcome()>;
  using Answer = std::function<void(const Outcome&)>;
  // How a job gets run: on a worker, never inline (the lane's lock is not held then).
  using Runner = std::function<void(std::function<void()>)>;

  explicit LatestLanes(Runner run) : run_(std::move(run)) {}

  void submit(const std::string& lane, Job job, Answer answer) {
    {
      std::lock_guard lock(mu_);
      Lane& l = lanes_[lane];
      if (l.running) {
        if (l.waiting) ++replaced_;
        l.waiting = std::move(job);
        l.answers.push_back(std::move(answer));
        return;
      }
      l.running = true;
    }
    start(lane, std::move(job), {std::move(answer)});
  }

  // Jobs that never ran because a newer one took their place.
  std::uint64_t replaced() const {
    std::lock_guard lock(mu_);
    return replaced_;
  }

 private:
  struct Lane {
    bool running = false;
    std::optional<Job> waiting;
    std::vector<Answer> answers;  // of the waiting job and of every job it replaced
  };

  void start(const std::string& lane, Job job, std::vector<Answer> answers) {
    run_([this, lane, job = std::move(job), answers = std::move(answers)] {
      Outcome outcome = job();
      for (const Answer& a : answers) a(outcome);
      std::optional<Job> next;
      std::vector<Answer> next_answers;
      {
        std::lock_guard lock(mu_);
        auto it = lanes_.find(lane);
        if (it->second.waiting) {
          next = std::move(it->second.waiting);
          it->second.waiting.reset();
          next_answers.swap(it->second.answers);
        } else {
          lanes_.erase(it);
        }
      }
      if (next) start(lane, std::move(*next), std::move(next_answers));
    });
  }

  Runner run_;
  mutable std::mutex mu_;
  std::map<std::string, Lane> lanes_;
  std::uint64_t replaced_ = 0;
};

}  // namespace lumbrex::runtime
