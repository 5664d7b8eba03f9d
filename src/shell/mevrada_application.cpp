#include "shell/mevrada_application.h"

#include <exception>

namespace mevrada {

MevradaApplication::MevradaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void MevradaApplication::SetExceptionHandler(ExceptionHandler handler)
{
    m_handler = std::move(handler);
}

bool MevradaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        Report(QString::fromUtf8(error.what()));
    } catch (...) {
        Report(QStringLiteral("Unknown exception"));
    }
    return false;
}

void MevradaApplication::Report(const QString& message)
{
    // The report is a modal window; a second failure while it is up must not stack another.
    if (!m_handler || m_reporting)
        return;
    m_reporting = true;
    try {
        m_handler(message);
    } catch (...) {
    }
    m_reporting = false;
}

} // namespace mevrada
