#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The three-page introduction: which page is in view, what the main button
// says, and the finish step that marks the introduction done.
class OnboardingState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool onLastPage READ onLastPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY currentPageChanged)

public:
    static constexpr int kLastPage = 2;

    explicit OnboardingState(QObject *parent = nullptr);
    QVariantList pages() const;
    int currentPage() const { return m_page; }
    // Called whenever the pager settles on a page, by swipe or by the button.
    void setCurrentPage(int page);
    bool onLastPage() const { return m_page == kLastPage; }
    QString buttonLabel() const;

    // The main button: the next page (the view animates to it), or finish on the last.
    // Returns the page to show next, or -1 when the introduction has finished.
    Q_INVOKABLE int advance();
    // "Skip" and the last page's button: marks the introduction done and puts
    // the gate in place of everything, so it cannot be returned to.
    Q_INVOKABLE void finish();

signals:
    void currentPageChanged();

private:
    int m_page = 0;
};

} // namespace zorvane
