#include "zorvane_theme.h"

#include "theme_controller.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QHash>
#include <QPair>
#include <QQmlEngine>

#include <cmath>

namespace zorvane {

namespace {
QColor c(quint32 argb)
{
    return QColor::fromRgba(argb);
}
} // namespace

const Palette &ZorvaneTheme::lightTheme()
{
    static const Palette p{
        .pageBackground = c(0xFFF8F9FE),
        .primary = c(0xFF6A11CB),
        .onPrimary = c(0xFFFFFFFF),
        // The brand blue a step darker, for labels on white and pale fills.
        .secondary = c(0xFF0C65FC),
        .onSecondary = c(0xFFFFFFFF),
        .error = c(0xFFB00020),
        .onError = c(0xFFFFFFFF),
        .surface = c(0xFFFFFFFF),
        .onSurface = c(0xFF2D3142),
        .background = c(0xFFF8F9FE),
        .onBackground = c(0xFF000000),
        .appBar = c(0xFF6A11CB),
        .onAppBar = c(0xFFFFFFFF),
        .inputFill = c(0xFFFFFFFF),
        .focusBorder = c(0xFF6A11CB),
        .textButton = c(0xFF6A11CB),
        .raisedButton = c(0xFF6A11CB),
        .onRaisedButton = c(0xFFFFFFFF),
        .muted = c(0xFF6B6F80),
        .outline = c(0xFFE3E5EE),
        .card = c(0xFFFFFFFF),
        .success = c(0xFF4CAF50),
        .danger = c(0xFFF44336),
        .warning = c(0xFFFF9800),
        .info = c(0xFF2196F3),
        // Success as a fill under white text: the green a shade darker.
        .successFill = c(0xFF3A863D),
        .successSurface = c(0xFFE8F5E9),
        .onSuccessSurface = c(0xFF2E7D32),
        .dangerSurface = c(0xFFFDECEA),
        .onDangerSurface = c(0xFFB71C1C),
        .dangerOutline = c(0xFFEF9A9A),
        .dangerInk = c(0xFFC62828),
        .warningSurface = c(0xFFFFF4E5),
        .onWarningSurface = c(0xFF7C2D12),
        .warningSurfaceHigh = c(0xFFFFE0B2),
        .warningAccent = c(0xFFB45309),
        .warningOutline = c(0xFFFFCC80),
        .infoSurface = c(0xFFE3F2FD),
        .onInfoSurface = c(0xFF546E7A),
        .neutral = c(0xFF9E9E9E),
        .neutralSurface = c(0xFFE0E0E0),
        .onNeutralSurface = c(0xFF424242),
        // Dark enough for a chevron or handle to show on white (3:1).
        .neutralVariant = c(0xFF9292A3),
        .surfaceVariant = c(0xFFECEEF3),
        .surfaceContainer = c(0xFFF4F5F9),
        .cardOutline = c(0xFFEEF0F6),
        .sectionHeading = c(0xFF607D8B),
        .navInactive = c(0xFF6B778D),
        .inverseSurface = c(0xFF2D3142),
        .scrim = c(0x66000000),
    };
    return p;
}

// A dark tonal scheme around the seed 0xFF6A11CB: light tones of the seed's hue
// for accents, near-black neutrals with a violet cast for surfaces.
const Palette &ZorvaneTheme::darkTheme()
{
    static const Palette p{
        .pageBackground = c(0xFF141218),
        .primary = c(0xFFD5BAFF),
        .onPrimary = c(0xFF3F008D),
        .secondary = c(0xFFCDC2DB),
        .onSecondary = c(0xFF342D40),
        .error = c(0xFFFFB4AB),
        .onError = c(0xFF690005),
        .surface = c(0xFF1D1B20),
        .onSurface = c(0xFFE6E0E9),
        .background = c(0xFF141218),
        .onBackground = c(0xFFE6E0E9),
        .appBar = c(0xFF1D1B20),
        .onAppBar = c(0xFFE6E0E9),
        .inputFill = c(0xFF2B2930),
        .focusBorder = c(0xFFD5BAFF),
        .textButton = c(0xFFD5BAFF),
        .raisedButton = c(0xFF5A00C3),
        .onRaisedButton = c(0xFFEBDCFF),
        .muted = c(0xFFCAC4D0),
        .outline = c(0xFF49454F),
        .card = c(0xFF211F26),
        // The status hues read on both grounds, so they hold in dark mode.
        .success = c(0xFF4CAF50),
        .danger = c(0xFFF44336),
        .warning = c(0xFFFF9800),
        .info = c(0xFF2196F3),
        // Under white text here too.
        .successFill = c(0xFF3A863D),
        // The success panels sit on light-only bars and cards beside dark
        // text, so they stay light.
        .successSurface = c(0xFFE8F5E9),
        .onSuccessSurface = c(0xFF2E7D32),
        .dangerSurface = c(0xFF5C1A1A),
        .onDangerSurface = c(0xFFFFCDD2),
        .dangerOutline = c(0xFFEF9A9A),
        .dangerInk = c(0xFFFF8A80),
        .warningSurface = c(0xFF3A2F12),
        .onWarningSurface = c(0xFFFFE0B2),
        .warningSurfaceHigh = c(0xFF5D4A1A),
        .warningAccent = c(0xFFFFCC80),
        .warningOutline = c(0xFF8A5A1F),
        // Information panels (guidance, a run to resume) on the dark page: a
        // deep blue under light text, the info blue's glyph still at 3:1 on it.
        .infoSurface = c(0xFF172838),
        .onInfoSurface = c(0xFFB6D3EA),
        .neutral = c(0xFF9E9E9E),
        .neutralSurface = c(0xFFE0E0E0),
        .onNeutralSurface = c(0xFF424242),
        .neutralVariant = c(0xFFBDBDC7),
        .surfaceVariant = c(0xFF3A3840),
        .surfaceContainer = c(0xFF2A2730),
        // Cards lose their hairline in dark mode; the hue is kept so the fade
        // between modes does not pass through grey.
        .cardOutline = c(0x00EEF0F6),
        .sectionHeading = c(0xFFA9B4C2),
        .navInactive = c(0xFF8A94A6),
        .inverseSurface = c(0xFF454A60),
        .scrim = c(0x66000000),
    };
    return p;
}

ZorvaneTheme::ZorvaneTheme(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ZorvaneTheme::step);
    connect(ThemeController::instance(), &ThemeController::darkChanged, this, [this] { follow(true); });
    follow(false);
}

