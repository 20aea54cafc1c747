#pragma once

#include <string>

#include "platform/noncopyable.h"

namespace mw {

enum class MessageButtons { Ok, YesNo };  // YesNo has Yes as its default
enum class MessageIcon { None, Information };
enum class MessageResult { Ok, Yes, No };

// A modal message box. Text and title are shown as plain text.
class MessageBox : public Interface {
 public:
  virtual MessageResult show(const std::string& text, const std::string& title,
                             MessageButtons buttons, MessageIcon icon) = 0;
};

}  // namespace mw
