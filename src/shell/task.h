// A move-only job for the worker pools: it may own a call's reply.
#pragma once

#include <memory>
#include <utility>

namespace kovel::shell {

class Task {
 public:
  Task() = default;
  template <class F>
  Task(F job) : job_(std::make_unique<Holder<F>>(std::move(job))) {}

  explicit operator bool() const { return job_ != nullptr; }
  void operator()() { job_->run(); }

 private:
  struct Job {
    virtual ~Job() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Holder final : Job {
    explicit Holder(F job) : job(std::move(job)) {}
    void run() override { job(); }
    F job;
  };
  std::unique_ptr<Job> job_;
};

}  // namespace kovel::shell
