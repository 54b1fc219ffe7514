// The XML reader: what it reads from well-formed answers (checked against pugixml, which the
// desktop read them with before), and what it refuses.
#include "platform/xml/xml_reader.hpp"
#include "support/xml_bomb.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace zoki::xml {
namespace {

// What a caller sees of a text: the root's name, its text, and its "link" child's text.
std::string Read(const std::string& text) {
  Document doc;
  std::string error;
  if (!doc.Parse(text, error)) return "refused: " + error;
  // Root answers only to the name it is asked for, so the names the tests use are tried in turn.
  for (const char* root : {"data", "d:data", "other"}) {
    if (const Element e = doc.Root(root)) {
      return "root=" + e.Name() + " text=[" + e.Text() + "] link=[" + e.Child("link").Text() + "]";
    }
  }
  // A well-formed document with another root ends here, which is an answer and not a refusal.
  return "no known root";
}

// The same, read by pugixml as the desktop did (document types kept as nodes to refuse them).
std::string ReadWithPugixml(const std::string& text) {
  pugi::xml_document doc;
  // Without parse_doctype pugixml drops a document type silently, and the loop below would find
  // nothing to refuse.
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype)) return "refused";
  // Just the top level is searched. A document type inside an element, as in one case below, has
  // to be refused by load_buffer itself.
  for (const pugi::xml_node node : doc.children()) {
    if (node.type() == pugi::node_doctype) return "refused";
  }
  // This is the first element at the top level; a second root goes unnoticed here, which is why
  // "<data/><data/>" counts as a text pugixml lets through.
  const pugi::xml_node e = doc.document_element();
  if (std::string(e.name()) != "data" && std::string(e.name()) != "d:data" && std::string(e.name()) != "other") {
    return "no known root";
  }
  // text() takes the first text or CDATA child, and a missing child reads as empty, so no check
  // for "link" is needed.
  return std::string("root=") + e.name() + " text=[" + e.text().get() + "] link=[" + e.child("link").text().get() + "]";
}

