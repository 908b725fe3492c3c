// What the shell needs of a window system. The GTK backend implements it for
// the program; tests use an in-process one. Labels name windows.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/task.h"
#include "util/result.h"

namespace kovel::shell {

struct WindowSpec {
  std::string label;
  std::string address;  // a web address, or a local page address
  std::string title;
  double width = 800;
  double height = 600;
  bool visible = true;
  bool maximized = false;
  bool centered = false;
  std::string initialization_script;  // runs in every page of the window before the page's own scripts
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Window operations; called on the main thread.
  virtual Result<void> create_window(const WindowSpec& spec) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual Result<void> navigate(std::string_view label, std::string_view address) = 0;
  virtual Result<void> evaluate_script(std::string_view label, std::string_view script) = 0;
  virtual Result<void> show(std::string_view label) = 0;
  virtual Result<void> hide(std::string_view label) = 0;
  virtual Result<void> focus(std::string_view label) = 0;
  virtual Result<void> set_size(std::string_view label, double width, double height) = 0;
  virtual Result<void> close(std::string_view label) = 0;
  virtual Result<void> clear_browsing_data(std::string_view label) = 0;

  // Safe from any thread.
  virtual Result<std::string> current_address(std::string_view label) const = 0;
  virtual Result<void> emit_to_all_pages(std::string_view event, const nlohmann::json& payload) = 0;
  virtual void run_on_main_thread(Task task) = 0;
  // Ends the event loop with the code; false when the loop is already gone.
  virtual bool request_exit(int code) = 0;
};

}  // namespace kovel::shell
