"""Screenshots of an X display through libX11 (ctypes), without other tools.

grab(display) -> Shot: the root window's pixels as RGB bytes.
Shot.save_png(path), Shot.crop(x, y, w, h), changed_pixels(a, b).
"""

import ctypes
import ctypes.util
import struct
import zlib


class _XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
        ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


_ZPIXMAP = 2
_ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)
_x11 = None


def _lib():
    global _x11
    if _x11 is None:
        _x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _x11.XOpenDisplay.restype = ctypes.c_void_p
        _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x11.XDefaultRootWindow.restype = ctypes.c_ulong
        _x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        _x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
        _x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _x11.XGetImage.restype = ctypes.POINTER(_XImage)
        _x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        _x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        _x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return _x11


class Shot:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def crop(self, x, y, w, h):
        x, y = max(0, x), max(0, y)
        w, h = min(w, self.width - x), min(h, self.height - y)
        rows = [self.rgb[((y + r) * self.width + x) * 3:((y + r) * self.width + x + w) * 3] for r in range(h)]
        return Shot(w, h, b"".join(rows))

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[r * self.width * 3:(r + 1) * self.width * 3] for r in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def grab(display, region=None):
    """The screen of `display` (for example ":99"), or the part (x, y, w, h) of it."""
    x11 = _lib()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        screen = x11.XDefaultScreen(dpy)
        x, y, width, height = region or (0, 0, x11.XDisplayWidth(dpy, screen), x11.XDisplayHeight(dpy, screen))
        image = x11.XGetImage(dpy, x11.XDefaultRootWindow(dpy), x, y, width, height, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError("unsupported %d bits per pixel" % img.bits_per_pixel)
            stride = img.bytes_per_line
            data = ctypes.string_at(img.data, stride * height)
        finally:
            x11.XDestroyImage(image)
    finally:
        x11.XCloseDisplay(dpy)
    # BGRX in memory (little-endian 24-bit TrueColor) to RGB.
    rgb = bytearray(width * height * 3)
    for r in range(height):
        row = data[r * stride:r * stride + width * 4]
        out = r * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    return Shot(width, height, bytes(rgb))


def _differing(a, b, tolerance):
    """Offsets into the RGB bytes of the pixels that differ by more than `tolerance`."""
    if (a.width, a.height) != (b.width, b.height):
        raise ValueError("shots of different sizes")
    stride = a.width * 3
    for r in range(a.height):
        ra, rb = a.rgb[r * stride:(r + 1) * stride], b.rgb[r * stride:(r + 1) * stride]
        if ra == rb:
            continue
        for i in range(0, stride, 3):
            if any(abs(ra[i + k] - rb[i + k]) > tolerance for k in range(3)):
                yield r * stride + i


def changed_pixels(a, b, tolerance=0):
    """How many pixels differ by more than `tolerance` in some channel."""
    return sum(1 for _ in _differing(a, b, tolerance))


def marked(a, b, tolerance=0):
    """`a` with the pixels that differ from `b` painted red."""
    out = bytearray(a.rgb)
    for offset in _differing(a, b, tolerance):
        out[offset:offset + 3] = b"\xff\x00\x00"
    return Shot(a.width, a.height, bytes(out))
