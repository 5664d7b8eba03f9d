// The GUI tests need one application object for the whole run: the program's own, so that the
// error report path through notify() is the real one.

#include "shell/mevrada_application.h"

#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    mevrada::MevradaApplication app(argc, argv);
    // Sizes are grouped with the locale's separator; the expected texts use a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
