#include "core/FastfileLanes.h"

#include "core/PbxprojText.h"
#include "core/support/Files.h"

#include <QByteArrayView>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <optional>

namespace tsn::FastfileLanes {

namespace {

using PbxprojText::lineEnd;
using PbxprojText::toQString;
using PbxprojText::trimmedSpaces;

// Letters, decimal digits and "_" from the start of `text`; combining marks stay with the
// character they follow.
QString identifierRun(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size()) {
        char32_t cp = text[end].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(cp) && end + 1 < text.size() && text[end + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[end], text[end + 1]);
            length = 2;
        }
        const bool accepted = cp == U'_' || QChar::isLetter(cp) || QChar::isDigit(cp)
                              || (end > 0 && QChar::isMark(cp));
        if (!accepted)
            break;
        end += length;
    }
    return text.left(end);
}

// Calls `visit` with every line of `text`, trimmed of spaces.
template <typename Visit>
void forEachTrimmedLine(QByteArrayView text, Visit visit)
{
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = lineEnd(text, start);
        visit(trimmedSpaces(text.sliced(start, end - start)));
        start = end + 1;
    }
}

qsizetype skipRubySpaces(QByteArrayView line, qsizetype pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return pos;
}

// Where the one argument of a call of `method` that opens `line` begins: after the method's
// name come spaces, or "(" with spaces around it, or the argument at once. The argument
// must begin with one of `openings`; -1 for any other line, so that longer names
// ("lanes", "lane_context", "import_from_git") and assignments never count.
qsizetype argumentStart(QByteArrayView line, QByteArrayView method, QByteArrayView openings)
{
    if (!line.startsWith(method))
        return -1;
    qsizetype pos = skipRubySpaces(line, method.size());
    if (pos < line.size() && line[pos] == '(')
        pos = skipRubySpaces(line, pos + 1);
    return pos < line.size() && openings.contains(line[pos]) ? pos : -1;
}

// The text of the quoted literal that opens at `pos`, or nothing when it does not close on
// its line, is empty, or only Ruby could read it (an escape, or "#{…}" in double quotes).
std::optional<QByteArrayView> quotedText(QByteArrayView line, qsizetype pos)
{
    const char quote = line[pos];
    const qsizetype close = line.indexOf(quote, pos + 1);
    if (close <= pos + 1)
        return std::nullopt;
    const QByteArrayView text = line.sliced(pos + 1, close - pos - 1);
    if (text.contains('\\') || (quote == '"' && text.contains("#{")))
        return std::nullopt;
    return text;
}

