#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

class OnboardingState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OnboardingState(QObject *parent = nullptr);

    // Marks the introduction done and puts the gate in place of everything.
    Q_INVOKABLE void finish();
};

} // namespace zorvane
