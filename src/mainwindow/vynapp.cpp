/*
 * Wraps Qt's event delivery in a catch-all, so that no exception unwinds through the event loop.
 */
#include "mainwindow/vynapp.h"

#include <exception>

#include "mainwindow/wrkmain.h"

namespace vyn {

TVynApplication::TVynApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVynApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TFM_WrkMain::ApplicationExcept(e.what());
    } catch (...) {
        TFM_WrkMain::ApplicationExcept("알 수 없는 오류");
    }
    // Reached only after an exception; the event counts as not handled.
    return false;
}

} // namespace vyn
