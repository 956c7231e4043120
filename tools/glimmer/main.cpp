// glimmer: the Tavlo mirroring program, a Wi-Fi Display source (see --help).
// With --no-video it stands in for itself: the control channel only.
#include "GlimmerLog.h"
#include "GlimmerOptions.h"
#include "Mirror.h"
#include "StandInMirror.h"

#include "SignalWatcher.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("glimmer"));

    GlimmerOptions options;
    if (!options.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "glimmer: %s\n", qPrintable(options.errorText()));
        return 2;
    }
    if (options.helpRequested()) {
        std::fputs(options.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }

    GlimmerLog log(options.logFile);
    // What it was asked, as the client's command line had it.
    log.say(QStringLiteral("started %1")
                .arg(QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))));
    SignalWatcher watcher;
    if (options.noVideo) {
        StandInMirror mirror(options, log);
        QObject::connect(&mirror, &StandInMirror::finished, &app, &QCoreApplication::exit,
                         Qt::QueuedConnection);
        QObject::connect(&watcher, &SignalWatcher::stopRequested, &app, [&app] { app.exit(0); });
        if (!mirror.start())
            return 1;
        return app.exec();
    }
    Mirror mirror(options, log);
    QObject::connect(&mirror, &Mirror::finished, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    // SIGINT/SIGTERM end the cast as "stop" does.
    QObject::connect(&watcher, &SignalWatcher::stopRequested, &mirror,
                     [&mirror] { mirror.stop(QStringLiteral("interrupted")); });
    QMetaObject::invokeMethod(
        &mirror, [&mirror] { mirror.start(); }, Qt::QueuedConnection);
    return app.exec();
}
