// The entry's run modes: see entry.h.
#include "app/entry.h"

#include "app/info_dialog.h"

namespace kv {

int RunEntry(AppFramework& app, const std::string& commandLine, const EntryServices& services) {
  const SwitchDecode decoded = DecodeSwitch(commandLine);
  switch (decoded.mode) {
    case kRunModeConfigure:
      // Our boxes are top-level whatever the owner: no foreign window can own them.
      if (services.messages)
        InfoDialog(*services.messages, app.windowTitle(), services.makerUrl,
                   services.openWebAddress);
      return 0;
    case kRunModeRun:
      break;
    default:
      return 0;
  }
  // The failure was already shown in a box; the status says so too (1, not success).
  if (Failed(app.Open())) return 1;
  if (app.mainWindow()) app.mainWindow()->SetCursorVisible(false);
  return app.RunLoop();
}

}  // namespace kv
