// norvel-startup-watcher: starts a program on the X display and times its
// start: from the exec to the map of its first window and to the map of the
// window whose name holds a given text; then reads the program's peak memory
// (VmHWM), ends the program with its process group and prints the figures on one line:
//
//   norvel-startup-watcher [--title TEXT] [--timeout-ms N] -- PROGRAM [ARGUMENTS...]
//   first_ms=132.41 title_ms=201.77 vmhwm_kib=38912
//
// Without --title the program ends at its first window, and title_ms is the
// same as first_ms. The memory is read at the moment the watch ends. Exit
// status 0 with the figures, 1 when the program exited or the time ran out
// first, 64 for a bad command line.
//
// The display has no window manager: the watcher selects the substructure of
// the root window and sees every top-level map there. Windows that bypass the
// window manager (menus, tool tips) are not counted. A window's name may be
// set after its map; the name is then taken from the property change.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

struct TOptions {
    std::string Title;
    int TimeoutMs = 30000;
    std::vector<char*> Command;
};

std::optional<TOptions> ParseArguments(int argc, char** argv) {
    TOptions options;
    int index = 1;
    for (; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument == "--title" && index + 1 < argc) {
            options.Title = argv[++index];
        } else if (argument == "--timeout-ms" && index + 1 < argc) {
            options.TimeoutMs = std::atoi(argv[++index]);
        } else {
            return std::nullopt;
        }
    }
    for (; index < argc; ++index)
        options.Command.push_back(argv[index]);
    if (options.Command.empty() || options.TimeoutMs <= 0)
        return std::nullopt;
    options.Command.push_back(nullptr);
    return options;
}

// The window's name: _NET_WM_NAME (UTF-8) when set, else WM_NAME.
std::string WindowName(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            name.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (!name.empty())
        return name;
    XTextProperty text{};
    if (XGetWMName(display, window, &text) && text.value) {
        if (text.format == 8)
            name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    return name;
}

// The window may be gone by the time it is asked about: such errors are
// expected and ignored.
int IgnoreErrors(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

long PeakMemoryKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<TOptions> options = ParseArguments(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: %s [--title TEXT] [--timeout-ms N] -- PROGRAM [ARGUMENTS...]\n",
                     argv[0]);
        return 64;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "norvel-startup-watcher: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreErrors);
    const int connection = ConnectionNumber(display);
    fcntl(connection, F_SETFD, FD_CLOEXEC);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The selection is in place before the program can map anything.
    XSync(display, False);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);

    const double start = NowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("norvel-startup-watcher: fork");
        return 1;
    }
    if (pid == 0) {
        // A group of its own, so that the end of the watch also ends what
        // the program started (or the program under a tracer).
        setpgid(0, 0);
        execvp(options->Command[0], options->Command.data());
        std::fprintf(stderr, "norvel-startup-watcher: cannot start %s: %s\n", options->Command[0],
                     std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid);

    std::optional<double> firstMs;
    std::optional<double> titleMs;
    // Mapped windows whose name did not match yet, with their map time.
    std::map<Window, double> mapped;
    const auto matches = [&](Window window) {
        return options->Title.empty() ||
               WindowName(display, window).find(options->Title) != std::string::npos;
    };
    const double deadline = start + options->TimeoutMs;
    bool exited = false;
    while (!titleMs && !exited) {
        while (!titleMs && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            const double now = NowMs() - start;
            if (event.type == MapNotify && event.xmap.event == root &&
                !event.xmap.override_redirect) {
                const Window window = event.xmap.window;
                if (!firstMs)
                    firstMs = now;
                // Selected before the name is read, so that a name set in
                // between still arrives as a change.
                XSelectInput(display, window, PropertyChangeMask);
                if (matches(window))
                    titleMs = now;
                else
                    mapped[window] = now;
            } else if (event.type == PropertyNotify &&
                       (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == netName)) {
                const auto found = mapped.find(event.xproperty.window);
                if (found != mapped.end() && matches(found->first))
                    titleMs = found->second;
            } else if (event.type == UnmapNotify || event.type == DestroyNotify) {
                mapped.erase(event.type == UnmapNotify ? event.xunmap.window
                                                       : event.xdestroywindow.window);
            }
        }
        if (titleMs)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        const double left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd ready{connection, POLLIN, 0};
        // Short waits, so that a program that exits without a window is seen.
        poll(&ready, 1, static_cast<int>(left < 50 ? left + 1 : 50));
    }

    const long peakKib = titleMs ? PeakMemoryKib(pid) : -1;
    kill(-pid, SIGKILL);
    if (!exited)
        waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    if (!titleMs) {
        std::fprintf(stderr, "norvel-startup-watcher: %s %s\n", options->Command[0],
                     exited ? "exited before the window was mapped"
                            : "mapped no matching window in time");
        return 1;
    }
    std::printf("first_ms=%.2f title_ms=%.2f vmhwm_kib=%ld\n", *firstMs, *titleMs, peakKib);
    return 0;
}
