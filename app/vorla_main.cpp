// The windowed workstation: the back end's start-up, then the window.
#include "desktop/interim_commands.hpp"
#include "desktop/shell.hpp"
#include "lib/start.hpp"

using namespace telka_desktop_lib;

int main(int argc, char** argv) {
    desktop::ShellOptions opts;
    opts.automation = desktop::take_automation_flag(argc, argv);
    auto state = lib::start_backend();
    opts.dispatch = desktop::interim_dispatcher(state);
    return desktop::run_shell(argc, argv, opts);
}
