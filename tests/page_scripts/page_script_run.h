// What the page-script tests share: the scripts run as the shell embeds them
// in Node against the stand-in page of tests/oracles/page_env.mjs, and what
// that page saw.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/build_settings.h"
#include "support/node_oracle.h"
#include "support/page_bridge.h"
#include "support/temporary_folder.h"
#include "util/base64.h"
#include "util/utf8.h"

namespace kovel::page_scripts {

using nlohmann::json;

// Supplies the addresses, step builders and runner that the page-script tests build on. A test
// composes a page, a list of scripts and a list of steps as JSON, and run_page sends them to Node
// and returns the JSON record of the run. The builders here fix the shape of steps and expected
// records, so a change to one affects the tests that use it on either side of a comparison.
inline const std::filesystem::path scripts_dir = std::filesystem::path(KOVEL_SOURCE_DIR) / "page-scripts";
inline const std::string platform_domain(config::platform_domain);
inline const std::string web_origin = "https://" + std::string(config::web_host);
inline const std::string panel_page = web_origin + "/app/media-video";
// It already has a query, which is why a counter added to it later starts with `&`.
inline const std::string start_address = web_origin + "/app/media-video?standalone=1&sv=1.0.1.20";

// ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with an empty
// object.
inline json oracle(const std::string& script, const json& request) {
  auto answer = testing::run_node_oracle(script, request);
  if (!answer) {
    ADD_FAILURE() << answer.error();
    return json::object();
  }
  return std::move(answer).value();
}

// What happened in the stand-in page; a run whose scripts threw or left a
// rejection unhandled fails the test.
inline json run_page(json page, const std::vector<std::string>& scripts, json steps = json::array(),
                     json globals = json::array()) {
  const json answer = oracle(
      "page_oracle.mjs",
      {{"page", std::move(page)}, {"scripts", scripts}, {"steps", std::move(steps)}, {"globals", std::move(globals)}});
  // A record without `errors` passes this check. The whole record is printed on failure, since the
  // errors alone seldom show which step led to them.
  EXPECT_EQ(answer.value("errors", json::array()), json::array()) << answer.dump();
  return answer;
}

// Wall-clock milliseconds since 1970, the scale of JavaScript's Date.now, so times can be compared
// with those a script stored.
inline std::int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// `--check` parses the file without running it, so this answers for syntax alone.
inline bool node_accepts(const std::filesystem::path& file) {
  const std::string command =
      testing::shell_quote(KOVEL_NODE) + " --check " + testing::shell_quote(file.string()) + " 2>&1";
  return std::system(command.c_str()) == 0;
}

inline json call(const std::string& path, json args = json::array(), const std::string& keep = "") {
  json step = {{"call", path}, {"args", std::move(args)}};
  // The kept name lets a later step call this step's result by writing `$` before it.
  if (!keep.empty()) step["keep"] = keep;
  return step;
}

inline json speech(const json& data, const std::string& origin = web_origin, const std::string& source = "other") {
  return {{"message", {{"data", data}, {"origin", origin}, {"source", source}}}};
}

inline json speak(const std::string& text) { return {{"type", "kovel.tts.speak"}, {"text", text}}; }

inline const json ping = {{"type", "kovel.tts.ping"}};

// "api" is the label of the API a page starts with; a test that installs another one must
// overwrite `via`.
inline json api_call(const std::string& command, json args = json::object()) {
  return {{"via", "api"}, {"command", command}, {"args", std::move(args)}};
}

}  // namespace kovel::page_scripts
