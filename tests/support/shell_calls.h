// A shell over the in-process backend with the given command tables, called
// as a page in one of its windows would call it.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "shell/resource_table.h"
#include "shell/shell.h"
#include "shell/written_json.h"
#include "support/answers.h"
#include "support/test_backend.h"

namespace kovel::testing {

class ShellCalls {
 public:
  // Opens the windows "main" and "private-b".
  explicit ShellCalls(std::initializer_list<std::span<const shell::CommandSpec>> tables)
      : backend_(std::make_shared<TestBackend>()),
        access_(std::move(config::build_access_table()).value()),
        shell_(backend_, access_) {
    for (const auto table : tables) shell_.dispatcher().add(table);
    for (const char* label : {"main", "private-b"}) {
      shell::WindowSpec window;
      window.label = label;
      static_cast<void>(backend_->create_window(window));
    }
  }

  // The call's value, or {"error": its text}, once it is answered.
  nlohmann::json call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                      std::string window = "main") {
    return answer(send(command, std::move(args), std::move(window)));
  }

  // Hands the call to the dispatcher and gives its id without waiting for
  // the answer, which answer(id) then waits for.
  std::string send(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                   std::string window = "main") {
    const std::string id = std::to_string(calls_++);
    shell::Call from_page = answers_.call(id, command, std::move(args), window);
    from_page.origin = backend_->calling_page(window);
    shell_.dispatcher().dispatch(std::move(from_page), shell_.app());
    return id;
  }

  nlohmann::json answer(const std::string& id) {
    if (!answers_.wait_for_call(id)) return {{"error", "no answer"}};
    // What the command asked of the windows has reached them.
    backend_->settle();
    const shell::Answer answer = answers_.answer(id);
    if (!answer.ok) return {{"error", answer.value}};
    // A written answer is read back as the page would read it.
    if (const auto* text = shell::written_text(answer.value)) return nlohmann::json::parse(text->begin(), text->end());
    return answer.value;
  }

  // How many times the call of that id has answered so far.
  std::size_t times_answered(const std::string& id) const { return answers_.times_answered(id); }

  TestBackend& backend() { return *backend_; }
  // Where a family's state is registered as the set-up step would.
  shell::StateRegistry& states() { return shell_.states(); }
  shell::Shell& shell() { return shell_; }
  // The resources the shell holds for the pages.
  std::shared_ptr<shell::Guarded<shell::ResourceTable>> resources() {
    return shell_.states().find<shell::ResourceTable>();
  }

 private:
  std::shared_ptr<TestBackend> backend_;
  config::AccessTable access_;
  Answers answers_;
  shell::Shell shell_;
  std::size_t calls_ = 0;
};

}  // namespace kovel::testing
