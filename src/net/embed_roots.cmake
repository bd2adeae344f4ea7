# Writes OUTPUT, a C++ file that holds every certificate of the PEM files in INPUTS (a ";" list)
# in DER, so that the program decodes no text at run time.
# Run at build time: cmake -DOUTPUT=... -DINPUTS=... -P embed_roots.cmake
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
set(pem "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" part)
  string(APPEND pem "${part}\n")
endforeach()
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]*-----END CERTIFICATE-----" blocks "${pem}")

# Base64 to bits, one "." or ":" per bit (neither is a base64 character), then bits to bytes.
# The bits of VALUE, most significant first, for the weights WEIGHTS (a list), into OUT.
function(bits_of value weights out)
  set(bits "")
  foreach(bit IN LISTS weights)
    math(EXPR set_bit "${value} & ${bit}")
    if(set_bit)
      string(APPEND bits ":")
    else()
      string(APPEND bits ".")
    endif()
  endforeach()
  set(${out} "${bits}" PARENT_SCOPE)
endfunction()
set(bits_of_value "")
foreach(value RANGE 63)
  bits_of(${value} "32;16;8;4;2;1" bits)
  list(APPEND bits_of_value "${bits}")
endforeach()
foreach(value RANGE 255)
  bits_of(${value} "128;64;32;16;8;4;2;1" bits)
  math(EXPR hex "${value}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x(.)$" "0x0\\1" hex "${hex}")
  set("byte_${bits}" "${hex}")
  list(APPEND byte_patterns "${bits}")
endforeach()

set(arrays "")
set(table "")
set(count 0)
foreach(block IN LISTS blocks)
  string(REGEX REPLACE "-----(BEGIN|END) CERTIFICATE-----" "" text "${block}")
  string(REGEX REPLACE "[ \t\r\n]" "" text "${text}")
  string(REGEX REPLACE "=+$" "" text "${text}")
  if(text MATCHES "[^A-Za-z0-9+/]")
    message(FATAL_ERROR "a certificate in ${INPUTS} is not base64")
  endif()
  foreach(value RANGE 63)
    string(SUBSTRING "${alphabet}" ${value} 1 char)
    list(GET bits_of_value ${value} bits)
    string(REPLACE "${char}" "${bits}" text "${text}")
  endforeach()
  # Whole bytes only: the bits left over belong to the padding.
  string(REGEX REPLACE "([.:][.:][.:][.:][.:][.:][.:][.:])" "\\1," text "${text}")
  if(text MATCHES "[.:]+$")
    string(REGEX REPLACE "[.:]+$" "" text "${text}")
  endif()
  foreach(bits IN LISTS byte_patterns)
    string(REPLACE "${bits}," "${byte_${bits}}," text "${text}")
  endforeach()
  string(APPEND arrays "constexpr unsigned char CERTIFICATE_${count}[] = {\n${text}};\n")
  string(APPEND table "    CERTIFICATE_${count},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no certificate in ${INPUTS}")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the trusted root bundles; do not edit.
#include \"net/builtin_roots_der.hpp\"

namespace net {
namespace {
${arrays}
constexpr CertificateDer CERTIFICATES[] = {
${table}};
}  // namespace

std::span<const CertificateDer> builtin_roots_der() { return CERTIFICATES; }

}  // namespace net
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
