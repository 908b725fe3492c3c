// The basic URL parser: the URL standard's state machine, one function for
// each of its states, run over UTF-8 bytes. Bytes above 0x7F only ever reach
// the host parser or a percent-encoder, and every encode set takes them
// whole, so bytes stand in for code points.
// States that read a run (authority, host, port, a path segment, query,
// fragment) take the whole run in one step instead of buffering it.
#include "util/url.h"
#include "util/url_detail.h"

namespace kovel::url {
namespace detail {

// Builds one Url in a single run over cleaned input. run() hands the byte at pointer_ to the
// function for state_, which writes into url_, picks the next state and may move pointer_; the
// loop then advances by one. A state that wants the next state to see the same byte therefore
// steps back first, and one that consumes a run leaves pointer_ on the last byte it is done with.
// special_ must be set together with the scheme, because it decides whether a backslash is a slash
// and how the host is parsed. Use an object for one run, as the result is moved out.
class Parser {
 public:
  // Neither the text nor the base is copied here, so both must outlive run().
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  Result<Url> run() {
    // The size is signed because pointer_ can be -1 after a step; compared as unsigned, -1 would
    // look like the end of the input.
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
      if (!step(char_at(position()))) return error(std::move(failure_));
      if (pointer_ >= size) return std::move(url_);
    }
  }

 private:
  enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
  };
  // Outside the range of char_at's byte values, so a NUL in the input is not mistaken for the end.
  static constexpr int eof = -1;

