#pragma once

// How every XML reader binding reads documents, as one table that each
// binding's test runs against its own reader: expat's on Linux, MSXML's
// under Wine or on Windows. Both read XML 1.0 with namespaces as a conforming
// parser does, take UTF-8 and XML 1.0 alone, and refuse a document type
// declaration: every document that is not well-formed fails to load on both,
// and every one that is reads alike. The few documents that the two libraries
// read differently are listed apart, with what each does
// (xmlKnownDifferences()).
// The logic takes what a server sends, so the table holds broken and odd
// documents as well as good ones. A runner expects mismatch(case, reader) to
// be "" for every case. No test framework here: the runners bring their own.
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
  std::string earlier = "<earlier";
  for (const XmlQuery& q : c.queries) {
    const std::size_t colon = q.tag.find(':');
    if (colon != std::string::npos) earlier += " xmlns:" + q.tag.substr(0, colon) + "=\"urn:e\"";
  }
  earlier += ">";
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

// A document that is not well-formed: it loads as nothing, so no element of
// it is found.
inline XmlReaderCase refused(std::string name, std::string document) {
  return XmlReaderCase{std::move(name), std::move(document), false, {{"r", kAbsent}}};
}

// A well-formed document whose root <r> holds the text "x".
inline XmlReaderCase readsX(std::string name, std::string document) {
  return XmlReaderCase{std::move(name), std::move(document), true, {{"r", firstText("x")}}};
}

// ASCII text as UTF-16, without a byte-order mark.
inline std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out;
  for (const char c : ascii) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

