#pragma once
#include <QApplication>

#include <functional>

namespace mevrada {

// The application object. An exception that leaves an event handler unguarded ends up in
// notify(), which hands its message to the installed handler (the main window's error report)
// instead of letting it end the program.
class MevradaApplication : public QApplication
{
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(const QString& message)>;

    MevradaApplication(int& argc, char** argv);

    void SetExceptionHandler(ExceptionHandler handler);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Report(const QString& message);

    ExceptionHandler m_handler;
    bool m_reporting = false;
};

} // namespace mevrada
