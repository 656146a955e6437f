#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// Settings > Downloads: every paper kept on the device for offline use, with
// what it takes (document, image list, figures), and a way to remove one.
class DownloadsScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Each row: paperId, title ("Physics - UTME 2020"), detail ("40 questions · 3 figures"), sizeText, bytes.
    Q_PROPERTY(QVariantList papers READ papers NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    explicit DownloadsScreenState(QObject *parent = nullptr);
    QVariantList papers() const { return m_papers; }
    QString totalText() const;
    QString error() const { return m_error; }

    Q_INVOKABLE void reload();
    // Removes the paper's document, image list and figures (figures another
    // kept paper uses stay).
    Q_INVOKABLE void remove(qint64 paperId);

    static QString sizeText(qint64 bytes);

signals:
    void changed();

private:
    QVariantList m_papers;
    qint64 m_totalBytes = 0;
    QString m_error;
};

} // namespace zorvane
