/*
 * Replays a list of steps on a simulator and fills in selectors as it goes. resolve creates a Pass
 * that runs through three asynchronous stages: list the devices, start the driver, then work
 * through the steps in step. Each continuation first compares its own pass with m_pass and returns
 * when they differ, which is how a cancelled or replaced pass dies out. Success, failure and
 * cancelling all end in finish, which gives the caller's future its single result.
 */
#include "app/automation/StepResolver.h"

#include "app/automation/SimDevice.h"
#include "app/platform/ToolLocator.h"
#include "app/runs/BlockingProcess.h"
#include "core/support/AssignIfChanged.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QStringDecoder>
#include <QtConcurrent>

namespace tsn {

struct StepResolver::Pass {
    QPromise<std::optional<QList<ShotStepItem>>> promise;
    QList<ShotStepItem> steps;
    QList<ShotStepItem> resolved;
    int count = 0;
    SimDriverSession *session = nullptr; // owned by the resolver while the pass runs
    CancelToken listing;                 // ends the device listing when the pass ends first
};

StepResolver::StepResolver(QString driverFolder, SimDriverSession::Timing timing, QObject *parent)
    : QObject(parent), m_driverFolder(std::move(driverFolder)), m_timing(timing)
{
}

StepResolver::~StepResolver()
{
    // No status is passed, so no statusChanged comes from an object being destroyed; a caller
    // still waiting gets an empty result.
    if (m_pass)
        finish(m_pass, std::nullopt, std::nullopt);
}

void StepResolver::setStatus(const Status &status)
{
    if (assignIfChanged(m_status, status))
        Q_EMIT statusChanged();
}

QFuture<std::optional<QList<ShotStepItem>>> StepResolver::resolve(const QList<ShotStepItem> &steps,
                                                                  const QString &bundleId, SimPlatform platform)
{
    if (m_pass)
        cancel();
    auto pass = std::make_shared<Pass>();
    pass->promise.start();
    pass->steps = steps;
    m_pass = pass;
    QFuture<std::optional<QList<ShotStepItem>>> result = pass->promise.future();

    setStatus(Status::running(QStringLiteral("Gerät wählen…")));
    // The listing may end after the resolver is gone (closing the recorder cancels it): the
    // continuation belongs to the application and looks for the resolver first.
    const QPointer<StepResolver> alive(this);
    QObject *application = QCoreApplication::instance();
    pickDevice(platform, m_deviceListDeadline, pass->listing).then(application, [this, alive, pass, bundleId](const Outcome<QString> &device) {
        // alive has to be tested first: m_pass is a member and must not be read once the resolver
        // is gone.
        if (!alive || m_pass != pass)
            return; // cancelled
        if (!device.value) {
            finish(pass, std::nullopt, Status::failed(device.error));
            return;
        }
        const QString udid = *device.value;
        pass->session = new SimDriverSession(m_driverFolder, m_timing, this);
        setStatus(Status::running(QStringLiteral("XCUITest-Treiber startet (erster Lauf kann dauern)…")));
        pass->session->start(bundleId, udid).then(this, [this, pass] {
            if (m_pass != pass)
                return;
            // The continuation receives no result from start, so whether the driver is ready is
            // read from the session's status.
            if (pass->session->status().kind != SimDriverSession::Status::Kind::Running) {
                finish(pass, std::nullopt, Status::failed(QStringLiteral("XCUITest-Treiber wurde nicht bereit")));
                return;
            }
            step(pass);
        });
    });
    return result;
}

// Runs until a tap has to be sent, then returns and is called again by the tap's continuation. For
// tap, wait, swipe, tap the first call handles the first tap, the second call the next three
// steps, and the third finds nothing left and finishes. Text and wait steps are copied unchanged
// and not performed.
void StepResolver::step(const std::shared_ptr<Pass> &pass)
{
    while (pass->resolved.size() < pass->steps.size()) {
        // The number of resolved steps is the only position kept, so a step has to be appended
        // before its tap is sent; otherwise the next call would take the same step again.
        const qsizetype index = pass->resolved.size();
        setStatus(Status::running(
            QStringLiteral("Schritt %1/%2 auflösen…").arg(index + 1).arg(pass->steps.size())));
        ShotStepItem item = pass->steps.at(index);
        std::optional<QString> tapTarget;
        // Reads the elements anew for each step, as a tap may have changed the screen. Only a
        // changed selector counts: an empty one that becomes "login" adds 1, a "login" that stays
        // "login" adds nothing.
        const auto rewrite = [&](auto &target) {
            const QString selector = resolvedSelector(target.selector, target.label, pass->session->elements());
            if (!selector.isEmpty() && selector != target.selector)
                ++pass->count;
            target.selector = selector;
        };
        if (auto *tap = std::get_if<TapStep>(&item.step)) {
            rewrite(*tap);
            // Without selector and label there is nothing to aim at: an empty "TAP"
            // would hit whatever element has an empty identifier or label.
            if (!tap->selector.isEmpty())
                tapTarget = tap->selector;
            else if (!tap->label.isEmpty())
                tapTarget = tap->label;
        } else if (auto *swipe = std::get_if<SwipeStep>(&item.step)) {
            rewrite(*swipe); // not performed: the next step is looked up on this screen
        }
        pass->resolved.append(item);
        if (tapTarget) {
            // The tap brings the app to the screen the next step expects.
            pass->session->send(QStringLiteral("TAP"), *tapTarget).then(this, [this, pass] {
                if (m_pass == pass)
                    step(pass);
            });
            return;
        }
    }
    finish(pass, pass->resolved, Status::done(pass->count));
}

// The pass is taken by value because callers hand in m_pass itself, which is reset below; the copy
// keeps the promise alive until it has its result.
void StepResolver::finish(std::shared_ptr<Pass> pass, std::optional<QList<ShotStepItem>> result,
                          std::optional<Status> status)
{
    pass->listing.cancel();
    if (pass->session) {
        pass->session->stop();
        // Deletion is deferred because finish can run inside a continuation of the session's own
        // future, where an immediate delete would remove the session under the running call.
        pass->session->deleteLater();
        pass->session = nullptr;
    }
    // Cleared before the status goes out, so a slot of statusChanged that calls resolve starts a
    // new pass instead of cancelling this one a second time.
    if (m_pass == pass)
        m_pass.reset();
    if (status)
        setStatus(*status);
    pass->promise.addResult(std::move(result));
    pass->promise.finish();
}

void StepResolver::cancel()
{
    if (m_pass)
        finish(m_pass, std::nullopt, Status());
}

QFuture<Outcome<QString>> StepResolver::pickDevice(SimPlatform platform, std::chrono::milliseconds deadline,
                                                   const CancelToken &cancel)
{
    return QtConcurrent::run([platform, deadline, cancel]() -> Outcome<QString> {
        const Outcome<QString> none{std::nullopt, QStringLiteral("Kein passendes Simulator-Gerät gefunden")};
        const std::optional<QString> xcrun = ToolLocator().findXcodeTool(QStringLiteral("xcrun"));
        if (!xcrun)
            return none;
        BlockingProcess::Spec spec(deadline);
        spec.program = *xcrun;
        spec.arguments = {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices"),
                          QStringLiteral("available")};
        spec.keepStandardError = false;
        spec.cancel = cancel;
        const BlockingProcess::Result result = BlockingProcess::run(spec);
        if (result.end == BlockingProcess::End::TimedOut)
            return {std::nullopt, BlockingProcess::timedOutMessage(QStringLiteral("vom Simulator"), deadline,
                                                                   QStringLiteral("die Geräteliste"))};
        if (result.end != BlockingProcess::End::Exited && result.end != BlockingProcess::End::Crashed)
            return none;
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The conversion to QString does the decoding, so hasError can be asked only after it.
        const QString listing = decoder.decode(result.standardOutput);
        if (decoder.hasError())
            return none;
        const std::optional<QString> udid = SimDevice::pick(listing, platform);
        return udid ? Outcome<QString>{udid, {}} : none;
    });
}

// The first match in list order wins. Take an element with identifier "btn_login" and label
// "Login": its key is "btn_login", so the selector "Login" alone does not match it, but the label
// "Login" does and gives "btn_login".
QString StepResolver::resolvedSelector(const QString &selector, const QString &label, const ScreenElements &elements)
{
    for (const ScreenElement &element : elements) {
        const QString identifier = element.identifier.value_or(QString());
        const QString elementLabel = element.label.value_or(QString());
        const QString key = identifier.isEmpty() ? elementLabel : identifier;
        const bool matches = (!selector.isEmpty() && selector == key) || (!label.isEmpty() && label == elementLabel);
        // A match without an identifier ends the search as well: the old selector comes back even
        // if a later element would match and have one.
        if (matches)
            return identifier.isEmpty() ? selector : identifier;
    }
    return selector;
}

} // namespace tsn
