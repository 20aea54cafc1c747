#pragma once

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

// The five parts of an address or a reference to one (RFC 3986, section 3).
// A part that is absent differs from one that is empty: "http://h/p?" has an
// empty query, "http://h/p" none.
struct AddressParts {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

namespace address_detail {

inline bool isSchemeName(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// Removes "." and ".." segments (section 5.2.4).
inline std::string withoutDotSegments(std::string_view in) {
  std::string out;
  const auto dropLastSegment = [&out] {
    const std::size_t slash = out.rfind('/');
    out.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../")) {
      in.remove_prefix(3);
      dropLastSegment();
    } else if (in == "/..") {
      in = "/";
      dropLastSegment();
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      const std::size_t next = in.find('/', 1);
      const std::string_view segment = in.substr(0, next);
      out += segment;
      in.remove_prefix(segment.size());
    }
  }
  return out;
}

// The reference's path appended to the directory of the base's (section 5.2.3).
inline std::string merged(const AddressParts& base, const std::string& path) {
  if (base.authority && base.path.empty()) return "/" + path;
  const std::size_t slash = base.path.rfind('/');
  return slash == std::string::npos ? path : base.path.substr(0, slash + 1) + path;
}

}  // namespace address_detail

// Splits as the regular expression of appendix B does; a first part before
// ":" that is no scheme name (section 3.1) is part of the path.
inline AddressParts splitAddress(std::string_view text) {
  AddressParts parts;
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon < text.find_first_of("/?#") &&
      address_detail::isSchemeName(text.substr(0, colon))) {
    parts.scheme = std::string(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t mark = text.find('?'); mark != std::string_view::npos) {
    parts.query = std::string(text.substr(mark + 1));
    text = text.substr(0, mark);
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t slash = text.find('/');
    parts.authority = std::string(text.substr(0, slash));
    text = slash == std::string_view::npos ? std::string_view{} : text.substr(slash);
  }
  parts.path = std::string(text);
  return parts;
}

// Section 5.3.
inline std::string joinedAddress(const AddressParts& parts) {
  std::string out;
  if (parts.scheme) out += *parts.scheme + ":";
  if (parts.authority) out += "//" + *parts.authority;
  out += parts.path;
  if (parts.query) out += "?" + *parts.query;
  if (parts.fragment) out += "#" + *parts.fragment;
  return out;
}

// The reference resolved against the base address, strictly as section 5.2.2
// says: "http:ok" is an address of its own, not one relative to an http base.
inline std::string resolvedReference(std::string_view base, std::string_view reference) {
  using address_detail::withoutDotSegments;
  const AddressParts b = splitAddress(base);
  const AddressParts r = splitAddress(reference);
  AddressParts t;
  t.fragment = r.fragment;
  if (r.scheme) {
    t.scheme = r.scheme;
    t.authority = r.authority;
    t.path = withoutDotSegments(r.path);
    t.query = r.query;
    return joinedAddress(t);
  }
  t.scheme = b.scheme;
  if (r.authority) {
    t.authority = r.authority;
    t.path = withoutDotSegments(r.path);
    t.query = r.query;
    return joinedAddress(t);
  }
  t.authority = b.authority;
  if (r.path.empty()) {
    t.path = b.path;
    t.query = r.query ? r.query : b.query;
  } else {
    t.path =
        withoutDotSegments(r.path.starts_with('/') ? r.path : address_detail::merged(b, r.path));
    t.query = r.query;
  }
  return joinedAddress(t);
}

// A reference as a server may write it in a header, made an address: the
// blanks around it dropped, and each byte that may stand nowhere in an
// address (controls, blanks, quotes, angle brackets, braces, "\", "^", "`",
// "|", and every byte of a non-ASCII character, which comes as UTF-8)
// percent-encoded. A "%" is taken as the start of an escape already made, so
// a reference is encoded once, never twice.
inline std::string encodedReference(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace mw
