#include "platform/xml/xml_reader.hpp"

#include <pugixml.hpp>

namespace zoki::xml {

namespace {
bool NameIs(const pugi::xml_node& node, std::string_view name) { return std::string_view(node.name()) == name; }
}  // namespace

Element Element::Child(std::string_view name) const {
  if (!node_) return {};
  for (pugi::xml_node child : pugi::xml_node(node_).children()) {
    if (child.type() == pugi::node_element && NameIs(child, name)) return Element(child.internal_object());
  }
  return {};
}

std::string Element::Text() const {
  if (!node_) return {};
  return pugi::xml_node(node_).text().get();
}

std::string Element::Name() const { return node_ ? pugi::xml_node(node_).name() : std::string(); }

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;

bool Document::Parse(std::string_view text, std::string& error) {
  doc_->reset();
  // The document type is kept as a node (rather than skipped), so that it can be refused.
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result result = doc_->load_buffer(text.data(), text.size(), options);
  if (!result) {
    error = std::string("not an XML document (") + result.description() + " at byte " +
            std::to_string(result.offset) + ")";
    doc_->reset();
    return false;
  }
  for (pugi::xml_node node : doc_->children()) {
    if (node.type() == pugi::node_doctype) {
      error = "the document declares a document type, which is never read";
      doc_->reset();
      return false;
    }
  }
  if (!doc_->document_element()) {
    error = "not an XML document (no root element)";
    return false;
  }
  return true;
}

Element Document::Root(std::string_view name) const {
  const pugi::xml_node root = doc_->document_element();
  if (!root || !NameIs(root, name)) return {};
  return Element(root.internal_object());
}

}  // namespace zoki::xml
