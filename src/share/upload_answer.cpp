/*
 * Turns the image host's XML into a link step by step; a failed step returns early with its reason
 * in error and ok still false.
 */
#include "share/upload_answer.hpp"

#include "platform/xml/xml_reader.hpp"
#include "share/post_text.hpp"

namespace zoki::share {

UploadAnswer ReadUploadAnswer(std::string_view body) {
  UploadAnswer answer;
  xml::Document doc;
  if (!doc.Parse(body, answer.error)) return answer;
  const xml::Element data = doc.Root("data");
  if (!data) {
    answer.error = "the answer has no root element \"data\"";
    return answer;
  }
  const xml::Element link = data.Child("link");
  if (!link) {
    answer.error = "the answer's \"data\" holds no \"link\"";
    return answer;
  }
  // Cuts by count, whatever the characters are: "x/ab.jpg" gives "x/ab", ".jpg" an empty link that
  // still succeeds, "jpg" no value.
  std::optional<std::string> shortened = DropLastCharacters(link.Text(), 4);
  if (!shortened) {
    answer.error = "the answer's link is shorter than 4 characters";
    return answer;
  }
  answer.ok = true;
  answer.link = std::move(*shortened);
  return answer;
}

}  // namespace zoki::share
