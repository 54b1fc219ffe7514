// The texts and addresses of a score post, as pure functions:
//
//   TweetText(1, 151, store)   "NORMALモードでBPM 152 までがんばって演奏したよ！【Android】" + store
//   UploadAddress(host)        host + "/3/image.xml"
//   ComposeAddress(intent, text, {"a", "b"})
//                              intent + "/intent/tweet?text=" + text percent-encoded
//                              + "&hashtags=a,b" (each tag percent-encoded)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoki::share {

/// The post text of a run that ended with `score` on `difficulty`: the difficulty's words (none
/// for a value outside 0..2), "BPM ", the result (score + 1), the sentence, the store address.
std::string TweetText(std::int32_t difficulty, std::int32_t score, std::string_view storeUrl);

/// The image host's upload address: its scheme and host (a trailing '/' dropped) and the path.
std::string UploadAddress(std::string_view host);

/// The social network's compose page pre-filled with the text and the tags. The separators
/// "?text=", "&hashtags=" and "," stand as they are; the text and each tag are percent-encoded,
/// so an '&' or '#' in them stays part of them. No tags: the address ends in "&hashtags=".
std::string ComposeAddress(std::string_view intentUrl, std::string_view text, const std::vector<std::string>& hashTags);

/// `text` without its last `count` characters (UTF-8 characters, not bytes); none when it has
/// fewer than that.
std::optional<std::string> DropLastCharacters(std::string_view text, std::size_t count);

}  // namespace zoki::share
