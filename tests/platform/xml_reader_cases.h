#pragma once

// How every XML reader binding reads documents, as one table that each
// binding's test runs against its own reader: pugixml's on Linux, XmlLite's
// under Wine or on Windows. The logic takes what a server sends, so the table
// holds broken and odd documents as well as good ones. A runner expects
// mismatch(case, reader) to be "" for every case. No test framework here: the
// runners bring their own.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml_reader.h"

namespace mw::test {

struct XmlQuery {
  std::string tag;
  std::optional<XmlElementInfo> expected;  // nullopt: no such element
};

struct XmlReaderCase {
  std::string name;
  std::string document;
  bool parses = false;
  std::vector<XmlQuery> queries;
};

// An element whose first child node has this text.
inline std::optional<XmlElementInfo> firstText(std::string text) {
  return XmlElementInfo{true, std::move(text)};
}
// An element without child nodes.
inline const std::optional<XmlElementInfo> kChildless = XmlElementInfo{false, ""};
inline const std::optional<XmlElementInfo> kAbsent = std::nullopt;

inline std::string visible(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}

inline std::string describe(const std::optional<XmlElementInfo>& info) {
  if (!info) return "no such element";
  if (!info->hasChildNodes) return "no child nodes";
  return "first child text \"" + visible(info->firstChildText) + "\"";
}

inline bool same(const std::optional<XmlElementInfo>& a, const std::optional<XmlElementInfo>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->hasChildNodes == b->hasChildNodes && a->firstChildText == b->firstChildText));
}

// "" when the reader reads the case as expected, else what differs. Every
// queried element is first loaded with other text from an earlier document,
// so each case also shows that a new document replaces the old one, and that
// one that does not parse leaves nothing behind; the earlier document is
// loaded again at the end.
inline std::string mismatch(const XmlReaderCase& c, XmlReader& reader) {
  const std::unique_ptr<XmlDocument> doc = reader.createDocument();
  std::string earlier = "<earlier>";
  for (const XmlQuery& q : c.queries) earlier += "<" + q.tag + ">earlier</" + q.tag + ">";
  earlier += "</earlier>";
  if (!doc->loadXml(earlier)) return "the earlier document did not parse";
  if (doc->loadXml(c.document) != c.parses) {
    return c.parses ? "does not parse" : "parses";
  }
  for (const XmlQuery& q : c.queries) {
    const std::optional<XmlElementInfo> got = doc->firstElementByTagName(q.tag);
    if (!same(got, q.expected)) {
      // Appended piece by piece: GCC 12 takes "<" + std::string&& for an overlapping copy.
      std::string what = "<";
      what += visible(q.tag);
      what += ">: ";
      what += describe(got);
      what += ", expected ";
      what += describe(q.expected);
      return what;
    }
  }
  // And the same document takes the next one, whatever this one was.
  if (!doc->loadXml(earlier) || c.queries.empty()) return "the earlier document did not parse";
  if (!same(doc->firstElementByTagName(c.queries.front().tag), firstText("earlier"))) {
    return "the earlier document, loaded again, does not read";
  }
  return "";
}

inline std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// An element nested `depth` deep around `inside`: <a><a>...inside...</a></a>.
inline std::string nested(std::size_t depth, const std::string& inside, bool closed = true) {
  std::string text;
  text.reserve(depth * 7 + inside.size());
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  text += inside;
  if (closed) {
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  }
  return text;
}

