// Reading the image host's answer to an upload: an XML document whose root element "data" holds
// a "link" element; the link's text, less its last four characters (the host answers the
// picture's address, "…/ID.jpg"; without ".jpg" it is the picture's page), is what the post
// carries.
#pragma once

#include <string>
#include <string_view>

namespace zoki::share {

struct UploadAnswer {
  bool ok = false;
  std::string link;   // the shortened link (may be empty: a link of exactly four characters)
  std::string error;  // why the answer is not one, when !ok
};

/// Any text: a broken, hostile or oversized document gives !ok with a reason, never more.
UploadAnswer ReadUploadAnswer(std::string_view body);

}  // namespace zoki::share
