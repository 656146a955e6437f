/*
 * Holds the chosen theme mode, the desktop's dark preference and the question text size, and tells
 * the interface when they change. load reads the stored choices at start; the setters apply a
 * change first and save it afterwards. isDark combines the mode with the desktop preference, which
 * is asked for over D-Bus the first time System mode is set and then followed through the portal's
 * change signal.
 */
#include "theme_controller.h"
#include "core/errors/log.h"

#include <algorithm>
#include <cstdio>

#include "core/services/preferences.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QQmlEngine>

namespace zorvane {

namespace {
const QString kThemeKey = QStringLiteral("theme_mode");
const QString kTextScaleKey = QStringLiteral("question_text_scale");
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
bool prefersDark(const QVariant &value)
{
    QVariant v = value;
    // The value can arrive wrapped in more than one D-Bus variant, so all layers are removed
    // first. Something that is not a number converts to 0 and reads as not dark.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v.toUInt() == 1;
}
} // namespace

ThemeController::ThemeController(QObject *parent) : QObject(parent) {}

ThemeController *ThemeController::instance()
{
    static ThemeController *controller = new ThemeController(QCoreApplication::instance());
    return controller;
}

ThemeController *ThemeController::create(QQmlEngine *, QJSEngine *)
{
    ThemeController *c = instance();
    // Without this the QML engine would own the object its factory returned and delete it,
    // although C++ code still uses the same instance.
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

QString ThemeController::currentModeName() const
{
    return textOf(m_mode);
}

bool ThemeController::isDark() const
{
    return m_mode == Dark || (m_mode == System && m_systemDark);
}

ThemeController::Mode ThemeController::modeFromText(const QString &text)
{
    // Case does not matter, and unknown text gives Light, so a damaged stored value still yields a
    // valid mode.
    const QString lower = text.toLower();
    if (lower == QLatin1String("dark"))
        return Dark;
    if (lower == QLatin1String("system"))
        return System;
    return Light;
}

QString ThemeController::textOf(Mode mode)
{
    switch (mode) {
    case Dark:
        return QStringLiteral("dark");
    case System:
        return QStringLiteral("system");
    case Light:
        break;
    }
    return QStringLiteral("light");
}

void ThemeController::load()
{
    QString stored = QStringLiteral("light");
    try {
        stored = Preferences::getString(kThemeKey).value_or(stored);
    } catch (const std::exception &e) {
        // A store that cannot be read costs the student their theme, not the app.
        qCWarning(log::store, "Theme not read: %s", e.what());
    }
    setCurrentMode(modeFromText(stored));
    int scale = 100;
    try {
        bool ok = false;
        const int stored = Preferences::getString(kTextScaleKey).value_or(QString()).toInt(&ok);
        // Text that is missing or not a number leaves the scale at 100; a number outside the range
        // is clamped below.
        if (ok)
            scale = stored;
    } catch (const std::exception &e) {
        qCWarning(log::store, "Text size not read: %s", e.what());
    }
    const int clamped = std::clamp(scale, kMinTextScale, kMaxTextScale);
    if (clamped != m_textScale) {
        m_textScale = clamped;
        emit textScaleChanged();
    }
}

void ThemeController::setTextScale(int percent)
{
    // Clamping comes before the comparison, so enlarging at the maximum ends here with no signal
    // and no write.
    percent = std::clamp(percent, kMinTextScale, kMaxTextScale);
    if (percent == m_textScale)
        return;
    m_textScale = percent;
    emit textScaleChanged();
    try {
        Preferences::setString(kTextScaleKey, QString::number(percent));
    } catch (const std::exception &e) {
        qCWarning(log::store, "Text size not saved: %s", e.what());
    }
}

void ThemeController::enlargeText()
{
    // Goes to the next multiple of the step. If the step were 10, 104 would become 110 and 110
    // would become 120.
    setTextScale((m_textScale / kTextScaleStep + 1) * kTextScaleStep);
}

void ThemeController::shrinkText()
{
    // Rounds up to a multiple, then takes one step off, which gives the next lower multiple: with
    // a step of 10, both 104 and 110 become 100.
    setTextScale((m_textScale + kTextScaleStep - 1) / kTextScaleStep * kTextScaleStep - kTextScaleStep);
}

void ThemeController::setMode(Mode mode)
{
    // The interface switches first; the write follows, and a failed write only
    // means the choice is not remembered.
    setCurrentMode(mode);
    try {
        Preferences::setString(kThemeKey, textOf(mode));
    } catch (const std::exception &e) {
        qCWarning(log::store, "Theme not saved: %s", e.what());
    }
}

void ThemeController::setModeByName(const QString &name)
{
    setMode(modeFromText(name));
}

void ThemeController::setCurrentMode(Mode mode)
{
    // Taken before m_mode changes, so the comparison below sees the old state. Going from Dark to
    // System while m_systemDark is already true emits currentModeChanged but not darkChanged.
    const bool wasDark = isDark();
    m_mode = mode;
    if (mode == System)
        watchDesktopPreference();
    emit currentModeChanged();
    if (wasDark != isDark())
        emit darkChanged();
}

void ThemeController::setSystemPrefersDark(bool dark)
{
    const bool wasDark = isDark();
    // Stored in every mode, though it affects isDark only in System mode; a later switch to System
    // then starts from the latest known value.
    m_systemDark = dark;
    if (wasDark != isDark())
        emit darkChanged();
}

void ThemeController::watchDesktopPreference()
{
    if (m_watching)
        return;
    // Set before the bus is checked, so a session without a bus is tried once and not at each
    // switch to System.
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return; // no desktop to ask: light
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // Asked and answered before returning: the first frame is drawn in the
    // desktop's scheme instead of light and then switching. A portal that does
    // not answer in half a second costs that half second once, at start.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        setSystemPrefersDark(prefersDark(reply.arguments().constFirst()));
    // Subscribed even when the read above failed, so a later change still arrives. The slot is
    // named by text and must keep matching the signature of onPortalSettingChanged.
    bus.connect(kPortalService, kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
}

void ThemeController::onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
{
    // The signal reports changes to other desktop settings too, so both namespace and key are
    // checked.
    if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        setSystemPrefersDark(prefersDark(value.variant()));
}

} // namespace zorvane
