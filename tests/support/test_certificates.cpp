#include "tests/support/test_certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace test_support {
namespace {

constexpr long DAY_SECONDS = 24 * 60 * 60;

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// A test cannot go on without its certificates.
void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "test certificates: %s failed\n", what);
    std::abort();
  }
}

Key make_key() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  require(key != nullptr, "key generation");
  return key;
}

struct Validity {
  long not_before_offset = -DAY_SECONDS;
  long not_after_offset = 30 * DAY_SECONDS;
};

struct CertRecipe {
  std::string common_name;
  bool is_ca = false;
  std::string subject_alt_names;  // empty for a CA
  Validity validity;
};

void add_extension(X509* cert, X509V3_CTX* context, int nid, const char* value) {
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
  require(extension != nullptr, "certificate extension");
  require(X509_add_ext(cert, extension, -1) == 1, "adding an extension");
  X509_EXTENSION_free(extension);
}

// Issuer null: the certificate signs itself with its own key.
Cert make_cert(const CertRecipe& request, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  require(cert != nullptr, "X509_new");
  X509_set_version(cert.get(), 2);
  std::random_device random;
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(random() & 0x7fffffff));
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), request.validity.not_before_offset);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), request.validity.not_after_offset);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(request.common_name.c_str()),
                             -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
  add_extension(cert.get(), &context, NID_subject_key_identifier, "hash");
  if (issuer != nullptr) {
    add_extension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
  }
  if (request.is_ca) {
    add_extension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), &context, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), &context, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), &context, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), &context, NID_subject_alt_name, request.subject_alt_names.c_str());
  }
  require(X509_sign(cert.get(), issuer != nullptr ? issuer_key : key, EVP_sha256()) > 0, "signing");
  return cert;
}

std::string bio_text(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_pem(X509* cert) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
  return bio_text(bio.get());
}

std::string key_pem(EVP_PKEY* key) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  require(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
  return bio_text(bio.get());
}

const char* const LOCAL_NAMES = "IP:127.0.0.1,DNS:localhost";

Key read_key(const std::string& pem) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  require(key != nullptr, "reading the CA key");
  return key;
}

Cert read_cert(const std::string& pem) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  require(cert != nullptr, "reading the CA certificate");
  return cert;
}

}  // namespace

ServerIdentity make_server_identity(Certificate certificate, const CaIdentity* given_ca) {
  Key ca_key = given_ca != nullptr ? read_key(given_ca->key_pem) : make_key();
  Cert ca = given_ca != nullptr
                ? read_cert(given_ca->cert_pem)
                : make_cert({"Nolt Test CA", true, "", {}}, ca_key.get(), nullptr, nullptr);

  Key leaf_key = make_key();
  CertRecipe leaf{"127.0.0.1", false, LOCAL_NAMES, {}};
  ServerIdentity identity;
  identity.ca_pem = cert_pem(ca.get());
  identity.key_pem = key_pem(leaf_key.get());

  switch (certificate) {
    case Certificate::valid:
      identity.chain_pem = cert_pem(make_cert(leaf, leaf_key.get(), ca.get(), ca_key.get()).get());
      break;
    case Certificate::expired:
      leaf.validity = {-30 * DAY_SECONDS, -DAY_SECONDS};
      identity.chain_pem = cert_pem(make_cert(leaf, leaf_key.get(), ca.get(), ca_key.get()).get());
      break;
    case Certificate::not_yet_valid:
      leaf.validity = {DAY_SECONDS, 30 * DAY_SECONDS};
      identity.chain_pem = cert_pem(make_cert(leaf, leaf_key.get(), ca.get(), ca_key.get()).get());
      break;
    case Certificate::wrong_host:
      leaf.common_name = "wrong.example";
      leaf.subject_alt_names = "DNS:wrong.example";
      identity.chain_pem = cert_pem(make_cert(leaf, leaf_key.get(), ca.get(), ca_key.get()).get());
      break;
    case Certificate::self_signed:
      identity.chain_pem = cert_pem(make_cert(leaf, leaf_key.get(), nullptr, nullptr).get());
      break;
    case Certificate::unknown_ca: {
      Key other_key = make_key();
      Cert other = make_cert({"Other Test CA", true, "", {}}, other_key.get(), nullptr, nullptr);
      identity.chain_pem =
          cert_pem(make_cert(leaf, leaf_key.get(), other.get(), other_key.get()).get());
      break;
    }
    case Certificate::with_intermediate:
    case Certificate::missing_intermediate: {
      Key middle_key = make_key();
      Cert middle = make_cert({"Nolt Test Intermediate", true, "", {}}, middle_key.get(), ca.get(),
                              ca_key.get());
      identity.chain_pem =
          cert_pem(make_cert(leaf, leaf_key.get(), middle.get(), middle_key.get()).get());
      if (certificate == Certificate::with_intermediate)
        identity.chain_pem += cert_pem(middle.get());
      break;
    }
  }
  return identity;
}

}  // namespace test_support
