/*
 * Supplies the introduction's pages and follows which one is in view. The main button calls
 * advance(), which names the next page or ends the introduction through finish(); the page in view
 * changes only through setCurrentPage().
 */
#include "onboarding_state.h"

#include "core/navigation/navigator.h"
#include "core/navigation/routes.h"
#include "core/theme/zorvane_theme.h"
#include "onboarding_screen.h"

#include <QColor>
#include <QVariantMap>

namespace zorvane {

OnboardingState::OnboardingState(QObject *parent) : QObject(parent) {}

QVariantList OnboardingState::pages() const
{
    auto page = [](const char *title, const char *text, const char *icon, const QColor &accent) {
        return QVariantMap{{QStringLiteral("title"), QString::fromUtf8(title)},
                           {QStringLiteral("text"), QString::fromUtf8(text)},
                           {QStringLiteral("icon"), QString::fromUtf8(icon)},
                           {QStringLiteral("accent"), accent}};
    };
    // The number of entries must stay kLastPage + 1, since the clamp, the button label and the
    // finish step depend on that constant.
    return {page("Prepare Smarter", "Practice CBT questions with a clean, distraction-free exam experience.",
                 "auto_stories", ZorvaneTheme::brandViolet()),
            page("Track Your Mastery",
                 "Detailed insights into your performance. Identify weak spots before the big day.", "analytics",
                 ZorvaneTheme::brandBlue()),
            page("AI Genius Tutor",
                 "Stuck on a hard question? Get instant, step-by-step logic from our AI assistant.", "psychology",
                 ZorvaneTheme::brandViolet())};
}

void OnboardingState::setCurrentPage(int page)
{
    page = std::clamp(page, 0, kLastPage);
    if (m_page == page)
        return;
    m_page = page;
    emit currentPageChanged();
}

QString OnboardingState::buttonLabel() const
{
    return onLastPage() ? QStringLiteral("GET STARTED") : QStringLiteral("NEXT");
}

int OnboardingState::advance()
{
    if (onLastPage()) {
        finish();
        return -1;
    }
    // m_page is left alone here: from page 0 this returns 1, and the state follows once the view
    // reports that page.
    return m_page + 1;
}

void OnboardingState::finish()
{
    // markDone() handles storage exceptions itself, so a flag that could not be saved does not
    // keep the user from the gate.
    OnboardingScreen::markDone();
    Navigator::instance()->pushAndRemoveAll(routes::gate);
}

} // namespace zorvane
