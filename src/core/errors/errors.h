#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zorvane {

// Every failure the app raises knows its own text form; screens show that text
// with the first "Exception: " taken out (see displayText).
class Failure : public std::exception
{
public:
    virtual QString textForm() const = 0;
    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// A failure carrying one plain text, e.g. "No auth token found. Please login.".
class AppError : public Failure
{
public:
    explicit AppError(QString text) : m_text(std::move(text)) {}
    QString text() const { return m_text; }
    QString textForm() const override { return QStringLiteral("Exception: ") + m_text; }

private:
    QString m_text;
};

// A failure status from the service; the message is the service's own when it sent one.
class ApiException : public Failure
{
public:
    ApiException(int statusCode, QString message) : m_status(statusCode), m_message(std::move(message)) {}
    int statusCode() const { return m_status; }
    QString message() const { return m_message; }
    QString textForm() const override { return m_message; }

private:
    int m_status;
    QString m_message;
};

// The HTTP client could not complete the exchange (refused, reset, TLS, timeout).
class TransportError : public Failure
{
public:
    explicit TransportError(QString text) : m_text(std::move(text)) {}
    QString textForm() const override { return m_text; }

private:
    QString m_text;
};

// A body that is not valid in its charset, not JSON, or not of the expected shape.
class FormatError : public Failure
{
public:
    explicit FormatError(QString text) : m_text(std::move(text)) {}
    QString textForm() const override { return QStringLiteral("The data received could not be read: ") + m_text; }

private:
    QString m_text;
};

// The device's own store could not read or write (disk full, I/O error, locked).
class StoreError : public Failure
{
public:
    explicit StoreError(QString text) : m_text(std::move(text)) {}
    QString text() const { return m_text; }
    QString textForm() const override { return m_text; }

private:
    QString m_text;
};

QString textFormOf(const std::exception &e);

// The text a screen shows for a failure.
QString displayText(const std::exception &e);
QString displayText(std::exception_ptr e);

} // namespace zorvane
