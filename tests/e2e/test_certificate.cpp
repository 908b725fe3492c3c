/*
 * Has the openssl command line write a throwaway key and a self-signed certificate for it into the
 * caller's folder, then hands back the two paths, or the command's error text if it failed.
 */
#include "e2e/test_certificate.h"

#include "e2e/command.h"

namespace kovel::e2e {

Result<TestCertificate> make_test_certificate(const std::filesystem::path& folder) {
  TestCertificate made{folder / "platform-certificate.pem", folder / "platform-key.pem"};
  // -nodes leaves the key without a passphrase, so nothing stops to ask.
  const auto generated = run_command({
      "openssl",  "req",
      "-x509",    "-nodes",
      "-days",    "2",
      "-newkey",  "ec",
      "-pkeyopt", "ec_paramgen_curve:prime256v1",
      "-keyout",  made.private_key.string(),
      "-out",     made.certificate.string(),
      "-subj",    "/CN=web.kovel.test",
      "-addext",  "subjectAltName=DNS:web.kovel.test,DNS:pemi.kovel.test,DNS:*.kovel.test,DNS:other.kovel.test",
      "-addext",  "extendedKeyUsage=serverAuth",
  });
  if (!generated) return error("test certificate: " + generated.error());
  return made;
}

}  // namespace kovel::e2e
