// Runs a program as its own child and tells the peak resident size of that
// child alone: `child_peak PROGRAM ARG...` writes the child's ru_maxrss
// (kilobytes, from wait4) to descriptor 3 and ends as the child did, a signal
// ending raised again on itself.
//
// Why a process between the test and the program: a child spawned straight
// from a test inherits the test's peak as its own (the kernel records the
// address space it leaves at exec, which for posix_spawn's shared-memory child
// is the test's), so a hostile file's measured peak was never below the test
// process's size. This process is small when it forks, so the figure is the
// program's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: child_peak PROGRAM [ARG...]\n");
        return 2;
    }
    const bool report = ::fcntl(3, F_SETFD, FD_CLOEXEC) == 0;  // the program never sees the report's descriptor
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("child_peak: fork");
        return 127;
    }
    if (pid == 0) {
        ::execv(argv[1], argv + 1);
        std::fprintf(stderr, "child_peak: %s: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (report) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%ld\n", ru.ru_maxrss);
        (void)!::write(3, line, static_cast<size_t>(n));
        ::close(3);
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::signal(sig, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::kill(::getpid(), sig);
        return 128 + sig;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}
