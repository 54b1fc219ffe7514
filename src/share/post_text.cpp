#include "share/post_text.hpp"

#include "platform/web/form.hpp"

namespace zoki::share {

std::string TweetText(std::int32_t difficulty, std::int32_t score, std::string_view storeUrl) {
  std::string text;
  switch (difficulty) {
    case 0: text = "EASYモードで"; break;
    case 1: text = "NORMALモードで"; break;
    case 2: text = "HARDモードで"; break;
    default: break;
  }
  text += "BPM ";
  // The result of the run, as the high score records it; widened so that no score overflows.
  text += std::to_string(static_cast<std::int64_t>(score) + 1);
  text += " までがんばって演奏したよ！【Android】";
  text += storeUrl;
  return text;
}

std::string UploadAddress(std::string_view host) {
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  return std::string(host) + "/3/image.xml";
}

std::string ComposeAddress(std::string_view intentUrl, std::string_view text, const std::vector<std::string>& hashTags) {
  while (!intentUrl.empty() && intentUrl.back() == '/') intentUrl.remove_suffix(1);
  std::string url(intentUrl);
  url += "/intent/tweet?text=";
  url += web::PercentEncode(text);
  url += "&hashtags=";
  for (std::size_t i = 0; i < hashTags.size(); ++i) {
    if (i > 0) url += ',';
    url += web::PercentEncode(hashTags[i]);
  }
  return url;
}

std::optional<std::string> DropLastCharacters(std::string_view text, std::size_t count) {
  std::size_t end = text.size();
  for (std::size_t dropped = 0; dropped < count; ++dropped) {
    if (end == 0) return std::nullopt;
    // Back over the continuation bytes (10xxxxxx) to the first byte of the character.
    do {
      --end;
    } while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
  }
  return std::string(text.substr(0, end));
}

}  // namespace zoki::share
