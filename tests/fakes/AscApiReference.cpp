/*
 * Turns the OpenAPI document into lookup tables once, then checks requests and JSON:API documents
 * against them. The constructor files operations under their HTTP method and gathers resource
 * names from the "components" section; shared() runs it on first use and hands out the one
 * instance. The checks collect problem texts and end early only where nothing further can be
 * compared: without an operation there are no query rules, without a known type no names.
 * resourceProblems() serves both request bodies and whole documents.
 */
#include "tests/fakes/AscApiReference.h"

#include "core/support/Files.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace tsn::test {

namespace {

// Empty parts are dropped, so leading, trailing and doubled slashes do not count: "/v1/apps/" and
// "v1/apps" both give "v1" and "apps".
QStringList segments(const QString &path) { return path.split(u'/', Qt::SkipEmptyParts); }

bool isParameter(const QString &segment)
{
    return segment.startsWith(u'{') && segment.endsWith(u'}');
}

// The schema's own enumeration wins; otherwise that of its array items is taken, for parameters
// that accept a list. Missing members read as empty objects and arrays, so an unrestricted schema
// gives an empty list, which requestProblems() takes as "any value".
QStringList enumValues(const QJsonObject &schema)
{
    QStringList values;
    const QJsonArray list = schema.contains(QLatin1String("enum"))
        ? schema.value(QLatin1String("enum")).toArray()
        : schema.value(QLatin1String("items")).toObject().value(QLatin1String("enum")).toArray();
    for (const QJsonValue &value : list)
        values.append(value.toString());
    return values;
}

// Every object schema that describes one resource (a resource, or the "data" of a create
// or update request) has a "type" property with a one-value enumeration; its attribute
// and relationship names are gathered per type.
void collectResources(const QJsonValue &node, QHash<QString, QSet<QString>> &attributes,
                      QHash<QString, QSet<QString>> &relationships)
{
    if (node.isArray()) {
        for (const QJsonValue &item : node.toArray())
            collectResources(item, attributes, relationships);
        return;
    }
    if (!node.isObject())
        return;
    const QJsonObject object = node.toObject();
    const QJsonObject properties = object.value(QLatin1String("properties")).toObject();
    const QJsonArray typeEnum = properties.value(QLatin1String("type")).toObject()
                                    .value(QLatin1String("enum")).toArray();
    // A node without exactly one type name gathers nothing itself, but its children are still
    // visited below.
    if (typeEnum.size() == 1) {
        const QString type = typeEnum.first().toString();
        auto gather = [&](const char *member, QHash<QString, QSet<QString>> &into) {
            const QJsonObject names = properties.value(QLatin1String(member)).toObject()
                                          .value(QLatin1String("properties")).toObject();
            // operator[] makes the entry even when there are no names to add, so a type without
            // attributes or relationships is still known to hasResourceType(). Names from several
            // schemas of one type are merged: if one lists "name" and another "name" and "sku",
            // the set holds both.
            QSet<QString> &set = into[type];
            for (auto it = names.begin(); it != names.end(); ++it)
                set.insert(it.key());
        };
        gather("attributes", attributes);
        gather("relationships", relationships);
    }
    // The walk goes on below a matching node too, because schemas nest: a request schema holds its
    // resource under "properties" and "data". It ends because JSON values form a tree; a "$ref" is
    // just a string here and is not followed.
    for (auto it = object.begin(); it != object.end(); ++it)
        collectResources(it.value(), attributes, relationships);
}

} // namespace

bool pathMatchesTemplate(const QString &path, const QString &pathTemplate)
{
    const QStringList concrete = segments(path);
    const QStringList pattern = segments(pathTemplate);
    // Equal counts also keep concrete[i] in range in the loop.
    if (concrete.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // Only the template's braces act as a wildcard. "{id}" in the path is plain text: it
        // matches a parameter of any name, but no literal segment.
        if (!isParameter(pattern[i]) && pattern[i] != concrete[i])
            return false;
    }
    return true;
}

