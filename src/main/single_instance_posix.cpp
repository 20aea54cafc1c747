/*
 * Binds the single-instance test to its Unix implementation, which takes over the title and the
 * activation callback.
 */
#include "main/system_services.h"
#include "platform/qt/single_instance/unix_single_instance.h"

namespace mw {

std::unique_ptr<SingleInstance> makeSingleInstance(std::string appTitle,
                                                   std::function<void()> onActivate) {
  return std::make_unique<UnixSingleInstance>(std::move(appTitle), std::move(onActivate));
}

}  // namespace mw
