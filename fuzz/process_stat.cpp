// The reader of /proc/<pid>/stat: any text parses without harm, and a line
// as the kernel writes it reads back with its name whole, whatever bytes the
// name holds, and the figures after it in place.
#include <sys/sysmacros.h>

#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/process_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kovel::fuzz::require;
  namespace platform = kovel::platform;
  const std::string_view input = kovel::fuzz::as_text(data, size);
  (void)platform::parse_process_stat(input);

  // 34816 is the kernel's tty_nr of /dev/pts/0.
  const std::string line = "4242 (" + std::string(input) +
                           ") S 1 4242 4242 34816 -1 4194304 100 0 0 0 7 5 0 0 20 0 1 0 353221 3133440 379 "
                           "18446744073709551615 1 1 1 0 0 0 0 0 0 0 0 0 17 8 0 0 0 0 0 1 1 1 1 1 1 1 0\n";
  const auto stat = platform::parse_process_stat(line);
  require(stat.has_value(), "a kernel's line does not parse");
  require(stat->name == input, "the name is not read whole");
  require(stat->identity.pid == 4242 && stat->ppid == 1u && stat->session == 4242, "the ids are out of place");
  require(stat->state == 'S' && stat->cpu_ticks == 12 && stat->identity.start_ticks == 353221,
          "the figures after the name are out of place");
  require(stat->terminal == makedev(136, 0), "the controlling terminal is out of place");
  return 0;
}
