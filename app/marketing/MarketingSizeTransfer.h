#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The same screenshot in several iPhone sizes, named alike but for a size word
// ("01_Home_iPhone-69.png", "01-home iphone_61.png"), is designed once, on its largest
// size; the smaller sizes are made with that design. This recognises the families by
// file name, ranks their members by pixel size and pairs each designed source with the
// smaller members it stands for. Pure; any thread.
namespace tsn::MarketingSizeTransfer {

// One candidate image.
struct Image {
    QString filename; // with extension
    int width = 0;    // pixels
    int height = 0;

    bool operator==(const Image &) const = default;
};

// An image that takes part in a family.
struct Variant {
    QString filename;
    QString key; // the family key, free of the size word
    int rank = 0; // 1 (5.5-inch) to 4 (6.9-inch)

    bool operator==(const Variant &) const = default;
};

// Make `target` with the design of `source` (file names).
struct Pair {
    QString source;
    QString target;

    bool operator==(const Pair &) const = default;
};

// What the selection becomes with the transfer.
struct Expansion {
    QSet<QString> targets;   // every name the transfer can make from a larger size
    QList<Pair> pairs;       // the pairs of the selection
    QSet<QString> selection; // the selection with the targets of those pairs

    bool operator==(const Expansion &) const = default;
};

// The family key of a file name: the name without extension, lower-cased, the first
// size word found replaced (every occurrence) and the pieces between "_", "-", "." and
// blanks joined with "_". Nothing without a size word or when no piece is left.
std::optional<QString> variantKey(const QString &filename);

// 4 for "APP_IPHONE_67", 3 for "APP_IPHONE_65", 2 for "APP_IPHONE_61", 1 for
// "APP_IPHONE_55"; nothing for every other display type.
std::optional<int> rank(const QString &displayType);

// The images that take part in a family, in the given order: a slot for their pixel
// size, a rank for its display type and a family key.
QList<Variant> variants(const QList<Image> &images);

// Per family (families in ascending order of their keys): the highest rank among the
// selected members is the source when exactly one member holds it; the targets are the
// lower-ranked members whose rank no other member shares, highest rank first, then by
// file name.
QList<Pair> pairs(const QList<Image> &images, const QSet<QString> &selected);

// Not enabled: nothing added and the selection unchanged. Enabled: a selected name that
// some larger size can make is dropped from the selection (it is not designed on its
// own), the pairs are those of what is left, and their targets join it.
Expansion expandSelection(const QList<Image> &images, const QSet<QString> &selected, bool enabled);

} // namespace tsn::MarketingSizeTransfer
