#pragma once

#include <QString>
#include <QTest>

// Starts a service of a test's own (anything with bool start(QString* whyNot)) or skips the test
// with the reason; under CI (the CI variable set) a service that cannot start fails the test
// instead, so that CI never passes on skipped tests.
#define ZP_START_OR_SKIP(service, what)                                                                      \
    do {                                                                                                     \
        QString zpWhyNot_;                                                                                   \
        if (!(service).start(&zpWhyNot_)) {                                                                  \
            if (qEnvironmentVariableIsSet("CI"))                                                             \
                QFAIL(qPrintable(QStringLiteral(what " did not start: ") + zpWhyNot_));                      \
            QSKIP(qPrintable(QStringLiteral(what " did not start: ") + zpWhyNot_));                          \
        }                                                                                                    \
    } while (false)
