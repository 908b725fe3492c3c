// The main function of a whole-program benchmark: it runs on a private
// desktop of its own (tests/e2e/session) and writes its figures as one
// JSON document to the file named, or to standard output.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "util/result.h"

namespace kovel::bench {

template <class Measure>
int run_in_private_session(int argc, char** argv, std::string_view program, Measure measure) {
  if (!std::getenv("KOVEL_PRIVATE_SESSION") || argc > 2) {
    fmt::print(stderr, "usage: {} {} [OUTPUT.json]\n", KOVEL_E2E_SESSION, argv[0]);
    return 2;
  }
  const Result<nlohmann::json> figures = measure();
  if (!figures) {
    fmt::print(stderr, "{}: {}\n", program, figures.error());
    return 1;
  }
  if (argc == 1) {
    std::cout << figures->dump(2) << '\n';
    return 0;
  }
  std::ofstream file(argv[1]);
  file << figures->dump(2) << '\n';
  if (!file) {
    fmt::print(stderr, "{}: cannot write {}\n", program, argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace kovel::bench