// Declarations of versions and encodings that neither program reads, whatever
// its library would make of them.
inline std::vector<XmlReaderCase> xmlDeclarationCases() {
  std::vector<XmlReaderCase> cases;
  for (const char* version : {"abc", "2.0", "1.1", "1.00", " 1.0", ""}) {
    cases.push_back(refused(std::string("version \"") + version + "\"",
                            std::string("<?xml version=\"") + version + "\"?><r>x</r>"));
  }
  for (const char* encoding : {"Shift_JIS", "UTF-32", "GB18030", "x-unknown", "UTF-16", "US-ASCII",
                               "windows-1252", "UTF8", "UTF-8 ", ""}) {
    cases.push_back(
        refused(std::string("the encoding \"") + encoding + "\"",
                std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><r>x</r>"));
    cases.push_back(
        refused(std::string("the encoding \"") + encoding + "\" after a byte-order mark",
                std::string("\xEF\xBB\xBF<?xml version='1.0' encoding='") + encoding +
                    "' standalone='yes'?><r>x</r>"));
  }
  return cases;
}

inline std::vector<XmlReaderCase> xmlReaderCases() {
  using namespace std::string_literals;
  std::vector<XmlReaderCase> cases = {
      // What the logic reads: the first element of a name, in document order,
      // at any depth, and the text of its first child node.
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
      // Every kind of node is a child node, as in a DOM; the first one's text
      // is its textContent.
      {"the first child node of each kind",
       "<r><T>text<!--c--></T><C><![CDATA[<b>&amp;</b>]]>tail</C><M><!-- note -->tail</M>"
       "<I><?target some data ?>tail</I><E><x>in<!--c-->side<?p i?><![CDATA[!]]></x>tail</E>"
       "<EC><!----></EC><EI><?p?></EI><ED><![CDATA[]]>tail</ED></r>",
       true,
       {{"T", firstText("text")},
        {"C", firstText("<b>&amp;</b>")},
        {"M", firstText(" note ")},
        {"I", firstText("some data ")},
        {"E", firstText("inside!")},
        {"x", firstText("in")},
        {"EC", firstText("")},
        {"EI", firstText("")},
        {"ED", firstText("")}}},
      // Consecutive CDATA sections are one: splitting a section is how a
      // document puts "]]>" into CDATA.
      {"text, CDATA, comments and instructions are nodes of their own",
       "<r><A>x<!--c-->y</A><B><![CDATA[a]]><![CDATA[b]]></B><C>text<![CDATA[cdata]]></C>"
       "<D><![CDATA[cdata]]>text</D><E>x<?p?>y</E><S><![CDATA[a]]]]><![CDATA[>b]]>c</S></r>",
       true,
       {{"A", firstText("x")},
        {"B", firstText("ab")},
        {"S", firstText("a]]>b")},
        {"C", firstText("text")},
        {"D", firstText("cdata")},
        {"E", firstText("x")}}},
      {"white space is text like any other",
       "<r>\n  <A> </A>\n  <B>\n    <y>v</y>\n  </B><C>\t<!--c--></C><D><y> </y></D></r>",
       true,
       {{"r", firstText("\n  ")},
        {"A", firstText(" ")},
        {"B", firstText("\n    ")},
        {"C", firstText("\t")},
        {"D", firstText(" ")}}},
      {"comments, instructions and white space around the root element",
       "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- before -->\n<?p x?>\n<r>x</r>\n"
       "<!-- after --> <?q?>\n",
       true,
       {{"r", firstText("x")}}},

      // Text as it is stored.
      {"the five entities and character references, in one text node",
       "<r><E>&lt;&gt;&amp;&apos;&quot;</E><D>&#65;&#x42;&#x063;</D><S>a&#x1F600;b&#233;</S>"
       "<U>http://x.test/feed?a=1&amp;b=2</U></r>",
       true,
       {{"E", firstText("<>&'\"")},
        {"D", firstText("ABc")},
        {"S", firstText("a😀bé")},
        {"U", firstText("http://x.test/feed?a=1&b=2")}}},
      {"line ends become LF, a CR by reference stays",
       "<r><N>a\r\nb\rc\nd\r</N><C>&#13;&#10;\r&#10;</C><T>&#9;&#32;</T>"
       "<L><![CDATA[a\r\nb\rc]]></L></r>",
       true,
       {{"N", firstText("a\nb\nc\nd\n")},
        {"C", firstText("\r\n\n\n")},
        {"T", firstText("\t ")},
        {"L", firstText("a\nb\nc")}}},
      {"markup characters that text may hold",
       "<r><G>a > b ]] c ]></G><C><![CDATA[<b>&amp;</b> ]]]]></C><Q>'\"</Q></r>",
       true,
       {{"G", firstText("a > b ]] c ]>")},
        {"C", firstText("<b>&amp;</b> ]]")},
        {"Q", firstText("'\"")}}},
      {"attributes are read and left aside",
       "<r><A x=\"1\" y='2'>a</A><B y=\"a&gt;b\" z='\"' w=\"&#65;&amp;\">b</B>"
       "<D u=\"?a=1&amp;b=2\" v='\n\t'>d</D></r>",
       true,
       {{"A", firstText("a")}, {"B", firstText("b")}, {"D", firstText("d")}}},
      {"names: letters, digits after the first, and prefixes declared",
       "<r xmlns:p=\"urn:p\"><a.b-c_1>1</a.b-c_1 ><p:q>2</p:q><é>3</é><_x>4</_x>"
       "<n xmlns=\"urn:d\">5</n><p:q>second</p:q><x p:a=\"1\" a=\"2\">6</x></r>",
       true,
       {{"a.b-c_1", firstText("1")},
        {"p:q", firstText("2")},
        {"q", kAbsent},
        {"é", firstText("3")},
        {"_x", firstText("4")},
        {"n", firstText("5")},
        {"x", firstText("6")}}},

      // Bytes: the body is UTF-8, and a declaration says so or names no
      // encoding; it names version 1.0.
      refused("a document declared in another encoding",
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Zürich</r>"),
      {"a byte-order mark before the document is skipped, one inside text kept",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?><r>\xEF\xBB\xBFx</r>",
       true,
       {{"r", firstText("\xEF\xBB\xBFx")}}},
      readsX("UTF-8 named in small letters, in single quotes",
             "<?xml version='1.0' encoding='utf-8'?><r>x</r>"),
      readsX("a declaration with every part, spaced out",
             "\xEF\xBB\xBF<?xml version = \"1.0\"\tencoding\n=\"Utf-8\" standalone= 'no' "
             "?>\n<r>x</r>"),
      readsX("an instruction whose target begins with xml is no declaration",
             "<?xml-stylesheet href=\"s.css\"?><r>x</r>"),
      refused("two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\"?><r>x</r>"),
      refused("two byte-order marks and no declaration", "\xEF\xBB\xBF\xEF\xBB\xBF<r>x</r>"),
      refused("UTF-16LE without a byte-order mark",
              utf16("<?xml version=\"1.0\"?><r>x</r>", false)),
      refused("UTF-16BE without a byte-order mark", utf16("<r>x</r>", true)),
      refused("UTF-16 with its mark, declared so",
              "\xFE\xFF" + utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>x</r>", true)),
      refused("a declaration with its encoding before its version",
              "<?xml encoding=\"UTF-8\" version=\"1.0\"?><r>x</r>"),
      refused("a declaration without space between its parts",
              "<?xml version=\"1.0\"encoding=\"UTF-8\"?><r>x</r>"),
      refused("a declaration with a standalone of another value",
              "<?xml version=\"1.0\" standalone=\"maybe\"?><r>x</r>"),
      {"long texts without ASCII",
       "<r><L>" + repeated("ü₹😀", 4000) + "</L><C><![CDATA[" + repeated("é", 5000) + "]]></C></r>",
       true,
       {{"L", firstText(repeated("ü₹😀", 4000))}, {"C", firstText(repeated("é", 5000))}}},

      // Depth: elements nest at most 256 deep, and nothing may recurse.
      {"a value nested as deep as elements may nest",
       "<r><SITEURL>" + nested(254, "http://deep/") + "</SITEURL></r>",
       true,
       {{"SITEURL", firstText("http://deep/")}, {"a", firstText("http://deep/")}}},

      // Documents that are not well-formed, and leave nothing behind.
      refused("an empty text", ""),
      refused("white space only", " \r\n\t "),
      refused("a comment and no element", "<!-- <r>x</r> -->"),
      refused("a declaration and no element", "<?xml version=\"1.0\"?>\n"),
      refused("text and no element", "just text"),
      refused("several top-level elements", "<r>1</r><b>2</b>"),
      refused("text before the root element", "junk<r>1</r>"),
      refused("text after the root element", "<r>1</r>tail"),
      refused("a CDATA section outside the root element", "<![CDATA[x]]><r>1</r>"),

      refused("a line break before the declaration", "\n<?xml version=\"1.0\"?><r>x</r>"),
      refused("a space before the declaration", " <?xml version=\"1.0\"?><r>x</r>"),
      refused("a declaration after a comment", "<!--c--><?xml version=\"1.0\"?><r>x</r>"),
      refused("a declaration inside the root element", "<r><?xml version=\"1.0\"?>x</r>"),
      refused("a declaration after the root element", "<r>x</r><?xml version=\"1.0\"?>"),
      refused("a declaration without a version", "<?xml encoding=\"UTF-8\"?><r>x</r>"),
      refused("an instruction named xml in capitals", "<r><?XML x?>y</r>"),
      refused("an instruction without a target", "<r><? x?>y</r>"),
      refused("an instruction never closed", "<r><?p x</r>"),

      refused("a duplicate attribute", "<r a=\"1\" a=\"2\">x</r>"),
      refused("a duplicate attribute through two prefixes of one namespace",
              "<r xmlns:p=\"urn:x\" xmlns:q=\"urn:x\" p:a=\"1\" q:a=\"2\">x</r>"),
      refused("an unquoted attribute", "<r a=1>x</r>"),
      refused("an attribute without a value", "<r a>x</r>"),
      refused("attributes without space between them", "<r a=\"1\"b=\"2\">x</r>"),
      refused("an attribute never closed", "<r a=\"1>x</r>"),
      refused("a '<' in an attribute", "<r a=\"a<b\">x</r>"),
      refused("a bare '&' in an attribute", "<r u=\"?a=1&b=2\">x</r>"),

      refused("an undefined entity", "<r>&nbsp;</r>"),
      refused("an entity of the wrong case", "<r>&AMP;</r>"),
      refused("a bare '&' in text", "<r><MWURL>http://x.test/feed?a=1&b=2</MWURL></r>"),
      refused("an entity without its ';'", "<r>&amp</r>"),
      refused("an empty character reference", "<r>&#;</r>"),
      refused("a character reference of letters", "<r>&#xZ;</r>"),
      refused("a reference to NUL", "<r>&#0;</r>"),
      refused("a reference to a control character", "<r>&#1;</r>"),
      refused("a reference to a surrogate", "<r>&#xD800;</r>"),
      refused("a reference past Unicode", "<r>&#x110000;</r>"),

      refused("'--' inside a comment", "<r><!-- a -- b --></r>"),
      refused("a comment that ends in '--->'", "<r><!-- a ---></r>"),
      refused("a comment never closed", "<r><!-- x</r>"),
      refused("']]>' in text", "<r>a]]>b</r>"),
      refused("a CDATA section never closed", "<r><![CDATA[x</r>"),
      refused("a '<' in text", "<r>a < b</r>"),
      refused("a '<' at the very end", "<r>x</r><"),
      refused("a '<!' of no known kind", "<r><!ELEMENT r ANY></r>"),

      refused("an end tag of another element", "<r><SITEURL>x</r>"),
      refused("end tags in the wrong order", "<r><a><b>x</a></b></r>"),
      refused("an end tag in another letter case", "<r>x</R>"),
      refused("an element left open", "<r><a>x</a>"),
      refused("an end tag without its start", "<r/></a>"),
      refused("an end tag with a space before its name", "<r>x</ r>"),
      refused("a truncated end tag", "<r><a>x</a></r"),
      refused("a truncated start tag", "<r><a"),
      refused("a document cut in a declaration", "<?xml version=\"1.0\""),
      refused("an element nested one deeper than elements may nest", nested(257, "x")),
      refused("nested 300000 deep and never closed", "<r>" + nested(300000, "x", false)),

      refused("a name that starts with a digit", "<r><1a>x</1a></r>"),
      refused("a root element whose name starts with a digit", "<1r>x</1r>"),
      refused("a name that starts with '-'", "<r><-a>x</-a></r>"),
      refused("a name with a character names cannot hold", "<r><a×b>x</a×b></r>"),
      refused("a '<' and a space", "<r>< a/></r>"),

      refused("a Latin-1 byte",
              "<r>Z\xFC"
              "rich</r>"),
      refused("a lead byte without its continuation", "<r>\xC3(</r>"),
      refused("a continuation byte alone", "<r>a\x80</r>"),
      refused("an overlong form", "<r>\xC0\xAF</r>"),
      refused("an encoded surrogate", "<r>\xED\xA0\x80</r>"),
      refused("a character past Unicode", "<r>\xF4\x90\x80\x80</r>"),
      refused("a character cut at the end", "<r>x</r>\xE2\x82"),
      refused("invalid UTF-8 in a name", "<r><a\xFF>x</a\xFF></r>"),
      refused("invalid UTF-8 in a comment", "<r><!-- \xFE --></r>"),
      refused("UTF-16 text", "\xFF\xFE<\0r\0>\0x\0<\0/\0r\0>\0"s),
      refused("a control character",
              "<r>a\x01"
              "b</r>"),
      refused("a NUL in text", "<r>x\0</r>"s),
      refused("a NUL after the root element", "<r>x</r>\0"s),
      refused("the noncharacter U+FFFE", "<r>\xEF\xBF\xBE</r>"),

      refused("a document type", "<!DOCTYPE r><r>x</r>"),
      refused("a document type whose entity is used",
              "<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>&e;</r>"),
      refused("a document type whose entity is not used",
              "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>x</r>"),
      refused(
          "entities that grow a billion times",
          "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
          "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
          "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
          "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h "
          "\"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
          "]><r>&h;</r>"),
      refused("a document type with an external subset",
              "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/r.dtd\"><r>x</r>"),
      refused(
          "a public document type",
          "<!DOCTYPE html PUBLIC \"-//X//DTD X 1.0//EN\" \"http://dtd.example/x.dtd\"><r>x</r>"),
      refused("a lower-case document type", "<!doctype r><r>x</r>"),
      refused("a document type inside an element", "<r><!DOCTYPE r>x</r>"),
  };
  for (XmlReaderCase& c : xmlDeclarationCases()) cases.push_back(std::move(c));
  return cases;
}

// Documents that expat and Wine's MSXML (libxml2 beneath) read differently,
// both being conforming in their way: names with characters that XML 1.0's
// fifth edition allows and its earlier editions, which expat keeps to, do
// not; and names longer than libxml2 takes. Each reads as <r> holding "x", or
// is refused. Each binding's test holds its library to its column, so that a
// change of either shows; MSXML on Windows itself has not been measured.
struct XmlKnownDifference {
  std::string name;
  std::string document;
  bool expatReads = false;
  bool wineMsXmlReads = false;
};

inline std::vector<XmlKnownDifference> xmlKnownDifferences() {
  const std::string longName(60000, 'n');
  return {
      {"an element named with U+3400", "<r><\xE3\x90\x80>x</\xE3\x90\x80></r>", false, true},
      {"an element named with U+F900", "<r><\xEF\xA4\x80>x</\xEF\xA4\x80></r>", false, true},
      {"an element named with U+2070", "<r><\xE2\x81\xB0>x</\xE2\x81\xB0></r>", false, true},
      {"an element name with U+200C", "<r><a\xE2\x80\x8C>x</a\xE2\x80\x8C></r>", false, true},
      {"an attribute named with an emoji", "<r \xF0\x9F\x98\x80=\"1\">x</r>", false, true},
      {"an instruction named with an emoji", "<r>x<?\xF0\x9F\x98\x80 d?></r>", false, true},
      {"an element name of 60,000 characters", "<r><" + longName + ">x</" + longName + "></r>",
       true, false},
  };
}

// The difference as one reader's case.
inline XmlReaderCase readAs(const XmlKnownDifference& d, bool reads) {
  return reads ? readsX(d.name, d.document) : refused(d.name, d.document);
}

// Names whose prefixes break the rules of namespaces. Both bindings read with
// namespaces; Wine's MSXML does not hold its documents to them (libxml2
// reports them as namespace errors only), so its test runs these only on
// Windows itself.
inline std::vector<XmlReaderCase> xmlNamespaceCases() {
  return {
      refused("an undeclared prefix", "<r><p:q>x</p:q></r>"),
      refused("an undeclared prefix of an attribute", "<r p:a=\"1\">x</r>"),
      refused("a prefix undeclared again", "<r xmlns:p=\"\">x</r>"),
      refused("a name with two colons", "<r xmlns:a=\"urn:a\"><a:b:c>x</a:b:c></r>"),
  };
}

}  // namespace mw::test
