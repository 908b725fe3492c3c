// A fixture for scenarios of the shell binary on the private desktop: the
// loopback platform for each test, the shell started in English on one of
// its pages, the results the pages post, and a screenshot of what the
// desktop showed when a test failed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "e2e/desktop.h"
#include "e2e/platform_server.h"
#include "e2e/shell_process.h"

namespace kovel::e2e {

class ShellScenarioFixture : public ::testing::Test {
 protected:
  static constexpr std::string_view display_name = "Tobu";  // for an English interface
  static constexpr int screen_width = 1920;                 // the screen tests/e2e/session makes
  static constexpr int screen_height = 1080;

  void SetUp() override {
    auto started = PlatformServer::start(KOVEL_E2E_PAGES, routes());
    ASSERT_TRUE(started) << started.error();
    server_ = std::move(*started);
  }

  // Routes of a scenario's own, beside the pages.
  virtual PlatformServer::Routes routes() { return {}; }

  void TearDown() override {
    if (HasFailure()) keep_screenshot();
    shell_.reset();
  }

  // Starts the shell in English on a page (with its query) of the platform's web host.
  void launch(std::string_view page, const EnvironmentChanges& more = {}) {
    EnvironmentChanges environment{
        {"LANG", "en_US.UTF-8"}, {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_MESSAGES", std::nullopt}};
    for (const auto& [name, value] : server_->shell_environment()) environment[name] = value;
    for (const auto& [name, value] : more) environment[name] = value;
    auto started =
        ShellProcess::start(KOVEL_SHELL_BINARY, {fmt::format("https://web.kovel.test/{}", page)}, environment);
    ASSERT_TRUE(started) << started.error();
    shell_ = std::move(*started);
  }

  std::optional<nlohmann::json> result(const std::string& name) {
    return server_->wait_for_result(name, std::chrono::seconds(20));
  }

  // The main window, once the splash has gone and it is the one maximised
  // window with the display name.
  std::optional<DesktopWindow> wait_for_main_window() {
    std::optional<DesktopWindow> main;
    poll_until(
        [&] {
          auto windows = windows_titled(display_name);
          if (!windows || windows->size() != 1) return false;
          auto maximized = is_maximized(windows->front().id);
          if (!maximized || !*maximized) return false;
          main = windows->front();
          return true;
        },
        std::chrono::seconds(10));
    return main;
  }

  void keep_screenshot() const {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = fmt::format("{}.{}.png", test->test_suite_name(), test->name());
    std::replace(name.begin(), name.end(), '/', '-');
    const auto path = std::filesystem::absolute(name);
    const auto saved = save_screenshot(path);
    std::string windows = " none";
    if (const auto listed = list_windows(); !listed) {
      windows = listed.error();
    } else if (!listed->empty()) {
      windows.clear();
      for (const auto& w : *listed)
        windows +=
            fmt::format("\n  {:#x} {}x{}+{}+{} {} \"{}\"", w.id, w.width, w.height, w.x, w.y, w.wm_class, w.title);
    }
    fmt::print(stderr, "windows on screen:{}\nscreenshot: {}\n", windows, saved ? path.string() : saved.error());
  }

  std::unique_ptr<PlatformServer> server_;
  std::unique_ptr<ShellProcess> shell_;
};

}  // namespace kovel::e2e
