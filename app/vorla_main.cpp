// The windowed workstation.
#include "desktop/shell.hpp"

using namespace telka_desktop_lib;

int main(int argc, char** argv) {
    desktop::ShellOptions opts;
    opts.automation = desktop::take_automation_flag(argc, argv);
    // Until the command dispatcher is connected every call is unknown.
    opts.dispatch = [](desktop::Call&&) { return false; };
    return desktop::run_shell(argc, argv, opts);
}
