// The open-file limit, the set-up step, the page globals, the splash closer and the offline page.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>

#include "main/offline_page.h"
#include "main/page_globals.h"
#include "main/page_ready.h"
#include "main/setup.h"
#include "main/startup.h"
#include "page_scripts/page_scripts.h"
#include "platform/process.h"
#include "shell/shell.h"
#include "support/environment.h"
#include "support/test_backend.h"

namespace kovel::app {
namespace {

TEST(OpenFileLimit, IsRaisedToTheHardLimit) {
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  if (saved.rlim_max <= 64) GTEST_SKIP() << "no room below the hard limit";
  rlimit usual = saved;
  usual.rlim_cur = std::min<rlim_t>(1024, saved.rlim_max - 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);
  raise_open_file_limit();
  rlimit raised{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &raised), 0);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
  EXPECT_EQ(raised.rlim_max, saved.rlim_max);
}

TEST(PageGlobals, AreWrittenExactlyAsPagesReadThem) {
  EXPECT_EQ(splash_script("fa"), "window.__KV_LANG=\"fa\";");
  EXPECT_EQ(splash_script(""), "window.__KV_LANG=\"\";");
  EXPECT_EQ(main_script("https://web.kovel.ir/app/media-video?a=1&b=\"2\"", "en"),
            "window.__KV_PANEL_URL=\"https://web.kovel.ir/app/media-video?a=1&b=\\\"2\\\"\";\n"
            "window.__KV_BOOT_LANG=\"en\";\n"
            "window.__KV_SHELL_GATE=false;\n" +
                page_scripts::block());
  EXPECT_EQ(panel_script("https://h/"), "window.__KV_PANEL_URL=\"https://h/\";\n" + page_scripts::block());
}

TEST(MainWindowPage, ParsesWebAddressesAndFallsBackToTheIndexPage) {
  EXPECT_EQ(main_window_page("https://WEB.kovel.ir/app").value(), "https://web.kovel.ir/app");
  EXPECT_EQ(main_window_page("HTTPS://web.kovel.ir/").value(), "kovel-local://localhost/index.html");
  EXPECT_EQ(main_window_page("htt").value(), "kovel-local://localhost/index.html");
  const auto broken = main_window_page("https://[::1");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("invalid start address")) << broken.error();
}

TEST(Setup, OpensTheSplashAndTheHiddenMaximisedMainWindow) {
  auto backend = std::make_shared<testing::TestBackend>();
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(backend, access);
  const SetupCaptures captures{"Tobu", "https://web.kovel.ir/app/media-video?standalone=1&sv=1.0.1.20"};
  ASSERT_TRUE(setup_hook(shell, captures));

  const auto splash = backend->window("splash");
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->spec.address, "kovel-local://localhost/splash.html");
  EXPECT_EQ(splash->spec.title, "Tobu");
  EXPECT_EQ(splash->spec.inner_size.width, 640);
  EXPECT_EQ(splash->spec.inner_size.height, 400);
  EXPECT_TRUE(splash->spec.centered && !splash->spec.resizable && !splash->spec.decorated);
  EXPECT_TRUE(splash->spec.always_on_top && splash->spec.skip_taskbar && splash->spec.black_background);
  EXPECT_EQ(splash->spec.initialization_script, "window.__KV_LANG=\"\";");

  const auto main = backend->window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->spec.address, captures.start_address);
  EXPECT_FALSE(main->visible);
  EXPECT_TRUE(main->maximized);
  EXPECT_EQ(main->spec.inner_size.width, 1280);
  EXPECT_EQ(main->spec.min_inner_size->width, 480);
  EXPECT_EQ(main->spec.min_inner_size->height, 360);
  EXPECT_EQ(main->spec.initialization_script, main_script(captures.start_address, ""));

  backend->fail_load("main", shell::WebErrorStatus::host_not_resolved);
  EXPECT_NE(backend->window("main")->html.find("error 13"), std::string::npos);
  EXPECT_NE(backend->window("main")->html.find(page_scripts::js_string(captures.start_address)), std::string::npos);
}

TEST(Setup, FailsWhenTheMainWindowCannotBeBuilt) {
  auto backend = std::make_shared<testing::TestBackend>();
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(backend, access);
  ASSERT_TRUE(backend->create_window({.label = "main"}));
  EXPECT_FALSE(setup_hook(shell, {"Tobu", "https://web.kovel.ir/"}));
}

