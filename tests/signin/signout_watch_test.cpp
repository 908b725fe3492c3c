// The signed-out-elsewhere check on the in-process window backend, with a
// real shared directory and marker.
#include "signin/signout_watch.h"

#include <gtest/gtest.h>

#include <memory>

#include "signin/directory_files.h"
#include "signin/last_seen_signout.h"
#include "support/environment.h"
#include "support/temporary_folder.h"
#include "support/test_backend.h"

namespace kovel::signin {
namespace {

using Requests = std::vector<std::string>;

shell::WindowSpec main_window_on(std::string address) {
  shell::WindowSpec spec;
  spec.label = "main";
  spec.address = std::move(address);
  return spec;
}

// The members build on each other in the order declared: the directory lies in the temporary
// folder, and the environment names the directory. last_seen_signout is shared by the whole
// process, so it is reset before and after each test.
class SignoutCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    ASSERT_TRUE(backend->create_window(main_window_on("https://web.example/app/page")));
    last_seen_signout = 0;
  }
  void TearDown() override { last_seen_signout = 0; }

  void write_marker(std::string_view text) const {
    signin_test::write_file(directory / "signed-out-at", std::string(text));
  }

  testing::TemporaryFolder temporary{"kovel-signin-test-"};
  const std::filesystem::path directory = temporary / "shared";
  // The check takes no directory as an argument, so it has to find this one through the
  // environment.
  const testing::ScopedEnvironment environment{{{"KOVEL_SIGNIN_DIR", directory.string()}}};
  // Waits for the checks handed to the one blocking thread so far.
  void checks_done() {
    // The empty task queues behind the earlier ones on the single blocking thread, so they have
    // finished once it returns. With a second thread it could overtake them.
    ASSERT_TRUE(runtime.run_blocking([] {}));
  }

  const std::shared_ptr<testing::TestBackend> backend = std::make_shared<testing::TestBackend>();
  // Ends its blocking tasks before the backend goes.
  shell::AsyncRuntime runtime{1, 1};
  const std::string start = "https://web.example/app/start?x=1";
};

TEST_F(SignoutCheck, ANewerMarkerClearsTheMainWindowAndLoadsTheStartAddressOnce) {
  // 101 is newer than 100, so the check acts and remembers 101. The second call finds 101 against
  // 101 and does nothing, yet still answers true: watching goes on.
  last_seen_signout = 100;
  write_marker("101");
  EXPECT_TRUE(check_signed_out_elsewhere(*backend, start));
  EXPECT_EQ(backend->requests(), (Requests{"main clear_browsing_data", "main navigate " + start}));
  EXPECT_EQ(last_seen_signout.load(), 101);

  EXPECT_TRUE(check_signed_out_elsewhere(*backend, start));
  EXPECT_EQ(backend->requests().size(), 2u) << "the same marker acts once";
}

TEST_F(SignoutCheck, AMarkerThatIsNoNewerDoesNothing) {
  struct Case {
    std::optional<std::string_view> marker;
    std::int64_t seen;
  };
  // Missing, empty and unreadable markers count as 0, which is not newer than 0. The last case
  // shows that a missing marker does not lower the 7 already seen.
  const Case cases[] = {
      {"100", 100}, {"99", 100}, {std::nullopt, 0}, {"", 0}, {"soon", 0}, {"-5", 0}, {std::nullopt, 7},
  };
  for (const auto& [marker, seen] : cases) {
    SCOPED_TRACE(std::string(marker.value_or("missing")));
    // Takes away the marker of the case before, or the cases without one would read that.
    std::filesystem::remove(directory / "signed-out-at");
    if (marker) write_marker(*marker);
    last_seen_signout = seen;
    EXPECT_TRUE(check_signed_out_elsewhere(*backend, start));
    EXPECT_EQ(last_seen_signout.load(), seen);
  }
  EXPECT_TRUE(backend->requests().empty());
}

TEST_F(SignoutCheck, AnUnparsableStartAddressSkipsTheReloadButStillClears) {
  // Any positive marker is newer here, since SetUp put the last seen value at 0.
  write_marker("5");
  EXPECT_TRUE(check_signed_out_elsewhere(*backend, "not an address"));
  EXPECT_EQ(backend->requests(), (Requests{"main clear_browsing_data"}));
}

TEST_F(SignoutCheck, WatchingEndsWhenTheMainWindowNoLongerAnswers) {
  // False tells the caller to stop watching. The first two backends get it with no marker written,
  // so a missing window or an address that cannot be parsed is enough by itself.
  testing::TestBackend no_window;
  EXPECT_FALSE(check_signed_out_elsewhere(no_window, start));

  testing::TestBackend bad_address;
  ASSERT_TRUE(bad_address.create_window(main_window_on("not an address")));
  EXPECT_FALSE(check_signed_out_elsewhere(bad_address, start));

  write_marker("5");
  backend->fail_requests("main");
  EXPECT_FALSE(check_signed_out_elsewhere(*backend, start)) << "the reload was refused";
}

TEST_F(SignoutCheck, TheFocusHandlerChecksOnFocusGainedOnly) {
  // The marker is newer from the start, so the silence after focus_lost comes from the kind of
  // event and not from a lack of news.
  write_marker("5");
  signout_focus_handler(*backend, start, shell::WindowEvent::focus_lost);
  EXPECT_TRUE(backend->requests().empty());
  signout_focus_handler(*backend, start, shell::WindowEvent::focus_gained);
  EXPECT_EQ(backend->requests(), (Requests{"main clear_browsing_data", "main navigate " + start}));
}

TEST_F(SignoutCheck, WatchingStartsOnlyWhenTheSharedSigninIsOn) {
  write_marker("5");
  {
    // The block confines the switched-off value to these checks, because the start after it needs
    // the shared sign-in on again. The newer marker is there throughout, so a watch started by
    // mistake would show in the requests.
    const testing::ScopedEnvironment off({{"KOVEL_SHARED_SIGNIN", std::optional<std::string>(" 0")}});
    start_signout_watch(*backend, runtime, start);
    EXPECT_FALSE(backend->window("main")->on_event);
    backend->advance(signout_watch_period);
    EXPECT_TRUE(backend->requests().empty()) << "no period started";
  }
  start_signout_watch(*backend, runtime, start);
  // Fetches the handler from the window and calls it, as a backend would on a focus event.
  const auto handler = backend->window("main")->on_event;
  ASSERT_TRUE(handler);
  handler(shell::WindowEvent::focus_gained);
  EXPECT_EQ(backend->requests().front(), "main clear_browsing_data");
}

TEST_F(SignoutCheck, EachPeriodChecksOnTheBlockingPoolAndComesBackForTheNext) {
  start_signout_watch(*backend, runtime, start);
  write_marker("5");
  // One millisecond short of the period nothing may happen; the next advance completes the period
  // exactly and sets off the check.
  backend->advance(signout_watch_period - std::chrono::milliseconds(1));
  EXPECT_TRUE(backend->requests().empty());
  backend->advance(std::chrono::milliseconds(1));
  checks_done();
  EXPECT_EQ(backend->requests(), (Requests{"main clear_browsing_data", "main navigate " + start}));

  // 6 is newer than the 5 just seen, so the second period adds a clear and a navigate: 2 + 2 = 4
  // requests. A timer that fired only once would leave it at 2.
  write_marker("6");
  backend->advance(signout_watch_period);
  checks_done();
  EXPECT_EQ(backend->requests().size(), 4u) << "the next period checked again";
}

}  // namespace
}  // namespace kovel::signin
