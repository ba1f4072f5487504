#pragma once
// Grabbed windows kept for a look by eye: saved into the folder $VYN_SHOTS
// names (nothing is saved when it is unset).

#include <QByteArray>
#include <QDir>
#include <QPixmap>
#include <QString>

namespace vyntest {

inline void SaveShot(const QPixmap& shot, const QString& name) {
    const QByteArray dir = qgetenv("VYN_SHOTS");
    if (!dir.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(name));
}

} // namespace vyntest
