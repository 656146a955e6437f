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
        onRaisedButton, muted, outline, card,
        // Status colours and the panels that carry them.
        success, danger, warning, info, successFill, successSurface, onSuccessSurface, dangerSurface, onDangerSurface,
        dangerOutline, dangerInk, warningSurface, onWarningSurface, warningSurfaceHigh, warningAccent, warningOutline,
        infoSurface, onInfoSurface,
        // Neutral fills and inks for unset, inactive and disabled states.
        neutral, neutralSurface, onNeutralSurface, neutralVariant,
        // Inset fills, hairlines, headings and the dark button and modal shade.
        surfaceVariant, surfaceContainer, cardOutline, sectionHeading, navInactive, inverseSurface, scrim;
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
    ZORVANE_COLOR(success)
    ZORVANE_COLOR(danger)
    ZORVANE_COLOR(warning)
    ZORVANE_COLOR(info)
    ZORVANE_COLOR(successFill)
    ZORVANE_COLOR(successSurface)
    ZORVANE_COLOR(onSuccessSurface)
    ZORVANE_COLOR(dangerSurface)
    ZORVANE_COLOR(onDangerSurface)
    ZORVANE_COLOR(dangerOutline)
    ZORVANE_COLOR(dangerInk)
    ZORVANE_COLOR(warningSurface)
    ZORVANE_COLOR(onWarningSurface)
    ZORVANE_COLOR(warningSurfaceHigh)
    ZORVANE_COLOR(warningAccent)
    ZORVANE_COLOR(warningOutline)
    ZORVANE_COLOR(infoSurface)
    ZORVANE_COLOR(onInfoSurface)
    ZORVANE_COLOR(neutral)
    ZORVANE_COLOR(neutralSurface)
    ZORVANE_COLOR(onNeutralSurface)
    ZORVANE_COLOR(neutralVariant)
    ZORVANE_COLOR(surfaceVariant)
    ZORVANE_COLOR(surfaceContainer)
    ZORVANE_COLOR(cardOutline)
    ZORVANE_COLOR(sectionHeading)
    ZORVANE_COLOR(navInactive)
    ZORVANE_COLOR(inverseSurface)
    ZORVANE_COLOR(scrim)
#undef ZORVANE_COLOR
    // Brand colours used directly by screens whatever the mode.
    Q_PROPERTY(QColor brandViolet READ brandViolet CONSTANT)
    Q_PROPERTY(QColor brandBlue READ brandBlue CONSTANT)
    Q_PROPERTY(QColor darkText READ darkText CONSTANT)
    Q_PROPERTY(QColor lightPage READ lightPage CONSTANT)
    Q_PROPERTY(QColor postUtmeOrange READ postUtmeOrange CONSTANT)
    // Categorical colours that tell items apart (stats, years, link kinds); they
    // carry no status meaning.
    Q_PROPERTY(QColor accentOrange READ accentOrange CONSTANT)
    Q_PROPERTY(QColor accentBlue READ accentBlue CONSTANT)
    Q_PROPERTY(QColor accentGreen READ accentGreen CONSTANT)
    Q_PROPERTY(QColor accentPurple READ accentPurple CONSTANT)
    Q_PROPERTY(QColor accentDeepPurple READ accentDeepPurple CONSTANT)
    Q_PROPERTY(QColor accentRed READ accentRed CONSTANT)
    // Brand tints, and the bright icon colour for the dark panels.
    Q_PROPERTY(QColor brandVioletTint READ brandVioletTint CONSTANT)
    Q_PROPERTY(QColor brandVioletSoft READ brandVioletSoft CONSTANT)
    Q_PROPERTY(QColor highlight READ highlight CONSTANT)
    Q_PROPERTY(QColor inverseSurfacePressed READ inverseSurfacePressed CONSTANT)
    // The post-UTME accent's companions and its mock card gradient.
    Q_PROPERTY(QColor postUtmeOrangeLight READ postUtmeOrangeLight CONSTANT)
    Q_PROPERTY(QColor postUtmeSurface READ postUtmeSurface CONSTANT)
    Q_PROPERTY(QColor postUtmeOutline READ postUtmeOutline CONSTANT)
    Q_PROPERTY(QColor postUtmeGradientStart READ postUtmeGradientStart CONSTANT)
    Q_PROPERTY(QColor postUtmeGradientEnd READ postUtmeGradientEnd CONSTANT)
    // Sign-in, onboarding, the practice hub and the mock report are drawn light
    // in either mode; these hold their neutrals and notices.
    Q_PROPERTY(QColor lightMuted READ lightMuted CONSTANT)
    Q_PROPERTY(QColor lightHint READ lightHint CONSTANT)
    Q_PROPERTY(QColor lightOutline READ lightOutline CONSTANT)
    Q_PROPERTY(QColor lightFieldFill READ lightFieldFill CONSTANT)
    Q_PROPERTY(QColor lightCaption READ lightCaption CONSTANT)
    Q_PROPERTY(QColor lightWarningSurface READ lightWarningSurface CONSTANT)
    Q_PROPERTY(QColor lightWarningOutline READ lightWarningOutline CONSTANT)
    Q_PROPERTY(QColor lightWarningAccent READ lightWarningAccent CONSTANT)
    Q_PROPERTY(QColor lightOnWarningSurface READ lightOnWarningSurface CONSTANT)
    Q_PROPERTY(QColor lightDangerInk READ lightDangerInk CONSTANT)
    Q_PROPERTY(QColor lightDangerSurface READ lightDangerSurface CONSTANT)
    Q_PROPERTY(QColor lightOnDangerSurface READ lightOnDangerSurface CONSTANT)
    Q_PROPERTY(QColor onGradientMuted READ onGradientMuted CONSTANT)
    Q_PROPERTY(QColor cardShadow READ cardShadow CONSTANT)
    Q_PROPERTY(QColor cardShadowEdge READ cardShadowEdge CONSTANT)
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
    ZORVANE_GETTER(success)
    ZORVANE_GETTER(danger)
    ZORVANE_GETTER(warning)
    ZORVANE_GETTER(info)
    ZORVANE_GETTER(successFill)
    ZORVANE_GETTER(successSurface)
    ZORVANE_GETTER(onSuccessSurface)
    ZORVANE_GETTER(dangerSurface)
    ZORVANE_GETTER(onDangerSurface)
    ZORVANE_GETTER(dangerOutline)
    ZORVANE_GETTER(dangerInk)
    ZORVANE_GETTER(warningSurface)
    ZORVANE_GETTER(onWarningSurface)
    ZORVANE_GETTER(warningSurfaceHigh)
    ZORVANE_GETTER(warningAccent)
    ZORVANE_GETTER(warningOutline)
    ZORVANE_GETTER(infoSurface)
    ZORVANE_GETTER(onInfoSurface)
    ZORVANE_GETTER(neutral)
    ZORVANE_GETTER(neutralSurface)
    ZORVANE_GETTER(onNeutralSurface)
    ZORVANE_GETTER(neutralVariant)
    ZORVANE_GETTER(surfaceVariant)
    ZORVANE_GETTER(surfaceContainer)
    ZORVANE_GETTER(cardOutline)
    ZORVANE_GETTER(sectionHeading)
    ZORVANE_GETTER(navInactive)
    ZORVANE_GETTER(inverseSurface)
    ZORVANE_GETTER(scrim)
