// Runs one of the Node oracle scripts of tests/oracles on a JSON request and
// hands back its JSON answer. A missing node, script or npm module is an
// error, so a differential test fails instead of passing without a reference.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "support/temporary_folder.h"
#include "util/result.h"

namespace kovel::testing {

inline std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `script` is a file name under tests/oracles; the script gets the npm
// modules folder as its one argument.
inline Result<nlohmann::json> run_node_oracle(const std::string& script, const nlohmann::json& request) {
  const std::string node = KOVEL_NODE;
  if (node.empty()) {
    return error("node was not found when the build was configured; install Node and run scripts/setup");
  }
  const auto script_path = std::filesystem::path(KOVEL_SOURCE_DIR) / "tests/oracles" / script;
  if (!std::filesystem::exists(script_path)) return error("oracle script missing: " + script_path.string());

  const TemporaryFolder temporary("kovel-oracle-");
  const std::filesystem::path& dir = temporary.path();
  {
    std::ofstream out(dir / "request.json", std::ios::binary);
    out << request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const std::string command = shell_quote(node) + " " + shell_quote(script_path.string()) + " " +
                              shell_quote(KOVEL_NPM_ORACLES) + " < " + shell_quote((dir / "request.json").string()) +
                              " > " + shell_quote((dir / "answer.json").string()) + " 2> " +
                              shell_quote((dir / "errors.txt").string());
  const int status = std::system(command.c_str());
  const std::string answer = read_text(dir / "answer.json");
  const std::string errors = read_text(dir / "errors.txt");
  if (status != 0) return error(script + " failed (run scripts/setup?): " + errors);
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (parsed.is_discarded()) return error(script + " wrote no JSON: " + errors);
  return parsed;
}

}  // namespace kovel::testing
