/*
 * Looks up symbol names that arrive at run time by binary search, and turns table entries back
 * into strings.
 */
#include "app/kit/Symbol.h"

#include <algorithm>
#include <iterator>

namespace tsn {

namespace {
QString fromView(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}
} // namespace

std::optional<Symbol> Symbol::fromName(QStringView name)
{
    const QByteArray key = name.toLatin1();
    const std::string_view wanted(key.constData(), std::size_t(key.size()));
    const auto begin = std::begin(symbolGlyphs);
    const auto end = std::end(symbolGlyphs);
    const auto it = std::lower_bound(begin, end, wanted,
                                     [](const SymbolGlyph &glyph, std::string_view n) { return glyph.name < n; });
    // The search stops at the first name not less than the wanted one: "arrow.up" lands on
    // "arrow.up.circle.fill" and is refused. The last test catches characters that toLatin1()
    // replaced.
    if (it == end || it->name != wanted || fromView(it->name) != name)
        return std::nullopt;
    return Symbol(int(it - begin));
}

QString Symbol::name() const { return fromView(symbolGlyphs[m_index].name); }

QString Symbol::materialName() const { return fromView(symbolGlyphs[m_index].material); }

} // namespace tsn
