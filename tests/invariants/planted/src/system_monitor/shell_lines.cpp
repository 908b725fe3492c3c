// Command texts handed to a shell.
#include <unistd.h>
#include <wordexp.h>

#include <cstdlib>
#include <string>
#include <vector>

void run(const std::vector<std::string>& argv);

void run_texts(const std::string& text, const std::string& shell, const std::string& user_shell) {
  std::system(text.c_str());   // reported
  system(text.c_str());        // reported
  ::popen(text.c_str(), "r");  // reported
  const std::string url = "https://example.test/";
  system(url.c_str());                                                          // reported
  execl("/bin/sh", "sh", "-c", text.c_str(), nullptr);                          // reported
  run({"sh", "-c", text});                                                      // reported
  run({"/bin/bash", "-c", text});                                               // reported
  run({"bash", "-lc", text});                                                   // reported
  run({"/usr/bin/zsh", "-c", text});                                            // reported
  run({shell, "-c", text});                                                     // reported
  run({user_shell, "-c", text});                                                // reported
  run({"fish", "-c", text});                                                    // reported
  run({"dash", "-ec", text});                                                   // reported
  run({"env", "/bin/sh -c " + text});                                           // reported
  g_spawn_command_line_async(text.c_str(), nullptr);                            // reported
  g_spawn_command_line_sync(text.c_str(), nullptr, nullptr, nullptr, nullptr);  // reported
  wordexp_t words;
  wordexp(text.c_str(), &words, 0);  // reported
}
