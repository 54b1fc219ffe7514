// Encoding text for web addresses and forms, and bytes as Base64: pure functions, no network.
//
//   PercentEncode("a b&c")            "a%20b%26c"   (UTF-8 bytes; letters, digits and -._~ kept)
//   FormEncode({{"type", "base64"}})  "type=base64" (the body of an x-www-form-urlencoded post)
//   Base64("\xff")                    "/w=="        (standard alphabet, padded, no line breaks)
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zoki::web {

/// Every byte but ASCII letters, digits and "-._~" as %XX (upper-case hex), so the text stays
/// one query value whatever it holds ('&', '#', '=', '+', spaces, line breaks, any UTF-8).
std::string PercentEncode(std::string_view text);

using FormFields = std::vector<std::pair<std::string, std::string>>;

/// The fields as application/x-www-form-urlencoded, in their order: name=value joined by '&',
/// both percent-encoded as above (a space is %20, which every form reader takes).
std::string FormEncode(const FormFields& fields);

/// The bytes in Base64: the standard alphabet (A-Z a-z 0-9 + /), padded with '=', no line breaks.
/// libsodium's encoder on the desktop; PlainBase64 in the page, which has no libsodium.
std::string Base64(std::string_view bytes);
/// The same encoding in plain C++: gives exactly what Base64 gives.
std::string PlainBase64(std::string_view bytes);

}  // namespace zoki::web
