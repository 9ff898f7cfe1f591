#pragma once
#include <QList>
#include <QString>

namespace tsn {

// One store-text field: its file is "<key>.txt" and its key in every value map.
// maxLength counts user-perceived characters (userPerceivedLength() in core/support/Text.h);
// 0 means no limit.
struct MetadataField {
    QString key;
    QString label; // German, as the editor shows it
    bool multiline = false;
    int maxLength = 0;

    const QString &id() const { return key; }
    bool operator==(const MetadataField &) const = default;
};

size_t qHash(const MetadataField &field, size_t seed = 0);

// The three field tables, each in the order editors show the fields. Built once;
// safe to call from any thread.
namespace AppMetadata {

// The fields of one language, kept in that language's folder.
const QList<MetadataField> &localizedFields();
// The app-wide fields ("copyright"), kept in the metadata folder itself.
const QList<MetadataField> &appFields();
// The review contact and demo-account fields, kept in "review_information".
const QList<MetadataField> &reviewFields();

} // namespace AppMetadata

} // namespace tsn
