#pragma once
// The program put together: the services, the delivered files, the windows
// and runs of every subsystem, and the main window's own parts, in the
// order main() calls them. The tests that drive the whole program make it
// the same way.

class QApplication;

namespace vyn {

class TFM_Splash;
class TFM_WrkMain;

// Messages, input mode, key handling, progress and error-list windows.
void InstallProgramServices(QApplication& app);
// The delivered report layouts and templates, and a price-database
// registration a crash cut short; run once the program folder exists.
void InstallDeliveredFiles();
// The start-up hooks (with `splash`, which may be null), the work hooks,
// the report entries and every panel and window of the subsystems.
void InstallProgramParts(TFM_Splash* splash);
// The parts that call back into the main window.
void InstallMainWindowParts(TFM_WrkMain& w);

} // namespace vyn
