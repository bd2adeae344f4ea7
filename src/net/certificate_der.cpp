#include "net/certificate_der.hpp"

#include <optional>

namespace net {
namespace {

constexpr std::string_view PEM_BEGIN = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view PEM_END = "-----END CERTIFICATE-----";

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Line breaks and blanks are skipped; "=" ends the data.
std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() * 3 / 4);
  unsigned bits = 0;
  int count = 0;
  bool ended = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      ended = true;
      continue;
    }
    const int value = base64_value(c);
    if (value < 0 || ended) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<unsigned char>(bits >> count));
    }
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

using Bytes = std::span<const unsigned char>;

constexpr unsigned char SEQUENCE = 0x30;
constexpr unsigned char VERSION = 0xA0;  // [0] EXPLICIT

struct Element {
  unsigned char tag = 0;
  Bytes whole;  // tag, length and contents
  Bytes contents;
};

// The DER element at the start of `data`, which then holds what follows it.
std::optional<Element> take_element(Bytes& data) {
  if (data.size() < 2) return std::nullopt;
  std::size_t length = data[1];
  std::size_t header = 2;
  if ((length & 0x80) != 0) {
    const std::size_t digits = length & 0x7F;
    if (digits == 0 || digits > 4 || data.size() < 2 + digits) return std::nullopt;
    length = 0;
    for (std::size_t i = 0; i < digits; ++i) length = (length << 8) | data[2 + i];
    header += digits;
  }
  if (data.size() - header < length) return std::nullopt;
  const Element element{data[0], data.first(header + length), data.subspan(header, length)};
  data = data.subspan(header + length);
  return element;
}

}  // namespace

std::optional<Bytes> subject_name_der(Bytes der) {
  // Certificate: SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serialNumber,
  // signature, issuer, validity, subject, ... }, ... }
  const auto certificate = take_element(der);
  if (!certificate || certificate->tag != SEQUENCE) return std::nullopt;
  Bytes outer = certificate->contents;
  const auto signed_part = take_element(outer);
  if (!signed_part || signed_part->tag != SEQUENCE) return std::nullopt;
  Bytes fields = signed_part->contents;
  auto field = take_element(fields);
  if (field && field->tag == VERSION) field = take_element(fields);
  // field is now the serial number: signature, issuer and validity follow, then the subject.
  for (int skipped = 0; field && skipped < 4; ++skipped) field = take_element(fields);
  if (!field || field->tag != SEQUENCE) return std::nullopt;
  return field->whole;
}

std::vector<std::vector<unsigned char>> certificates_from_pem(std::string_view pem) {
  std::vector<std::vector<unsigned char>> certificates;
  for (std::size_t at = pem.find(PEM_BEGIN); at != std::string_view::npos;
       at = pem.find(PEM_BEGIN, at)) {
    const std::size_t start = at + PEM_BEGIN.size();
    const std::size_t end = pem.find(PEM_END, start);
    if (end == std::string_view::npos) break;
    at = end + PEM_END.size();
    if (auto der = decode_base64(pem.substr(start, end - start))) {
      certificates.push_back(std::move(*der));
    }
  }
  return certificates;
}

}  // namespace net
