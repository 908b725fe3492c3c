#include "support/test_backend.h"

#include <fmt/format.h>

namespace kovel::testing {

Result<void> TestBackend::require(std::string_view label) const {
  if (windows_.contains(label)) return {};
  return error(fmt::format("no window labelled {}", label));
}

Result<void> TestBackend::create_window(const shell::WindowSpec& spec) {
  std::lock_guard hold(mutex_);
  if (windows_.contains(spec.label)) return error(fmt::format("a window labelled {} exists", spec.label));
  windows_.emplace(spec.label, spec);
  return {};
}

bool TestBackend::has_window(std::string_view label) const {
  std::lock_guard hold(mutex_);
  return windows_.contains(label);
}

Result<void> TestBackend::navigate(std::string_view label, std::string_view address) {
  std::lock_guard hold(mutex_);
  if (auto found = require(label); !found) return found;
  windows_.find(label)->second.address = address;
  return {};
}

Result<void> TestBackend::evaluate_script(std::string_view label, std::string_view) {
  std::lock_guard hold(mutex_);
  return require(label);
}

Result<void> TestBackend::show(std::string_view label) {
  std::lock_guard hold(mutex_);
  if (auto found = require(label); !found) return found;
  windows_.find(label)->second.visible = true;
  return {};
}

Result<void> TestBackend::hide(std::string_view label) {
  std::lock_guard hold(mutex_);
  if (auto found = require(label); !found) return found;
  windows_.find(label)->second.visible = false;
  return {};
}

Result<void> TestBackend::focus(std::string_view label) {
  std::lock_guard hold(mutex_);
  return require(label);
}

Result<void> TestBackend::set_size(std::string_view label, double width, double height) {
  std::lock_guard hold(mutex_);
  if (auto found = require(label); !found) return found;
  auto& window = windows_.find(label)->second;
  window.width = width;
  window.height = height;
  return {};
}

Result<void> TestBackend::close(std::string_view label) {
  std::lock_guard hold(mutex_);
  if (auto found = require(label); !found) return found;
  windows_.erase(windows_.find(label));
  return {};
}

Result<void> TestBackend::clear_browsing_data(std::string_view label) {
  std::lock_guard hold(mutex_);
  return require(label);
}

Result<std::string> TestBackend::current_address(std::string_view label) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return error(fmt::format("no window labelled {}", label));
  return found->second.address;
}

Result<void> TestBackend::emit_to_all_pages(std::string_view event, const nlohmann::json& payload) {
  std::lock_guard hold(mutex_);
  events_.push_back({std::string(event), payload});
  return {};
}

void TestBackend::run_on_main_thread(shell::Task task) {
  std::lock_guard hold(mutex_);
  posted_.push_back(std::move(task));
}

bool TestBackend::request_exit(int code) {
  std::lock_guard hold(mutex_);
  exit_code_ = code;
  return true;
}

void TestBackend::run_posted() {
  std::vector<shell::Task> tasks;
  {
    std::lock_guard hold(mutex_);
    tasks.swap(posted_);
  }
  for (shell::Task& task : tasks) task();
}

std::vector<EmittedEvent> TestBackend::events() const {
  std::lock_guard hold(mutex_);
  return events_;
}

std::optional<int> TestBackend::exit_code() const {
  std::lock_guard hold(mutex_);
  return exit_code_;
}

std::optional<shell::WindowSpec> TestBackend::window(std::string_view label) const {
  std::lock_guard hold(mutex_);
  const auto found = windows_.find(label);
  if (found == windows_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kovel::testing
