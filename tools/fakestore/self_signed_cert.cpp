#include "fakestore/self_signed_cert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fakestore {

namespace {

// Parameterised on the free function, so each unique_ptr alias calls the matching OpenSSL release.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using PKeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

}  // namespace

std::pair<std::string, std::string> makeSelfSignedCert(const std::string& dir) {
  return makeSelfSignedCert(dir, "IP:127.0.0.1,DNS:localhost");
}

std::pair<std::string, std::string> makeSelfSignedCert(const std::string& dir, const std::string& altNames) {
  std::filesystem::create_directories(dir);
  const std::string certPath = (std::filesystem::path(dir) / "cert.pem").string();
  const std::string keyPath = (std::filesystem::path(dir) / "key.pem").string();

  PKeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation");

  X509Ptr cert(X509_new());
  check(cert != nullptr, "certificate");
  // Version numbers are zero-based, so 2 is X.509 v3, which the extensions below require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "serial");
  // Clearing the top bit keeps the 16-byte random serial positive when it is encoded as an
  // integer.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())), "serial");
  BN_free(bn);
  // Valid from one hour ago, to tolerate clock skew, until 30 days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("fakestore"), -1, -1, 0);
  // The issuer is the subject itself, which is what makes the certificate self-signed.
  X509_set_issuer_name(cert.get(), name);

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate acts as both issuer and subject in the extension context.
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  // CA:TRUE with keyCertSign lets the certificate be installed as its own trust root. serverAuth
  // limits its use to TLS servers.
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, altNames.c_str()},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                   std::pair{NID_key_usage, "critical,digitalSignature,keyCertSign"},
                                   std::pair{NID_ext_key_usage, "serverAuth"}}) {
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    check(ext && X509_add_ext(cert.get(), ext.get(), -1) == 1, "extension");
  }
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

  {
    FilePtr f(std::fopen(certPath.c_str(), "wb"));
    check(f && PEM_write_X509(f.get(), cert.get()) == 1, "writing the certificate");
  }
  {
    // Only the owner may read the key, from the moment it exists.
    const int fd = ::open(keyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // fchmod is needed because the mode given to open applies only to a newly created file. An
    // existing key.pem keeps its old mode otherwise.
    check(fd >= 0 && ::fchmod(fd, 0600) == 0, "creating the key file");
    FilePtr f(::fdopen(fd, "wb"));
    // If fdopen fails, no FILE owns the descriptor, so it is closed here; on success the FILE
    // closes it.
    if (!f) ::close(fd);
    check(f && PEM_write_PrivateKey(f.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing the key");
  }
  return {certPath, keyPath};
}

}  // namespace fakestore
