#pragma once
// Grabs a window after pending events ran; with VYN_GRAB_DIR set the image
// is saved there as <name>.png to be looked at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>

namespace quantitytest {

inline void GrabPng(QWidget* w, const char* name) {
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    EXPECT_FALSE(img.isNull());
    if (const char* d = std::getenv("VYN_GRAB_DIR"))
        img.save(QString::fromLocal8Bit(d) + "/" + QString::fromLatin1(name) + ".png");
}

} // namespace quantitytest
