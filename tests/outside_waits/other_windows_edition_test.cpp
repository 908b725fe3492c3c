// While a family's call waits on the outside world, another window's call
// still answers at once: no such wait holds the thread that dispatches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "config/build_settings.h"
#include "config/start_address.h"
#include "platform/unique_fd.h"
#include "security_suite/security_commands.h"
#include "security_suite/security_state.h"
#include "shell/builtin/application_commands.h"
#include "support/environment.h"
#include "support/shell_calls.h"
#include "support/stand_ins.h"
#include "support/temporary_folder.h"
#include "system_monitor/sysmon_state.h"
#include "system_monitor/system_monitor_commands.h"

namespace kovel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t gibibyte = 1024ull * 1024 * 1024;

// A listening socket that never accepts: a bus daemon that never answers.
platform::UniqueFd silent_listener(const fs::path& path) {
  platform::UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.get(), 8) != 0)
    return {};
  return socket;
}

// Opens the FIFO for a moment: whoever waits in its open or read goes on.
void let_go(const fs::path& fifo) { ::close(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)); }

// GLib reads the configuration folders once per process: this program has
// one test, which sets them before anything asks.
class OtherWindowsTest : public ::testing::Test {
 protected:
  OtherWindowsTest()
      : calls_({system_monitor::system_monitor_commands(), security_suite::security_suite_commands(),
                shell::builtin::application_builtin_commands()}) {
    system_monitor::manage_system_monitor_states(calls_.states());
    calls_.states().manage(security_suite::create_security_state());
    EXPECT_TRUE(calls_.backend().navigate("main", std::string(config::start_url)));

    fs::create_directories(root() / "config" / "autostart");
    fs::create_directories(root() / "system-config");
    fs::create_directories(root() / "scan");
    EXPECT_EQ(::mkfifo((root() / "config" / "autostart" / "x.desktop").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo(hang_fifo().c_str(), 0600), 0);
    programs_.write("netsh", "#!/bin/sh\nread line < '" + hang_fifo().string() + "'\n");
    // Sparse: the scan and the quarantine read a whole GiB, the disk holds none of it.
    const platform::UniqueFd big(::open(big_file().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_EQ(::ftruncate(big.get(), static_cast<off_t>(gibibyte)), 0);
  }

  fs::path root() const { return folder_.path(); }
  fs::path hang_fifo() const { return root() / "hang"; }
  fs::path big_file() const { return root() / "scan" / "big"; }
  fs::path bus_path() const { return root() / "bus"; }

  kovel::testing::TemporaryFolder folder_{"kovel-waits-"};
  kovel::testing::ScopedEnvironment environment_{{{"XDG_CONFIG_HOME", (root() / "config").string()},
                                                  {"XDG_CONFIG_DIRS", (root() / "system-config").string()},
                                                  {"XDG_DATA_HOME", (root() / "data").string()},
                                                  {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + bus_path().string()}}};
  kovel::testing::ProgramDirectory programs_;
  platform::UniqueFd bus_;
  kovel::testing::ShellCalls calls_;
};

TEST_F(OtherWindowsTest, AnswersAnotherWindowsCallWhileACallWaitsOnTheOutside) {
  const auto nothing = [] {};
  struct Blocker {
    const char* kind;
    const char* command;
    json args;
    std::function<void()> prepare;
    std::function<void()> release;  // lets it go; called again until it answers
  };
  const Blocker blockers[] = {
      {"hung program", "fw_rules", json::object(), nothing, [this] { let_go(hang_fifo()); }},
      {"FIFO among the start-up entries", "sysmon_startup", json::object(), nothing,
       [this] { let_go(root() / "config" / "autostart" / "x.desktop"); }},
      {"bus that never answers", "sysmon_services", json::object(),
       [this] {
         bus_ = silent_listener(bus_path());
         ASSERT_TRUE(bus_);
       },
       [this] { bus_.reset(); }},
      {"1 GiB scan", "av_scan", {{"mode", "custom"}, {"path", (root() / "scan").string()}}, nothing, nothing},
      {"1 GiB quarantine", "av_quarantine", {{"path", big_file().string()}}, nothing, nothing},
  };
  for (const Blocker& blocker : blockers) {
    SCOPED_TRACE(blocker.kind);
    blocker.prepare();
    // Should the blocker hold the dispatching thread, this lets it go, late.
    std::promise<void> answered;
    auto watchdog = std::async(std::launch::async, [&blocker, done = answered.get_future()] {
      if (done.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) blocker.release();
    });
    const auto started = Clock::now();
    const std::string waiting = calls_.send(blocker.command, blocker.args, "main");
    const json other = calls_.call("application:version", json::object(), "private-b");
    const auto took = Clock::now() - started;
    answered.set_value();
    watchdog.get();
    EXPECT_TRUE(other.is_string()) << other;
    EXPECT_LT(took, std::chrono::milliseconds(100));

    for (const auto until = Clock::now() + std::chrono::seconds(10);
         calls_.times_answered(waiting) == 0 && Clock::now() < until;) {
      blocker.release();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const json answer = calls_.answer(waiting);
    EXPECT_TRUE(answer.is_object() && !answer.contains("error")) << answer;
    EXPECT_EQ(calls_.times_answered(waiting), 1u);
  }
}

}  // namespace
}  // namespace kovel
