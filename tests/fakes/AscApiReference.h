#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace tsn::test {

// True when `path` ("/v1/apps/123/appInfos", or a template itself) has as many segments
// as `pathTemplate` ("/v1/apps/{id}/appInfos") and every literal segment is equal.
bool pathMatchesTemplate(const QString &path, const QString &pathTemplate);

// The App Store Connect API's published OpenAPI document (in the shared reference folder
// beside the checkout), read into what the tests check against: operations with their
// query parameters, and resource types with their attributes and relationships.
// Immutable once loaded; thread-safe.
class AscApiReference {
public:
    // Parsed once per process; nothing when the document is not beside the checkout.
    static const AscApiReference *shared();
    static QString documentPath();

    // The API's path template for `method` ("GET") and `path`; nothing when the API has
    // no such operation.
    std::optional<QString> operation(const QByteArray &method, const QString &path) const;
    bool hasResourceType(const QString &type) const;
    bool hasAttribute(const QString &type, const QString &attribute) const;
    bool hasRelationship(const QString &type, const QString &relationship) const;

    // Why a request would not be understood by the API: an unknown operation or query
    // parameter, a value outside a parameter's enumeration or limit, or a JSON:API body
    // with an unknown resource type, attribute or relationship. Empty when none.
    QStringList requestProblems(const QByteArray &method, const QString &path,
                                const QList<std::pair<QString, QString>> &query,
                                const QByteArray &body) const;
    // Unknown resource types, attributes and relationships in a JSON:API document's
    // "data" and "included" resources. Empty when none.
    QStringList documentProblems(const QJsonObject &document) const;

private:
    struct Parameter {
        QStringList allowedValues; // empty: any
        std::optional<qint64> maximum;
    };
    struct Operation {
        QString pathTemplate;
        QHash<QString, Parameter> query;
    };

    explicit AscApiReference(const QJsonObject &document);
    const Operation *findOperation(const QByteArray &method, const QString &path) const;
    QStringList resourceProblems(const QJsonObject &resource, const QString &where) const;

    QHash<QByteArray, QList<Operation>> m_operations; // by upper-case method
    QHash<QString, QSet<QString>> m_attributes;       // by resource type
    QHash<QString, QSet<QString>> m_relationships;
};

} // namespace tsn::test
