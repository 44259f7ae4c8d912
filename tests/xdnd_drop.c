/* Drops a file onto a window as a file manager does, through the drag-and-drop protocol of X
 * (version 5): enter, position, drop, then the file's URI handed over as the selection.
 * Usage: xdnd_drop WINDOW_ID X Y ABSOLUTE_PATH   (X, Y in the window's pixels)
 *        xdnd_drop WINDOW_ID X Y text:TEXT       (a text dropped as an editor drops a selection) */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>

/* Shared by main and send(), so all three must be set before the first message goes out. */
static Display* display;
static Window source, target;

/* Format 32 carries five longs, and the protocol wants the sender's window in the first, so the
   callers supply only the other four. */
static void send(Atom type, long l1, long l2, long l3, long l4) {
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)source;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    /* With an empty event mask the X server delivers the event to the client that created the
       target window. */
    XSendEvent(display, target, False, NoEventMask, &event);
    /* Xlib buffers requests, so the message might otherwise not leave before the wait for an
       answer. */
    XFlush(display);
}

/* The next event for up to five seconds; 0 when none came. */
static int next_event(XEvent* event) {
    /* Fifty rounds of at most a tenth of a second each. */
    for (int waited = 0; waited < 50; ++waited) {
        /* Ask Xlib before waiting on the socket: events may already sit in its own queue, and
           select() would not notice those. */
        if (XPending(display)) {
            XNextEvent(display, event);
            return 1;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        /* Set up afresh in each round, as select() may change both the descriptor set and the time
           left. */
        struct timeval tenth = {0, 100000};
        select(ConnectionNumber(display) + 1, &fds, NULL, NULL, &tenth);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 5 || (argv[4][0] != '/' && strncmp(argv[4], "text:", 5) != 0)) return 2;
    display = XOpenDisplay(NULL);
    if (!display) return 1;
    target = (Window)strtoul(argv[1], NULL, 0);
    const Window root = DefaultRootWindow(display);
    source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom enter = XInternAtom(display, "XdndEnter", False);
    const Atom position = XInternAtom(display, "XdndPosition", False);
    const Atom status = XInternAtom(display, "XdndStatus", False);
    const Atom drop = XInternAtom(display, "XdndDrop", False);
    const Atom finished = XInternAtom(display, "XdndFinished", False);
    const Atom selection = XInternAtom(display, "XdndSelection", False);
    const Atom copy = XInternAtom(display, "XdndActionCopy", False);
    const int text = strncmp(argv[4], "text:", 5) == 0;
    /* Despite its name this holds text/plain when a text is dropped. The same atom is offered on
       entering and compared with each request later. */
    const Atom uri_list = XInternAtom(display, text ? "text/plain" : "text/uri-list", False);

    char uri[4200] = "file://";
    size_t length = strlen(uri);
    /* Leaves room for the longest step, three characters and a zero, and for the line end after
       the loop. */
    for (const char* c = argv[4]; *c && length + 4 < sizeof uri - 3; ++c) {
        /* The loop ends at the terminating zero, so strchr() is never asked for that character,
           which it would find in any string. */
        const int plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                          strchr("/._-~", *c);
        /* The cast keeps bytes above 127 positive, so that C3 is written as %C3 and not as a
           longer sign-extended number. */
        length += (size_t)(plain ? sprintf(uri + length, "%c", *c) : sprintf(uri + length, "%%%02X", (unsigned char)*c));
    }
    strcat(uri, "\r\n");
    /* Replaces the URI built above with the bare text after the five characters of the prefix. */
    if (text) snprintf(uri, sizeof uri, "%s", argv[4] + 5);

    /* Ownership comes before the first message, since the target may ask for the data as soon as
       it hears of the drag. */
    XSetSelectionOwner(display, selection, source, CurrentTime);
    int x = 0, y = 0;
    Window child;
    /* The position message wants root window coordinates: a point (10, 20) in a window at (100,
       50) becomes (110, 70). */
    XTranslateCoordinates(display, target, root, atoi(argv[2]), atoi(argv[3]), &x, &y, &child);
    /* The top byte holds the protocol version. The lowest bit stays 0, meaning that the types
       offered all fit in this message. */
    send(enter, 5L << 24, (long)uri_list, None, None);
    send(position, 0, ((long)x << 16) | y, CurrentTime, (long)copy);
    XEvent event;
    int accepted = 0, dropped = 0;
    while (next_event(&event)) {
        /* Status messages after the drop are passed over, so the drop is sent only once. */
        if (event.type == ClientMessage && event.xclient.message_type == status && !dropped) {
            /* The lowest bit says whether the target would take a drop at this point. */
            accepted = event.xclient.data.l[1] & 1;
            if (!accepted) break;
            send(drop, 0, CurrentTime, 0, 0);
            dropped = 1;
        } else if (event.type == SelectionRequest) {
            XSelectionRequestEvent* request = &event.xselectionrequest;
            XEvent reply = {0};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request->requestor;
            reply.xselection.selection = request->selection;
            reply.xselection.target = request->target;
            reply.xselection.time = request->time;
            /* None tells the requestor that the conversion was refused, and it stays so for any
               type other than the one offered. */
            reply.xselection.property = None;
            if (request->target == uri_list) {
                /* The data must be on the requestor's window before the notification goes out,
                   because that is its signal to read it. */
                XChangeProperty(display, request->requestor, request->property, uri_list, 8, PropModeReplace,
                                (unsigned char*)uri, (int)strlen(uri));
                reply.xselection.property = request->property;
            }
            XSendEvent(display, request->requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == finished) {
            /* Closing the display also destroys the source window, so this waits until the target
               has reported that it is done. */
            XCloseDisplay(display);
            return 0;
        }
    }
    /* A target that never answers counts as taking no drop, because accepted is still 0. */
    fprintf(stderr, "xdnd_drop: %s\n", accepted ? "the drop was not finished" : "the window took no drop");
    XCloseDisplay(display);
    return 1;
}
