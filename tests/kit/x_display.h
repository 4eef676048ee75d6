#pragma once

// A person's view of a real X server, for the few tests that run the app under Xvfb: finds a
// window by its title, reads what the screen shows there, and clicks and types through the
// XTEST extension, exactly as a mouse and a keyboard would. It can also say what part of the
// screen is usable, as a desktop with a panel does. It talks to the server of $DISPLAY directly
// and starts nothing.
//
//     kit::XDisplay display;
//     const auto window = display.findWindow("Foldwright");
//     QImage seen = display.grab(*display.geometry(*window));
//     display.click(QPoint(120, 80));
//     display.type(kit::XDisplay::Key::tab);

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace kit {

class XDisplay {
public:
    /// Connects to $DISPLAY; `connected()` tells whether that worked.
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool connected() const { return screenRoot_ != 0; }
    /// Whether the server offers XTEST, which `click` needs.
    bool canClick() const { return hasXTest_; }
    QSize screenSize() const { return screenSize_; }

    /// A mapped top-level window whose title is `title`; none while there is no such window.
    std::optional<std::uint32_t> findWindow(const std::string &title) const;
    /// The window's rectangle on the screen; none once it is gone.
    std::optional<QRect> geometry(std::uint32_t window) const;
    /// What the screen shows inside `area` (screen coordinates).
    QImage grab(const QRect &area) const;

    /// Moves the pointer to `point` (screen coordinates) and clicks the left button there.
    void click(QPoint point) const;
    /// Clicks the left button where the pointer is, without moving it.
    void clickHere() const;
    /// Moves the pointer to `point` without clicking.
    void movePointer(QPoint point) const;

    /// The keys the tests type.
    enum class Key : std::uint32_t {
        tab = 0xff09,
        enter = 0xff0d,
        escape = 0xff1b,
        space = 0x20,
        menu = 0xff67,
        f10 = 0xffc7,
    };
    /// Presses and releases `key`, with Shift held when `shift`; false when the keyboard has no
    /// such key.
    bool type(Key key, bool shift = false) const;

    /// Whether the keyboard's input goes to `window` or to a window inside it.
    bool hasKeyboard(std::uint32_t window) const;

    /// The mapped windows that the window manager does not handle (menus, tooltips), topmost last.
    std::vector<QRect> popups() const;

    /// Says, as a desktop does for its panels, that only `area` of the screen is for windows
    /// (_NET_WORKAREA on the root window).
    void setWorkArea(const QRect &area) const;

private:
    /// The key code that gives `keysym` unshifted.
    std::optional<std::uint8_t> keycodeOf(std::uint32_t keysym) const;

    xcb_connection_t *connection_ = nullptr;
    std::uint32_t screenRoot_ = 0;
    QSize screenSize_;
    bool hasXTest_ = false;
};

/// The bounding boxes of the areas of `image` filled with exactly `color`, each made of at least
/// `minPixels` pixels that touch one another (left, right, up, down), from top to bottom.
std::vector<QRect> regionsOf(const QImage &image, QRgb color, int minPixels = 1);

} // namespace kit
