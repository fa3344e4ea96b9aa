// The desktop program: one GTK window with the web view, our own page served
// from the embedded assets, the command bridge and the window memory.
#pragma once

#include "desktop/bridge.hpp"

namespace telka_desktop_lib::desktop {

struct ShellOptions {
    bool automation = false;  // allow WebDriver control; set only by --automation
    Dispatcher dispatch;
};

// Removes "--automation" from argv (GApplication would refuse the unknown option)
// and answers whether it was there.
bool take_automation_flag(int& argc, char** argv);

// Runs the event loop until the window closes; answers the process exit code.
int run_shell(int argc, char** argv, ShellOptions opts);

}  // namespace telka_desktop_lib::desktop
