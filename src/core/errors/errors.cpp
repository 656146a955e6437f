/*
 * Turns caught exceptions into text, using a Failure's own form where there is one and what()
 * otherwise.
 */
#include "core/errors/errors.h"

namespace zorvane {

const char *Failure::what() const noexcept
{
    // Kept in the object because the returned pointer must outlive this call.
    if (m_what.empty())
        m_what = textForm().toStdString();
    return m_what.c_str();
}

QString textFormOf(const std::exception &e)
{
    if (auto *f = dynamic_cast<const Failure *>(&e))
        return f->textForm();
    return QString::fromUtf8(e.what());
}

QString displayText(const std::exception &e)
{
    QString text = textFormOf(e);
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    // 11 is the length of "Exception: ", which is removed wherever it first occurs.
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QString displayText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return displayText(ex);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace zorvane
