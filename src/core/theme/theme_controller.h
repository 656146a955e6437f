#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;


namespace zorvane {

// Holds and stores the user's light/dark choice. There is one, owned by main.
class ThemeController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Mode currentMode READ currentMode NOTIFY currentModeChanged)
    Q_PROPERTY(QString currentModeName READ currentModeName NOTIFY currentModeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    // The size of question and option text, formulas included, in percent
    // of the normal size; kept for later starts.
    Q_PROPERTY(int textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(bool canEnlargeText READ canEnlargeText NOTIFY textScaleChanged)
    Q_PROPERTY(bool canShrinkText READ canShrinkText NOTIFY textScaleChanged)

public:
    enum Mode { Light, Dark, System };
    Q_ENUM(Mode)

    static constexpr int kMinTextScale = 90;
    static constexpr int kMaxTextScale = 150;
    static constexpr int kTextScaleStep = 10;

    static ThemeController *instance();
    static ThemeController *create(QQmlEngine *, QJSEngine *);

    Mode currentMode() const { return m_mode; }
    QString currentModeName() const;
    // Whether the dark palette is in force (system mode follows the desktop).
    bool isDark() const;

    // Reads "theme_mode": "dark" and "system" (any letter case) select those
    // modes, anything else light; and the text size, brought into range.
    void load();
    int textScale() const { return m_textScale; }
    void setTextScale(int percent);
    bool canEnlargeText() const { return m_textScale < kMaxTextScale; }
    bool canShrinkText() const { return m_textScale > kMinTextScale; }
    // One step up or down, to the next multiple of the step within the range.
    Q_INVOKABLE void enlargeText();
    Q_INVOKABLE void shrinkText();
    Q_INVOKABLE void setMode(zorvane::ThemeController::Mode mode);
    Q_INVOKABLE void setModeByName(const QString &name);

    static Mode modeFromText(const QString &text);
    static QString textOf(Mode mode);

    // The desktop's preference as last read; tests and the portal listener set it.
    void setSystemPrefersDark(bool dark);
    bool systemPrefersDark() const { return m_systemDark; }

signals:
    void currentModeChanged();
    void darkChanged();
    void textScaleChanged();

private slots:
    void onPortalSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    explicit ThemeController(QObject *parent = nullptr);
    void setCurrentMode(Mode mode);
    void watchDesktopPreference();

    Mode m_mode = Light;
    bool m_systemDark = false;
    bool m_watching = false;
    int m_textScale = 100;
};

} // namespace zorvane
