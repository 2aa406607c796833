#pragma once

#include <string>
#include <utility>

namespace fakestore {

// Writes a throwaway self-signed certificate for 127.0.0.1 and localhost, and its
// private key, as "cert.pem" and "key.pem" into dir (created when missing).
// Returns {certPath, keyPath}; throws std::runtime_error when OpenSSL fails.
std::pair<std::string, std::string> makeSelfSignedCert(const std::string& dir);

}  // namespace fakestore
