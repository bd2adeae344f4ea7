#pragma once
// The trusted roots of an OpenSSL client context, decoded when a chain first asks for them.
// Decoding a certificate means decoding its public key, which OpenSSL 3 makes costly; a run needs
// one or two of the 145 built-in roots, so each root is decoded the first time a chain looks for
// its subject name, and then kept in the context's certificate store for every later connection.
// The store answers as it would with every root in it: each query by name first brings in the
// roots of that name, then OpenSSL's own search runs unchanged.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "net/http_client.hpp"

namespace net {

class LazyRoots {
 public:
  // Reads the roots' subject names; a root whose name cannot be read is left out, as a root that
  // does not decode always was.
  explicit LazyRoots(std::span<const CertificateDer> certificates);
  LazyRoots(const LazyRoots&) = delete;
  LazyRoots& operator=(const LazyRoots&) = delete;

  // Makes the store of `context` ask these roots; they must outlive the context.
  void attach(SSL_CTX* context);

 private:
  struct NameFree {
    void operator()(X509_NAME* name) const { X509_NAME_free(name); }
  };
  struct Root {
    std::vector<unsigned char> der;
    std::unique_ptr<X509_NAME, NameFree> subject;
    bool added = false;
  };

  static LazyRoots* of(X509_STORE_CTX* check);
  static int get_issuer(X509** issuer, X509_STORE_CTX* check, X509* certificate);
  static STACK_OF(X509) * lookup_certs(X509_STORE_CTX* check, const X509_NAME* name);
  // Decodes the roots named `name` that are not in the store yet and adds them.
  void add_named(X509_STORE* store, const X509_NAME* name);

  std::vector<Root> roots_;
  std::mutex adding_;
};

}  // namespace net
