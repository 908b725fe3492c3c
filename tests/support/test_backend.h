// An in-process window backend: windows are records, the "main thread" is
// whoever calls run_posted(). Lets dispatch and admission run without a display.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/backend.h"

namespace kovel::testing {

struct EmittedEvent {
  std::string name;
  nlohmann::json payload;
};

class TestBackend final : public shell::Backend {
 public:
  Result<void> create_window(const shell::WindowSpec& spec) override;
  bool has_window(std::string_view label) const override;
  Result<void> navigate(std::string_view label, std::string_view address) override;
  Result<void> evaluate_script(std::string_view label, std::string_view script) override;
  Result<void> show(std::string_view label) override;
  Result<void> hide(std::string_view label) override;
  Result<void> focus(std::string_view label) override;
  Result<void> set_size(std::string_view label, double width, double height) override;
  Result<void> close(std::string_view label) override;
  Result<void> clear_browsing_data(std::string_view label) override;
  Result<std::string> current_address(std::string_view label) const override;
  Result<void> emit_to_all_pages(std::string_view event, const nlohmann::json& payload) override;
  void run_on_main_thread(shell::Task task) override;
  bool request_exit(int code) override;

  // Runs the tasks posted to the main thread so far.
  void run_posted();
  std::vector<EmittedEvent> events() const;
  std::optional<int> exit_code() const;
  std::optional<shell::WindowSpec> window(std::string_view label) const;

 private:
  Result<void> require(std::string_view label) const;

  mutable std::mutex mutex_;
  std::map<std::string, shell::WindowSpec, std::less<>> windows_;
  std::vector<EmittedEvent> events_;
  std::vector<shell::Task> posted_;
  std::optional<int> exit_code_;
};

}  // namespace kovel::testing
