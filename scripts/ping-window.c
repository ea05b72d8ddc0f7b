/* Pings a window with _NET_WM_PING every 50 ms for a while and prints the
 * longest wait for an answer: how long the window's GUI thread was kept from
 * its events. Also counts the viewable top-level windows of another class than
 * the pinged one's: a video's, not the program's own dialogs.
 * Usage: ping-window WINDOW MILLISECONDS
 * Prints: stall_ms=N pings=N answered=N others=N gone=0|1 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#define INTERVAL_MS 50
#define MAX_PINGS 4096

static int window_gone;

static int on_error(Display *display, XErrorEvent *error)
{
    (void)display;
    /* The window may go, with its program, while being pinged. */
    if (error->error_code == BadWindow)
        window_gone = 1;
    return 0;
}

static long now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

/* The window's class name; "" when it has none. */
static void class_of(Display *display, Window window, char *name, size_t size)
{
    XClassHint hint;
    name[0] = 0;
    if (XGetClassHint(display, window, &hint)) {
        snprintf(name, size, "%s", hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
}

/* Viewable children of the root of another class than `own`'s. */
static int other_windows(Display *display, Window root, Window own)
{
    Window parent, *children = NULL;
    unsigned int count = 0, i;
    int others = 0;
    char own_class[256], child_class[256];
    class_of(display, own, own_class, sizeof own_class);
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (children[i] == own || !XGetWindowAttributes(display, children[i], &attributes)
            || attributes.map_state != IsViewable || attributes.class != InputOutput)
            continue;
        class_of(display, children[i], child_class, sizeof child_class);
        others += strcmp(own_class, child_class) != 0;
    }
    XFree(children);
    return others;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: ping-window WINDOW MILLISECONDS\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "ping-window: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(on_error);
    const Window window = strtoul(argv[1], NULL, 0);
    const long duration = strtol(argv[2], NULL, 10);
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    /* The answer is sent to the root window for its (sub)structure listeners. */
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);

    static long sent_at[MAX_PINGS];
    static int answered_flag[MAX_PINGS];
    int pings = 0, answered = 0, others = 0;
    long stall = 0;
    const long start = now_ms();
    long next_ping = start;
    while (!window_gone) {
        const long now = now_ms();
        if (now >= start + duration)
            break;
        if (now >= next_ping && pings < MAX_PINGS) {
            XEvent event = {0};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long)ping;
            event.xclient.data.l[1] = pings + 1; /* the timestamp field carries the ping's number */
            event.xclient.data.l[2] = (long)window;
            XSendEvent(display, window, False, NoEventMask, &event);
            XFlush(display);
            sent_at[pings++] = now;
            next_ping += INTERVAL_MS;
            const int seen = other_windows(display, root, window);
            if (seen > others)
                others = seen;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols
                || (Atom)event.xclient.data.l[0] != ping)
                continue;
            const long number = event.xclient.data.l[1];
            if (number < 1 || number > pings || answered_flag[number - 1])
                continue;
            answered_flag[number - 1] = 1;
            ++answered;
            const long waited = now_ms() - sent_at[number - 1];
            if (waited > stall)
                stall = waited;
        }
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        long wait = next_ping - now_ms();
        poll(&fd, 1, wait < 0 ? 0 : wait > INTERVAL_MS ? INTERVAL_MS : (int)wait);
    }
    /* A ping still unanswered at the end counts as a stall until now. */
    const long end = now_ms();
    for (int i = 0; i < pings; ++i)
        if (!answered_flag[i] && end - sent_at[i] > stall)
            stall = end - sent_at[i];
    printf("stall_ms=%ld pings=%d answered=%d others=%d gone=%d\n", stall, pings, answered, others, window_gone);
    XCloseDisplay(display);
    return 0;
}
