// Creates 10,000 images through the image group and releases them again, a
// few rounds, and writes the heap in use and the resident size before, at
// each peak and after each round as JSON: image_memory_bench OUT.json
#include <malloc.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iostream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/builtin/resource_commands.h"
#include "shell/gtk/builtin/image_commands.h"
#include "shell/shell.h"
#include "support/test_backend.h"
#include "util/base64.h"

namespace {

using nlohmann::json;

constexpr int images = 10'000;
constexpr int side = 32;

struct Memory {
  double heap_mib;
  double resident_mib;
};

Memory measure() {
  long pages = 0;
  long resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  constexpr double mib = 1024.0 * 1024.0;
  return {static_cast<double>(mallinfo2().uordblks) / mib,
          static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / mib};
}

json to_json(const Memory& memory) { return {{"heap_mib", memory.heap_mib}, {"resident_mib", memory.resident_mib}}; }

// Calls one command as the main window's page and waits for its answer;
// unlike the tests' recorder it keeps no answer once it is read.
class Caller {
 public:
  Caller()
      : access_(std::move(kovel::config::build_access_table()).value()),
        shell_(std::make_shared<kovel::testing::TestBackend>(), access_) {
    shell_.dispatcher().add(kovel::shell::builtin::image_builtin_commands());
    shell_.dispatcher().add(kovel::shell::builtin::resource_builtin_commands());
    kovel::shell::WindowSpec window;
    window.label = "main";
    static_cast<void>(shell_.app().backend().create_window(window));
  }

  kovel::shell::Answer call(const std::string& command, json arguments) {
    std::promise<kovel::shell::Answer> answered;
    auto answer = answered.get_future();
    kovel::shell::Reply reply([&](kovel::shell::Answer given) { answered.set_value(std::move(given)); });
    shell_.dispatcher().dispatch({command, std::move(arguments), std::move(reply), "main", "main", std::nullopt},
                                 shell_.app());
    return answer.get();
  }

 private:
  kovel::config::AccessTable access_;
  kovel::shell::Shell shell_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: image_memory_bench OUT.json\n";
    return 2;
  }
  using namespace kovel;
  Caller shell;
  const std::vector<unsigned char> pixels(static_cast<std::size_t>(side * side * 4), 0x7f);
  const json arguments = {{"rgba", base64::encode(pixels)}, {"width", side}, {"height", side}};

  // A first round grows the resource table and the allocator's pools to
  // their working size; the baseline is taken after it, and a leak then
  // shows as a step after every later round.
  const auto round = [&]() -> std::optional<Memory> {
    std::vector<json> held;
    held.reserve(images);
    for (int i = 0; i < images; ++i) {
      shell::Answer made = shell.call("image:from_rgba", arguments);
      if (!made.ok) {
        std::cerr << "image:from_rgba failed: " << made.value.dump() << "\n";
        return std::nullopt;
      }
      held.push_back(std::move(made.value));
    }
    const Memory peak = measure();
    for (const json& rid : held) shell.call("resource:close", {{"rid", rid}});
    return peak;
  };
  if (!round()) return 1;
  const Memory before = measure();
  std::vector<json> rounds;
  for (int i = 0; i < 3; ++i) {
    const auto peak = round();
    if (!peak) return 1;
    rounds.push_back({{"peak", to_json(*peak)}, {"after", to_json(measure())}});
  }

  std::ofstream(argv[1])
      << json{{"images", images}, {"side", side}, {"before", to_json(before)}, {"rounds", rounds}}.dump(2);
  return 0;
}
