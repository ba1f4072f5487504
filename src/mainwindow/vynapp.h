#pragma once
// The application object: an exception that escapes an event handler is
// shown in the "에러메세지:[ " box and the program goes on.

#include <QApplication>

namespace vyn {

class TVynApplication : public QApplication {
    Q_OBJECT
public:
    TVynApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vyn
