/*
 * Counts nested requests to disable each of three control groups, so that only the outermost one
 * takes effect. A ControlsDisabled guard switches its group off when the depth leaves 0 and on
 * again when it returns there. Switching goes to the installed controls or a headless default, and
 * a std::exception from them is dropped.
 */
#include "core/progressguard.h"

#include <exception>

namespace vyn {

namespace {

HeadlessMainControls& Headless() {
    static HeadlessMainControls controls;
    return controls;
}

MainControls* g_controls = nullptr;
// Indexed by the numeric value of ControlLock, so a further lock needs a larger array and a case
// in Apply.
int g_depth[3] = {0, 0, 0};

int& Depth(ControlLock lock) {
    return g_depth[static_cast<int>(lock)];
}

void Apply(ControlLock lock, bool on) {
    switch (lock) {
    case ControlLock::MainToolbar:
        SetMainToolbarEnabled(on);
        break;
    case ControlLock::WorkMenus:
        SetWorkMenusEnabled(on);
        break;
    case ControlLock::SanEdit:
        SetSanEditMode(on);
        break;
    }
}

} // namespace

MainControls* SetMainControls(MainControls* controls) {
    MainControls* previous = g_controls;
    g_controls = controls;
    return previous ? previous : &Headless();
}

MainControls& CurrentMainControls() {
    return g_controls ? *g_controls : Headless();
}

void SetMainToolbarEnabled(bool on) {
    try {
        CurrentMainControls().SetMainToolbarEnabled(on);
    } catch (const std::exception&) {
    }
}

void SetWorkMenusEnabled(bool on) {
    try {
        CurrentMainControls().SetWorkMenusEnabled(on);
    } catch (const std::exception&) {
    }
}

void SetSanEditMode(bool on) {
    try {
        CurrentMainControls().SetSanEditMode(on);
    } catch (const std::exception&) {
    }
}

ControlsDisabled::ControlsDisabled(ControlLock lock) : lock_(lock) {
    // A second guard on the same lock only raises the depth from 1 to 2.
    if (Depth(lock_)++ == 0) Apply(lock_, false);
}

ControlsDisabled::~ControlsDisabled() {
    if (--Depth(lock_) == 0) Apply(lock_, true);
}

int ControlLockDepth(ControlLock lock) {
    return Depth(lock);
}

bool JobRunning() {
    return Depth(ControlLock::MainToolbar) > 0 || Depth(ControlLock::WorkMenus) > 0;
}

} // namespace vyn
