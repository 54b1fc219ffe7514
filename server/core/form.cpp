/*
 * Reads URL-encoded form bodies and the client id of an authorization header. DecodePairs does the
 * splitting and decoding; ParseForm then refuses the whole body when one part is broken. FormValue
 * searches the list ParseForm returns.
 */
#include "core/form.hpp"

#include <cctype>

#include "core/request.hpp"

namespace zoki::server {

std::optional<FormFields> ParseForm(std::string_view body) {
  FormFields fields;
  for (auto& [name, value] : DecodePairs(body)) {
    if (!name || !value) return std::nullopt;
    fields.emplace_back(std::move(*name), std::move(*value));
  }
  return fields;
}

std::optional<std::string> FormValue(const FormFields& fields, std::string_view name) {
  for (const auto& [n, v] : fields) {
    if (n == name) return v;
  }
  return std::nullopt;
}

std::optional<std::string> ClientIdOf(std::string_view authorization) {
  constexpr std::string_view kScheme = "client-id";
  // At least one character must follow the nine of the scheme, so that rest.front() below has
  // something to read.
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = authorization.substr(kScheme.size());
  if (rest.front() != ' ') return std::nullopt;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  // Spaces around the id are gone by now, so one found here is inside it: "Client-ID a b" is
  // refused.
  if (rest.empty() || rest.find(' ') != std::string_view::npos) return std::nullopt;
  return std::string(rest);
}

}  // namespace zoki::server
