// The self-signed certificate the test platform server presents, and the one
// certificate a test build of the shell trusts for the platform's hosts.
// Made fresh for each server with the openssl command line.
#pragma once

#include <filesystem>

#include "util/result.h"

namespace kovel::e2e {

struct TestCertificate {
  std::filesystem::path certificate;  // PEM
  std::filesystem::path private_key;  // PEM
};

// Valid for web.kovel.test, pemi.kovel.test, other.kovel.test and any other
// *.kovel.test; both files are written into `folder`.
Result<TestCertificate> make_test_certificate(const std::filesystem::path& folder);

}  // namespace kovel::e2e
