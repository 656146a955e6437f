#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace zorvane {

// The explanation texts' TeX rules, for LatexView.
class LatexText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit LatexText(QObject *parent = nullptr) : QObject(parent) {}
    // Whether the text should be typeset at all.
    Q_INVOKABLE bool isLikelyTeX(const QString &text) const;
    // The document the typesetter is given for a text that is TeX.
    Q_INVOKABLE QString toMathJaxDoc(const QString &trimmedText) const;
};

} // namespace zorvane
