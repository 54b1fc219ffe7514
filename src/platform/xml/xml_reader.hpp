// Reading XML documents that come from outside (a web service's answer): parse a text, take a
// child element by name, read an element's text. pugixml underneath, held to what is safe for
// hostile input:
//   - a document that declares a document type (<!DOCTYPE …>) is refused whole, so no entity
//     declaration is ever read, let alone expanded (no "billion laughs", no outside files);
//   - only XML's own five entities and character references are decoded;
//   - the parser keeps no limit of its own on depth or size, so callers hand it bounded texts
//     (the web client never gives more than 64 KiB).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace zoki::xml {

/// An element of a parsed document, or none (false). Valid while its document lives.
class Element {
 public:
  Element() = default;
  explicit operator bool() const { return node_ != nullptr; }
  /// The first child element of that name, or none.
  Element Child(std::string_view name) const;
  /// The element's text: its first text or CDATA child, with the entities decoded; empty for none.
  std::string Text() const;
  std::string Name() const;

 private:
  friend class Document;
  explicit Element(pugi::xml_node_struct* node) : node_(node) {}
  pugi::xml_node_struct* node_ = nullptr;
};

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  /// Parses `text` (UTF-8, or any encoding its byte order mark or declaration names). False,
  /// with a short reason, for text that is no well-formed XML document or that declares a
  /// document type.
  bool Parse(std::string_view text, std::string& error);
  /// The document's root element when it has that name, else none.
  Element Root(std::string_view name) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace zoki::xml
