#include "app/platform/OnDeviceTranslation.h"

namespace tsn {

namespace {

// No on-device translation can be reached from this build: the system's translation
// sessions have no interface outside its own UI toolkit, and Linux has none at all.
class UnavailableTranslation final : public OnDeviceTranslation {
public:
    QFuture<OnDeviceTranslationOutcome> translate(const QString &, const QString &,
                                                  const QList<OnDeviceTranslationRequest> &) override
    {
        return QtFuture::makeReadyFuture(OnDeviceTranslationOutcome::failure(unavailableMessage()));
    }
    bool isAvailable() const override { return false; }
};

} // namespace

std::unique_ptr<OnDeviceTranslation> OnDeviceTranslation::system()
{
    return std::make_unique<UnavailableTranslation>();
}

QString OnDeviceTranslation::unavailableMessage()
{
    return QStringLiteral("Die Übersetzung auf dem Gerät ist auf diesem System nicht verfügbar. "
                          "Übersetze mit einem lokalen Sprachmodell-Server oder einem Agenten.");
}

} // namespace tsn
