// Names and texts that only look like what the check looks for.
#include "system_monitor/lawful_calls.h"

#include <thread>

#include "shell/backend.h"

/* Never system("x"), t.detach() or exit(1): a comment
   over lines, std::abort() too. */
void keep(Session& session, Backend& backend, std::thread& worker) {
  session.terminate();  // a member: pthread_detach(id), std::exit(0)
  pointer->exit(0);
  Session::terminate();
  static_cast<void>(backend.request_exit(0));
  on_exit_code(2);
  worker.join();
  const char* address = "https://example.test/";
  const char* quoted = "\"//\" is no comment; abort(";
  run({"nvidia-smi", "pmon", "-c", "1", "-s", "u"});
  run({"git", "-c", "core.pager=cat", "log"});
  run(address, quoted);
}
