// A shell over the in-process backend with the download commands and both
// download slots, whose downloads go into a scratch temporary directory:
// TMPDIR points there while it lives. Calls come from the main window, which
// shows the given page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bodrin/store_download_commands.h"
#include "downloads/download_slot.h"
#include "shell/shell.h"
#include "support/answers.h"
#include "support/environment.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"
#include "update/update_commands.h"
#include "util/base64.h"

namespace kovel::testing {

inline const std::string edition_page = "https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20";
inline const std::string app_store_page = "https://web.kovel.ir/app/bodrin-desktop/apps";

class DownloadShell {
 public:
  explicit DownloadShell(const std::string& main_page = edition_page)
      : temporary_("kovel downloads-test-"),
        tmpdir_({{"TMPDIR", temporary_.path().string()}}),
        backend_(std::make_shared<TestBackend>()),
        access_(std::move(config::build_access_table()).value()),
        shell_(backend_, access_) {
    shell_.dispatcher().add(update::update_commands());
    shell_.dispatcher().add(bodrin::store_download_commands());
    shell_.states().manage(update_slot_);
    shell_.states().manage(store_slot_);
    for (const auto& [label, page] : {std::pair{"main", main_page}, std::pair{"private-b", app_store_page}}) {
      shell::WindowSpec window;
      window.label = label;
      window.address = page;
      static_cast<void>(backend_->create_window(window));
    }
  }
  DownloadShell(const DownloadShell&) = delete;
  DownloadShell& operator=(const DownloadShell&) = delete;

  // Starts a call and answers its id; the answer comes now or later.
  std::string start(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                    const std::string& window = "main") {
    const std::string id = std::to_string(started_++);
    shell::Call from_page = answers_.call(id, command, std::move(args), window);
    from_page.origin = backend_->calling_page(window);
    shell_.dispatcher().dispatch(std::move(from_page), shell_.app());
    return id;
  }
  // The call's value, or {"error": its text}, once it is answered.
  nlohmann::json answer(const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers_.times_answered(id) == 0 && std::chrono::steady_clock::now() < deadline)
      answers_.wait_for(answers_.total() + 1);
    if (answers_.times_answered(id) == 0) return {{"error", "no answer"}};
    backend_->settle();
    const shell::Answer answer = answers_.answer(id);
    return answer.ok ? answer.value : nlohmann::json{{"error", answer.value}};
  }
  nlohmann::json call(const std::string& command, nlohmann::json args = nlohmann::json::object(),
                      const std::string& window = "main") {
    return answer(start(command, std::move(args), window));
  }

  // Begins a download in the slot of `family` ("update" or "bodrin") from
  // the page in `window` and feeds it `content` in one chunk; answers the
  // file's path.
  std::string download(std::string_view family, const std::string& name, std::string_view content,
                       nlohmann::json total = nullptr, const std::string& window = "main") {
    const std::string commands = "kovel_" + std::string(family);
    const std::string path = call(commands + "_begin", {{"filename", name}, {"total", std::move(total)}}, window);
    EXPECT_EQ(call(commands + "_chunk", {{"data", base64::encode(content)}}, window), content.size());
    return path;
  }

  // Where the downloads of a folder go: the user's folder in the scratch directory.
  std::filesystem::path folder(std::string_view name) const { return downloads::user_temporary_directory() / name; }
  const std::filesystem::path& temporary() const { return temporary_.path(); }
  TestBackend& backend() { return *backend_; }
  shell::Guarded<downloads::UpdateSlot>& update_slot() { return *update_slot_; }
  shell::Guarded<downloads::StoreSlot>& store_slot() { return *store_slot_; }
  const Answers& answers() const { return answers_; }

 private:
  TemporaryFolder temporary_;
  ScopedEnvironment tmpdir_;
  std::shared_ptr<TestBackend> backend_;
  config::AccessTable access_;
  Answers answers_;
  std::shared_ptr<shell::Guarded<downloads::UpdateSlot>> update_slot_ =
      std::make_shared<shell::Guarded<downloads::UpdateSlot>>();
  std::shared_ptr<shell::Guarded<downloads::StoreSlot>> store_slot_ =
      std::make_shared<shell::Guarded<downloads::StoreSlot>>();
  shell::Shell shell_;  // last: its runtime's tasks use everything above
  std::size_t started_ = 0;
};

}  // namespace kovel::testing
