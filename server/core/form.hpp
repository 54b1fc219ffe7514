// Reading what an image upload sends besides JSON: an application/x-www-form-urlencoded body and
// the `Authorization: Client-ID …` header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zoki::server {

using FormFields = std::vector<std::pair<std::string, std::string>>;

/// name=value pairs joined by '&', percent-decoded ('+' is a space); nullopt for a pair with
/// broken encoding. Empty pairs ("a=1&&b=2") are skipped.
std::optional<FormFields> ParseForm(std::string_view body);
/// The value of the first field of that name.
std::optional<std::string> FormValue(const FormFields& fields, std::string_view name);

/// The id of an `Authorization: Client-ID ID` header value (the scheme in any case); nullopt
/// when the value is not of that form.
std::optional<std::string> ClientIdOf(std::string_view authorization);

}  // namespace zoki::server
