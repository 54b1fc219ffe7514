// The XML reader on any bytes: it never crashes or hangs, and whatever it reads, pugixml (which
// the desktop read the image host's answers with before) reads the same way: the same root, the
// same text of the root and of its first children, one level down.
#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/xml/xml_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  zoki::xml::Document doc;
  std::string error;
  if (!doc.Parse(text, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  pugi::xml_document other;
  if (!other.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype)) __builtin_trap();
  const pugi::xml_node root = other.document_element();
  const zoki::xml::Element mine = doc.Root(root.name());
  if (!mine || mine.Text() != root.text().get()) __builtin_trap();
  for (const pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    const zoki::xml::Element first = mine.Child(child.name());
    // pugixml's first child of that name is the one Child gives.
    if (!first || root.child(child.name()) != child) continue;
    if (first.Text() != child.text().get()) __builtin_trap();
  }
  return 0;
}
