// Numbers as scripts, settings files and the command line write them.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zoki {

/// Reads a decimal number: digits with an optional sign, decimal point and exponent ("0.5",
/// "-3", "1e-3"), and nothing else. strtod alone also takes hexadecimal ("0x10" as 16), "inf"
/// and "nan", and calls a number too small for a double ("1e-320") an error although it reads
/// as the nearest value (a subnormal or 0), which is what it is taken as here. False for
/// anything else and for a number too large for a double.
inline bool ParseDecimal(const std::string& text, double& out) {
  if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(value)) return false;
  if (errno == ERANGE && std::fabs(value) >= 1.0) return false;
  out = value;
  return true;
}

}  // namespace zoki
