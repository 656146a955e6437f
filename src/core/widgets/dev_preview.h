#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

// Opens a demonstration screen at start-up when ZORVANE_PREVIEW names one
// ("card"), for looking at shared views without signing in.
class DevPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString route READ route CONSTANT)

public:
    explicit DevPreview(QObject *parent = nullptr) : QObject(parent) {}
    // The route to open instead of the usual first screen; empty for none.
    QString route() const;
};

} // namespace zorvane
