// The windowed workstation: the back end's start-up, then the window, whose
// page reaches the back end through the command dispatcher.
#include <cstdio>
#include <cstring>
#include <future>

#include "app_update/install.hpp"
#include "app_update/updater.hpp"
#include "base/app_dir.hpp"
#include "desktop/ipc_link.hpp"
#include "desktop/shell.hpp"
#include "base/crash.hpp"
#include "base/exit_gate.hpp"
#include "base/logs.hpp"
#include "boot/start.hpp"
#include "store/reading/pdfium.hpp"
#include "store/records/call_sink.hpp"
#include "store/typeset/system_fonts.hpp"

using namespace telka_desktop_lib;

int main(int argc, char** argv) {
    lib::tune_allocator();
    // Release and install flags answer before any window or data folder exists.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", kAppVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--install") == 0) return app_update::first_install();
    // Files the program makes are the user's alone, whatever umask it started with.
    store::keep_new_files_private();
    desktop::ShellOptions opts;
    opts.automation = desktop::take_automation_flag(argc, argv);
    // Log lines go to standard error and the log file, never to standard output.
    lib::init_logging();
    if (opts.automation) app_update::allow_test_settings(true);
    if (opts.automation) store::typeset::font_dirs_from_test_env();
    // PDFium is searched first in the resource folder beside the program.
    if (auto res = store::pdfium::bundled_resource_dir()) store::pdfium::set_resource_dir(*res);
    // The back end (database, migrations, clean-ups) starts beside the window: GTK and
    // the web process take about as long to come up, and the page's first command
    // waits for it. The identifier and the crash hook come first, on this thread:
    // the window's application id reads the one, and the hook's alternate signal
    // stack belongs to the thread that installs it.
    lib::StartOptions start;
    set_app_identifier(start.configured_identifier);
    lib::install_crash_hook();
    start.install_crash_hook = false;
    auto backend = std::async(std::launch::async, [start] {
                       return std::make_shared<ipc::Dispatcher>(lib::start_backend(start), ipc::make_registry());
                   }).share();
    opts.dispatch = desktop::link_dispatcher(backend);
    int code = desktop::run_shell(argc, argv, opts);
    backend.wait();
    // Work the page left running (a page picker's read-ahead, commands on the
    // pools) ends before the dispatcher and the statics go; what does not end in
    // time ends with the process.
    const bool ended = exit_gate::close();
    // The call-log sink lets go of the business connection, so the database can
    // close (its write-ahead log folded in) once nothing else holds it.
    lib::shutdown_call_sink();
    if (!ended) exit_gate::end_now(code);
    return code;
}