  // Setting bit 0x20 folds upper case to lower case; eof stays -1 and is not a letter.
  static bool is_alpha(int c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
  static bool is_digit(int c) { return c >= '0' && c <= '9'; }
  static char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c); }

  static bool is_windows_drive_letter(std::string_view text) {
    return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
  }
  static bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
  }
  static bool is_single_dot(std::string_view segment) { return segment == "." || segment == "%2e" || segment == "%2E"; }
  static bool is_double_dot(std::string_view segment) {
    auto is = [segment](std::string_view folded) {
      if (segment.size() != folded.size()) return false;
      for (std::size_t i = 0; i < folded.size(); ++i) {
        if (lower(segment[i]) != folded[i]) return false;
      }
      return true;
    };
    return is("..") || is(".%2e") || is("%2e.") || is("%2e%2e");
  }

  std::size_t position() const { return static_cast<std::size_t>(pointer_); }
  // Going through unsigned char keeps byte 0xFF apart from eof.
  int char_at(std::size_t i) const { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : eof; }
  // Where the authority that begins at `from` ends.
  std::size_t component_end(std::size_t from) const {
    while (from < input_.size() && !ends_component(static_cast<unsigned char>(input_[from]))) ++from;
    return from;
  }
  static bool is_file_host_end(char c) { return c == '/' || c == '\\' || c == '?' || c == '#'; }

  bool next_is(char c) const {
    return static_cast<std::size_t>(pointer_ + 1) < input_.size() && input_[pointer_ + 1] == c;
  }
  // The letter pair must be followed by the end or a delimiter: "C:/x" and "C|" count, "C:x" does
  // not.
  bool rest_starts_with_windows_drive_letter() const {
    const std::string_view rest = input_.substr(static_cast<std::size_t>(pointer_));
    return rest.size() >= 2 && is_windows_drive_letter(rest.substr(0, 2)) &&
           (rest.size() == 2 || rest[2] == '/' || rest[2] == '\\' || rest[2] == '?' || rest[2] == '#');
  }
  bool ends_component(int c) const { return c == eof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\'); }
  bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }

  void set_scheme_from_base() {
    url_.scheme_ = base_->scheme_;
    special_ = is_special_scheme(url_.scheme_);
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  static std::string_view first_path_segment(const Url& url) {
    const std::string_view path = url.path_;
    if (path.empty()) return {};
    // Skips the leading slash. Without a second slash the count is still huge and substr stops at
    // the end: both "/C:/x" and "/C:" give "C:".
    return path.substr(1, path.find('/', 1) - 1);
  }
  // Drops the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A file
  // path that is just "/C:" stays, so ".." cannot climb above the drive.
  void shorten_path() {
    std::string& path = url_.path_;
    if (path.empty()) return;
    const std::size_t last = path.rfind('/');
    if (url_.scheme_ == "file" && last == 0 && is_normalized_windows_drive_letter(path.substr(1))) {
      return;
    }
    path.erase(last);
  }
  void start_query() {
    // Replaces a query copied from the base with an empty one, which is present even if nothing
    // follows the "?".
    url_.query_.emplace();
    state_ = State::query;
  }
  void start_fragment() {
    url_.fragment_.emplace();
    state_ = State::fragment;
  }

  bool fail(std::string text) {
    failure_ = std::move(text);
    // Returning false lets a state function set the message and stop the run in one statement.
    return false;
  }

  // Runs one step of the state machine on `c`; false ends the parse with failure_.
  bool step(int c) {
    switch (state_) {
      case State::scheme_start:
        return scheme_start_state(c);
      case State::scheme:
        return scheme_state(c);
      case State::no_scheme:
        return no_scheme_state(c);
      case State::special_relative_or_authority:
        return special_relative_or_authority_state(c);
      case State::path_or_authority:
        return path_or_authority_state(c);
      case State::relative:
        return relative_state(c);
      case State::relative_slash:
        return relative_slash_state(c);
      case State::special_authority_slashes:
        return special_authority_slashes_state(c);
      case State::special_authority_ignore_slashes:
        return special_authority_ignore_slashes_state(c);
      case State::authority:
        return authority_state();
      case State::host:
        return host_state();
      case State::port:
        return port_state();
      case State::file:
        return file_state(c);
      case State::file_slash:
        return file_slash_state(c);
      case State::file_host:
        return file_host_state();
      case State::path_start:
        return path_start_state(c);
      case State::path:
        return path_state();
      case State::opaque_path:
        return opaque_path_state();
      case State::query:
        return query_state();
      case State::fragment:
        return fragment_state();
    }
    return true;
  }

  // https://url.spec.whatwg.org/#scheme-start-state
  bool scheme_start_state(int c) {
    if (is_alpha(c)) {
      url_.scheme_ += lower(c);
      state_ = State::scheme;
    } else {
      // Nothing has been stored yet; stepping back lets no_scheme_state judge this same byte.
      state_ = State::no_scheme;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#scheme-state
  bool scheme_state(int c) {
    if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
      url_.scheme_ += lower(c);
    } else if (c == ':') {
      special_ = is_special_scheme(url_.scheme_);
      if (url_.scheme_ == "file") {
        state_ = State::file;
      } else if (special_ && base_ && base_->scheme_ == url_.scheme_) {
        state_ = State::special_relative_or_authority;
      } else if (special_) {
        state_ = State::special_authority_slashes;
      } else if (next_is('/')) {
        state_ = State::path_or_authority;
        // Skips the slash that next_is saw, so path_or_authority_state looks at the byte after it.
        ++pointer_;
      } else {
        url_.opaque_path_ = true;
        state_ = State::opaque_path;
      }
    } else {
      url_.scheme_.clear();
      state_ = State::no_scheme;
      // No scheme after all, as in "a/b": the loop's increment brings pointer_ to 0 and the text
      // is read again from the start.
      pointer_ = -1;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#no-scheme-state
  bool no_scheme_state(int c) {
    if (!base_) return fail("relative URL without a base");
    // An opaque path has no segments to resolve against, so only a fragment can be applied to such
    // a base.
    if (base_->opaque_path_ && c != '#') return fail("relative URL against an opaque base");
    if (base_->opaque_path_) {
      set_scheme_from_base();
      url_.path_ = base_->path_;
      url_.opaque_path_ = true;
      url_.query_ = base_->query_;
      start_fragment();
    } else {
      // file_state sets the scheme itself; relative_state takes it from the base.
      state_ = base_->scheme_ == "file" ? State::file : State::relative;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#special-relative-or-authority-state
  bool special_relative_or_authority_state(int c) {
    if (c == '/' && next_is('/')) {
      state_ = State::special_authority_ignore_slashes;
      ++pointer_;
    } else {
      state_ = State::relative;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#path-or-authority-state
  bool path_or_authority_state(int c) {
    if (c == '/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#relative-state
  bool relative_state(int c) {
    // Must come before is_slash, which reads special_.
    set_scheme_from_base();
    if (is_slash(c)) {
      state_ = State::relative_slash;
    } else {
      copy_authority_from_base();
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != eof) {
        // A new path drops the base's query and last segment: "c" against "/a/b?q" leaves "/a", to
        // which path_state adds "/c". With empty input the base's path and query stay.
        url_.query_.reset();
        shorten_path();
        state_ = State::path;
        --pointer_;
      }
    }
    return true;
  }

  // https://url.spec.whatwg.org/#relative-slash-state
  bool relative_slash_state(int c) {
    if (is_slash(c)) {
      // For special schemes, further slashes are skipped before the authority; for others a third
      // slash ends an empty authority.
      state_ = special_ ? State::special_authority_ignore_slashes : State::authority;
    } else {
      // One slash keeps the base's host, port and credentials but not its path, so "/x" replaces
      // the whole path.
      copy_authority_from_base();
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#special-authority-slashes-state
  bool special_authority_slashes_state(int c) {
    state_ = State::special_authority_ignore_slashes;
    if (c == '/' && next_is('/')) {
      ++pointer_;
    } else {
      // Missing slashes are tolerated: without a base, "http:x" goes on to read "x" as the
      // authority.
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#special-authority-ignore-slashes-state
  bool special_authority_ignore_slashes_state(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::authority;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#authority-state
  bool authority_state() {
    // The user info ends at the last "@" before the authority ends.
    const std::size_t start = position();
    const std::string_view authority = input_.substr(start, component_end(start) - start);
    const std::size_t at = authority.rfind('@');
    std::size_t host_start = start;
    if (at != std::string_view::npos) {
      take_credentials(authority.substr(0, at));
      host_start += at + 1;
      if (host_start == start + authority.size()) return fail("missing host");
    }
    state_ = State::host;
    // One before the host, because the loop adds one; the same holds for the other "- 1"
    // assignments.
    pointer_ = static_cast<std::ptrdiff_t>(host_start) - 1;
    return true;
  }

  // https://url.spec.whatwg.org/#host-state
  bool host_state() {
    const std::size_t start = position();
    std::size_t end = start;
    // Colons inside brackets belong to an IPv6 address. In "[::1]:80" only the colon after "]"
    // ends the host.
    for (bool inside_brackets = false; end < input_.size(); ++end) {
      const char ch = input_[end];
      if (ends_component(static_cast<unsigned char>(ch)) || (ch == ':' && !inside_brackets)) break;
      if (ch == '[') inside_brackets = true;
      if (ch == ']') inside_brackets = false;
    }
    const std::string_view host = input_.substr(start, end - start);
    if (char_at(end) == ':') {
      // A port needs a host for any scheme; without a port, only special schemes insist on one.
      if (host.empty()) return fail("missing host");
      if (!take_host(host)) return false;
      state_ = State::port;
      pointer_ = static_cast<std::ptrdiff_t>(end);
    } else {
      if (special_ && host.empty()) return fail("missing host");
      if (!take_host(host)) return false;
      state_ = State::path_start;
      pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#port-state
  bool port_state() {
    const std::size_t start = position();
    std::size_t end = start;
    while (is_digit(char_at(end))) ++end;
    // Whatever follows the digits must end the authority, so "80a" fails. No digits at all is
    // accepted and leaves the port unset.
    if (!ends_component(char_at(end))) return fail("invalid port");
    if (end > start) {
      std::uint32_t port = 0;
      for (char digit : input_.substr(start, end - start)) {
        port = port * 10 + static_cast<std::uint32_t>(digit - '0');
        // Checked after each digit, so port cannot overflow however long the run is, and leading
        // zeros do no harm.
        if (port > 65535) return fail("invalid port");
      }
      // Comparing with an empty optional yields unequal, so schemes without a default port keep
      // any port given.
      if (port != default_port(url_.scheme_)) url_.port_ = static_cast<std::uint16_t>(port);
    }
    state_ = State::path_start;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return true;
  }

  // https://url.spec.whatwg.org/#file-state
  bool file_state(int c) {
    url_.scheme_ = "file";
    special_ = true;
    // A file URL has an empty host unless the base or the text supplies one.
    url_.host_.emplace();
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
    } else if (base_ && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != eof) {
        url_.query_.reset();
        if (rest_starts_with_windows_drive_letter()) {
          // A drive letter starts a fresh path: "D:/x" against "/C:/a" gives "/D:/x", not a path
          // below drive C.
          url_.path_.clear();
        } else {
          shorten_path();
        }
        state_ = State::path;
        --pointer_;
      }
    } else {
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#file-slash-state
  bool file_slash_state(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
    } else {
      if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        const std::string_view drive = first_path_segment(*base_);
        if (!rest_starts_with_windows_drive_letter() && is_normalized_windows_drive_letter(drive)) {
          url_.path_ += '/';
          url_.path_ += drive;
        }
      }
      state_ = State::path;
      --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#file-host-state
  bool file_host_state() {
    const std::size_t start = position();
    std::size_t end = start;
    while (end < input_.size() && !is_file_host_end(input_[end])) ++end;
    const std::string_view host = input_.substr(start, end - start);
    if (is_windows_drive_letter(host)) {
      // "file://C:/": no host; the drive letter is read again as the first segment.
      state_ = State::path;
      pointer_ = static_cast<std::ptrdiff_t>(start) - 1;
      return true;
    }
    if (host.empty()) {
      url_.host_.emplace();
    } else {
      if (!take_host(host)) return false;
      // Compared after parse_host, so "LOCALHOST" has been lower-cased and matches too.
      if (url_.host_ == "localhost") url_.host_.emplace();
    }
    state_ = State::path_start;
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return true;
  }

  // https://url.spec.whatwg.org/#path-start-state
  bool path_start_state(int c) {
    if (special_) {
      state_ = State::path;
      // At eof this steps back as well, so path_state runs once on an empty segment and a special
      // URL gets "/" rather than an empty path.
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != eof) {
      state_ = State::path;
      if (c != '/') --pointer_;
    }
    return true;
  }

  // https://url.spec.whatwg.org/#path-state
  bool path_state() {
    const std::size_t start = position();
    std::size_t end = start;
    while (end < input_.size() && !ends_component(static_cast<unsigned char>(input_[end]))) ++end;
    const int terminator = char_at(end);
    // Must run before the query or fragment starts. After a slash the state stays path, so "a/"
    // yields another, empty segment and keeps its trailing slash.
    append_path_segment(input_.substr(start, end - start), is_slash(terminator));
    if (terminator == '?') start_query();
    if (terminator == '#') start_fragment();
    pointer_ = static_cast<std::ptrdiff_t>(end);
    return true;
  }

  // https://url.spec.whatwg.org/#cannot-be-a-base-url-path-state
  bool opaque_path_state() {
    const std::size_t start = position();
    // With no match find_first_of returns npos, and the minimum turns that into the end of the
    // input.
    const std::size_t end = std::min(input_.find_first_of("?#", start), input_.size());
    percent_encode(url_.path_, input_.substr(start, end - start), EncodeSet::c0_control);
    if (char_at(end) == '?') start_query();
    if (char_at(end) == '#') start_fragment();
    pointer_ = static_cast<std::ptrdiff_t>(end);
    return true;
  }

  // https://url.spec.whatwg.org/#query-state
  bool query_state() {
    const std::size_t start = position();
    const std::size_t end = std::min(input_.find('#', start), input_.size());
    percent_encode(*url_.query_, input_.substr(start, end - start),
                   special_ ? EncodeSet::special_query : EncodeSet::query);
    if (end < input_.size()) start_fragment();
    pointer_ = static_cast<std::ptrdiff_t>(end);
    return true;
  }

  // https://url.spec.whatwg.org/#fragment-state
  bool fragment_state() {
    percent_encode(*url_.fragment_, input_.substr(position()), EncodeSet::fragment);
    pointer_ = static_cast<std::ptrdiff_t>(input_.size());
    return true;
  }

  // The first ":" parts user name from password; the other ":" and "@"
  // are encoded.
  void take_credentials(std::string_view userinfo) {
    const std::size_t colon = userinfo.find(':');
    // Without a colon the count is npos, so the whole text becomes the user name and the password
    // stays empty.
    percent_encode(url_.username_, userinfo.substr(0, colon), EncodeSet::userinfo);
    if (colon != std::string_view::npos) {
      percent_encode(url_.password_, userinfo.substr(colon + 1), EncodeSet::userinfo);
    }
  }

  bool take_host(std::string_view text) {
    // Hosts of schemes that are not special are opaque: they are percent-encoded instead of going
    // through IDNA and the IPv4 check.
    auto host = parse_host(text, !special_);
    if (!host) return fail(host.error());
    url_.host_ = std::move(*host);
    return true;
  }

  // Dot segments are found in the raw text: they hold only ".", "%", "2" and
  // "e" or "E", which encoding leaves as they are.
  void append_path_segment(std::string_view segment, bool at_slash) {
    if (is_double_dot(segment)) {
      shorten_path();
      // A final ".." still leaves a directory: "/a/b/.." shortens to "/a" and ends as "/a/". When
      // a slash follows, the next segment adds its own.
      if (!at_slash) url_.path_ += '/';
    } else if (is_single_dot(segment)) {
      if (!at_slash) url_.path_ += '/';
    } else if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(segment)) {
      url_.path_ += '/';
      url_.path_ += segment[0];
      // Writes the colon even when the text had "|", so "C|" and "C:" give the same path;
      // shorten_path recognises only the colon form.
      url_.path_ += ':';
    } else {
      url_.path_ += '/';
      percent_encode(url_.path_, segment, EncodeSet::path);
    }
  }

  std::string_view input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  // Signed, since it rests at -1 when a state wants the first byte read again.
  std::ptrdiff_t pointer_ = 0;
  std::string failure_;
  bool special_ = false;
};

}  // namespace detail

Result<Url> parse(std::string_view input, const Url* base) {
  // Declared here because the parser may hold a view of it; it has to live until run() returns.
  std::string storage;
  return detail::Parser(detail::clean_input(input, storage), base).run();
}

}  // namespace kovel::url
