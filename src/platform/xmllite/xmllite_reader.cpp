#include "platform/xmllite/xmllite_reader.h"

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <xmllite.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/xmllite/document_nodes.h"
#include "platform/xmllite/plain_markup.h"

namespace mw {

namespace {

struct Release {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename T>
using ComRef = std::unique_ptr<T, Release>;

// The plain markup, handed to XmlLite in pieces that each end with an ASCII
// byte. Wine's XmlLite converts each piece of UTF-8 that it reads on its own
// and breaks a character at the end of one (it also mishandles UTF-16 past
// its first piece); the system's own takes pieces of any length. The plain
// markup has an ASCII byte in every kLongestNonAscii + 1 bytes, so a piece is
// cut back by at most that much.
// A COM object is destroyed by its own Release, never through its interface,
// whose destructor is not virtual.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class MarkupStream final : public ISequentialStream {
 public:
  explicit MarkupStream(std::string text) : text_(std::move(text)) {}
  MarkupStream(const MarkupStream&) = delete;
  MarkupStream& operator=(const MarkupStream&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(ISequentialStream))) {
      *object = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }

  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    if (buffer == nullptr && size != 0) return STG_E_INVALIDPOINTER;
    std::size_t count = std::min<std::size_t>(size, text_.size() - at_);
    if (at_ + count < text_.size()) {
      std::size_t ascii = count;
      while (ascii > 0 && static_cast<unsigned char>(text_[at_ + ascii - 1]) >= 0x80) --ascii;
      if (ascii > 0) count = ascii;
    }
    if (count > 0) std::memcpy(buffer, text_.data() + at_, count);
    at_ += count;
    if (read != nullptr) *read = static_cast<ULONG>(count);
    return count == 0 && size != 0 ? S_FALSE : S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_ACCESSDENIED;
  }

 private:
  ~MarkupStream() = default;

  std::string text_;
  std::size_t at_ = 0;
  LONG references_ = 1;
};
#pragma GCC diagnostic pop

// Reads the plain markup with XmlLite into the document's nodes; nullopt when
// XmlLite refuses it, which for plain markup means tags that do not match.
std::optional<xmllite::DocumentNodes> readPlainMarkup(xmllite::PlainMarkup plain) {
  ComRef<ISequentialStream> stream(new MarkupStream(std::move(plain.text)));

  IXmlReader* created = nullptr;
  if (FAILED(CreateXmlReader(__uuidof(IXmlReader), reinterpret_cast<void**>(&created), nullptr)) ||
      created == nullptr) {
    return std::nullopt;
  }
  ComRef<IXmlReader> reader(created);
  // No document type is ever written. Elements nest as deep as the document
  // does: the default stops at 256; should the largest depth be refused, 0
  // stands for no limit.
  if (FAILED(reader->SetProperty(XmlReaderProperty_MaxElementDepth, INT_MAX))) {
    (void)reader->SetProperty(XmlReaderProperty_MaxElementDepth, 0);
  }
  if (FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
      FAILED(reader->SetInput(stream.get()))) {
    return std::nullopt;
  }

  xmllite::DocumentNodes nodes(std::move(plain.names));
  XmlNodeType type = XmlNodeType_None;
  HRESULT read = S_OK;
  while ((read = reader->Read(&type)) == S_OK) {
    switch (type) {
      case XmlNodeType_Element: {
        const WCHAR* name = nullptr;
        UINT length = 0;
        if (FAILED(reader->GetLocalName(&name, &length))) return std::nullopt;
        if (!nodes.startElement(name, length, reader->IsEmptyElement() != FALSE)) {
          return std::nullopt;
        }
        break;
      }
      case XmlNodeType_EndElement:
        nodes.endElement();
        break;
      case XmlNodeType_Text:
      case XmlNodeType_Whitespace:
      case XmlNodeType_CDATA: {
        const WCHAR* value = nullptr;
        UINT length = 0;
        if (FAILED(reader->GetValue(&value, &length))) return std::nullopt;
        nodes.text(value, length);
        break;
      }
      default:
        nodes.otherNode();
        break;
    }
  }
  if (FAILED(read) || !nodes.hasElements()) return std::nullopt;
  return nodes;
}

class XmlLiteDocument final : public XmlDocument {
 public:
  bool loadXml(const std::string& text) override {
    nodes_.reset();
    std::optional<xmllite::PlainMarkup> plain = xmllite::toPlainMarkup(text);
    if (plain) nodes_ = readPlainMarkup(std::move(*plain));
    return nodes_.has_value();
  }

  std::optional<XmlElementInfo> firstElementByTagName(const std::string& name) const override {
    if (!nodes_) return std::nullopt;
    return nodes_->firstElementByTagName(name);
  }

 private:
  std::optional<xmllite::DocumentNodes> nodes_;
};

}  // namespace

std::unique_ptr<XmlDocument> XmlLiteReader::createDocument() {
  return std::make_unique<XmlLiteDocument>();
}

}  // namespace mw
