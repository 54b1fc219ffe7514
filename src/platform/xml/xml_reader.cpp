/*
 * Checks the whole text for characters it must not hold, then walks it from tag to tag and builds
 * a flat vector of nodes linked by index. The parsing steps share the position p_ and move it past
 * what they have read. A step that fails notes its reason and place through Fail, and the false
 * travels up to Run, which words the message. Document owns the nodes; an Element is only a
 * pointer to it and an index, so lookups read the finished vector and parse nothing.
 */
#include "platform/xml/xml_reader.hpp"

#include <cstdint>

#include "platform/text.hpp"

namespace zoki::xml {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool AllBlank(std::string_view s) {
  for (const char c : s) {
    if (!IsBlank(c)) return false;
  }
  return true;
}
// Names as XML writes them, with every byte of a non-ASCII character taken as a name character.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The characters XML allows: tab, line feed, carriage return, and from the space up all but the
// surrogates and U+FFFE, U+FFFF.
bool IsXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// The caller has checked the code with IsXmlChar, so it is not above 0x10FFFF. The lead byte tells
// the length and each later byte carries six bits: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

constexpr const char* kDoctypeRefused = "the document declares a document type, which is never read";

}  // namespace

// One pass over the text, the open elements kept on a stack of our own.
class DocumentParser {
 public:
  DocumentParser(std::string_view text, std::vector<Document::Node>& nodes) : t_(text), nodes_(nodes) {}

  // A message already in error is kept, as ParseAll sets its own for a document type. So error
  // must be empty on entry, which Document::Parse sees to.
  bool Run(std::string& error) {
    if (!ParseAll(error)) {
      if (error.empty()) error = "not an XML document (" + reason_ + " at byte " + std::to_string(at_) + ")";
      return false;
    }
    return true;
  }

 private:
  using Node = Document::Node;
  static constexpr std::size_t kNone = Document::kNone;