#undef ZORVANE_GETTER

    static QColor brandViolet() { return QColor(0xFF6A11CBu); }
    static QColor brandBlue() { return QColor(0xFF2575FCu); }
    static QColor darkText() { return QColor(0xFF2D3142u); }
    static QColor lightPage() { return QColor(0xFFF8F9FEu); }
    static QColor postUtmeOrange() { return QColor(0xFFFB8C00u); }
    static QColor accentOrange() { return QColor::fromRgba(0xFFFF9800u); }
    static QColor accentBlue() { return QColor::fromRgba(0xFF2196F3u); }
    static QColor accentGreen() { return QColor::fromRgba(0xFF4CAF50u); }
    static QColor accentPurple() { return QColor::fromRgba(0xFF9C27B0u); }
    static QColor accentDeepPurple() { return QColor::fromRgba(0xFF7E57C2u); }
    static QColor accentRed() { return QColor::fromRgba(0xFFF44336u); }
    static QColor brandVioletTint() { return QColor::fromRgba(0xFFF0EEFFu); }
    static QColor brandVioletSoft() { return QColor::fromRgba(0xFFB39DDBu); }
    static QColor highlight() { return QColor::fromRgba(0xFFFFD54Fu); }
    static QColor inverseSurfacePressed() { return QColor::fromRgba(0xFF1F2230u); }
    static QColor postUtmeOrangeLight() { return QColor::fromRgba(0xFFFFB74Du); }
    static QColor postUtmeSurface() { return QColor::fromRgba(0xFFFFF3E0u); }
    static QColor postUtmeOutline() { return QColor::fromRgba(0xFFFFE0B2u); }
    static QColor postUtmeGradientStart() { return QColor::fromRgba(0xFFB400FBu); }
    // A deep orange: white text and the chevron stand on it (3:1 at the end,
    // 4.5:1 over the text's left part of the card).
    static QColor postUtmeGradientEnd() { return QColor::fromRgba(0xFFCF7400u); }
    static QColor lightMuted() { return QColor::fromRgba(0xFF7A7F93u); }
    static QColor lightHint() { return QColor::fromRgba(0xFF9A9EB0u); }
    static QColor lightOutline() { return QColor::fromRgba(0xFFE6E8F0u); }
    static QColor lightFieldFill() { return QColor::fromRgba(0xFFF1F2F8u); }
    static QColor lightCaption() { return QColor::fromRgba(0xFF546E7Au); }
    static QColor lightWarningSurface() { return QColor::fromRgba(0xFFFFF4E5u); }
    static QColor lightWarningOutline() { return QColor::fromRgba(0xFFFFD8A8u); }
    static QColor lightWarningAccent() { return QColor::fromRgba(0xFFB45309u); }
    static QColor lightOnWarningSurface() { return QColor::fromRgba(0xFF7C2D12u); }
    static QColor lightDangerInk() { return QColor::fromRgba(0xFFD32F2Fu); }
    static QColor lightDangerSurface() { return QColor::fromRgba(0xFFFFEBEEu); }
    static QColor lightOnDangerSurface() { return QColor::fromRgba(0xFFC62828u); }
    // Secondary text on the brand gradient: white leaves only 4.8:1 at the
    // gradient's blue side, so the muted white can be but a shade off it.
    static QColor onGradientMuted() { return QColor::fromRgba(0xF7FFFFFFu); }
    static QColor cardShadow() { return QColor::fromRgba(0x122D3142u); }
    static QColor cardShadowEdge() { return QColor::fromRgba(0x0A2D3142u); }
    static int fieldRadius() { return 16; }
    static int buttonHeight() { return 54; }

    // The shade of hue nearest to it that stands out from ground by ratio
    // (WCAG contrast): darker on a light ground, lighter on a dark one, hue and
    // saturation kept. For the categorical colours, which stay one hue in both
    // modes yet must read as text or glyph on their own tints.
    Q_INVOKABLE static QColor readableOn(const QColor &hue, const QColor &ground, qreal ratio);
    static qreal contrast(const QColor &a, const QColor &b);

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