ZorvaneTheme *ZorvaneTheme::instance()
{
    static ZorvaneTheme *theme = new ZorvaneTheme(QCoreApplication::instance());
    return theme;
}

ZorvaneTheme *ZorvaneTheme::create(QQmlEngine *, QJSEngine *)
{
    ZorvaneTheme *t = instance();
    QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
    return t;
}

void ZorvaneTheme::follow(bool animate)
{
    m_target = ThemeController::instance()->isDark() ? 1.0 : 0.0;
    m_timer.stop();
    if (!animate || qFuzzyCompare(m_position + 1, m_target + 1)) {
        m_position = m_target;
        emit paletteChanged();
        return;
    }
    m_start = m_position;
    m_clock.start();
    m_timer.start();
}

void ZorvaneTheme::step()
{
    constexpr qreal durationMs = 200;
    const qreal t = qMin<qreal>(1, m_clock.elapsed() / durationMs);
    const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t);
    m_position = m_start + (m_target - m_start) * eased;
    if (t >= 1) {
        m_position = m_target;
        m_timer.stop();
    }
    emit paletteChanged();
}

QColor ZorvaneTheme::blend(QColor Palette::*member) const
{
    const QColor a = lightTheme().*member;
    const QColor b = darkTheme().*member;
    if (m_position <= 0)
        return a;
    if (m_position >= 1)
        return b;
    const qreal t = m_position;
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

qreal ZorvaneTheme::contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](int v) {
            const qreal s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const qreal la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor ZorvaneTheme::readableOn(const QColor &hue, const QColor &ground, qreal ratio)
{
    // The screens' bindings ask again for every frame of the fade between modes,
    // most of them with the same few pairs (one per card of a list), so answers
    // are kept. Only the interface's thread asks.
    using Key = QPair<QPair<quint64, quint64>, qreal>;
    static QHash<Key, QColor> answers;
    const Key key{{quint64(hue.rgba64()), quint64(ground.rgba64())}, ratio};
    if (const auto it = answers.constFind(key); it != answers.constEnd())
        return *it;
    // A fade passes through grounds never seen again; the few that stay come back.
    if (answers.size() >= 512)
        answers.clear();

    // A tint drawn on screen can land a step of rounding away from the one
    // computed here, so the target is met with a hair to spare.
    const qreal target = ratio * 1.01;
    QColor shade = hue;
    if (contrast(hue, ground) < target) {
        const bool darken = contrast(Qt::black, ground) >= contrast(Qt::white, ground);
        float h, s, l, a;
        hue.getHslF(&h, &s, &l, &a);
        const auto at = [&](float lightness) { return QColor::fromHslF(h, s, lightness, a); };
        // Moving away from the ground, contrast only grows once the shade has
        // crossed the ground's lightness, and before that it stays under the
        // hue's own: the shades that meet the target are one run from the far
        // end (black or white) to the nearest of them, which halving finds.
        float meets = darken ? 0.f : 1.f;
        if (contrast(at(meets), ground) < target) {
            shade = at(meets); // as far as the hue goes, short of the target
        } else {
            float fails = l;
            for (int i = 0; i < 16; ++i) {
                const float mid = (meets + fails) / 2;
                (contrast(at(mid), ground) >= target ? meets : fails) = mid;
            }
            shade = at(meets);
        }
    }
    answers.insert(key, shade);
    return shade;
}

} // namespace zorvane
