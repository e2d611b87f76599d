// A small X client for the end-to-end tests:
//   qvk_x11tool wait <title> <seconds>  waits until a viewable window of that
//                                        title exists; prints its size
//   qvk_x11tool close <title>           asks that window to close, as a window
//                                        manager's close button does
//   qvk_x11tool key <title> <keysym> [ms]  focuses that window and presses the
//                                        key (an X keysym name such as Return
//                                        or Down) for ms milliseconds (150), as
//                                        the keyboard does, through XTest
//   qvk_x11tool keys <title> <ms> <count> <keysym>...  focuses that window
//                                        once, then presses the keys one after
//                                        the other, each for ms milliseconds,
//                                        count rounds, with no gap between a
//                                        release and the next press
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

bool HasTitle(Display* d, Window w, const char* title)
{
    char* name = nullptr;
    bool match = false;
    if (XFetchName(d, w, &name) && name) {
        match = std::strcmp(name, title) == 0;
        XFree(name);
    }
    return match;
}

Window Find(Display* d, Window w, const char* title)
{
    XWindowAttributes a;
    if (HasTitle(d, w, title) && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
        return w;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i)
        found = Find(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: qvk_x11tool wait <title> <seconds> | close <title> | key <title> <keysym> [ms]"
                             " | keys <title> <ms> <count> <keysym>...\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "qvk_x11tool: no display\n");
        return 2;
    }
    const std::string cmd = argv[1];
    const char* title = argv[2];
    int rc = 1;
    if (cmd == "wait" && argc == 4) {
        const double deadline = Now() + std::atof(argv[3]);
        do {
            Window w = Find(d, DefaultRootWindow(d), title);
            XWindowAttributes a;
            if (w && XGetWindowAttributes(d, w, &a)) {
                std::printf("%dx%d\n", a.width, a.height);
                rc = 0;
                break;
            }
            usleep(100000);
        } while (Now() < deadline);
    } else if (cmd == "close") {
        Window w = Find(d, DefaultRootWindow(d), title);
        if (w) {
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, w, False, NoEventMask, &e);
            XFlush(d);
            rc = 0;
        }
    } else if (cmd == "keys" && argc >= 6) {
        int event = 0, error = 0, major = 0, minor = 0;
        const Window w = Find(d, DefaultRootWindow(d), title);
        const useconds_t hold = (useconds_t)std::atoi(argv[3]) * 1000;
        const int rounds = std::atoi(argv[4]);
        std::vector<KeyCode> codes;
        for (int i = 5; i < argc; ++i) {
            const KeySym sym = XStringToKeysym(argv[i]);
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
            if (!code) {
                std::fprintf(stderr, "qvk_x11tool: no key %s\n", argv[i]);
                codes.clear();
                break;
            }
            codes.push_back(code);
        }
        if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "qvk_x11tool: the display has no XTest\n");
        } else if (w && !codes.empty()) {
            XRaiseWindow(d, w);
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            XSync(d, False);
            usleep(50000);
            for (int r = 0; r < rounds; ++r)
                for (KeyCode code : codes) {
                    XTestFakeKeyEvent(d, code, True, CurrentTime);
                    XSync(d, False);
                    usleep(hold);
                    XTestFakeKeyEvent(d, code, False, CurrentTime);
                    XSync(d, False);
                }
            rc = 0;
        } else if (!w) {
            std::fprintf(stderr, "qvk_x11tool: no window %s\n", title);
        }
    } else if (cmd == "key" && (argc == 4 || argc == 5)) {
        int event = 0, error = 0, major = 0, minor = 0;
        const Window w = Find(d, DefaultRootWindow(d), title);
        const KeySym sym = XStringToKeysym(argv[3]);
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
        if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "qvk_x11tool: the display has no XTest\n");
        } else if (w && code) {
            // The key goes to the window with the input focus.
            XRaiseWindow(d, w);
            XSetInputFocus(d, w, RevertToParent, CurrentTime);
            XSync(d, False);
            usleep(50000);
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XSync(d, False);
            usleep((useconds_t)(argc == 5 ? std::atoi(argv[4]) : 150) * 1000);
            XTestFakeKeyEvent(d, code, False, CurrentTime);
            XSync(d, False);
            rc = 0;
        } else {
            std::fprintf(stderr, "qvk_x11tool: no window %s or no key %s\n", title, argv[3]);
        }
    }
    XCloseDisplay(d);
    return rc;
}