// The lane a trimmed line defines: `lane` called with a symbol, ":name" or `:"name"`.
std::optional<QString> laneName(QByteArrayView line)
{
    qsizetype pos = argumentStart(line, "lane", ":");
    if (pos < 0)
        return std::nullopt;
    ++pos; // past the symbol's colon
    if (pos < line.size() && (line[pos] == '"' || line[pos] == '\'')) {
        const auto text = quotedText(line, pos);
        return text ? std::optional(toQString(*text)) : std::nullopt;
    }
    const QString name = identifierRun(toQString(line.sliced(pos)));
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

// The path a trimmed line imports with `import "path"`, as written.
std::optional<QString> importedPath(QByteArrayView line)
{
    const qsizetype pos = argumentStart(line, "import", "\"'");
    if (pos < 0)
        return std::nullopt;
    const auto text = quotedText(line, pos);
    return text ? std::optional(toQString(*text)) : std::nullopt;
}

bool hasWildcard(const QString &component)
{
    return component.contains(QLatin1Char('*')) || component.contains(QLatin1Char('?'))
           || component.contains(QLatin1Char('['));
}

// The files an import's path names, relative to `folder` unless absolute. Only the path as
// written can hold a glob: its components with wildcards match the entries of the folder
// reached so far, in name order and without hidden ones, as Ruby's glob gives them; the
// folder's own name is taken as it is. At most maxImportedFiles.
QStringList importedFiles(const QString &folder, const QString &path)
{
    if (path.startsWith(QLatin1Char('~')))
        return {}; // the home folder: never inside a project
    QStringList matches{QDir::isAbsolutePath(path) ? QString() : folder}; // "" is the root
    for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        QStringList next;
        for (const QString &prefix : std::as_const(matches)) {
            if (component == QLatin1String(".")) {
                next.append(prefix);
            } else if (component == QLatin1String("..")) {
                next.append(prefix.left(std::max<qsizetype>(prefix.lastIndexOf(QLatin1Char('/')), 0)));
            } else if (!hasWildcard(component)) {
                next.append(prefix + QLatin1Char('/') + component);
            } else {
                const QDir dir(prefix.isEmpty() ? QStringLiteral("/") : prefix);
                const QStringList names =
                    dir.entryList({component}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
                for (const QString &name : names)
                    next.append(prefix + QLatin1Char('/') + name);
            }
        }
        matches = next.mid(0, maxImportedFiles);
    }
    return matches;
}

// One Fastfile and the files it imports, read depth first.
class Reader {
public:
    Reader(const QString &fastfile, const QString &projectFolder)
        : m_fastfile(fastfile), m_folder(QFileInfo(fastfile).absolutePath()), m_projectFolder(projectFolder)
    {
    }

    void read(QByteArrayView text)
    {
        QStringList imports;
        forEachTrimmedLine(text, [&](QByteArrayView line) {
            if (auto name = laneName(line))
                m_names.append(*name);
            else if (auto path = importedPath(line))
                imports.append(*path);
        });
        if (imports.isEmpty())
            return;
        if (m_inside.isNull()) {
            // Resolved once, and only for a Fastfile that imports: most do not.
            m_inside = QFileInfo(m_projectFolder).canonicalFilePath();
            m_seen.insert(QFileInfo(m_fastfile).canonicalFilePath());
        }
        for (const QString &path : std::as_const(imports)) {
            for (const QString &file : importedFiles(m_folder, path)) {
                if (m_imported >= maxImportedFiles)
                    return;
                // Links resolved first: a link that leads out of the project is not followed.
                const QString canonical = QFileInfo(file).canonicalFilePath();
                if (canonical.isEmpty() || !isInside(canonical) || m_seen.contains(canonical))
                    continue;
                m_seen.insert(canonical);
                ++m_imported;
                const auto bytes = readFile(canonical, FileKind::ProjectFile);
                if (bytes && QByteArrayView(*bytes).isValidUtf8())
                    read(*bytes);
            }
        }
    }

    QStringList names() const { return m_names; }

private:
    bool isInside(const QString &path) const
    {
        return !m_inside.isEmpty()
               && (m_inside == QLatin1String("/") || path.startsWith(m_inside + QLatin1Char('/')));
    }

    QString m_fastfile;
    QString m_folder; // imports are relative to the Fastfile's folder, in imported files too
    QString m_projectFolder;
    QString m_inside; // m_projectFolder with links resolved; null until the first import
    QSet<QString> m_seen;
    int m_imported = 0;
    QStringList m_names;
};

} // namespace

QStringList lanes(const QString &fastfile, const QString &projectFolder)
{
    // Read like a project file: cloned content, so only a regular file of a sane size.
    const auto text = readFile(fastfile, FileKind::ProjectFile);
    if (!text || !QByteArrayView(*text).isValidUtf8())
        return {};
    if (fastfile.endsWith(QLatin1String(".swift"))) {
        // A Swift Fastfile's lanes are its methods named "<lane>Lane".
        QStringList names;
        constexpr QByteArrayView key("func ");
        forEachTrimmedLine(*text, [&names, key](QByteArrayView line) {
            if (!line.startsWith(key))
                return;
            const QString name = identifierRun(toQString(line.sliced(key.size())));
            if (name.size() > 4 && name.endsWith(QLatin1String("Lane")))
                names.append(name.chopped(4));
        });
        return names;
    }
    const QString folder = QFileInfo(fastfile).absolutePath();
    Reader reader(fastfile, projectFolder.isEmpty() ? QFileInfo(folder).absolutePath() : projectFolder);
    reader.read(*text);
    return reader.names();
}

} // namespace tsn::FastfileLanes
