/*
 * Runs ImageMagick as a blocking child process and turns the way it ended into a plain return or
 * an exception. ProcessMagickRunner::run only adds its stored deadline; runMagick does the work
 * with local variables alone. A failed start throws a different type than a timeout or a failed
 * run, whose message errorText() builds.
 */
#include "app/marketing/MagickRunner.h"
#include "app/marketing/MarketingRenderError.h"
#include "app/runs/BlockingProcess.h"

#include <QStringDecoder>

namespace tsn {

namespace {

// The error output as the user reads it: the program's own words, or its status when
// they are not text.
QString errorText(const QByteArray &standardError, int status)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of holding it
    // back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily: storing the result as a QString does the work, so hasError() has
    // to be asked afterwards.
    const QString text = decoder.decode(standardError);
    if (decoder.hasError())
        return QStringLiteral("Code ") + QString::number(status);
    return text.trimmed();
}

} // namespace

void ProcessMagickRunner::run(const QString &program, const QStringList &arguments)
{
    runMagick(program, arguments, m_deadline);
}

void runMagick(const QString &program, const QStringList &arguments, std::chrono::milliseconds deadline)
{
    BlockingProcess::Spec spec(deadline);
    spec.program = program;
    spec.arguments = arguments;
    spec.keepStandardOutput = false;
    const BlockingProcess::Result result = BlockingProcess::run(spec);
    switch (result.end) {
    case BlockingProcess::End::FailedToStart:
        throw Error(QStringLiteral("Konnte ImageMagick nicht starten: ") + result.launchError);
    case BlockingProcess::End::TimedOut:
    case BlockingProcess::End::Cancelled:
        // Divided as double to keep fractions: 1500 ms reads "1.5", 120000 ms reads "120".
        throw MarketingRenderError::failed(QStringLiteral("ImageMagick hat nach %1 s nicht geantwortet")
                                               .arg(QString::number(double(deadline.count()) / 1000)));
    case BlockingProcess::End::Exited:
    case BlockingProcess::End::Crashed:
        if (!result.succeeded())
            throw MarketingRenderError::failed(errorText(result.standardError, result.exitCode));
        return;
    }
}

} // namespace tsn
