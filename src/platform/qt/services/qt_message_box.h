#pragma once

#include <string>

#include "platform/message_box.h"

namespace mw {

// A modal message box that stays on top of every other window. Text and
// title are plain text, never markup.
class QtMessageBox final : public MessageBox {
 public:
  MessageResult show(const std::string& text, const std::string& title, MessageButtons buttons,
                     MessageIcon icon) override;
};

}  // namespace mw
