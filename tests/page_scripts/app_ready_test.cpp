// The page-ready signal.
#include "page_scripts/page_scripts.h"

#include "page_scripts/page_script_run.h"

namespace kovel::page_scripts {
namespace {

const json app_ready = {{"via", "ipc"}, {"command", "kovel_app_ready"}};
const json load_frame_timers = json::array({{{"load", true}}, {{"frame", true}}, {{"timers", true}}});

json ready_page(json extra = json::object()) {
  json page = {{"href", panel_page}, {"ipc", true}};
  page.update(extra);
  return page;
}

TEST(AppReady, SignalsOneFrameAndATimerAfterTheLoad) {
  const json answer = run_page(ready_page(), {block()}, load_frame_timers);
  EXPECT_EQ(answer["trace"],
            json({"load", "requestAnimationFrame", "frame", "setTimeout 120", "timers", "ipc kovel_app_ready"}));
  EXPECT_EQ(answer["calls"], json({app_ready}));

  const json loaded = run_page(ready_page({{"readyState", "complete"}}), {block()},
                               {{{"frame", true}}, {{"timers", true}}, {{"load", true}}});
  EXPECT_EQ(loaded["trace"],
            json({"requestAnimationFrame", "frame", "setTimeout 120", "timers", "ipc kovel_app_ready", "load"}));

  // A hidden window paints no frame; the main window is hidden until this signal.
  const json hidden = run_page(ready_page({{"visibilityState", "hidden"}}), {block()}, load_frame_timers);
  EXPECT_EQ(hidden["trace"], json({"load", "setTimeout 120", "frame", "timers", "ipc kovel_app_ready"}));
}

TEST(AppReady, SignalsOnlyFromATopPageThatDidNotOptOut) {
  struct Case {
    std::string name;
    json page;
    bool signals;
  };
  const json manual = {{"name", "kovel-splash"}, {"content", "manual"}};
  const Case cases[] = {
      {"plain page", ready_page(), true},
      {"opt-out", ready_page({{"meta", {{{"name", "viewport"}, {"content", "x"}}, manual}}}), false},
      {"opt-out, already loaded", ready_page({{"meta", {manual}}, {"readyState", "complete"}}), false},
      {"other content", ready_page({{"meta", {{{"name", "kovel-splash"}, {"content", "auto"}}}}}), true},
      {"other name", ready_page({{"meta", {{{"name", "splash"}, {"content", "manual"}}}}}), true},
      {"sub-frame", ready_page({{"top", false}}), false},
      {"no page interface", {{"href", panel_page}}, false},
      {"refused", ready_page({{"answers", {{"kovel_app_ready", {{"reject", "not the main window"}}}}}}), true},
  };
  for (const Case& c : cases) {
    const json answer = run_page(c.page, {block()}, load_frame_timers);
    EXPECT_EQ(answer["calls"], c.signals ? json({app_ready}) : json::array()) << c.name;
  }
}

TEST(AppReady, UsesThePageInterfaceItFoundWhenEvaluated) {
  json steps = load_frame_timers;
  steps.insert(steps.begin(), json{{"install", "ipc"}, {"label", "later"}});
  EXPECT_EQ(run_page(ready_page(), {block()}, steps)["calls"], json({app_ready}));
  EXPECT_EQ(run_page({{"href", panel_page}}, {block()}, steps)["calls"], json::array());
}

}  // namespace
}  // namespace kovel::page_scripts