TEST(XmlReader, ReadsWellFormedAnswersAsPugixmlDid) {
  // Text means the first piece of it: "a<!--z-->b" reads as "a", "top<link>l</link>tail" as "top",
  // and an empty CDATA section before "x" hides it. Blank text alone before a CDATA section is
  // skipped, while blanks around other text stay.
  struct Case {
    std::string text;
    std::string read;
  } cases[] = {
      {"<data><link>http://h/i/abc.jpg</link></data>", "root=data text=[] link=[http://h/i/abc.jpg]"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes'?>\n<data success=\"1\" status='200'>"
       "<id>x</id><link>http://h/x.jpg</link></data>\n",
       "root=data text=[] link=[http://h/x.jpg]"},
      {"\xEF\xBB\xBF<data><link>bom</link></data>", "root=data text=[] link=[bom]"},
      {"<data><link><![CDATA[http://h/<c>&amp;.jpg]]></link></data>", "root=data text=[] link=[http://h/<c>&amp;.jpg]"},
      {"<data><link>&lt;&gt;&amp;&apos;&quot; &#65;&#x42;&#233;&#x65e5;&#x1F600;</link></data>",
       "root=data text=[] link=[<>&'\" AB\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80]"},
      // An ampersand that starts no reference stays, as it did.
      {"<data><link>http://h/a?x=1&y=2 &nbsp; &#; &#x; &#12a; &</link></data>",
       "root=data text=[] link=[http://h/a?x=1&y=2 &nbsp; &#; &#x; &#12a; &]"},
      {"<!-- c --><?pi x?><data><!--x--><link><!--y-->a<!--z-->b</link></data><!-- end -->\n",
       "root=data text=[] link=[a]"},
      {"<data>\n  <link>  http://x  </link>\n</data>", "root=data text=[] link=[  http://x  ]"},
      {"<data>top<link>l</link>tail</data>", "root=data text=[top] link=[l]"},
      {"<data><link>a\r\nb\rc</link></data>", "root=data text=[] link=[a\nb\nc]"},
      {"<data><link>  <![CDATA[x]]></link></data>", "root=data text=[] link=[x]"},
      {"<data><link><![CDATA[]]>x</link></data>", "root=data text=[] link=[]"},
      {"<data><x><link>no</link></x><link>yes</link><link>second</link></data>", "root=data text=[] link=[yes]"},
      {"<d:data xmlns:d=\"u\"><link>q</link></d:data>", "root=d:data text=[] link=[q]"},
      {"<data><link>h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC</link></data>", "root=data text=[] link=[h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC]"},
      {"<data a=\"x>y\" b = 'z'><link >ok</link ></data >", "root=data text=[] link=[ok]"},
      {"<data/>", "root=data text=[] link=[]"},
      {"<other><link>http://h/x.jpg</link></other>", "root=other text=[] link=[http://h/x.jpg]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both readers are held to one expected answer, so a failure shows which of them departs from
    // it.
    EXPECT_EQ(Read(c.text), c.read);
    EXPECT_EQ(ReadWithPugixml(c.text), c.read);
  }
}

TEST(XmlReader, RefusesWhatIsNoWellFormedDocumentInUtf8) {
  const std::string bomb = test::EntityBomb();
  // The same words are expected wherever the document type stands: before the root, after the XML
  // declaration or inside an element.
  const std::string doctype = "refused: the document declares a document type, which is never read";
  // Bytes count from 0 and point at where reading stopped: an unclosed root at the end of the text
  // (20), a wrong end tag at its ">" (13 + 6 = 19), a bad reference at its "&" (12). Text that is
  // not UTF-8 is reported at byte 0, even though \xE9 stands at byte 12.
  struct Case {
    std::string text;
    std::string read;  // the whole answer, or how it begins
    // False marks the texts this reader is stricter on; the loop below then demands that pugixml
    // does not refuse them.
    bool pugixmlAlsoRefused;
  } cases[] = {
      {"", "refused: not an XML document (no root element at byte 0)", true},
      {"   \n", "refused: not an XML document (no root element at byte 4)", true},
      {"{\"data\":{\"link\":\"x\"}}", "refused: not an XML document (text outside the root element at byte 0)", true},
      {"<data><link>x</link>", "refused: not an XML document (the element <data> is not closed at byte 20)", true},
      {"<data><link>x</data>", "refused: not an XML document (the end tag </data> where </link> belongs at byte 19)", true},
      {"<data></data></data>", "refused: not an XML document (an end tag with no element open at byte 19)", true},
      {"<data><!-- x</data>", "refused: not an XML document (a comment that is not closed", true},
      {"<data><![CDATA[x</data>", "refused: not an XML document (a CDATA section that is not closed", true},
      {"<data a=b/>", "refused: not an XML document (a malformed attribute", true},
      {"<data a=\"1\"b=\"2\"/>", "refused: not an XML document (a malformed attribute", true},
      {"<data", "refused: not an XML document (a tag that is not closed", true},
      {"<>", "refused: not an XML document (a \"<\" that starts no tag", true},
      {"<data><link>x</link><</data>", "refused: not an XML document (a \"<\" that starts no tag", true},
      {"<data><? x?></data>", "refused: not an XML document (a processing instruction without a name", true},
      {"<data><?pi x</data>", "refused: not an XML document (a processing instruction that is not closed", true},
      {"<data><!ELEMENT x></data>", "refused: not an XML document (a declaration XML does not allow here", true},
      {std::string("<data><link>ab\0cd.jpg</link></data>", 33), "refused: not an XML document (a character XML does not allow at byte 14)", true},
      {"<!DOCTYPE data><data><link>http://h/x.jpg</link></data>", doctype, true},
      {"<?xml version=\"1.0\"?><!DOCTYPE data SYSTEM \"file:///etc/passwd\"><data/>", doctype, true},
      {bomb, doctype, true},
      {"<data><!DOCTYPE x><link>y</link></data>", doctype, true},
      // Refused here where pugixml let them through.
      {"junk<data><link>x</link></data>", "refused: not an XML document (text outside the root element at byte 0)", false},
      {"<data/><data/>", "refused: not an XML document (a second root element at byte 7)", false},
      {"<data/>tail", "refused: not an XML document (text outside the root element at byte 7)", false},
      {std::string("<data/>\0", 8), "refused: not an XML document (a character XML does not allow at byte 7)", false},
      {"<data>\x01</data>", "refused: not an XML document (a character XML does not allow at byte 6)", false},
      {"<data a=\"<\"/>", "refused: not an XML document (a \"<\" in an attribute's value", false},
      {"<data><link>&#0;</link></data>", "refused: not an XML document (a reference to a character XML does not allow at byte 12)", false},
      {"<data><link>&#xD800;&#x110000;</link></data>", "refused: not an XML document (a reference to a character XML does not allow", false},
      {"<data><link>\xE9</link></data>", "refused: not an XML document (it is not UTF-8 text at byte 0)", false},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><data/>", "refused: not an XML document (the encoding ISO-8859-1, where only UTF-8 is read", false},
      {std::string("\xFF\xFE<\0d\0/\0>\0", 10), "refused: not an XML document (it is not UTF-8 text", false},
      {"<data><?xml version=\"1.0\"?></data>", "refused: not an XML document (an XML declaration that is not at the start", false},
      {"<data><![CDATA[x]]></data><![CDATA[y]]>", "refused: not an XML document (a CDATA section outside the root element", false},
  };
  for (const Case& c : cases) {
    // Eighty bytes tell the cases apart without putting a whole bomb into the failure message.
    SCOPED_TRACE(c.text.substr(0, 80));
    const std::string read = Read(c.text);
    // Compared as far as the expected text goes, so an entry without its closing "at byte N)"
    // leaves the position open. A shorter answer still fails, because substr then returns all of
    // it.
    EXPECT_EQ(read.substr(0, c.read.size()), c.read) << read;
    if (c.pugixmlAlsoRefused) {
      EXPECT_EQ(ReadWithPugixml(c.text), "refused");
    } else {
      // Any answer but a refusal will do, "no known root" included.
      EXPECT_NE(ReadWithPugixml(c.text), "refused") << "pugixml refuses it too: move it up";
    }
  }
}

// One Document and one error string serve all the parses here, so leftovers of an earlier parse
// would show.
TEST(XmlReader, AnswersNothingAfterARefusalAndReadsAgain) {
  Document doc;
  std::string error;
  ASSERT_TRUE(doc.Parse("<data><link>a</link></data>", error));
  const Element before = doc.Root("data");
  EXPECT_EQ(before.Child("link").Text(), "a");
  EXPECT_FALSE(doc.Parse("<data>", error));
  // The refused text opens a <data> too, so a tree kept from either parse, the earlier good one or
  // the broken one, would show here.
  EXPECT_FALSE(doc.Root("data"));
  ASSERT_TRUE(doc.Parse("<data><link>b</link></data>", error)) << error;
  // The refusal above filled this string; a successful parse has to empty it.
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(doc.Root("data").Child("link").Text(), "b");
  // A missing child is an element that tests false and reads as empty text, which lets Read chain
  // Child and Text without a check.
  EXPECT_FALSE(doc.Root("data").Child("none"));
  EXPECT_EQ(doc.Root("data").Child("none").Text(), "");
  EXPECT_FALSE(doc.Root("other"));
}

}  // namespace
}  // namespace zoki::xml