  // Returns false so that a caller can fail and return in one statement. The place reported is p_
  // at this moment, so p_ must still stand at the trouble.
  bool Fail(std::string reason) {
    reason_ = std::move(reason);
    at_ = p_;
    return false;
  }
  bool At(std::string_view s) const { return t_.substr(p_, s.size()) == s; }
  bool SkipBlanks() {
    const std::size_t from = p_;
    while (p_ < t_.size() && IsBlank(t_[p_])) ++p_;
    return p_ > from;
  }
  std::string_view Name() {
    const std::size_t from = p_;
    if (p_ < t_.size() && IsNameStart(static_cast<unsigned char>(t_[p_]))) {
      while (p_ < t_.size() && IsNameChar(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    return t_.substr(from, p_ - from);
  }

  bool ParseAll(std::string& error) {
    if (!IsValidUtf8(t_)) return Fail("it is not UTF-8 text");
    // This scan also covers comments, instructions and attribute values, whose characters the loop
    // below does not check. The two three-byte patterns are U+FFFE and U+FFFF; in valid UTF-8 the
    // byte 0xEF only leads a character, so they cannot match across two.
    for (p_ = 0; p_ < t_.size(); ++p_) {
      const auto c = static_cast<unsigned char>(t_[p_]);
      if ((c < 0x20 && !IsBlank(t_[p_])) || At("\xEF\xBF\xBE") || At("\xEF\xBF\xBF")) {
        return Fail("a character XML does not allow");
      }
    }
    p_ = 0;
    if (At("\xEF\xBB\xBF")) p_ = 3;
    // The byte after "<?xml" tells a declaration from an instruction whose name merely begins that
    // way, such as "<?xml-stylesheet", which the loop below reads.
    if (At("<?xml") && p_ + 5 < t_.size() && (IsBlank(t_[p_ + 5]) || t_[p_ + 5] == '?') && !Declaration()) return false;

    // The elements whose end tag is still due, innermost last. They are kept as indexes because
    // nodes_ may move its nodes when it grows.
    std::vector<std::size_t> open;
    bool rootSeen = false;
    // Each pass moves p_ past one construct or fails. The longer openings that begin with "<!"
    // must be tested before "<!" itself, which would match them too.
    while (p_ < t_.size()) {
      if (t_[p_] != '<') {
        std::size_t end = t_.find('<', p_);
        if (end == std::string_view::npos) end = t_.size();
        const std::string_view raw = t_.substr(p_, end - p_);
        if (open.empty()) {
          if (!AllBlank(raw)) return Fail("text outside the root element");
        } else if (!AllBlank(raw)) {
          std::string text;
          // Later runs are decoded too, though only the first is kept, so a bad reference fails
          // the document in whichever run it stands.
          if (!Decode(raw, text)) return false;
          Node& node = nodes_[open.back()];
          if (!node.hasText) {
            node.text = std::move(text);
            node.hasText = true;
          }
        }
        p_ = end;
      } else if (At("<!--")) {
        // The search starts after the opening, so the dashes of "<!-->" do not also close it.
        const std::size_t end = t_.find("-->", p_ + 4);
        if (end == std::string_view::npos) return Fail("a comment that is not closed");
        p_ = end + 3;
      } else if (At("<![CDATA[")) {
        if (open.empty()) return Fail("a CDATA section outside the root element");
        const std::size_t end = t_.find("]]>", p_ + 9);
        if (end == std::string_view::npos) return Fail("a CDATA section that is not closed");
        Node& node = nodes_[open.back()];
        // A CDATA section counts even when it is blank or empty, and then keeps later text out.
        // Its ampersands are plain characters, so it goes through LineEnds and not Decode.
        if (!node.hasText) {
          node.text = LineEnds(t_.substr(p_ + 9, end - p_ - 9));
          node.hasText = true;
        }
        p_ = end + 3;
      } else if (At("<!DOCTYPE")) {
        error = kDoctypeRefused;
        return false;
      } else if (At("<!")) {
        return Fail("a declaration XML does not allow here");
      } else if (At("<?")) {
        if (!Instruction()) return false;
      } else if (At("</")) {
        p_ += 2;
        const std::string_view name = Name();
        SkipBlanks();
        if (p_ >= t_.size() || t_[p_] != '>') return Fail("an end tag that is not closed");
        if (open.empty()) return Fail("an end tag with no element open");
        if (name != nodes_[open.back()].name) {
          return Fail("the end tag </" + std::string(name) + "> where </" + nodes_[open.back()].name + "> belongs");
        }
        open.pop_back();
        ++p_;
      } else {
        // rootSeen tells a root already closed from one not yet met, as open is empty in both
        // cases.
        if (open.empty() && rootSeen) return Fail("a second root element");
        if (!StartTag(open)) return false;
        rootSeen = true;
      }
    }
    if (!open.empty()) return Fail("the element <" + nodes_[open.back()].name + "> is not closed");
    if (!rootSeen) return Fail("no root element");
    return true;
  }

  // <?xml version="1.0" encoding="…" standalone="…"?> at the very start; only UTF-8 is read.
  bool Declaration() {
    p_ += 5;
    for (;;) {
      const bool blank = SkipBlanks();
      if (At("?>")) {
        p_ += 2;
        return true;
      }
      if (!blank) return Fail("a malformed XML declaration");
      const std::string_view name = Name();
      std::string_view value;
      if (name.empty() || !AttributeValue(value)) return Fail("a malformed XML declaration");
      if (name == "encoding" && !EqualsNoCase(value, "utf-8") && !EqualsNoCase(value, "us-ascii")) {
        return Fail("the encoding " + std::string(value) + ", where only UTF-8 is read");
      }
    }
  }

  bool Instruction() {
    p_ += 2;
    const std::string_view target = Name();
    if (target.empty()) return Fail("a processing instruction without a name");
    if (EqualsNoCase(target, "xml")) return Fail("an XML declaration that is not at the start");
    const std::size_t end = t_.find("?>", p_);
    if (end == std::string_view::npos) return Fail("a processing instruction that is not closed");
    p_ = end + 2;
    return true;
  }

  // = "…" or = '…' after an attribute's name.
  bool AttributeValue(std::string_view& value) {
    SkipBlanks();
    if (p_ >= t_.size() || t_[p_] != '=') return false;
    ++p_;
    SkipBlanks();
    if (p_ >= t_.size() || (t_[p_] != '"' && t_[p_] != '\'')) return false;
    // Only the kind of quote that opened the value closes it, so 'a "b"' is one value. References
    // in it are not decoded.
    const std::size_t end = t_.find(t_[p_], p_ + 1);
    if (end == std::string_view::npos) return false;
    value = t_.substr(p_ + 1, end - p_ - 1);
    p_ = end + 1;
    return true;
  }

  // Adds a node, links it as the last child of the innermost open element, then reads past the
  // attributes. lastChild spares a walk along the siblings and is kNone only while there are no
  // children. An element closed by "/>" is not put on open, so no end tag is expected for it.
  bool StartTag(std::vector<std::size_t>& open) {
    ++p_;
    const std::string_view name = Name();
    if (name.empty()) return Fail("a \"<\" that starts no tag");
    const std::size_t index = nodes_.size();
    nodes_.emplace_back();
    nodes_.back().name = name;
    if (!open.empty()) {
      // Taken only after emplace_back, which may move the nodes and would leave an earlier
      // reference dangling.
      Node& parent = nodes_[open.back()];
      if (parent.lastChild == kNone) {
        parent.firstChild = index;
      } else {
        nodes_[parent.lastChild].nextSibling = index;
      }
      parent.lastChild = index;
    }
    for (;;) {
      const bool blank = SkipBlanks();
      if (p_ >= t_.size()) return Fail("a tag that is not closed");
      if (At("/>")) {
        p_ += 2;
        return true;
      }
      if (t_[p_] == '>') {
        ++p_;
        open.push_back(index);
        return true;
      }
      // A blank must part an attribute from what comes before it, so a="1"b="2" fails.
      if (!blank || Name().empty()) return Fail("a malformed attribute");
      std::string_view value;
      if (!AttributeValue(value)) return Fail("a malformed attribute");
      if (value.find('<') != std::string_view::npos) return Fail("a \"<\" in an attribute's value");
    }
  }

  // Character data with its references decoded and its line ends as "\n". An ampersand that
  // starts no reference stays as it is; a reference to a character XML does not allow fails.
  bool Decode(std::string_view raw, std::string& out) {
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (c == '\r') {
        out += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        continue;
      }
      if (c != '&') {
        out += c;
        continue;
      }
      std::size_t j = i + 1;
      if (j < raw.size() && raw[j] == '#') {
        const bool hex = j + 1 < raw.size() && raw[j + 1] == 'x';
        j += hex ? 2 : 1;
        const std::size_t digits = j;
        std::uint32_t code = 0;
        for (; j < raw.size(); ++j) {
          const char d = raw[j];
          int v = -1;
          if (d >= '0' && d <= '9') v = d - '0';
          else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
          else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
          if (v < 0) break;
          // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. Even 0x110000 * 16 + 15 fits in
          // 32 bits, so a long number cannot wrap round into the allowed range.
          code = code * (hex ? 16u : 10u) + static_cast<std::uint32_t>(v);
          if (code > 0x10FFFF) code = 0x110000;  // stays out of range however many digits follow
        }
        if (j > digits && j < raw.size() && raw[j] == ';') {
          if (!IsXmlChar(code)) {
            // raw starts at p_, so this makes Fail report the place of the ampersand itself.
            p_ += i;
            return Fail("a reference to a character XML does not allow");
          }
          AppendUtf8(out, code);
          i = j;
          continue;
        }
      } else {
        while (j < raw.size() && j - i <= 4 && ((raw[j] >= 'a' && raw[j] <= 'z') || (raw[j] >= 'A' && raw[j] <= 'Z'))) ++j;
        // The scan stops after four letters, the length of the longest names, so a bare ampersand
        // before a long word costs little.
        if (j < raw.size() && raw[j] == ';') {
          const std::string_view name = raw.substr(i + 1, j - i - 1);
          const char* value = name == "lt" ? "<" : name == "gt" ? ">" : name == "amp" ? "&"
                            : name == "apos" ? "'" : name == "quot" ? "\"" : nullptr;
          if (value) {
            out += value;
            i = j;
            continue;
          }
        }
      }
      // No reference was read, and i still stands on the ampersand, so what follows is read as
      // usual: "&copy;" comes out unchanged.
      out += '&';
    }
    return true;
  }

  static std::string LineEnds(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r') {
        out += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        out += raw[i];
      }
    }
    return out;
  }

