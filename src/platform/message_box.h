#pragma once

#include <string>

#include "platform/noncopyable.h"

namespace mw {

enum class MessageButtons { Ok, YesNo };  // YesNo has Yes as its default
enum class MessageIcon { None, Information };
// None: the box went without an answer, because the program is being ended
// (where the system can end a box so; Qt closes it as if with No).
enum class MessageResult { Ok, Yes, No, None };

// A modal message box. Text and title are shown as plain text.
class MessageBox : public Interface {
 public:
  virtual MessageResult show(const std::string& text, const std::string& title,
                             MessageButtons buttons, MessageIcon icon) = 0;
};

}  // namespace mw
