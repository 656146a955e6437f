#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The "Open-source licences" page: every component the app ships or loads, as
// the build listed it from packaging/licences (a resource of the app), each
// with its licence's name and full text.
class LicencesScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // [{name, use, licence (SPDX), licenceName, copyright, script}], in the
    // list's order; the texts stay out of it until a component is opened.
    Q_PROPERTY(QVariantList components READ components CONSTANT)

public:
    explicit LicencesScreenState(QObject *parent = nullptr);
    QVariantList components() const;
    // The full licence text of component INDEX; empty for an index out of range.
    Q_INVOKABLE QString licenceText(int index) const;

    // The list as compiled in; empty (and a warning logged) if it cannot be read.
    static const QVariantList &all();
};

} // namespace zorvane
