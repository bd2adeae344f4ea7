#include "net/openssl_roots.hpp"

#include <openssl/err.h>

#include "net/certificate_der.hpp"

namespace net {
namespace {

struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// Where a store keeps its LazyRoots.
int roots_index() {
  static const int index = X509_STORE_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

}  // namespace

LazyRoots::LazyRoots(std::span<const CertificateDer> certificates) {
  roots_.reserve(certificates.size());
  for (const CertificateDer& der : certificates) {
    const auto name_der = subject_name_der(der);
    if (!name_der) continue;
    const unsigned char* at = name_der->data();
    std::unique_ptr<X509_NAME, NameFree> subject(
        d2i_X509_NAME(nullptr, &at, static_cast<long>(name_der->size())));
    if (!subject) continue;
    roots_.push_back(Root{std::vector<unsigned char>(der.begin(), der.end()), std::move(subject)});
  }
  ERR_clear_error();
}

void LazyRoots::attach(SSL_CTX* context) {
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  X509_STORE_set_ex_data(store, roots_index(), this);
  X509_STORE_set_get_issuer(store, get_issuer);
  X509_STORE_set_lookup_certs(store, lookup_certs);
}

LazyRoots* LazyRoots::of(X509_STORE_CTX* check) {
  X509_STORE* store = X509_STORE_CTX_get0_store(check);
  if (store == nullptr) return nullptr;
  return static_cast<LazyRoots*>(X509_STORE_get_ex_data(store, roots_index()));
}

int LazyRoots::get_issuer(X509** issuer, X509_STORE_CTX* check, X509* certificate) {
  if (LazyRoots* roots = of(check)) {
    roots->add_named(X509_STORE_CTX_get0_store(check), X509_get_issuer_name(certificate));
  }
  return X509_STORE_CTX_get1_issuer(issuer, check, certificate);
}

STACK_OF(X509) * LazyRoots::lookup_certs(X509_STORE_CTX* check, const X509_NAME* name) {
  if (LazyRoots* roots = of(check)) roots->add_named(X509_STORE_CTX_get0_store(check), name);
  return X509_STORE_CTX_get1_certs(check, name);
}

void LazyRoots::add_named(X509_STORE* store, const X509_NAME* name) {
  const std::lock_guard lock(adding_);
  for (Root& root : roots_) {
    if (root.added || X509_NAME_cmp(root.subject.get(), name) != 0) continue;
    root.added = true;
    const unsigned char* at = root.der.data();
    const std::unique_ptr<X509, CertificateFree> certificate(
        d2i_X509(nullptr, &at, static_cast<long>(root.der.size())));
    if (certificate) X509_STORE_add_cert(store, certificate.get());  // a duplicate is refused
  }
  ERR_clear_error();
}

}  // namespace net
