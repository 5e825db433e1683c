"""What a user and a window manager do to a window, on an X display, through
libX11 and libXtst (ctypes), without other tools.

Display(name): windows_of(pid), viewable(window), title(window) (its
_NET_WM_NAME), focus(window) and close(window) (what a window manager does
when the window is clicked or its close button pressed), click(x, y), move(x,
y), wheel(x, y, direction, notches), press_keys(keys).
"""

import ctypes
import ctypes.util

_IS_VIEWABLE = 2
_CLIENT_MESSAGE = 33
_NO_EVENT_MASK = 0
_XA_CARDINAL = 6
_REVERT_TO_PARENT = 2


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p),
    ]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


# A window may go away between two requests about it; Xlib's own handler
# would end the process for that.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def _load(name, soname):
    return ctypes.CDLL(ctypes.util.find_library(name) or soname)


class Display:
    def __init__(self, name):
        x = self._x = _load("X11", "libX11.so.6")
        t = self._xtst = _load("Xtst", "libXtst.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_void_p)]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        t.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        t.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                           ctypes.c_ulong]
        x.XSetErrorHandler.argtypes = [_ERROR_HANDLER.__class__]
        x.XSetErrorHandler(_ERROR_HANDLER)
        self._dpy = x.XOpenDisplay(name.encode())
        if not self._dpy:
            raise RuntimeError("cannot open display " + name)
        self._root = x.XDefaultRootWindow(self._dpy)

    def close_display(self):
        if self._dpy:
            self._x.XCloseDisplay(self._dpy)
            self._dpy = None

    def _atom(self, name):
        return self._x.XInternAtom(self._dpy, name.encode(), False)

    def _children(self, window):
        root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
        kids = ctypes.POINTER(ctypes.c_ulong)()
        if not self._x.XQueryTree(self._dpy, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                  ctypes.byref(count)):
            return []
        out = [kids[i] for i in range(count.value)]
        if kids:
            self._x.XFree(kids)
        return out

    def _pid_of(self, window):
        kind, fmt, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self._x.XGetWindowProperty(self._dpy, window, self._atom("_NET_WM_PID"), 0, 1, False, _XA_CARDINAL,
                                      ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                      ctypes.byref(left), ctypes.byref(data)) != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        self._x.XFree(data)
        return pid

    def windows_of(self, pid):
        """The top-level windows that process `pid` made, mapped or not."""
        return [w for w in self._children(self._root) if self._pid_of(w) == pid]

    def title(self, window):
        """The window's _NET_WM_NAME (UTF-8), or None when it has none."""
        kind, fmt, count, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if self._x.XGetWindowProperty(self._dpy, window, self._atom("_NET_WM_NAME"), 0, 4096, False,
                                      self._atom("UTF8_STRING"), ctypes.byref(kind), ctypes.byref(fmt),
                                      ctypes.byref(count), ctypes.byref(left), ctypes.byref(data)) != 0:
            return None
        if not data.value:
            return None
        text = ctypes.string_at(data.value, count.value).decode("utf-8", "replace") if fmt.value == 8 else None
        self._x.XFree(data)
        return text

    def viewable(self, window):
        attributes = _XWindowAttributes()
        if not self._x.XGetWindowAttributes(self._dpy, window, ctypes.byref(attributes)):
            return False  # gone
        return attributes.map_state == _IS_VIEWABLE

    def _protocol(self, window, name):
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self._atom("WM_PROTOCOLS")
        event.xclient.format = 32
        event.xclient.data[0] = self._atom(name)
        event.xclient.data[1] = 0  # CurrentTime
        self._x.XSendEvent(self._dpy, window, False, _NO_EVENT_MASK, ctypes.byref(event))
        self._x.XSync(self._dpy, False)

    def focus(self, window):
        """Gives `window` the keyboard, as a window manager does when the user clicks it."""
        self._x.XSetInputFocus(self._dpy, window, _REVERT_TO_PARENT, 0)
        self._protocol(window, "WM_TAKE_FOCUS")

    def close(self, window):
        """What a window manager sends when the user presses the close button."""
        self._protocol(window, "WM_DELETE_WINDOW")

    def click(self, x, y):
        self._xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        self._xtst.XTestFakeButtonEvent(self._dpy, 1, True, 0)
        self._xtst.XTestFakeButtonEvent(self._dpy, 1, False, 0)
        self._x.XSync(self._dpy, False)

    def move(self, x, y):
        """Moves the pointer to x, y."""
        self._xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        self._x.XSync(self._dpy, False)

    # The X buttons of a mouse wheel's notches and a touchpad's sideways swipe.
    _WHEEL_BUTTONS = {"up": 4, "down": 5, "left": 6, "right": 7}

    def wheel(self, x, y, direction, notches):
        """Turns the wheel `notches` notches ("up", "down", "left", "right") with the pointer at x, y."""
        button = self._WHEEL_BUTTONS[direction]
        self._xtst.XTestFakeMotionEvent(self._dpy, -1, x, y, 0)
        for _ in range(notches):
            self._xtst.XTestFakeButtonEvent(self._dpy, button, True, 0)
            self._xtst.XTestFakeButtonEvent(self._dpy, button, False, 0)
        self._x.XSync(self._dpy, False)

    def press_keys(self, keys):
        """Presses each key in turn, by its X key name ("2", "a", "Tab", "Right")."""
        for key in keys:
            code = self._x.XKeysymToKeycode(self._dpy, self._x.XStringToKeysym(key.encode()))
            if not code:
                raise RuntimeError("no key for %r" % key)
            self._xtst.XTestFakeKeyEvent(self._dpy, code, True, 0)
            self._xtst.XTestFakeKeyEvent(self._dpy, code, False, 0)
            self._x.XSync(self._dpy, False)