QString AscApiReference::documentPath()
{
    return tsn::test::sharedDir() + QStringLiteral("/reference/app_store_connect_api.json");
}

const AscApiReference *AscApiReference::shared()
{
    // The local static runs its initialiser once, even when several threads call at the same time.
    // A null result is kept as well, so a document that appears later in the same process is not
    // picked up.
    static const std::unique_ptr<AscApiReference> reference = []() -> std::unique_ptr<AscApiReference> {
        const std::optional<QByteArray> bytes = readFile(documentPath());
        if (!bytes)
            return nullptr;
        // std::make_unique could not reach the private constructor; this lambda can, being inside
        // a member function.
        return std::unique_ptr<AscApiReference>(
            new AscApiReference(QJsonDocument::fromJson(*bytes).object()));
    }();
    return reference.get();
}

AscApiReference::AscApiReference(const QJsonObject &document)
{
    const QJsonObject paths = document.value(QLatin1String("paths")).toObject();
    for (auto path = paths.begin(); path != paths.end(); ++path) {
        const QJsonObject methods = path.value().toObject();
        for (auto method = methods.begin(); method != methods.end(); ++method) {
            // OpenAPI lets a path carry "parameters" beside its methods; without this skip the key
            // would be filed as a method called "PARAMETERS".
            if (method.key() == QLatin1String("parameters"))
                continue;
            Operation operation{path.key(), {}};
            const QJsonArray parameters =
                method.value().toObject().value(QLatin1String("parameters")).toArray();
            for (const QJsonValue &value : parameters) {
                const QJsonObject parameter = value.toObject();
                if (parameter.value(QLatin1String("in")).toString() != QLatin1String("query"))
                    continue;
                const QJsonObject schema = parameter.value(QLatin1String("schema")).toObject();
                // The maximum stays unset when the schema has none, which switches the number
                // check in requestProblems() off.
                Parameter rule{enumValues(schema), std::nullopt};
                if (schema.contains(QLatin1String("maximum")))
                    rule.maximum = schema.value(QLatin1String("maximum")).toInteger();
                operation.query.insert(parameter.value(QLatin1String("name")).toString(), rule);
            }
            // OpenAPI writes methods in lower case ("get"). findOperation() upper-cases its
            // argument in the same way, and the two must stay in step or no lookup succeeds.
            m_operations[method.key().toUpper().toLatin1()].append(operation);
        }
    }
    collectResources(document.value(QLatin1String("components")), m_attributes, m_relationships);
}

// The result points into m_operations, so it is valid as long as this object lives; nothing
// changes the table after construction.
const AscApiReference::Operation *AscApiReference::findOperation(const QByteArray &method,
                                                                 const QString &path) const
{
    const auto candidates = m_operations.constFind(method.toUpper());
    if (candidates == m_operations.cend())
        return nullptr;
    // A literal segment beats a parameter: "/v1/apps/{id}" must not swallow "/v1/apps/x/y".
    const Operation *best = nullptr;
    // Starting below zero lets a template made of parameters alone, with 0 literals, still be
    // chosen. For "/v1/apps/x", a template "/v1/apps/x" (3 literals) wins over "/v1/apps/{id}" (2)
    // in whichever order they come; on a tie the first one stays.
    qsizetype bestLiterals = -1;
    // The loop must go by reference, since the address of the element is returned.
    for (const Operation &operation : *candidates) {
        if (!pathMatchesTemplate(path, operation.pathTemplate))
            continue;
        const QStringList parts = segments(operation.pathTemplate);
        const qsizetype literals = std::count_if(parts.begin(), parts.end(),
                                                 [](const QString &s) { return !isParameter(s); });
        if (literals > bestLiterals) {
            best = &operation;
            bestLiterals = literals;
        }
    }
    return best;
}

std::optional<QString> AscApiReference::operation(const QByteArray &method,
                                                  const QString &path) const
{
    if (const Operation *found = findOperation(method, path))
        return found->pathTemplate;
    return std::nullopt;
}

bool AscApiReference::hasResourceType(const QString &type) const
{
    return m_attributes.contains(type) || m_relationships.contains(type);
}

