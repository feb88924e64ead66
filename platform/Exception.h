#pragma once
// The program's exceptions: an English message and a class name that reports and records carry.
#include <QByteArray>
#include <QString>
#include <exception>

namespace pv {

class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : m_message(message) {}
    const QString& message() const noexcept { return m_message; }
    void setMessage(const QString& message)
    {
        m_message = message;
        m_utf8.clear();
    }
    virtual QString className() const { return QStringLiteral("Exception"); }
    const char* what() const noexcept override
    {
        if (m_utf8.isEmpty())
            m_utf8 = m_message.toUtf8();
        return m_utf8.constData();
    }

private:
    QString m_message;
    mutable QByteArray m_utf8;
};

} // namespace pv

// Declares an exception class whose className() is its own name.
#define PV_DECLARE_EXCEPTION(Name, Base)                                                       \
    class Name : public Base {                                                                 \
    public:                                                                                    \
        using Base::Base;                                                                      \
        QString className() const override { return QStringLiteral(#Name); }                   \
    };

namespace pv {
PV_DECLARE_EXCEPTION(EConvertError, Exception)
PV_DECLARE_EXCEPTION(EIntfCastError, Exception)
PV_DECLARE_EXCEPTION(EInvalidPointer, Exception)
PV_DECLARE_EXCEPTION(EAbort, Exception)
PV_DECLARE_EXCEPTION(EStringListError, Exception)

// The class name and message of whatever was thrown, for reports that must not rethrow.
QString exceptionClassName(const std::exception& e);
} // namespace pv
