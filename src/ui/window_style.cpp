/*
 * Builds a Fusion palette from a Theme and installs it application-wide with the system face.
 * apply switches to Fusion only when another style is current, then sets the palette and fonts. On
 * its first call it installs an application event filter that restores the fonts whenever
 * something else replaces the application font. desktopTheme reads the application's current
 * palette back into a Theme.
 */
#include "ui/window_style.h"

#include "ui/fonts.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace WindowStyle {

QPalette palette(const Theme &theme) {
    const bool dark = theme.appearance == Appearance::dark;
    QPalette p;
    const QColor window = theme.windowBackground();
    const QColor text = theme.label();
    // One control colour serves both buttons and the tooltip background.
    const QColor control = dark ? QColor(0x3a, 0x3a, 0x3c) : QColor(0xff, 0xff, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x1e) : QColor(0xff, 0xff, 0xff));
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, control);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, control);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, theme.secondaryLabel());
    p.setColor(QPalette::Highlight, theme.color(NamedColor::blue));
    // White in both appearances, since it is drawn on the blue highlight.
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, theme.color(NamedColor::blue));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, theme.secondaryLabel());
    return p;
}

QFont font() { return Fonts::system(13); }

namespace {

void applyFonts() {
    QApplication::setFont(font());
    // Tooltips keep a face of their own unless told.
    QToolTip::setFont(Fonts::system(12));
}

/// Puts our face back when something else (a platform theme such as qt6ct, after start-up)
/// changes the application's.
class KeepFonts final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // The comparison stops a loop: applyFonts itself raises ApplicationFontChange, but by then
        // the font already matches.
        if (watched == qApp && event->type() == QEvent::ApplicationFontChange && QApplication::font() != font())
            applyFonts();
        // Never consumes the event, so other receivers still see it.
        return false;
    }
};

} // namespace

void apply(const Theme &theme) {
    // Once: setting the style again would polish every widget anew.
    if (QApplication::style()->name() != QLatin1String("fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(palette(theme));
    applyFonts();
    // A QPointer turns null if qApp deletes the filter, so a later apply installs a new one. While
    // it lives, only one is ever installed.
    static QPointer<KeepFonts> keep;
    if (!keep) {
        keep = new KeepFonts;
        keep->setParent(qApp);
        qApp->installEventFilter(keep);
    }
}

// After apply, this palette is the one built here, so its window colour decides the result.
Theme desktopTheme() { return Theme::matching(QApplication::palette()); }

} // namespace WindowStyle
