#pragma once

#include <QColor>
#include <QObject>
#include <QElapsedTimer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

struct Palette
{
    QColor pageBackground, primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface,
        background, onBackground, appBar, onAppBar, inputFill, focusBorder, textButton, raisedButton,
        onRaisedButton, muted, outline, card;
};

// The two theme definitions and the colours in force. A change of mode blends
// from the old palette to the new over 200 ms, so every binding animates.
class ZorvaneTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY paletteChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFontFamily READ iconFontFamily CONSTANT)
#define ZORVANE_COLOR(name) Q_PROPERTY(QColor name READ name NOTIFY paletteChanged)
    ZORVANE_COLOR(pageBackground)
    ZORVANE_COLOR(primary)
    ZORVANE_COLOR(onPrimary)
    ZORVANE_COLOR(secondary)
    ZORVANE_COLOR(onSecondary)
    ZORVANE_COLOR(error)
    ZORVANE_COLOR(onError)
    ZORVANE_COLOR(surface)
    ZORVANE_COLOR(onSurface)
    ZORVANE_COLOR(background)
    ZORVANE_COLOR(onBackground)
    ZORVANE_COLOR(appBar)
    ZORVANE_COLOR(onAppBar)
    ZORVANE_COLOR(inputFill)
    ZORVANE_COLOR(focusBorder)
    ZORVANE_COLOR(textButton)
    ZORVANE_COLOR(raisedButton)
    ZORVANE_COLOR(onRaisedButton)
    ZORVANE_COLOR(muted)
    ZORVANE_COLOR(outline)
    ZORVANE_COLOR(card)
#undef ZORVANE_COLOR
    // Brand colours used directly by screens whatever the mode.
    Q_PROPERTY(QColor brandViolet READ brandViolet CONSTANT)
    Q_PROPERTY(QColor brandBlue READ brandBlue CONSTANT)
    Q_PROPERTY(QColor darkText READ darkText CONSTANT)
    Q_PROPERTY(QColor lightPage READ lightPage CONSTANT)
    Q_PROPERTY(QColor postUtmeOrange READ postUtmeOrange CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)
    Q_PROPERTY(int buttonHeight READ buttonHeight CONSTANT)

public:
    static ZorvaneTheme *instance();
    static ZorvaneTheme *create(QQmlEngine *, QJSEngine *);

    static const Palette &lightTheme();
    static const Palette &darkTheme();

    bool dark() const { return m_target >= 0.5; }
    QString fontFamily() const { return QStringLiteral("Inter"); }
    QString iconFontFamily() const { return QStringLiteral("Material Icons"); }

#define ZORVANE_GETTER(name) QColor name() const { return blend(&Palette::name); }
    ZORVANE_GETTER(pageBackground)
    ZORVANE_GETTER(primary)
    ZORVANE_GETTER(onPrimary)
    ZORVANE_GETTER(secondary)
    ZORVANE_GETTER(onSecondary)
    ZORVANE_GETTER(error)
    ZORVANE_GETTER(onError)
    ZORVANE_GETTER(surface)
    ZORVANE_GETTER(onSurface)
    ZORVANE_GETTER(background)
    ZORVANE_GETTER(onBackground)
    ZORVANE_GETTER(appBar)
    ZORVANE_GETTER(onAppBar)
    ZORVANE_GETTER(inputFill)
    ZORVANE_GETTER(focusBorder)
    ZORVANE_GETTER(textButton)
    ZORVANE_GETTER(raisedButton)
    ZORVANE_GETTER(onRaisedButton)
    ZORVANE_GETTER(muted)
    ZORVANE_GETTER(outline)
    ZORVANE_GETTER(card)
#undef ZORVANE_GETTER

    static QColor brandViolet() { return QColor(0xFF6A11CBu); }
    static QColor brandBlue() { return QColor(0xFF2575FCu); }
    static QColor darkText() { return QColor(0xFF2D3142u); }
    static QColor lightPage() { return QColor(0xFFF8F9FEu); }
    static QColor postUtmeOrange() { return QColor(0xFFFB8C00u); }
    static int fieldRadius() { return 16; }
    static int buttonHeight() { return 54; }

    // 0 = light, 1 = dark; in between while the switch animates.
    qreal blendPosition() const { return m_position; }

signals:
    void paletteChanged();

private:
    explicit ZorvaneTheme(QObject *parent = nullptr);
    QColor blend(QColor Palette::*member) const;
    void follow(bool animate);

    void step();

    qreal m_position = 0;
    qreal m_target = 0;
    qreal m_start = 0;
    // A plain timer rather than an animation object: the scene graph's animation
    // driver only advances animations while frames are rendered.
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace zorvane
