// The Windows program: the gadget with its configuration address.
#include "platform/win32/support/windows_api.h"

#include "build_config.h"
#include "main/win32/gadget_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return mw::win32::runGadget(mw::build::kConfigUrl);
}
