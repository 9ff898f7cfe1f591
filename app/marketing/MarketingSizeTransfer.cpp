/*
 * Finds screenshots whose names differ only in a size word and works out which smaller ones can be
 * made from a larger one. variants() turns images into ranked, keyed entries and drops those it
 * cannot place; pairs() groups the entries by key and picks one source per family.
 * expandSelection() runs pairs() twice, first with every name selected and then with the reduced
 * selection. The functions depend only on their arguments and on constant tables, so no order of
 * calls is needed between them.
 */
#include "app/marketing/MarketingSizeTransfer.h"

#include "core/AppleScreenshotSpec.h"
#include "core/support/Text.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace tsn::MarketingSizeTransfer {

namespace {

// Searched in this order; the first one found counts.
constexpr std::array sizeWords{
    u"iphone_69", u"iphone-69", u"iphone69", u"iphone_67", u"iphone-67", u"iphone67",
    u"iphone_65", u"iphone-65", u"iphone65", u"iphone_63", u"iphone-63", u"iphone63",
    u"iphone_61", u"iphone-61", u"iphone61", u"iphone_55", u"iphone-55", u"iphone55",
};

QString withoutExtension(const QString &filename)
{
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is no extension: ".png" stays whole, while "a.b.png" becomes "a.b".
    return dot > 0 ? filename.left(dot) : filename;
}

} // namespace

std::optional<QString> variantKey(const QString &filename)
{
    // The size words are lower case and contains() compares case, so the name has to be lowered
    // first.
    QString name = withoutExtension(filename).toLower();
    const auto word = std::find_if(sizeWords.cbegin(), sizeWords.cend(),
                                   [&](const char16_t *w) { return name.contains(QStringView(w)); });
    if (word == sizeWords.cend())
        return std::nullopt;
    // An underscore takes the word's place so that the text on both sides stays apart.
    // "01_Home_iPhone-69.png" becomes "01_home__" and then "01_home"; "01-home iphone_61.png"
    // becomes "01-home _" and ends as "01_home" too, which puts both in one family.
    name.replace(QStringView(*word).toString(), QStringLiteral("_"));
    static const QRegularExpression separators(QStringLiteral("[_\\-. ]"));
    const QString key = name.split(separators, Qt::SkipEmptyParts).join(QLatin1Char('_'));
    // A name made of the size word alone, such as "iphone_69.png", leaves no pieces. Without this
    // check all such images would share an empty key and count as one family.
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

std::optional<int> rank(const QString &displayType)
{
    static const QMap<QString, int> ranks{{QStringLiteral("APP_IPHONE_67"), 4},
                                          {QStringLiteral("APP_IPHONE_65"), 3},
                                          {QStringLiteral("APP_IPHONE_61"), 2},
                                          {QStringLiteral("APP_IPHONE_55"), 1}};
    const auto it = ranks.constFind(displayType);
    if (it == ranks.cend())
        return std::nullopt;
    return *it;
}

QList<Variant> variants(const QList<Image> &images)
{
    QList<Variant> result;
    for (const Image &image : images) {
        const std::optional<AppleScreenshotSpec::Slot> slot = AppleScreenshotSpec::slot(image.width, image.height);
        if (!slot)
            continue;
        const std::optional<int> imageRank = rank(slot->ascType);
        const std::optional<QString> key = variantKey(image.filename);
        if (imageRank && key)
            result.append({image.filename, *key, *imageRank});
    }
    return result;
}

QList<Pair> pairs(const QList<Image> &images, const QSet<QString> &selected)
{
    // QMap orders the families by key, comparing UTF-16 code units: plain text order.
    QMap<QString, QList<Variant>> families;
    for (const Variant &variant : variants(images))
        families[variant.key].append(variant);

    QList<Pair> result;
    for (const QList<Variant> &family : std::as_const(families)) {
        std::optional<int> top;
        for (const Variant &variant : family) {
            // Only selected members can raise the top rank; a family without any keeps `top` empty
            // and is skipped below.
            if (selected.contains(variant.filename))
                top = std::max(top.value_or(variant.rank), variant.rank);
        }
        if (!top)
            continue;
        const auto holders = [&](int r) {
            return std::count_if(family.cbegin(), family.cend(), [&](const Variant &v) { return v.rank == r; });
        };
        // With two members at the top rank there is no telling which design to use, so the whole
        // family gives no pairs, even if only one of the two is selected.
        if (holders(*top) != 1)
            continue;
        const Variant &source =
            *std::find_if(family.cbegin(), family.cend(), [&](const Variant &v) { return v.rank == *top; });
        QList<Variant> targets;
        for (const Variant &variant : family) {
            // Targets come from the whole family, selected or not. With ranks 4, 3, 3, 2 and the 4
            // selected, only the 2 is a target, because two members share rank 3.
            if (variant.rank < *top && holders(variant.rank) == 1)
                targets.append(variant);
        }
        std::stable_sort(targets.begin(), targets.end(), [](const Variant &a, const Variant &b) {
            if (a.rank != b.rank)
                return a.rank > b.rank;
            return codePointLess(a.filename, b.filename);
        });
        for (const Variant &target : std::as_const(targets))
            result.append({source.filename, target.filename});
    }
    return result;
}

Expansion expandSelection(const QList<Image> &images, const QSet<QString> &selected, bool enabled)
{
    if (!enabled)
        return {{}, {}, selected};
    QSet<QString> everything;
    for (const Image &image : images)
        everything.insert(image.filename);
    Expansion expansion;
    // Selecting every name makes each family's highest rank the source, so this collects whatever
    // can be made from a larger size, whatever the user chose.
    for (const Pair &pair : pairs(images, everything))
        expansion.targets.insert(pair.target);
    // subtract() changes the set it is called on, hence the copy. For a family with ranks 4 and 2,
    // selecting both leaves the 4 as base and the pair brings the 2 back; selecting only the 2
    // leaves nothing of that family.
    const QSet<QString> base = QSet<QString>(selected).subtract(expansion.targets);
    // The second pass can pick a lower source than the first. If two members hold rank 4, the
    // first pass skips the family, so a selected single rank 3 stays in the base and becomes the
    // source for a single rank 2.
    expansion.pairs = pairs(images, base);
    expansion.selection = base;
    for (const Pair &pair : std::as_const(expansion.pairs))
        expansion.selection.insert(pair.target);
    return expansion;
}

} // namespace tsn::MarketingSizeTransfer
