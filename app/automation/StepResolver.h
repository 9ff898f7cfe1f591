#pragma once
#include "app/automation/ScreenElement.h"
#include "app/automation/ShotPlan.h"
#include "app/automation/SimDriverSession.h"
#include "core/SimPlatform.h"
#include "core/support/CancelToken.h"
#include "core/support/Outcome.h"

#include <QFuture>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace tsn {

// Gives recorded tap and swipe steps the accessibility identifiers of the elements they
// aim at: replays the taps of a shot on a simulator through a SimDriverSession and
// looks each step up on the screen the driver reports before it. The status carries
// the German progress texts. One pass at a time; GUI thread only.
class StepResolver : public QObject {
    Q_OBJECT
public:
    struct Status {
        enum class Kind { Idle, Running, Done, Failed };
        Kind kind = Kind::Idle;
        QString text; // running: what it does now; failed: why
        int count = 0; // done: the steps that got a new selector

        static Status running(const QString &text) { return {Kind::Running, text, 0}; }
        static Status done(int count) { return {Kind::Done, {}, count}; }
        static Status failed(const QString &text) { return {Kind::Failed, text, 0}; }
        bool operator==(const Status &) const = default;
    };

    // The driver sessions of its passes use `driverFolder` (empty: the application's)
    // and `timing`.
    explicit StepResolver(QString driverFolder = {}, SimDriverSession::Timing timing = SimDriverSession::Timing(),
                          QObject *parent = nullptr);
    ~StepResolver() override;

    Status status() const { return m_status; }

    // The device listing is quick, but its first call after a start of the simulator
    // service may take a while.
    static constexpr std::chrono::milliseconds defaultDeviceListDeadline{std::chrono::seconds(60)};
    // For the passes that start from now on.
    void setDeviceListDeadline(std::chrono::milliseconds deadline) { m_deviceListDeadline = deadline; }

    // One pass over `steps` for the installed app `bundleId` on the simulator that the
    // device choice picks for `platform`: the steps, same length and order, with tap and
    // swipe selectors rewritten; nothing when no device was found, the driver did not
    // become ready or the pass was cancelled. A tap step with neither selector nor label
    // is not performed.
    QFuture<std::optional<QList<ShotStepItem>>> resolve(const QList<ShotStepItem> &steps, const QString &bundleId,
                                                       SimPlatform platform);
    // Ends a pass under way: ends its device listing or stops its driver; the pass gives
    // nothing and the status becomes idle.
    void cancel();

    // The simulator "xcrun simctl list devices available" offers for `platform`, as
    // SimDevice picks it. Else the status text: "Kein passendes Simulator-Gerät gefunden"
    // (also when the listing cannot be had), or past the deadline "Keine Antwort vom
    // Simulator nach <deadline>: die Geräteliste wurde abgebrochen." Runs on the thread
    // pool; `cancel` and the quit end the listing.
    static QFuture<Outcome<QString>> pickDevice(SimPlatform platform,
                                                std::chrono::milliseconds deadline = defaultDeviceListDeadline,
                                                const CancelToken &cancel = {});
    // The selector a step gets on a screen with `elements`: the identifier of the first
    // element whose key (identifier, else label) equals `selector` or whose label equals
    // `label` (empty ones match nothing), when that element has one; else `selector`.
    static QString resolvedSelector(const QString &selector, const QString &label, const ScreenElements &elements);

Q_SIGNALS:
    void statusChanged();

private:
    struct Pass;
    void setStatus(const Status &status);
    void step(const std::shared_ptr<Pass> &pass);
    // Stops the pass's driver, sets `status` when given, then gives `result`.
    void finish(std::shared_ptr<Pass> pass, std::optional<QList<ShotStepItem>> result, std::optional<Status> status);

    QString m_driverFolder;
    SimDriverSession::Timing m_timing;
    std::chrono::milliseconds m_deviceListDeadline = defaultDeviceListDeadline;
    Status m_status;
    std::shared_ptr<Pass> m_pass; // the pass under way
};

} // namespace tsn
