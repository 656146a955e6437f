#pragma once

#include "core/widgets/request_scope.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace zorvane {

// The explanation of one question in its bottom sheet.
class AiExplanationPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 paperId MEMBER m_paperId NOTIFY inputChanged)
    Q_PROPERTY(qint64 questionNumber MEMBER m_questionNumber NOTIFY inputChanged)
    Q_PROPERTY(QString questionText MEMBER m_questionText NOTIFY inputChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY stateChanged)
    Q_PROPERTY(bool hasExplanation READ hasExplanation NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(int rating READ rating NOTIFY stateChanged)
    Q_PROPERTY(bool assetsLoading READ assetsLoading NOTIFY stateChanged)
    // One map per drawn line: kind ("gap", "math" or "text") and text.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY stateChanged)

public:
    explicit AiExplanationPanelState(QObject *parent = nullptr) : QObject(parent) {}

    bool loading() const { return m_loading; }
    QString explanation() const { return m_explanation.value_or(QString()); }
    bool hasExplanation() const { return m_explanation.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    bool hasError() const { return m_error.has_value(); }
    int rating() const { return m_rating; }
    bool assetsLoading() const { return m_assetsLoading; }
    QVariantList lines() const { return explanationLines(explanation()); }

    // Line breaks become line feeds and markup tags go; text inside TeX
    // delimiters is never touched, and a "<" that opens no tag stays.
    static QString sanitizeMath(const QString &text);
    static bool containsMath(const QString &line);
    static QVariantList explanationLines(const QString &explanation);
    QString shareText() const;

    // Opening the sheet: asset priming and the fetch, side by side.
    Q_INVOKABLE void open();
    // "Try Again".
    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE bool share();
    Q_INVOKABLE void rate(int value);
    // The sheet closed: whatever arrives later is dropped.
    Q_INVOKABLE void close();

signals:
    void inputChanged();
    void stateChanged();

private:
    qint64 m_paperId = 0;
    qint64 m_questionNumber = 0;
    QString m_questionText;
    bool m_shown = false;
    bool m_loading = true;
    std::optional<QString> m_explanation;
    std::optional<QString> m_error;
    int m_rating = 0;
    bool m_assetsLoading = false;
    RequestScope m_requests;
};

} // namespace zorvane
