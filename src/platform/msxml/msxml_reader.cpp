#include "platform/msxml/msxml_reader.h"

// clang-format off
#include "platform/win32/support/windows_api.h"
#include <objbase.h>
#include <oleauto.h>
#include <msxml2.h>
// clang-format on

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/support/handles.h"
#include "platform/win32/support/text.h"
#include "platform/xml_document_nodes.h"

namespace mw {

namespace {

// MSXML 6's document and the interface that sets its properties; MinGW-w64's
// headers stop at MSXML 4.
constexpr CLSID kDomDocument60 = {
    0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
constexpr IID kDomDocument2 = {
    0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

using win32::ComPtr;

// The COM pointer that a call hands out, or none when it failed.
template <typename T, typename Call>
ComPtr<T> fetched(Call call) {
  ComPtr<T> owned;
  if (FAILED(call(owned.GetAddressOf()))) owned.Reset();
  return owned;
}

// MSXML for one reading, loaded by the program itself rather than through
// COM's registry, so that it goes again once the document is read: the
// configuration is read once, and MSXML and what it brings along (some 2 MB
// under Wine) need not stay for the program's life, as COM would keep them.
class MsXml {
  // From the system's folder only: never a same-named file beside the
  // program or in the current folder.
  static HMODULE systemLibrary(const wchar_t* name) {
    return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }

 public:
  // Wine's MSXML 6 hands its objects on to MSXML 3 through a forwarded
  // entry, and Wine's loader keeps a library that such a forward loads for
  // good; loaded here first, MSXML 3 goes with the reading. On Windows it is
  // loaded and let go again unused.
  MsXml() : forwardedTo_(systemLibrary(L"msxml3.dll")), library_(systemLibrary(L"msxml6.dll")) {
    if (!library_) return;
    using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
    // Through void(*)(): the one cast between function types that GCC takes
    // as deliberate.
    const auto entry = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void (*)()>(GetProcAddress(library_.get(), "DllGetClassObject")));
    if (entry) {
      (void)entry(kDomDocument60, IID_IClassFactory,
                  reinterpret_cast<void**>(factory_.GetAddressOf()));
    }
  }

  // A new document, or none.
  ComPtr<IXMLDOMDocument2> document() const {
    if (!factory_) return {};
    return fetched<IXMLDOMDocument2>([this](IXMLDOMDocument2** out) {
      return factory_->CreateInstance(nullptr, kDomDocument2, reinterpret_cast<void**>(out));
    });
  }

 private:
  // Declared first, so that they go last: no object of the libraries may
  // outlive them.
  win32::OwnedLibrary forwardedTo_;
  win32::OwnedLibrary library_;
  ComPtr<IClassFactory> factory_;
};

struct FreeString {
  void operator()(BSTR text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<OLECHAR, FreeString>;

// COM on this thread for as long as a reading lasts; the window's thread has
// it already, and then this only counts.
class ComUse {
 public:
  ComUse() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComUse(const ComUse&) = delete;
  ComUse& operator=(const ComUse&) = delete;
  ~ComUse() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

std::string utf8(BSTR text) {
  const UINT count = SysStringLen(text);
  if (count == 0 || count > INT_MAX) return {};
  return win32::toUtf8(std::wstring_view(text, count));
}

// The body as MSXML takes it, or nothing when it is not UTF-8: its
// characters reach MSXML already decoded. The shared check has taken its
// byte-order mark away and refused a NUL, where a BSTR would end for the
// parser, and any declaration of another encoding (xml_declaration.h).
Bstr bodyText(std::string_view text) {
  if (text.size() > INT_MAX) return nullptr;
  const int length = static_cast<int>(text.size());
  const int units = length == 0 ? 0
                                : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                      length, nullptr, 0);
  if (units < 0 || (length > 0 && units == 0)) return nullptr;
  Bstr body(SysAllocStringLen(nullptr, static_cast<UINT>(units)));
  if (body && units > 0) {
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, body.get(), units);
  }
  return body;
}

bool setProperty(IXMLDOMDocument2& document, const wchar_t* name, VARIANT value) {
  const Bstr property(SysAllocString(name));
  return property && SUCCEEDED(document.setProperty(property.get(), value));
}

std::optional<std::string> valueOf(IXMLDOMNode& node) {
  VARIANT value;
  VariantInit(&value);
  std::optional<std::string> text;
  if (SUCCEEDED(node.get_nodeValue(&value)) && value.vt == VT_BSTR) text = utf8(value.bstrVal);
  VariantClear(&value);
  return text;
}

// One node into the nodes: true when it is an element whose children come next.
bool add(IXMLDOMNode& node, XmlDocumentNodes& nodes, bool& refused) {
  DOMNodeType type = NODE_INVALID;
  if (FAILED(node.get_nodeType(&type))) {
    refused = true;
    return false;
  }
  if (type == NODE_ELEMENT) {
    BSTR raw = nullptr;
    const HRESULT named = node.get_nodeName(&raw);
    const Bstr name(raw);
    refused = FAILED(named) || !nodes.startElement(utf8(name.get()));
    return !refused;
  }
  const std::optional<std::string> value = valueOf(node);
  refused = !value.has_value();
  if (refused) return false;
  switch (type) {
    case NODE_TEXT:
      nodes.text(*value);
      break;
    case NODE_CDATA_SECTION:
      nodes.node(XmlDocumentNodes::Kind::CData, *value);
      break;
    case NODE_COMMENT:
      nodes.node(XmlDocumentNodes::Kind::Comment, *value);
      break;
    case NODE_PROCESSING_INSTRUCTION:
      nodes.node(XmlDocumentNodes::Kind::Instruction, *value);
      break;
    default:  // an entity reference, which only a document type could declare
      refused = true;
      break;
  }
  return false;
}

// The root element's tree in document order, walked without recursion.
std::optional<XmlDocumentNodes> walk(ComPtr<IXMLDOMNode> node) {
  XmlDocumentNodes nodes;
  bool refused = false;
  std::size_t open = 0;  // elements entered below the root's
  for (;;) {
    if (add(*node.Get(), nodes, refused)) {
      ComPtr<IXMLDOMNode> child =
          fetched<IXMLDOMNode>([&](IXMLDOMNode** out) { return node->get_firstChild(out); });
      if (child) {
        node = std::move(child);
        ++open;
        continue;
      }
      nodes.endElement();
    }
    if (refused) return std::nullopt;
    // On to the next sibling, closing the elements that end here.
    for (;;) {
      if (open == 0) return nodes;  // the root's own siblings are not its tree
      ComPtr<IXMLDOMNode> next =
          fetched<IXMLDOMNode>([&](IXMLDOMNode** out) { return node->get_nextSibling(out); });
      if (next) {
        node = std::move(next);
        break;
      }
      ComPtr<IXMLDOMNode> parent =
          fetched<IXMLDOMNode>([&](IXMLDOMNode** out) { return node->get_parentNode(out); });
      if (!parent) return std::nullopt;
      node = std::move(parent);
      --open;
      nodes.endElement();
    }
  }
}

std::optional<XmlDocumentNodes> read(const MsXml& msxml, BSTR body) {
  const ComPtr<IXMLDOMDocument2> document = msxml.document();
  if (!document) return std::nullopt;
  VARIANT yes;
  VariantInit(&yes);
  yes.vt = VT_BOOL;
  yes.boolVal = VARIANT_TRUE;
  VARIANT depth;
  VariantInit(&depth);
  depth.vt = VT_I4;
  depth.lVal = XmlDocumentNodes::kMaxDepth + 1;  // the deeper ones are refused below
  // Every character of the text is kept, white space too. No document type:
  // it is what entity expansion and external subsets come through, and no
  // document the gadget reads has one. MSXML 6 prohibits it and stops at
  // that depth by default; should it not take either property, the checks
  // below refuse such documents all the same.
  if (FAILED(document->put_async(VARIANT_FALSE)) ||
      FAILED(document->put_validateOnParse(VARIANT_FALSE)) ||
      FAILED(document->put_resolveExternals(VARIANT_FALSE)) ||
      FAILED(document->put_preserveWhiteSpace(VARIANT_TRUE))) {
    return std::nullopt;
  }
  (void)setProperty(*document.Get(), L"ProhibitDTD", yes);
  (void)setProperty(*document.Get(), L"MaxElementDepth", depth);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(document->loadXML(body, &loaded)) || loaded != VARIANT_TRUE) {
    return std::nullopt;
  }
  const ComPtr<IXMLDOMDocumentType> type = fetched<IXMLDOMDocumentType>(
      [&](IXMLDOMDocumentType** out) { return document->get_doctype(out); });
  if (type) return std::nullopt;
  const ComPtr<IXMLDOMElement> rootElement = fetched<IXMLDOMElement>(
      [&](IXMLDOMElement** out) { return document->get_documentElement(out); });
  ComPtr<IXMLDOMNode> root;
  if (rootElement) {
    root = fetched<IXMLDOMNode>([&](IXMLDOMNode** out) {
      return rootElement->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(out));
    });
  }
  if (!root) return std::nullopt;
  return walk(std::move(root));
}

std::optional<XmlDocumentNodes> parse(std::string_view text) {
  const Bstr body = bodyText(text);
  if (!body) return std::nullopt;
  const ComUse com;
  // Every object of MSXML is gone when read() returns, before MSXML goes.
  const MsXml msxml;
  return read(msxml, body.get());
}

}  // namespace

std::unique_ptr<XmlDocument> MsXmlReader::createDocument() {
  return std::make_unique<XmlNodesDocument>(&parse);
}

}  // namespace mw