inline std::vector<XmlReaderCase> xmlReaderCases() {
  using namespace std::string_literals;
  return {
      // What the logic reads: the first element of a name, in document order,
      // at any depth; its first child's text, all text beneath it when that
      // child is an element.
      {"the first element of a name in document order, at any depth",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><a><MWURL>http://one/feed</MWURL></a>"
       "<MWURL>http://two/feed</MWURL><EMPTY/><MIXED><b>in</b>tail</MIXED>"
       "<SPACED> 500 </SPACED><mwurl>lower</mwurl><UTF>Zürich ₹</UTF></root>",
       true,
       {{"MWURL", firstText("http://one/feed")},
        {"mwurl", firstText("lower")},
        {"EMPTY", kChildless},
        {"MIXED", firstText("in")},
        {"SPACED", firstText(" 500 ")},
        {"UTF", firstText("Zürich ₹")},
        {"root", firstText("http://one/feed")},
        {"MISSING", kAbsent}}},
      {"elements without content, with attributes or not",
       "<r><E/><F a=\"1\"></F><G a=\"1\" b='2' /></r>",
       true,
       {{"E", kChildless}, {"F", kChildless}, {"G", kChildless}}},
      {"a first child element's text is all the text beneath it",
       "<r><P><Q>x<![CDATA[y]]><S>z</S><!--c-->w</Q>tail</P></r>",
       true,
       {{"P", firstText("xyzw")}, {"Q", firstText("x")}}},

      // Documents that do not parse, and leave nothing behind.
      {"an end tag of another element", "<root><SITEURL>x</root>", false, {{"SITEURL", kAbsent}}},
      {"an empty text", "", false, {{"r", kAbsent}}},
      {"white space only", " \r\n\t ", false, {{"r", kAbsent}}},
      {"a comment and no element", "<!-- <r>x</r> -->", false, {{"r", kAbsent}}},
      {"a declaration and no element", "<?xml version=\"1.0\"?>\n", false, {{"xml", kAbsent}}},
      {"text and no element", "just text", false, {{"r", kAbsent}}},
      {"an element left open", "<r><a>x</a>", false, {{"r", kAbsent}, {"a", kAbsent}}},
      {"an end tag without its start", "<r/></a>", false, {{"r", kAbsent}}},
      {"end tags in the wrong order", "<r><a><b>x</a></b></r>", false, {{"b", kAbsent}}},
      {"an end tag with a space before its name", "<r>x</ r>", false, {{"r", kAbsent}}},
      {"an unquoted attribute", "<r a=1>x</r>", false, {{"r", kAbsent}}},
      {"an attribute without a value", "<r a>x</r>", false, {{"r", kAbsent}}},
      {"attributes without space between them", "<r a=\"1\"b=\"2\">x</r>", false, {{"r", kAbsent}}},
      {"an attribute never closed", "<r a=\"1>x</r>", false, {{"r", kAbsent}}},
      {"a comment never closed", "<r><!-- x</r>", false, {{"r", kAbsent}}},
      {"a CDATA section never closed", "<r><![CDATA[x</r>", false, {{"r", kAbsent}}},
      {"a '<' at the very end", "<r>x</r><", false, {{"r", kAbsent}}},
      {"a '<' and a space", "<r>< a/></r>", false, {{"r", kAbsent}}},
      {"a '<!' of no known kind", "<r><!ELEMENT r ANY></r>", false, {{"r", kAbsent}}},
      {"a lower-case document type", "<!doctype r><r>x</r>", false, {{"r", kAbsent}}},
      {"a document type inside an element", "<r><!DOCTYPE r>x</r>", false, {{"r", kAbsent}}},
      {"a document type never closed", "<!DOCTYPE r [<!ENTITY e \"x\">", false, {{"r", kAbsent}}},
      {"a processing instruction without a target", "<r><? x?>y</r>", false, {{"r", kAbsent}}},
      {"a processing instruction never closed", "<r><?p x</r>", false, {{"r", kAbsent}}},
      {"an element open at a NUL", "<r>x\0</r>"s, false, {{"r", kAbsent}}},
      {"UTF-16 text", "\xFF\xFE<\0r\0>\0x\0<\0/\0r\0>\0"s, false, {{"r", kAbsent}}},
      {"nested 300000 deep and never closed",
       "<r>" + nested(300000, "x", false) + "</r>",
       false,
       {{"r", kAbsent}, {"a", kAbsent}}},

      // Leniency that servers rely on, whatever a strict reader would say.
      {"several top-level elements",
       "<a>1</a><b>2</b>",
       true,
       {{"a", firstText("1")}, {"b", firstText("2")}}},
      {"text around the elements is ignored",
       "junk & more<a>1</a>tail ]]> & <!--c-->",
       true,
       {{"a", firstText("1")}}},
      {"unknown entities and a bare '&' stay as text",
       "<r><MWURL>http://x.test/feed?a=1&b=2</MWURL><E>&nbsp;&copy;&foo</E></r>",
       true,
       {{"MWURL", firstText("http://x.test/feed?a=1&b=2")}, {"E", firstText("&nbsp;&copy;&foo")}}},
      {"references that are not complete stay as text",
       "<r>&#;&#x;&#xZ;&#12a;&am;&AMP;</r>",
       true,
       {{"r", firstText("&#;&#x;&#xZ;&#12a;&am;&AMP;")}}},
      {"a document type's entities are not known",
       "<!DOCTYPE r [<!ENTITY e \"x>y\"> <!-- > --> <?p > ?> <![IGNORE[ > ]]>]>\n<r>&e;</r>",
       true,
       {{"r", firstText("&e;")}}},
      {"a document type with an external subset",
       "<!DOCTYPE html PUBLIC \"-//X//DTD X 1.0//EN\" \"http://dtd.example/x.dtd\"><r>x</r>",
       true,
       {{"r", firstText("x")}}},
      {"attributes are not checked beyond their quotes",
       "<r><A x=\"1\" x=\"2\">a</A><B y=\"a<b\" z='\"'>b</B><C xmlns:p=\"\">c</C>"
       "<D u=\"?a=1&b=2\" v=\"&undefined;\">d</D></r>",
       true,
       {{"A", firstText("a")},
        {"B", firstText("b")},
        {"C", firstText("c")},
        {"D", firstText("d")}}},
      {"names by the letters they use, prefixes never declared",
       "<r><a.b-c_1>1</a.b-c_1 ><p:q>2</p:q><a:b:c>3</a:b:c><é>4</é><a×b>5</a×b><_:_>6</_:_></r>",
       true,
       {{"a.b-c_1", firstText("1")},
        {"p:q", firstText("2")},
        {"q", kAbsent},
        {"a:b:c", firstText("3")},
        {"é", firstText("4")},
        {"a×b", firstText("5")},
        {"_:_", firstText("6")}}},
      {"'--' inside a comment", "<r><!-- a -- b ---><A>x</A></r>", true, {{"A", firstText("x")}}},
      {"']]>' in text", "<r>a]]>b</r>", true, {{"r", firstText("a]]>b")}}},
      {"declarations anywhere, whatever they say",
       "  <?xml version=\"9.9\" encoding=\"x-unknown\" junk?><r><?xml version=\"1.0\"?>v</r>"
       "<?XML?>",
       true,
       {{"r", firstText("v")}}},

      // Text as it is stored.
      {"the five entities and character references",
       "<r><E>&lt;&gt;&amp;&apos;&quot;</E><D>&#65;&#x42;&#x063;</D><S>&#x1F600;&#233;</S></r>",
       true,
       {{"E", firstText("<>&'\"")}, {"D", firstText("ABc")}, {"S", firstText("😀é")}}},
      {"line ends become LF, a CR by reference stays",
       "<r><N>a\r\nb\rc\nd\r</N><C>&#13;&#10;\r&#10;</C><T>&#9;&#32;</T></r>",
       true,
       {{"N", firstText("a\nb\nc\nd\n")}, {"C", firstText("\r\n\n\n")}, {"T", firstText("\t ")}}},
      {"a NUL by reference ends that text node",
       "<r><Z>ab&#0;cd</Z><Y>&#0;</Y><X><i>a&#0;b</i><i>c</i></X></r>",
       true,
       {{"Z", firstText("ab")}, {"Y", firstText("")}, {"X", firstText("a")}}},
      {"references past Unicode keep their bytes",
       "<r><A>&#x110000;</A><B>&#xD800;</B></r>",
       true,
       {{"A", firstText("\xF4\x90\x80\x80")}, {"B", firstText("\xED\xA0\x80")}}},
      {"CDATA sections, empty ones too, each a node of its own",
       "<r><C><![CDATA[<b>&amp;</b> ]]]]></C><E><![CDATA[]]>tail</E>"
       "<M>text<![CDATA[cdata]]></M><L><![CDATA[a\r\nb]]></L></r>",
       true,
       {{"C", firstText("<b>&amp;</b> ]]")},
        {"E", firstText("")},
        {"M", firstText("text")},
        {"L", firstText("a\nb")}}},
      {"comments and processing instructions are no nodes, but end a text node",
       "<r><A><!--c-->x</A><B>x<!--c-->y</B><C><!--c--></C><D><?pi data?></D>"
       "<E>x<?pi?>y</E><F><G>a<!--c-->b</G></F></r>",
       true,
       {{"A", firstText("x")},
        {"B", firstText("x")},
        {"C", kChildless},
        {"D", kChildless},
        {"E", firstText("x")},
        {"F", firstText("ab")}}},
      {"white space is a node only when it is all its element holds",
       "<r>\n  <A> </A>\n  <B> <x/> </B><C> <!--c--> </C><D>\n  <y>v</y>\n</D>"
       "<E><z>\t</z></E><F> <?p?></F><G> <![CDATA[x]]> </G></r>",
       true,
       {{"r", firstText(" ")},
        {"A", firstText(" ")},
        {"B", firstText("")},
        {"C", firstText(" ")},
        {"D", firstText("v")},
        {"E", firstText("\t")},
        {"F", kChildless},
        {"G", firstText("x")}}},

      // Bytes: the declared encoding is not looked at, every byte is kept.
      {"a declared Latin-1 document keeps its bytes",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Z\xFC"
       "rich</r>",
       true,
       {{"r", firstText("Z\xFC"
                        "rich")}}},
      {"a document declared UTF-16 is read as UTF-8",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>Zürich</r>",
       true,
       {{"r", firstText("Zürich")}}},
      {"a byte-order mark before the document is skipped, one inside text kept",
       "\xEF\xBB\xBF<r>\xEF\xBB\xBFx</r>",
       true,
       {{"r", firstText("\xEF\xBB\xBFx")}}},
      {"malformed UTF-8 and control characters are kept",
       "<r>\xC3(\x01\x7F\xF5\xEF\xBF\xBE\xF4\x8F\xB8\x80</r>",
       true,
       {{"r", firstText("\xC3(\x01\x7F\xF5\xEF\xBF\xBE\xF4\x8F\xB8\x80")}}},
      {"a NUL ends the document", "<r>x</r>\0<junk"s, true, {{"r", firstText("x")}}},

      {"long texts without ASCII, and of bytes that are no UTF-8",
       "<r><L>" + repeated("ü₹😀", 4000) + "</L><B>" + repeated("\xFF\xC3", 3000) +
           "</B><C><![CDATA[" + repeated("é", 5000) + "]]></C></r>",
       true,
       {{"L", firstText(repeated("ü₹😀", 4000))},
        {"B", firstText(repeated("\xFF\xC3", 3000))},
        {"C", firstText(repeated("é", 5000))}}},

      // Depth: nothing may recurse.
      {"a value nested 300000 deep",
       "<r><SITEURL>" + nested(300000, "http://deep/") + "</SITEURL></r>",
       true,
       {{"SITEURL", firstText("http://deep/")}, {"a", firstText("http://deep/")}}},
  };
}

}  // namespace mw::test
