#pragma once
// Edits of the composer model as its controls make them, for the composer's tests.
#include "app/marketing/MarketingComposerModel.h"

namespace tsn::test {

// Screenshot files of the composer's tests: iPhones of 6.9, 6.1 and 6.5 inches (no device
// frame is made for the last), Apple Watches and Macs.
inline const QString home69 = QStringLiteral("01_home_iphone_69.png");
inline const QString home61 = QStringLiteral("01_home_iphone_61.png"); // made from home69 by the transfer
inline const QString list69 = QStringLiteral("02_list_iphone_69.png");
inline const QString more65 = QStringLiteral("03_more_iphone_65.png");
inline const QString land69 = QStringLiteral("04_land_iphone_69.png");
inline const QString watchA = QStringLiteral("watch_a.png");
inline const QString watchB = QStringLiteral("watch_b.png");
inline const QString macA = QStringLiteral("mac_a.png");
inline const QString macB = QStringLiteral("mac_b.png");

inline void setHeadline(MarketingComposerModel &model, const QString &name, const QString &text)
{
    MarketingComposerModel::Texts headlines = model.headlines();
    headlines.insert(name, text);
    model.setHeadlines(headlines);
}

// Exactly `names` are marked.
inline void mark(MarketingComposerModel &model, const QStringList &names)
{
    MarketingComposerModel::Marks marks;
    for (const QString &name : names)
        marks.insert(name, true);
    model.setFrameOn(marks);
}

} // namespace tsn::test
