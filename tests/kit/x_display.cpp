/*
 * Drives a real X server through xcb for tests: finds a viewable top-level window by title, reads
 * its place on screen, grabs screen pixels into a QImage, and fakes pointer and key input through
 * the XTEST extension. It can also read which window has the keyboard, list override-redirect
 * popups and set the work area. xcb replies are malloc'd buffers, so reply() wraps them to be
 * freed with std::free. Each input or property change ends with sync, a round trip after which the
 * server has handled it. regionsOf then finds areas of one colour in grabbed images.
 */
#include "kit/x_display.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace kit {
namespace {

template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> reply(T *raw) { return Reply<T>(raw, &std::free); }

// The length is counted in 4-byte units, so at most 4096 bytes of title are read. Only 8-bit text
// is returned, and a failed request gives an empty string.
std::string textProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property) {
    const auto answer = reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!answer || answer->format != 8) return {};
    const auto *bytes = static_cast<const char *>(xcb_get_property_value(answer.get()));
    return std::string(bytes, xcb_get_property_value_length(answer.get()));
}

/// Waits until the server has handled every request sent so far.
void sync(xcb_connection_t *c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

/// The atom named `name`; none when no client made it yet, unless `make`.
xcb_atom_t atom(xcb_connection_t *c, const char *name, bool make = false) {
    // only_if_exists is the inverse of make, so a lookup alone never creates an atom on the
    // server.
    const auto answer =
        reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, !make, std::uint16_t(std::strlen(name)), name), nullptr));
    return answer ? answer->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// xcb_connect reads the display from DISPLAY and fills in its default screen number; the roots are
// walked to reach that screen.
XDisplay::XDisplay() {
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    // On a failed connection or a missing screen, the constructor returns early and screenRoot_,
    // screenSize_ and hasXTest_ keep their initial values.
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) return;
    screenRoot_ = screens.data->root;
    screenSize_ = QSize(screens.data->width_in_pixels, screens.data->height_in_pixels);
    const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    hasXTest_ = xtest && xtest->present;
}

// xcb_connect returns a connection object even when connecting fails, and that object must still
// be disconnected.
XDisplay::~XDisplay() {
    if (connection_) xcb_disconnect(connection_);
}

std::optional<std::uint32_t> XDisplay::findWindow(const std::string &title) const {
    if (!connected()) return std::nullopt;
    // _NET_WM_NAME is checked first, with WM_NAME as the fallback for clients that set only the
    // older property.
    const xcb_atom_t netName = atom(connection_, "_NET_WM_NAME");
    const auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screenRoot_), nullptr));
    if (!tree) return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    // Topmost last: the newest window of that title wins.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
        const xcb_window_t window = children[i];
        const auto attributes = reply(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        // Only direct children of the root are examined, and unmapped ones are skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        if (textProperty(connection_, window, netName) == title ||
            textProperty(connection_, window, XCB_ATOM_WM_NAME) == title)
            return window;
    }
    return std::nullopt;
}

std::optional<QRect> XDisplay::geometry(std::uint32_t window) const {
    // X gives a window's position relative to its parent, so the origin is translated into root
    // coordinates. The width and height leave out the border.
    const auto size = reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!size) return std::nullopt;
    const auto place = reply(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, screenRoot_, 0, 0), nullptr));
    if (!place) return std::nullopt;
    return QRect(place->dst_x, place->dst_y, size->width, size->height);
}

QImage XDisplay::grab(const QRect &area) const {
    // X answers an error for an area reaching outside the root window, so the area is clipped to
    // the screen first. An area lying wholly off screen gives a null image.
    const QRect visible = area.intersected(QRect(QPoint(0, 0), screenSize_));
    if (!connected() || visible.isEmpty()) return {};
    const auto answer = reply(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screenRoot_, std::int16_t(visible.x()),
                      std::int16_t(visible.y()), std::uint16_t(visible.width()), std::uint16_t(visible.height()), ~0u),
        nullptr));
    // A 24-bit screen sends 32 bits a pixel, blue first: Qt's RGB32 on a little-endian machine.
    if (!answer || answer->depth != 24) return {};
    const int length = xcb_get_image_data_length(answer.get());
    // The check keeps the copy below within the reply's data.
    if (length < visible.width() * visible.height() * 4) return {};
    QImage image(visible.size(), QImage::Format_RGB32);
    const auto *data = xcb_get_image_data(answer.get());
    // Rows may be padded, so the stride comes from the data length. For example, 10 pixels wide
    // and 5 high with a length of 200 gives 40 bytes a row.
    const int stride = length / visible.height();
    for (int y = 0; y < visible.height(); ++y)
        std::memcpy(image.scanLine(y), data + y * stride, size_t(visible.width()) * 4);
    // The server's fourth byte of each pixel is unspecified, so it is set to 0xff as RGB32
    // expects.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] |= 0xff000000u;
    }
    return image;
}

