// The platform's four sign-in endpoints for the loopback platform server.
// Each answers what the test set for it: any status and body (a body that
// is no JSON included), a head that comes late, or a body that stalls
// halfway. Every request is recorded with its body, user agent, content
// type and authorization.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace kovel::e2e {

inline constexpr const char* refresh_path = "/api/auth/refresh";
inline constexpr const char* ticket_path = "/api/sso/ticket";
inline constexpr const char* client_session_path = "/api/sso/client-session";
inline constexpr const char* logout_path = "/api/auth/logout";

struct EndpointAnswer {
  int status = 200;
  std::string body = {};
  std::map<std::string, std::string> headers = {};
  std::chrono::milliseconds head_delay{0};
  bool stall_body = false;  // sends the head and half the body, then nothing more
};

struct SigninRequest {
  std::string path;
  std::string body;
  std::string user_agent;
  std::string content_type;
  std::string authorization;
};

class SigninEndpoints {
 public:
  // Every endpoint answers 200 with the fields its caller needs.
  SigninEndpoints();
  ~SigninEndpoints() { release(); }
  SigninEndpoints(const SigninEndpoints&) = delete;
  SigninEndpoints& operator=(const SigninEndpoints&) = delete;

  // The 200 answer with the fields its caller needs.
  static EndpointAnswer usual_answer(const std::string& path);

  // For PlatformServer::start; this object must outlive the server.
  void install(httplib::Server& server);
  void answer(const std::string& path, EndpointAnswer answer);
  std::vector<SigninRequest> requests() const;
  // Lets every late head and stalled body go, so that the server can stop.
  void release();

 private:
  void wait_for_release(std::chrono::milliseconds longest);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool is_released_ = false;
  std::map<std::string, EndpointAnswer> answers_;
  std::vector<SigninRequest> requests_;
};

}  // namespace kovel::e2e