bool AscApiReference::hasAttribute(const QString &type, const QString &attribute) const
{
    // value() gives an empty set for an unknown type, so the answer is then false, and the table
    // gains no entry.
    return m_attributes.value(type).contains(attribute);
}

bool AscApiReference::hasRelationship(const QString &type, const QString &relationship) const
{
    return m_relationships.value(type).contains(relationship);
}

QStringList AscApiReference::requestProblems(const QByteArray &method, const QString &path,
                                             const QList<std::pair<QString, QString>> &query,
                                             const QByteArray &body) const
{
    const Operation *operation = findOperation(method, path);
    if (!operation)
        return {QStringLiteral("%1 %2: no such operation").arg(QString::fromLatin1(method), path)};
    QStringList problems;
    // Messages name the template, so they read the same whatever identifiers the path holds.
    const QString where = QString::fromLatin1(method) + u' ' + operation->pathTemplate;
    for (const auto &[name, value] : query) {
        const auto rule = operation->query.constFind(name);
        if (rule == operation->query.cend()) {
            problems.append(where + QLatin1String(": unknown query parameter ") + name);
            continue;
        }
        // A value may be a comma-separated list, and each part is checked alone: "IOS,XX" reports
        // only "XX" if "IOS" is allowed. An empty value counts as one empty part.
        for (const QString &part : value.split(u',')) {
            if (!rule->allowedValues.isEmpty() && !rule->allowedValues.contains(part))
                problems.append(where + QLatin1String(": ") + name + QLatin1String(" does not allow ") + part);
        }
        // The range is 1 to the maximum, both included, for the value as a whole. With a maximum
        // of 200, "1" and "200" pass, while "0", "201" and "abc" are reported.
        bool isNumber = false;
        const qint64 number = value.toLongLong(&isNumber);
        if (rule->maximum && (!isNumber || number < 1 || number > *rule->maximum))
            problems.append(where + QLatin1String(": ") + name + QLatin1String(" out of range: ") + value);
    }
    if (!body.isEmpty()) {
        const QJsonValue data = QJsonDocument::fromJson(body).object().value(QLatin1String("data"));
        // An array under "data", as in a request that changes a relationship's list, is not one
        // resource and is passed over.
        if (data.isObject())
            problems += resourceProblems(data.toObject(), where + QLatin1String(" body"));
    }
    return problems;
}

QStringList AscApiReference::resourceProblems(const QJsonObject &resource,
                                              const QString &where) const
{
    const QString type = resource.value(QLatin1String("type")).toString();
    // Checked first, because with an unknown type every attribute and relationship would be
    // reported as well.
    if (!hasResourceType(type))
        return {where + QLatin1String(": unknown resource type ") + type};
    QStringList problems;
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    // Only the names are compared; values and absent attributes are not looked at.
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (!hasAttribute(type, it.key()))
            problems.append(where + QLatin1String(": ") + type + QLatin1String(" has no attribute ") + it.key());
    }
    const QJsonObject relationships = resource.value(QLatin1String("relationships")).toObject();
    for (auto it = relationships.begin(); it != relationships.end(); ++it) {
        if (!hasRelationship(type, it.key()))
            problems.append(where + QLatin1String(": ") + type + QLatin1String(" has no relationship ") + it.key());
    }
    return problems;
}

QStringList AscApiReference::documentProblems(const QJsonObject &document) const
{
    QStringList problems;
    auto check = [&](const QJsonValue &value, const QString &where) {
        // A single resource is wrapped in a list so that one loop serves both shapes. A missing or
        // null member becomes a one-item list without an object and adds no problem.
        const QJsonArray list = value.isArray() ? value.toArray() : QJsonArray{value};
        for (const QJsonValue &item : list) {
            if (item.isObject())
                problems += resourceProblems(item.toObject(), where);
        }
    };
    check(document.value(QLatin1String("data")), QStringLiteral("data"));
    check(document.value(QLatin1String("included")), QStringLiteral("included"));
    return problems;
}

} // namespace tsn::test
