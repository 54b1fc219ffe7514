// Reading XML documents that come from outside (a web service's answer): parse a text, take a
// child element by name, read an element's text. A small reader of our own, the same in the
// desktop and the browser builds (so both read every answer alike), held to what is safe for
// hostile input:
//   - UTF-8 only (a byte order mark is skipped); a declaration of another encoding, a byte that
//     is no UTF-8, or a character XML does not allow (NUL, most control characters) refuses it;
//   - a document that declares a document type (<!DOCTYPE …>) is refused whole, so no entity
//     declaration is ever read, let alone expanded (no "billion laughs", no outside files);
//   - only XML's own five entities and character references are decoded; an ampersand that
//     starts neither stays as it is, as a sloppy host's bare "&" in a link would need;
//   - one root element, tags that match, attributes well formed (read past, not kept), nothing
//     but comments, processing instructions and blanks outside the root;
//   - no recursion: any depth costs memory in proportion to the text, never the stack. Callers
//     hand it bounded texts (the web client never gives more than 64 KiB).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zoki::xml {

class Document;
class DocumentParser;

/// An element of a parsed document, or none (false). Valid while its document lives and is not
/// parsed again.
class Element {
 public:
  Element() = default;
  explicit operator bool() const { return doc_ != nullptr; }
  /// The first child element of that name, or none.
  Element Child(std::string_view name) const;
  /// The element's text: its first run of character data that is not only blanks, or its first
  /// CDATA section, whichever comes first, with the references decoded and line ends as "\n";
  /// empty for none. Runs are parted by child elements, comments and processing instructions.
  std::string Text() const;
  std::string Name() const;

 private:
  friend class Document;
  Element(const Document* doc, std::size_t index) : doc_(doc), index_(index) {}
  const Document* doc_ = nullptr;
  std::size_t index_ = 0;
};

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  /// Parses `text`. False, with a short reason, for text that is no well-formed XML document in
  /// UTF-8 or that declares a document type; the document is then empty.
  bool Parse(std::string_view text, std::string& error);
  /// The document's root element when it has that name, else none.
  Element Root(std::string_view name) const;

 private:
  friend class Element;
  friend class DocumentParser;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Node {
    std::string name;
    std::string text;
    bool hasText = false;
    std::size_t firstChild = kNone;
    std::size_t lastChild = kNone;
    std::size_t nextSibling = kNone;
  };
  std::vector<Node> nodes_;  // nodes_[0] is the root element once parsed
};

}  // namespace zoki::xml
