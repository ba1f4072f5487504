#pragma once
// The switches by which long jobs keep the user from starting a second
// command while they run.
//
// The main window implements MainControls and installs itself at start-up;
// until then (and in headless runs) a default records the requested states
// and changes nothing on screen. Jobs do not call the switches directly but
// hold a guard for the whole run: the guard disables on entry and enables
// again on every way out, exceptions included. Guards nest: the controls come
// back only when the outermost guard of their kind ends, so a short job run
// from inside a long one cannot re-enable the window under it.

namespace vyn {

class MainControls {
public:
    virtual ~MainControls() = default;
    // Tool strip, work area and tab bar enabled.
    virtual void SetMainToolbarEnabled(bool on) = 0;
    // Work panel, tool strip and the work menus enabled.
    virtual void SetWorkMenusEnabled(bool on) = 0;
    // The normal work menu (on) or the memo editor bar (off).
    virtual void SetSanEditMode(bool on) = 0;
};

// Records the last state asked for each switch; shows nothing.
class HeadlessMainControls : public MainControls {
public:
    void SetMainToolbarEnabled(bool on) override { toolbar = on; }
    void SetWorkMenusEnabled(bool on) override { workMenus = on; }
    void SetSanEditMode(bool on) override { sanEdit = on; }
    bool toolbar = true;
    bool workMenus = true;
    bool sanEdit = true;
};

// Installs the main window's controls (nullptr: the headless default) and
// returns the ones replaced. The caller keeps ownership.
MainControls* SetMainControls(MainControls* controls);
MainControls& CurrentMainControls();

// The switches of the installed controls. They never throw: a failure is
// the implementation's to handle by falling back to the enabled state.
void SetMainToolbarEnabled(bool on);
void SetWorkMenusEnabled(bool on);
void SetSanEditMode(bool on);

enum class ControlLock {
    MainToolbar, // SetMainToolbarEnabled(false) .. (true)
    WorkMenus,   // SetWorkMenusEnabled(false) .. (true)
    SanEdit,     // SetSanEditMode(false) .. (true): a memo editor is open
};

// Holds one switch off for its lifetime.
class ControlsDisabled {
public:
    explicit ControlsDisabled(ControlLock lock = ControlLock::MainToolbar);
    ~ControlsDisabled();
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    ControlLock lock_;
};

// Guards of the kind currently alive (0: the switch is on).
int ControlLockDepth(ControlLock lock);
// A job that disables the main tool strip or the work menus is running:
// commands that start jobs refuse to start another.
bool JobRunning();

} // namespace vyn
