// The groups of the global page API object and the drag-region script, run
// as the shell embeds them in Node against the stand-in page of
// tests/oracles/page_env.mjs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/build_settings.h"
#include "config/builtin_commands.h"
#include "page_scripts/page_scripts.h"
#include "support/node_oracle.h"
#include "support/page_bridge.h"

namespace kovel::page_scripts {
namespace {

using nlohmann::json;

const std::string panel_page = "https://" + std::string(config::web_host) + "/app/media-video";
const std::string bridge = testing::page_bridge("page-key");
const std::string page_api(page_api_script());
const std::string drag_region(drag_region_script());

// Runs one script under Node and hands back its answer. A failed run is recorded as a test failure
// and gives an empty object, since a function that returns a value cannot use ASSERT. Errors
// listed in the answer also fail the calling test, so the tests need not look at them; a missing
// list counts as empty.
json oracle(const std::string& script, const json& request) {
  auto answer = testing::run_node_oracle(script, request);
  if (!answer) {
    ADD_FAILURE() << answer.error();
    return json::object();
  }
  EXPECT_EQ(answer->value("errors", json::array()), json::array()) << answer->dump();
  return std::move(answer).value();
}

struct PageMethod {
  std::string path;     // from window
  std::string command;  // "<group>:<name>"
};

// Every admitted built-in command but the event group's listen, which the
// bridge answers in the page itself: its group on the page object is the
// command's group ("app" for the application group), its method the
// command's name in camel case.
std::vector<PageMethod> page_methods() {
  std::vector<PageMethod> methods;
  for (const config::BuiltinCommand& command : config::builtin_commands) {
    // Group and name must both match, so a listen in another group would be kept. This one
    // exclusion is the "- 1u" in the count of methods below.
    if (!command.admitted || (command.group == "event" && command.name == "listen")) continue;
    std::string method;
    for (std::size_t i = 0; i < command.name.size(); ++i) {
      // The underscore is dropped and the letter after it raised; ++i steps over that letter so it
      // is not added twice: inner_size gives innerSize. A trailing underscore has no letter to
      // raise and is kept. The cast to unsigned char is needed because toupper is undefined for
      // most negative values.
      if (command.name[i] == '_' && i + 1 < command.name.size())
        method += static_cast<char>(std::toupper(static_cast<unsigned char>(command.name[++i])));
      else
        method += command.name[i];
    }
    const std::string group = command.group == "application" ? "app" : std::string(command.group);
    methods.push_back(
        {"__KOVEL__." + group + "." + method, std::string(command.group) + ":" + std::string(command.name)});
  }
  return methods;
}

// args is the list of arguments, not a single one: [{"n": 3}] calls the method with one object,
// and the default empty array calls it with none.
json call(const std::string& path, json args = json::array()) { return {{"call", path}, {"args", std::move(args)}}; }

TEST(PageApi, ItsGroupsHoldAMethodForEachAdmittedBuiltinCommandAndNothingElse) {
  // Seeded by hand because page_methods yields neither of these; the event group gains its other
  // methods in the loop.
  std::map<std::string, std::vector<std::string>> expected = {{"core", {"invoke"}}, {"event", {"listen"}}};
  for (const PageMethod& method : page_methods()) {
    const std::string path = method.path.substr(std::string("__KOVEL__.").size());
    const std::size_t dot = path.find('.');
    expected[path.substr(0, dot)].push_back(path.substr(dot + 1));
  }
  EXPECT_EQ(page_methods().size(), 92u - 1u);
  EXPECT_EQ(expected.size(), 10u) << "core and the nine groups";

  const json answer =
      oracle("page_api_oracle.mjs", {{"page", {{"href", panel_page}}}, {"scripts", {bridge, page_api}}});
  std::map<std::string, std::vector<std::string>> found;
  for (const auto& [group, names] : answer.at("groups").items()) found[group] = names.get<std::vector<std::string>>();
  // The order of methods is not part of the check, but vectors compare element by element, so both
  // sides are sorted. A missing, extra or repeated name still shows.
  for (auto* groups : {&expected, &found})
    for (auto& [group, names] : *groups) std::sort(names.begin(), names.end());
  EXPECT_EQ(found, expected);
}

TEST(PageApi, EachMethodInvokesItsCommandWithTheArgumentsItIsGiven) {
  const std::vector<PageMethod> methods = page_methods();
  json replies = json::object();
  json steps = json::array();
  for (std::size_t i = 0; i < methods.size(); ++i) {
    // Each reply carries its own command's name and each argument its own index, so a method wired
    // to a neighbour's command shows both in the message sent and in the result.
    replies[methods[i].command] = {{"ok", true}, {"value", methods[i].command}};
    steps.push_back(call(methods[i].path, {{{"n", i}}}));
  }
  // Overwrites the successful reply set in the loop, so it must come after it. An ok of false has
  // to reach the page as a promise rejected with the plain string.
  replies["window:inner_size"] = {{"ok", false}, {"value", "window:inner_size: no window labelled x"}};
  steps.push_back(call("__KOVEL__.window.innerSize"));
  const json page = {{"href", panel_page}, {"handler", {{"replies", replies}}}};
  const json answer = oracle("page_oracle.mjs", {{"page", page}, {"scripts", {bridge, page_api}}, {"steps", steps}});

  // One message for each method and one for the extra call without arguments, which comes last so
  // that back() finds it. Stopping on another count keeps the indexing below in range.
  ASSERT_EQ(answer["toShell"].size(), methods.size() + 1);
  for (std::size_t i = 0; i < methods.size(); ++i) {
    // The arguments travel as JSON text, not as an object: for i = 3 the expected args is the
    // string {"n":3}.
    EXPECT_EQ(answer["toShell"][i],
              json({{"key", "page-key"}, {"command", methods[i].command}, {"args", json({{"n", i}}).dump()}}))
        << methods[i].path;
    const json& result = answer["results"][i];
    if (methods[i].command == "window:inner_size") {
      EXPECT_EQ(
          result,
          json({{"status", "rejected"}, {"value", "window:inner_size: no window labelled x"}, {"type", "string"}}));
    } else {
      EXPECT_EQ(result["value"], methods[i].command) << methods[i].path;
    }
  }
  EXPECT_EQ(answer["toShell"].back()["args"], "{}") << "no arguments: an empty object";
}

TEST(PageApi, APageCannotReplaceAGroupOrAMethodAndTheBridgesListenStays) {
  // Runs after the bridge and the page API, and tries to replace a group, replace a method, null
  // one, delete a group and add a member. The calls made afterwards must still reach the real
  // commands.
  const std::string forger = R"(
    __KOVEL__.window = {};
    __KOVEL__.window.innerSize = () => Promise.resolve("forged");
    __KOVEL__.event.emit = null;
    delete __KOVEL__.app;
    __KOVEL__.window.extra = 1;)";
  const json ok = {{"ok", true}, {"value", nullptr}};
  const json page = {
      {"href", panel_page},
      {"handler", {{"replies", {{"window:inner_size", ok}, {"event:emit", ok}, {"application:name", ok}}}}}};
  const json answer =
      oracle("page_oracle.mjs", {{"page", page},
                                 {"scripts", {bridge, page_api, forger}},
                                 {"steps",
                                  {call("__KOVEL__.window.innerSize"), call("__KOVEL__.event.emit"),
                                   call("__KOVEL__.app.name"), call("__KOVEL__.event.listen", {"e", 1})}}});
  // Four calls but three messages: listen is given 1 where its handler belongs and is refused in
  // the page, without asking the shell.
  std::vector<std::string> sent;
  for (const json& message : answer["toShell"]) sent.push_back(message["command"]);
  EXPECT_EQ(sent, (std::vector<std::string>{"window:inner_size", "event:emit", "application:name"}));
  EXPECT_EQ(answer["results"][3],
            json({{"status", "rejected"}, {"value", "an event handler must be a function"}, {"type", "string"}}))
      << "the bridge's own listen";
}

TEST(PageApi, AddsNothingWithoutTheBridgeAndNothingTwice) {
  const json alone = oracle("page_oracle.mjs",
                            {{"page", {{"href", panel_page}}}, {"scripts", {page_api}}, {"globals", {"__KOVEL__"}}});
  // The page API extends the object the bridge has made; run alone it must not create one.
  EXPECT_EQ(alone["globals"]["__KOVEL__"], nullptr);
  const json twice =
      oracle("page_api_oracle.mjs", {{"page", {{"href", panel_page}}}, {"scripts", {bridge, page_api, page_api}}});
  EXPECT_EQ(twice["groups"]["window"].size(), 28u);
}

// html > body > header[drag] > (span, button > svg, a, div[contenteditable],
// input, div[drag] > label); body > main.
const json elements = json::parse(R"([
  {"id": "html", "tag": "html"},
  {"id": "body", "tag": "body", "parent": "html"},
  {"id": "header", "tag": "header", "parent": "body", "attributes": ["data-kovel-drag-region", "class"]},
  {"id": "title", "tag": "span", "parent": "header"},
  {"id": "close", "tag": "button", "parent": "header"},
  {"id": "icon", "tag": "svg", "parent": "close"},
  {"id": "link", "tag": "a", "parent": "header"},
  {"id": "note", "tag": "div", "parent": "header", "editable": true},
  {"id": "field", "tag": "input", "parent": "header"},
  {"id": "inner", "tag": "div", "parent": "header", "attributes": ["data-kovel-drag-region"]},
  {"id": "caption", "tag": "label", "parent": "inner"},
  {"id": "content", "tag": "main", "parent": "body", "attributes": ["data-kovel-drag"]}
])");

