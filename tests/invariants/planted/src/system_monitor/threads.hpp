// Threads that nobody joins.
#pragma once

#include <pthread.h>

#include <thread>

inline void leave_running(std::thread& worker, std::thread* pointer, pthread_t id, pthread_attr_t* attributes) {
  worker.detach();                                                // reported
  pointer->detach();                                              // reported
  std::thread([] {}).detach();                                    // reported
  pthread_detach(id);                                             // reported
  pthread_attr_setdetachstate(attributes, PTHREAD_CREATE_DETACHED);  // reported
  g_thread_unref(g_thread_new("sampler", nullptr, nullptr));      // reported
}