  // Only a view, so the caller's text must stay alive during Run; the nodes hold copies and do not
  // need it afterwards.
  std::string_view t_;
  std::vector<Node>& nodes_;
  std::size_t p_ = 0;
  std::string reason_;
  std::size_t at_ = 0;
};

// Compares whole names, prefix included, so "a:b" is not found as "b". Asked of none it gives
// none, so lookups can be chained and tested once at the end.
Element Element::Child(std::string_view name) const {
  if (!doc_) return {};
  for (std::size_t i = doc_->nodes_[index_].firstChild; i != Document::kNone; i = doc_->nodes_[i].nextSibling) {
    if (doc_->nodes_[i].name == name) return Element(doc_, i);
  }
  return {};
}

std::string Element::Text() const { return doc_ ? doc_->nodes_[index_].text : std::string(); }

std::string Element::Name() const { return doc_ ? doc_->nodes_[index_].name : std::string(); }

bool Document::Parse(std::string_view text, std::string& error) {
  nodes_.clear();
  error.clear();
  if (!DocumentParser(text, nodes_).Run(error)) {
    nodes_.clear();
    return false;
  }
  return true;
}

Element Document::Root(std::string_view name) const {
  if (nodes_.empty() || nodes_[0].name != name) return {};
  return Element(this, 0);
}

}  // namespace zoki::xml