TEST(Setup, GoesOnWithoutTheSplashAndSaysWhy) {
  auto backend = std::make_shared<testing::TestBackend>();
  const auto access = std::move(config::build_access_table()).value();
  shell::Shell shell(backend, access);
  ASSERT_TRUE(backend->create_window({.label = "splash"}));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(setup_hook(shell, {"Tobu", "https://web.kovel.ir/"}));
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("splash: not shown (a window labelled splash exists)\n"), std::string::npos) << logged;
  EXPECT_TRUE(backend->window("main"));
}

TEST(OfflinePage, EscapesTheNameAndKeepsTheRetryAddressExact) {
  EXPECT_EQ(html_escape(R"(a&b<c>"d"'e)"), "a&amp;b&lt;c&gt;&quot;d&quot;'e");
  const std::string page = offline_page("<T&o>", shell::WebErrorStatus::cannot_connect,
                                        "https://web.kovel.ir/app?standalone=1&sv=1\"</script>");
  EXPECT_NE(page.find("<title>&lt;T&amp;o&gt;</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>&lt;T&amp;o&gt;</h1>"), std::string::npos);
  EXPECT_NE(page.find("error 12</small>"), std::string::npos);
  EXPECT_EQ(page.find("sv=1\"</script>"), std::string::npos) << "the address cannot end the script";
  EXPECT_NE(page.find(page_scripts::js_string("https://web.kovel.ir/app?standalone=1&sv=1\"</script>")),
            std::string::npos);
  EXPECT_NE(page.find("setInterval(retry,10000)"), std::string::npos);
}

TEST(OfflinePage, IsNotShownForACancelledLoad) {
  testing::TestBackend backend;
  ASSERT_TRUE(backend.create_window({.label = "main"}));
  attach_offline_page(backend, "Tobu", "https://web.kovel.ir/");
  backend.fail_load("main", shell::WebErrorStatus::cancelled);
  EXPECT_EQ(backend.window("main")->html, "");
  backend.fail_load("main", shell::WebErrorStatus::unknown);
  EXPECT_NE(backend.window("main")->html, "");
}

TEST(SplashCloser, ShowsTheMainWindowAndClosesTheSplashAtTheTimeOut) {
  testing::TestBackend backend;
  ASSERT_TRUE(backend.create_window({.label = "main", .visible = false}));
  ASSERT_TRUE(backend.create_window({.label = "splash"}));
  close_splash_when_ready(backend,
                          {std::chrono::milliseconds(20), std::chrono::milliseconds(5), std::chrono::seconds(0)});
  backend.advance(std::chrono::milliseconds(19));
  EXPECT_TRUE(backend.requests().empty()) << "never before the minimum";
  backend.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(backend.window("main")->visible);
  EXPECT_TRUE(backend.window("main")->focused);
  EXPECT_FALSE(backend.has_window("splash"));
  EXPECT_EQ(backend.requests(), (std::vector<std::string>{"main show", "main focus", "splash close"}));
}

// The two variables as a program we start sees them.
std::string webkit_variables_of_a_child() {
  const auto ran = platform::run_and_wait({"/bin/sh", "-c",
                                           "printf '%s %s' \"${WEBKIT_DISABLE_DMABUF_RENDERER-unset}\" "
                                           "\"${WEBKIT_DISABLE_COMPOSITING_MODE-unset}\""},
                                          platform::Output::capture);
  return ran ? ran->output : ran.error();
}

TEST(Startup, SetsTheWebkitVariablesOnlyWhenUnsetAndForItselfAlone) {
  const testing::ScopedEnvironment variables(
      {{"WEBKIT_DISABLE_DMABUF_RENDERER", std::string("0")}, {"WEBKIT_DISABLE_COMPOSITING_MODE", std::nullopt}});
  ASSERT_TRUE(prepare_webkit_environment());
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
  EXPECT_EQ(webkit_variables_of_a_child(), "0 unset");
  const testing::ScopedEnvironment empty({{"WEBKIT_DISABLE_DMABUF_RENDERER", std::string()}});
  ASSERT_TRUE(prepare_webkit_environment());
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "");
  EXPECT_STREQ(getenv("WEBKIT_DISABLE_COMPOSITING_MODE"), "1");
  EXPECT_EQ(webkit_variables_of_a_child(), " unset");
}

TEST(Startup, BuildsTheContextOnItsOwnThread) {
  const auto context = build_context_on_startup_thread();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->access.allowed.size(), 148u);
}

}  // namespace
}  // namespace kovel::app
