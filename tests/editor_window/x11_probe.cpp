/*
 * Thin Xlib helpers that look at and poke a window through the caller's open connection and keep
 * no state between calls. Finding and capturing wait for the server's reply and report failure as
 * 0 or an empty image. The two senders only queue a synthetic event, which leaves when the
 * connection is next flushed or synced.
 */
#include "x11_probe.h"

#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>

namespace window::test {

::Window only_child(Display* display, ::Window parent) {
    ::Window root = 0, its_parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &its_parent, &children, &count)) return 0;
    const ::Window first = count > 0 ? children[0] : 0;
    // Xlib allocated the list, so the first child is copied out before the list is freed.
    if (children) XFree(children);
    return count == 1 ? first : 0;
}

Image capture_window(Display* display, ::Window window) {
    Image image;
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display, window, &attributes)) return image;
    const auto width = uint32_t(attributes.width), height = uint32_t(attributes.height);
    // Earlier requests on this connection, such as queued events, reach the server before the
    // pixels are read.
    XSync(display, False);
    XImage* pixels = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!pixels) return image;
    image.width = width;
    image.height = height;
    image.rgb.resize(std::size_t(width) * height * 3);
    // Shifts the mask down to bit 0, then scales the field to 0..255. With mask 0xf800 the shift
    // is 11 and the field maximum 31, so 31 gives 255 and 16 gives 131. A zero mask gives 0 and
    // divides by 1.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return uint8_t(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(pixels, int(x), int(y));
            uint8_t* out = &image.rgb[(std::size_t(y) * width + x) * 3];
            out[0] = channel(pixel, pixels->red_mask);
            out[1] = channel(pixel, pixels->green_mask);
            out[2] = channel(pixel, pixels->blue_mask);
        }
    }
    XDestroyImage(pixels);
    return image;
}

void send_button(Display* display, ::Window window, bool press, int x_px, int y_px) {
    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow(display);
    event.xbutton.x = x_px;
    event.xbutton.y = y_px;
    event.xbutton.button = Button1;
    // X reports the button state just before the event, so button 1 is absent from its own press
    // and present in its release.
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.same_screen = True;
    XSendEvent(display, window, False, press ? ButtonPressMask : ButtonReleaseMask, &event);
}

void send_motion(Display* display, ::Window window, int x_px, int y_px, bool button_held) {
    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = window;
    event.xmotion.root = DefaultRootWindow(display);
    event.xmotion.x = x_px;
    event.xmotion.y = y_px;
    event.xmotion.state = button_held ? Button1Mask : 0;
    event.xmotion.same_screen = True;
    XSendEvent(display, window, False, PointerMotionMask, &event);
}

} // namespace window::test