// Each press is judged by its target, button and detail, the browser's click count. With button 0
// in a region, detail 1 asks for a move, 2 for the toggle and 3 for nothing.
TEST(DragRegion, APrimaryPressInARegionAsksToMoveTheWindowAndADoublePressToggles) {
  struct Press {
    std::string target;
    int button, detail;
    std::vector<std::string> commands;
  };
  const std::vector<std::string> moves = {"window:start_dragging"};
  const std::vector<std::string> toggles = {"window:internal_toggle_maximize"};
  const std::vector<std::string> nothing;
  // title has no attribute of its own but takes the region from header. Controls inside a region
  // win over it: icon is refused through the button around it, note for being editable, and
  // caption, a label, even within the nested region. content carries data-kovel-drag, which is a
  // different attribute, and body lies outside the regions.
  const Press presses[] = {
      {"header", 0, 1, moves},   {"title", 0, 1, moves},     {"header", 0, 2, toggles},  {"title", 0, 2, toggles},
      {"header", 0, 3, nothing}, {"header", 2, 1, nothing},  {"header", 1, 2, nothing},  {"close", 0, 1, nothing},
      {"icon", 0, 2, nothing},   {"link", 0, 1, nothing},    {"note", 0, 1, nothing},    {"field", 0, 2, nothing},
      {"inner", 0, 1, moves},    {"caption", 0, 1, nothing}, {"content", 0, 1, nothing}, {"body", 0, 2, nothing},
  };
  json steps = json::array();
  for (const Press& press : presses)
    steps.push_back({{"target", press.target}, {"button", press.button}, {"detail", press.detail}});

  // Through a stand-in that refuses the move as admission does, and through
  // the bridge to a shell that does the same: the refusal goes nowhere.
  const json refused = {{"reject", "Command window:start_dragging not allowed by ACL"}};
  const json stand_in = {{"href", panel_page}, {"ipc", true}, {"answers", {{"window:start_dragging", refused}}}};
  const json shell = {{"href", panel_page},
                      {"handler",
                       {{"replies",
                         {{"window:start_dragging", {{"ok", false}, {"value", refused["reject"]}}},
                          {"window:internal_toggle_maximize", {{"ok", true}, {"value", nullptr}}}}}}}};
  const std::pair<json, std::vector<std::string>> runs[] = {{stand_in, {drag_region}}, {shell, {bridge, drag_region}}};
  for (const auto& [page, scripts] : runs) {
    const json answer = oracle("page_api_oracle.mjs",
                               {{"page", page}, {"scripts", scripts}, {"elements", elements}, {"presses", steps}});
    ASSERT_EQ(answer["presses"].size(), std::size(presses));
    for (std::size_t i = 0; i < std::size(presses); ++i) {
      EXPECT_EQ(answer["presses"][i], json(presses[i].commands))
          << presses[i].target << " button " << presses[i].button << " detail " << presses[i].detail;
    }
  }
}

TEST(DragRegion, DoesNothingWithoutTheBridge) {
  const json answer =
      oracle("page_api_oracle.mjs", {{"page", {{"href", panel_page}}},
                                     {"scripts", {drag_region}},
                                     {"elements", elements},
                                     {"presses", {{{"target", "header"}, {"button", 0}, {"detail", 1}}}}});
  // One press gives one inner list, and it is empty: no command came of it.
  EXPECT_EQ(answer["presses"], json({json::array()}));
}

}  // namespace
}  // namespace kovel::page_scripts