void XDisplay::movePointer(QPoint point) const {
    // Detail 0 makes the motion absolute, in the root window's coordinates.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screenRoot_, std::int16_t(point.x()),
                        std::int16_t(point.y()), 0);
    sync(connection_);
}

void XDisplay::click(QPoint point) const {
    movePointer(point);
    clickHere();
}

void XDisplay::clickHere() const {
    // Presses and releases button 1 where the pointer already is, which is why click moves it
    // first.
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync(connection_);
}

std::optional<std::uint8_t> XDisplay::keycodeOf(std::uint32_t keysym) const {
    const xcb_setup_t *setup = xcb_get_setup(connection_);
    // With keycodes 8 to 255, this asks for 248 codes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const auto map = reply(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, std::uint8_t(count)), nullptr));
    if (!map) return std::nullopt;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perCode = map->keysyms_per_keycode;
    // Only the first keysym of each code is compared, so a key matches by its unshifted symbol;
    // shift is asked for separately in type.
    for (int code = 0; code < count; ++code)
        if (perCode > 0 && syms[code * perCode] == keysym) return std::uint8_t(setup->min_keycode + code);
    return std::nullopt;
}

bool XDisplay::type(Key key, bool shift) const {
    const auto code = keycodeOf(std::uint32_t(key));
    const auto shiftCode = keycodeOf(0xffe1); // Shift_L
    if (!code || (shift && !shiftCode)) return false;
    // Shift goes down before the key and up after it, so the server sees the key pressed while
    // shift is held.
    if (shift) xcb_test_fake_input(connection_, XCB_KEY_PRESS, *shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (shift) xcb_test_fake_input(connection_, XCB_KEY_RELEASE, *shiftCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync(connection_);
    return true;
}

bool XDisplay::hasKeyboard(std::uint32_t window) const {
    // Focus may sit on a child of the window, so the parents are walked until the window, None or
    // the root is reached.
    const auto focus = reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus) return false;
    // Up from the window that has it, to the root.
    for (xcb_window_t at = focus->focus; at != XCB_NONE && at != screenRoot_;) {
        if (at == window) return true;
        const auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, at), nullptr));
        if (!tree) return false;
        at = tree->parent;
    }
    return false;
}

std::vector<QRect> XDisplay::popups() const {
    std::vector<QRect> found;
    const auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screenRoot_), nullptr));
    if (!tree) return found;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const auto attributes = reply(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
        // Override-redirect windows are placed by their clients without the window manager, as
        // menus and tooltips are. As in findWindow, only direct children of the root are listed.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !attributes->override_redirect) continue;
        if (const auto area = geometry(children[i])) found.push_back(*area);
    }
    return found;
}

void XDisplay::setWorkArea(const QRect &area) const {
    const std::uint32_t values[4] = {std::uint32_t(area.x()), std::uint32_t(area.y()), std::uint32_t(area.width()),
                                     std::uint32_t(area.height())};
    // The atom is created if no client made it yet. The four CARDINALs x, y, width and height
    // replace any earlier value.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, screenRoot_, atom(connection_, "_NET_WORKAREA", true),
                        XCB_ATOM_CARDINAL, 32, 4, values);
    sync(connection_);
}

// Finds 4-connected areas of `color` and answers their bounding boxes. Both the image and the
// colour have alpha forced to 0xff, so alpha never decides a match.
std::vector<QRect> regionsOf(const QImage &source, QRgb color, int minPixels) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    std::vector<char> seen(size_t(w) * size_t(h), 0);
    const auto matches = [&](int x, int y) { return (image.pixel(x, y) | 0xff000000u) == (color | 0xff000000u); };
    std::vector<QRect> found;
    // An explicit stack keeps a large area off the call stack. Each pixel is marked when it is
    // pushed, so it is counted only once. A 3×2 patch gives a count of 6 and a box of 3×2; with
    // minPixels 10 it is dropped.
    std::vector<QPoint> stack;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (seen[size_t(y) * w + x] || !matches(x, y)) continue;
            QRect box(x, y, 1, 1);
            int count = 0;
            stack.assign(1, QPoint(x, y));
            seen[size_t(y) * w + x] = 1;
            while (!stack.empty()) {
                const QPoint p = stack.back();
                stack.pop_back();
                ++count;
                box = box.united(QRect(p, QSize(1, 1)));
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h) continue;
                    char &mark = seen[size_t(q.y()) * w + q.x()];
                    if (mark || !matches(q.x(), q.y())) continue;
                    mark = 1;
                    stack.push_back(q);
                }
            }
            if (count >= minPixels) found.push_back(box);
        }
    }
    // The sort is stable, so regions with the same top edge keep their scan order.
    std::stable_sort(found.begin(), found.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    return found;
}

} // namespace kit
