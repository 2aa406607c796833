#pragma once

#include <string>
#include <utility>

namespace fakestore {

// Writes a throwaway self-signed certificate for 127.0.0.1 and localhost, and its
// private key, as "cert.pem" and "key.pem" into dir (created when missing).
// Returns {certPath, keyPath}; throws std::runtime_error when OpenSSL fails.
std::pair<std::string, std::string> makeSelfSignedCert(const std::string& dir);

// The same for other names, as OpenSSL writes them ("DNS:other.example"): a certificate that
// a client connecting to 127.0.0.1 must refuse.
std::pair<std::string, std::string> makeSelfSignedCert(const std::string& dir, const std::string& altNames);

}  // namespace fakestore
