#pragma once
// TFM_Splash: the window shown while the remembered projects open at
// start-up, with a gauge stepped once per project.

#include <QWidget>

#include "core/startup.h"

class QProgressBar;

namespace vyn {

class TFM_Splash : public QWidget, public StartupSplash {
    Q_OBJECT
public:
    explicit TFM_Splash(QWidget* parent = nullptr);

    void Start(int maximum) override;
    void Step() override;
    void Close() override;

    QProgressBar* Gauge() const { return gauge_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QProgressBar* gauge_;
};

} // namespace vyn
