#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <optional>

namespace tsn {

// The outcome texts of the application model's store operations: per operation a
// progress text, an error text and, where the operation reports one, a success text.
// The operations set them; the screens show them and clear them. Nothing means nothing
// is shown. GUI thread only.
class StoreMessages : public QObject {
    Q_OBJECT
public:
    enum class Field {
        ScreenshotDownload,
        ScreenshotDownloadError,
        MetadataUpload,
        MetadataUploadError,
        MetadataUploadSuccess,
        MetadataDownload,
        MetadataDownloadError,
        ScreenshotUpload,
        ScreenshotUploadError,
        ScreenshotUploadSuccess,
        VersionCreate,
        VersionCreateError,
        VersionCreateSuccess,
        VersionSetError,
        VersionSetSuccess,
    };
    Q_ENUM(Field)
    static constexpr int fieldCount = int(Field::VersionSetSuccess) + 1;

    using QObject::QObject;

    std::optional<QString> value(Field field) const { return m_values[size_t(field)]; }
    // Announces changed() only when the text differs from the one shown.
    void set(Field field, const std::optional<QString> &text);
    void clear(Field field) { set(field, std::nullopt); }

Q_SIGNALS:
    void changed(tsn::StoreMessages::Field field);

private:
    std::array<std::optional<QString>, fieldCount> m_values;
};

} // namespace tsn
