#pragma once
#include <QObject>
#include <QString>
#include <array>
#include <initializer_list>
#include <optional>

namespace tsn {

// The outcome texts of the application model's store operations: per operation a
// progress text, an error text and, where the operation reports one, a success text.
// The operations set them; the screens show them and clear them. Nothing means nothing
// is shown. Each text belongs to the project whose operation set it, and a screen of
// another project does not show it (valueFor()). GUI thread only.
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

    // The text, whatever project it belongs to.
    std::optional<QString> value(Field field) const { return m_values[size_t(field)]; }
    // The text when it belongs to the project `projectID` or to no project, else nothing.
    std::optional<QString> valueFor(Field field, const QString &projectID) const
    {
        const QString &owner = m_projects[size_t(field)];
        return owner.isEmpty() || owner == projectID ? m_values[size_t(field)] : std::nullopt;
    }
    // The project the field's texts belong to; empty before any operation claimed it.
    const QString &project(Field field) const { return m_projects[size_t(field)]; }
    // Announces changed() only when the text differs from the one shown.
    void set(Field field, const std::optional<QString> &text);
    void clear(Field field) { set(field, std::nullopt); }
    // An operation of `projectID` starts: its fields belong to that project from now on,
    // and a text another project left in them goes.
    void claim(std::initializer_list<Field> fields, const QString &projectID);

Q_SIGNALS:
    void changed(tsn::StoreMessages::Field field);

private:
    std::array<std::optional<QString>, fieldCount> m_values;
    std::array<QString, fieldCount> m_projects;
};

} // namespace tsn
